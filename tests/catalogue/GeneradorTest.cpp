// The query generator over the demo dictionary (and a few entries of its own): the statement each
// choice of fields gives, that statement run by the query by example, and the dictionary texts that
// are refused.
#include "CatalogoFixture.h"

#include "platform/suite/NvControls.h"

#include <QPlainTextEdit>

namespace
{

// Entries the demo dictionary lacks. They hang under no folder, so the tree never shows them.
const QStringList kEntradasDePrueba = {
    "insert into gn_relac (cod_opci, tip_opci, nom_opci, nom_tabl, nom_camp, nom_rela, cod_ante, tip_rela,"
    " nom_rel1) values"
    " (9001, 'C', 'Vencimiento', 'bi_emple,nm_contr', 'nm_contr.fec_venc', null, 999, 'G',"
    "  'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl'),"
    " (9002, 'C', 'Activo', 'bi_emple,nm_contr', 'nm_contr.ind_acti',"
    "  'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 999, 'G',"
    "  'and nm_contr.ind_acti = ''S'''),"
    " (9003, 'C', 'Tipo fijo o indefinido', 'nm_contr', 'nm_contr.tip_cont',"
    "  'nm_contr.tip_cont = ''FI'' or nm_contr.tip_cont = ''IN''', 999, 'G', null),"
    " (9004, 'C', 'Código más cero', 'bi_emple', 'bi_emple.cod_empl + 0', null, 999, null, null),"
    " (9005, 'C', 'Salario entre', 'bi_emple,nm_contr', 'nm_contr.sue_basi',"
    "  'nm_contr.sue_basi between 1000000 and 2000000', 999, 'G', null),"
    " (9011, 'C', 'Punto y coma', 'bi_emple', 'bi_emple.cod_empl; delete from gn_rmenu', null, 999, 'G', "
    "null),"
    " (9012, 'C', 'Función', 'bi_emple', 'pg_sleep(5)', null, 999, 'G', null),"
    " (9013, 'C', 'Subconsulta', 'bi_emple,(select * from gn_usuar) u', 'bi_emple.cod_empl', null, 999, 'G',"
    "  null),"
    " (9014, 'C', 'Comentario', 'bi_emple', 'bi_emple.cod_empl', '1=1 -- nada', 999, 'G', null),"
    " (9015, 'C', 'Otra consulta', 'bi_emple', 'bi_emple.cod_empl',"
    "  'bi_emple.cod_empl in (select cod_empl from nm_contr)', 999, 'G', null),"
    " (9016, 'C', 'Dos columnas', 'bi_emple', 'bi_emple.cod_empl, bi_emple.nom_empl', null, 999, 'G', null),"
    " (9017, 'C', 'Parámetro', 'bi_emple', 'bi_emple.cod_empl', 'bi_emple.cod_empl = :p', 999, 'G', null),"
    " (9018, 'C', 'Con OR', 'bi_emple', 'bi_emple.cod_empl', null, 999, 'G', 'or 1=1')"};
// The range takes in the codes 9001 to 9018 used above. An entry added with a code outside 9000 to
// 9099 would stay in the demo dictionary after the test.
const QString kBorrarEntradas = "delete from gn_relac where cod_opci between 9000 and 9099";

// Also the text of the join in entries 9001 and 9002. A change here without the same change there
// breaks the cases that expect the condition only once.
const QString kJuntaContrato =
    "nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl";
const QString kJuntaAcumulado =
    "nm_acumu.cod_empr = nm_contr.cod_empr and nm_acumu.nro_cont = nm_contr.nro_cont";

// sentencia is the statement without the false condition that the generator adds for its first
// run. titulos has one caption for each column, in the order of the columns.
struct CasoGenerado {
    const char* nombre;
    QStringList codigos;
    QString sentencia;
    QStringList titulos;
};

// Conditions are compared part by part. The join of 2201 has the contract part and the accumulated
// part: after 2001 only the second is added, while before 2001 it goes in whole and 2001 adds
// nothing. The and of a between does not split it, and a condition with or gets parentheses so
// that the joining and cannot change its meaning. Columns are compared whole: bi_emple.cod_empl is
// still added after bi_emple.cod_empl + 0.
const CasoGenerado kCasos[] = {
    {"SinCondiciones",
     {"1001", "1002"},
     "select \nbi_emple.cod_empl,\nbi_emple.nom_empl\n from \nbi_emple\n ",
     {"Identificación", "Nombres"}},
    {"UnaTablaYUnaJuntaAunqueDosCamposLasPidan",
     {"1001", "2001", "2002"},
     "select \nbi_emple.cod_empl,\nnm_contr.nro_cont,\nnm_contr.tip_cont\n from \nbi_emple,\nnm_contr\n "
     "where " +
         kJuntaContrato + "\n",
     {"Identificación", "Nro. contrato", "Tipo de contrato"}},
    {"JuntaYaIncluidaEnUnaAnterior",
     {"2201", "2001"},
     "select \nnm_acumu.per_acum,\nnm_contr.nro_cont\n from \nbi_emple,\nnm_contr,\nnm_acumu\n where " +
         kJuntaContrato + " and " + kJuntaAcumulado + "\n",
     {"Periodo", "Nro. contrato"}},
    {"SoloLasPartesNuevasDeUnaJunta",
     {"2001", "2201"},
     "select \nnm_contr.nro_cont,\nnm_acumu.per_acum\n from \nbi_emple,\nnm_contr,\nnm_acumu\n where " +
         kJuntaContrato + " and \n" + kJuntaAcumulado + "\n",
     {"Nro. contrato", "Periodo"}},
    // A folder, an unknown code and an entry of another tip_rela add nothing; the captions follow
    // the columns.
    {"EntradasSinColumna",
     {"10", "3001", "999999", "1201", "1001"},
     "select \ngn_empre.nom_empr,\nbi_emple.cod_empl\n from \nbi_emple,\ngn_empre\n where "
     "gn_empre.cod_empr = bi_emple.cod_empr\n",
     {"Nombre de la empresa", "Identificación"}},
    {"ColumnaContenidaEnOtra",
     {"9004", "1001"},
     "select \nbi_emple.cod_empl + 0,\nbi_emple.cod_empl\n from \nbi_emple\n ",
     {"Código más cero", "Identificación"}},
    {"SoloLaSegundaJunta",
     {"9001"},
     "select \nnm_contr.fec_venc\n from \nbi_emple,\nnm_contr\n where " + kJuntaContrato + "\n",
     {"Vencimiento"}},
    {"SegundaJuntaConSuConectivoYUnaConO",
     {"9002", "9003"},
     "select \nnm_contr.ind_acti,\nnm_contr.tip_cont\n from \nbi_emple,\nnm_contr\n where " +
         kJuntaContrato +
         " and \nnm_contr.ind_acti = 'S' and \n(nm_contr.tip_cont = 'FI' or nm_contr.tip_cont = 'IN')\n",
     {"Activo", "Tipo fijo o indefinido"}},
    {"EntreQuedaEntero",
     {"2001", "9005"},
     "select \nnm_contr.nro_cont,\nnm_contr.sue_basi\n from \nbi_emple,\nnm_contr\n where " +
         kJuntaContrato + " and \nnm_contr.sue_basi between 1000000 and 2000000\n",
     {"Nro. contrato", "Salario entre"}},
};

class GeneradorTest : public CatalogoTest
{
protected:
    void SetUp() override
    {
        CatalogoTest::SetUp();
        // A fatal failure in the base class returns only from the base's SetUp(), so it has to be
        // checked here before the database is used.
        if (HasFatalFailure()) return;
        // The delete goes first, because an interrupted run may have left its entries behind and
        // the insert would add them again.
        admin({kBorrarEntradas, kEntradasDePrueba.join(QString())});
        abrirVentana();
        shown_.clear();
    }
    // The base class takes the window down first, so the entries are not removed from under a
    // window in use.
    void TearDown() override
    {
        CatalogoTest::TearDown();
        admin({kBorrarEntradas});
    }

    // The visible items and Codigos run in parallel, one code for each item in the same order.
    // Clear() has to empty both, since the tests call this several times on the same list.
    void elegir(const QStringList& codigos)
    {
        window_->ListBox1->Clear();
        for (const QString& codigo : codigos) {
            window_->ListBox1->addItem(codigo);
            window_->ListBox1->Codigos << codigo;
        }
    }

    QString memo() const { return window_->MemoSQL->toPlainText(); }
};

TEST_F(GeneradorTest, EachChoiceGivesItsStatementAndTheStatementRuns)
{
    // A disabled action would ignore trigger(), and the checks below would then fail for a reason
    // hard to see.
    ASSERT_TRUE(window_->ActGenerarReport->isEnabled());
    for (const CasoGenerado& caso : kCasos) {
        SCOPED_TRACE(caso.nombre);
        // Fills all the captions with an old text, so that one the generator failed to write or to
        // clear can be told apart.
        gTitulos.fill("viejo");
        elegir(caso.codigos);
        window_->ActGenerarReport->trigger();
        ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
        // The false condition's run: "Datos" shows the columns under their captions, and no rows;
        // the SQL box holds the statement as run.
        ASSERT_TRUE(window_->Query1->Active());
        EXPECT_EQ(window_->Query1->RecordCount(), 0);
        EXPECT_EQ(memo(), window_->Query1->StatementText());
        // The case's text is trimmed because what follows it varies: a statement without
        // conditions goes on with where and the others with a further condition. Only the start
        // and the closing 1=0 are compared.
        EXPECT_TRUE(memo().startsWith(caso.sentencia.trimmed())) << memo().toStdString();
        EXPECT_TRUE(memo().endsWith("1=0")) << memo().toStdString();
        ASSERT_EQ(window_->DBGrid1->model()->columnCount(), caso.titulos.size());
        for (int i = 0; i < window_->DBGrid1->model()->columnCount(); ++i)
            EXPECT_EQ(window_->DBGrid1->model()->headerData(i, Qt::Horizontal).toString(), caso.titulos[i]);
        // Tag is 1 when the statement has conditions of its own. The expected value comes from the
        // case's text, as the text in the box has a where in every case because of the 1=0.
        EXPECT_EQ(window_->DBQbe1->Tag, caso.sentencia.contains(" where ") ? 1 : 0);
        EXPECT_TRUE(window_->DBQbe1->isEnabled());
        EXPECT_TRUE(window_->ActDesign->isEnabled());
        EXPECT_EQ(window_->PgCDatos->currentIndex(), int(kDatos));
        for (qsizetype i = 0; i < caso.titulos.size(); ++i)
            EXPECT_EQ(gTitulos[size_t(i)], caso.titulos[i]) << i;
        EXPECT_TRUE(gTitulos[size_t(caso.titulos.size())].isEmpty()); // no caption of an older report

        // The query by example runs it with no criteria: every row of the statement comes back,
        // each column under the caption of its field.
        vcl::Guarded([this] { window_->DBQbe1->Ejecutar({}); });
        ASSERT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
        ASSERT_TRUE(window_->Query1->Active());
        // Without this check, the comparison with the server's count would also pass with 0 on
        // both sides.
        EXPECT_GT(window_->Query1->RecordCount(), 0);
        EXPECT_EQ(window_->Query1->RecordCount(),
                  contar("select count(*) from (" + window_->Query1->SQLText() + ") x"));
        ASSERT_EQ(window_->Query1->FieldCount(), caso.titulos.size());
        for (int i = 0; i < window_->Query1->FieldCount(); ++i)
            EXPECT_EQ(window_->Query1->Fields(i)->DisplayLabel(), caso.titulos[i]);
        EXPECT_TRUE(window_->ActExpExcel1->isEnabled());
    }
}

TEST_F(GeneradorTest, NothingToSelectLeavesTheStatementAsItWas)
{
    elegir({"1001"});
    window_->ActGenerarReport->trigger();
    const QString antes = memo();
    // An empty list, and one with only a folder, an unknown code and an entry of another tip_rela:
    // both leave no column to select. The refusal must come before the box, the query or the
    // captions are touched.
    for (const QStringList& codigos : {QStringList{}, QStringList{"10", "999999", "1201"}}) {
        shown_.clear();
        elegir(codigos);
        window_->ActGenerarReport->trigger();
        EXPECT_EQ(texts(), QStringList{"Sentencia SQL no Definida."});
        EXPECT_EQ(memo(), antes);
        EXPECT_EQ(window_->Query1->SQLText(), antes);
        EXPECT_EQ(gTitulos[0], "Identificación");
    }
}

TEST_F(GeneradorTest, DictionaryTextsThatAreMoreThanTheirPartAreRefused)
{
    struct Rechazo {
        const char* codigo;
        const char* motivo;
    };
    // motivo is the part of the message that tells the reason. An or at the start of a condition
    // is refused, while the and that opens the second join of 9002 is accepted.
    const Rechazo rechazos[] = {
        {"9011", "la columna \"bi_emple.cod_empl; delete from gn_rmenu\" tiene el signo ;"},
        {"9012", "la columna \"pg_sleep(5)\" llama a la función pg_sleep"},
        {"9013", "la tabla \"(select * from gn_usuar) u\" no es el nombre de una tabla"},
        {"9014", "la condición \"1=1 -- nada\" tiene comentarios"},
        {"9015", "tiene la palabra select"},
        {"9016", "tiene más de una columna"},
        {"9017", "tiene el signo :"},
        {"9018", "la condición \"or 1=1\" empieza con OR"},
    };
    // Two fields are generated first, so that there is a statement and a pair of captions for the
    // refusals to leave alone.
    elegir({"1001", "1002"});
    window_->ActGenerarReport->trigger();
    const QString antes = memo();
    for (const Rechazo& r : rechazos) {
        SCOPED_TRACE(r.codigo);
        shown_.clear();
        // A good field goes before the bad one. Had the generator written as it went, the first
        // caption would now be that of 2001 and not Identificación.
        elegir({"2001", r.codigo});
        window_->ActGenerarReport->trigger();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_TRUE(shown_[0].text.contains(QStringLiteral("El campo %1 (").arg(r.codigo)))
            << texts()[0].toStdString();
        EXPECT_TRUE(shown_[0].text.contains(QString::fromUtf8(r.motivo))) << texts()[0].toStdString();
        EXPECT_EQ(memo(), antes);
        EXPECT_EQ(window_->Query1->SQLText(), antes);
        EXPECT_EQ(gTitulos[0], "Identificación");
        EXPECT_EQ(gTitulos[1], "Nombres");
    }
}

TEST_F(GeneradorTest, ChoosingAnotherFieldWaitsForTheNextGeneration)
{
    elegir({"1001"});
    window_->ActGenerarReport->trigger();
    ASSERT_TRUE(window_->DBQbe1->isEnabled());
    // As the dictionary tree's double click leaves it; the grid's double click generates again.
    window_->DBQbe1->setEnabled(false);
    elegir({"1001", "1003"});
    // The double click has to do the whole generation again, which also enables the query by
    // example.
    window_->DBGFrmDblClick();
    EXPECT_TRUE(window_->DBQbe1->isEnabled());
    // The full text is compared here. With no conditions of its own, the statement gets the false
    // one after where; with a join it would follow an and.
    EXPECT_EQ(memo(), "select \nbi_emple.cod_empl,\nbi_emple.ape_empl\n from \nbi_emple\nwhere 1=0");
}

} // namespace
