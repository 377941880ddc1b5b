// The query-by-example button over a statement of the user's own connection: each kind of value
// typed in its dialog comes back as data, and the false condition of Nquery.
#include "CatalogoFixture.h"

#include <QLabel>

namespace
{

// The rows sit on the edges the cases test. Row 1 is one minute before the end of 29 February and
// row 2 is at midnight of the next day. Row 3 has an X where row 2 has an underscore, so an
// unescaped wildcard would match both. Row 4 is null in all columns but n.
const QString kFilas =
    QStringLiteral("select n, ape, momento, monto, activo from (values\n"
                   " (1, 'O''Brien; drop table bi_emple; --', timestamp '2024-02-29 23:59', 10.5, true),\n"
                   " (2, 'Peña_50%', timestamp '2024-03-01 00:00', 10.25, false),\n"
                   " (3, 'PeñaX50', timestamp '2024-02-28 12:00', 3.0, true),\n"
                   " (4, null, null, null, null)) as t (n, ape, momento, monto, activo)");

struct CasoValor {
    const char* nombre;
    // Each criterion is the field's name, the comparison as the dialog words it, the value and,
    // for Entre, a second value.
    std::vector<CatalogoTest::Criterio> criterios;
    QList<int> filas; // the values of n that come back
};

class ValoresDelDialogo : public CatalogoTest, public ::testing::WithParamInterface<CasoValor>
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        abrirVentana();
        consulta.SetDatabaseName("DBNuvrel");
        consulta.SQL() << kFilas;
        qbe = new TNVDBQbe(window_.get());
        qbe->SetDataset(&consulta);
        // The dates typed in the cases are read with this format, so 29/02/2024 has the day first.
        qbe->FormatoFecha = "dd/mm/yyyy";
    }
    void TearDown() override
    {
        // The query is a member and outlives TearDown, so it is closed here before the base
        // fixture takes down its part.
        consulta.Close();
        CatalogoTest::TearDown();
    }
    // Walks the whole result and leaves the cursor at its end. The list is compared in order, not
    // just by content.
    QList<int> valoresDeN()
    {
        QList<int> n;
        for (consulta.First(); !consulta.Eof(); consulta.Next())
            n << consulta.FieldByName("n")->AsInteger();
        return n;
    }

    db::TQuery consulta;
    TNVDBQbe* qbe = nullptr;
};

TEST_P(ValoresDelDialogo, ComeBackAsData)
{
    // The answer must be set up before the click, because the click opens the dialog and the
    // criteria are filled in while it is open.
    alAbrirseElDialogo(GetParam().criterios);
    vcl::Guarded([this] { qbe->Click(); });
    // A message shown during the click means the criteria were refused or the statement failed, so
    // its text is printed with the failure.
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_TRUE(consulta.Active());
    EXPECT_EQ(valoresDeN(), GetParam().filas) << consulta.SQLText().toStdString();
}

// DecimalComma shows that the limit is strict: 10,25 is read as 10.25, so row 1 with 10.5 passes
// and row 2 with exactly 10.25 does not. Null matches no comparison, which keeps row 4 out of all
// cases but Empty and NoCriteria.
INSTANTIATE_TEST_SUITE_P(
    Valores, ValoresDelDialogo,
    ::testing::Values(
        CasoValor{"QuotesAndSemicolons", {{"ape", "Igual a", "O'Brien; drop table bi_emple; --"}}, {1}},
        CasoValor{"WildcardsAreLetters", {{"ape", "Empieza por", "peña_5"}}, {2}},
        CasoValor{"ContainsIgnoresCase", {{"ape", "Contiene", "BRIEN;"}}, {1}},
        CasoValor{"ADateTakesInTheWholeDay", {{"momento", "Igual a", "29/02/2024"}}, {1}},
        CasoValor{"DatesBetween", {{"momento", "Entre", "28/02/2024", "29/02/2024"}}, {1, 3}},
        CasoValor{"DecimalComma", {{"monto", "Mayor que", "10,25"}}, {1}},
        CasoValor{"Flag", {{"activo", "Igual a", "N"}}, {2}},
        CasoValor{"Empty", {{"ape", "Está vacío", ""}}, {4}}, CasoValor{"NoCriteria", {}, {1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(CatalogoTest, ExcludedFieldsAreNotOfferedAndLabelsAreTheDataSets)
{
    abrirVentana();
    db::TQuery consulta;
    consulta.SetDatabaseName("DBNuvrel");
    consulta.SQL() << kFilas;
    consulta.Open();
    consulta.FieldByName("monto")->SetDisplayLabel("Monto del Pago");
    // The label is set while the query is open, as its fields are read from there, and must still
    // be offered after closing.
    consulta.Close();
    auto* qbe = new TNVDBQbe(window_.get());
    qbe->SetDataset(&consulta);
    // Written in upper case while the column is ape: the exclusion must ignore case.
    qbe->ExcluirCampos = {"APE"};
    QStringList ofrecidos;
    // Must exist before the click. It collects the names of the combo boxes and the label texts,
    // then rejects the dialog so that the click can return.
    const ModalAnswer dialogo(ModalAnswer::OfClass<TNVDBQbeDialogo>(), [&](QWidget* ventana) {
        for (auto* combo : ventana->findChildren<QComboBox*>())
            ofrecidos << combo->objectName();
        for (auto* etiqueta : ventana->findChildren<QLabel*>())
            ofrecidos << etiqueta->text();
        static_cast<QDialog*>(ventana)->reject();
    });
    vcl::Guarded([qbe] { qbe->Click(); });
    EXPECT_TRUE(dialogo.Answered());
    EXPECT_FALSE(ofrecidos.contains("Condicion_ape"));
    EXPECT_TRUE(ofrecidos.contains("Condicion_monto"));
    EXPECT_TRUE(ofrecidos.contains("Monto del Pago"));
    EXPECT_FALSE(consulta.Active()); // cancelled: nothing ran
}

TEST_F(CatalogoTest, NqueryRunsAnOpenDataSetWithTheFalseConditionAndLeavesAClosedOneClosed)
{
    abrirVentana();
    db::TQuery consulta;
    consulta.SetDatabaseName("DBNuvrel");
    consulta.SQL() << "select n from (values (1), (2)) as t (n)";
    TNVDBQbe qbe;
    qbe.SetDataset(&consulta);
    // On a closed query this neither opens it nor leaves a trace in its statement: the text
    // checked at the end has a single condition.
    qbe.Nquery("and 1=0");
    EXPECT_FALSE(consulta.Active());
    consulta.Open();
    // The statement has no where of its own, so the leading AND is replaced by where. The query
    // stays active with zero rows.
    qbe.Nquery("AND 1=0");
    ASSERT_TRUE(consulta.Active());
    EXPECT_EQ(consulta.RecordCount(), 0);
    EXPECT_EQ(consulta.SQLText(), "select n from (values (1), (2)) as t (n)\nwhere 1=0");
}

} // namespace
