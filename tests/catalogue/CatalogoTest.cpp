// The report catalogue against the demo database: opening reports from the tree, narrowing them
// by example into the result grid, and the small actions around them.
#include "CatalogoFixture.h"

#include "platform/db/DBControls.h"
#include "platform/suite/NvControls.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace
{

// One report to open, with the company chosen at that moment and everything the window must show
// afterwards.
struct CasoApertura {
    const char* nombre;
    int codMenu;
    int tagEmpresa; // 0: all companies
    // The condition expected under the saved statement. Report 111 expects "and 1=0" for company 2
    // but "where 1=0" for all companies.
    QString falsa;
    QStringList titulos;
    QStringList codigos;
    // The fields page (0) when the report has captions, the statement page (2) when it has none.
    int pestana;
};

// CatalogoTest already brings in the test base class, so the parameter comes from
// WithParamInterface. TestWithParam would bring in that base a second time.
class AperturaDeReporte : public CatalogoTest, public ::testing::WithParamInterface<CasoApertura>
{
};

const QStringList kTitulos111{
    "Empresa", "Nombre de la Empresa", "Identificación", "Apellidos",         "Nombres",
    "Sexo",    "Fecha de Nacimiento",  "Celular",        "Correo Electrónico"};
// Codes go by position with the captions above: "1000" is "Empresa", "3001" is "Nombre de la
// Empresa". Change both lists together.
const QStringList kCodigos111{"1000", "3001", "1001", "1003", "1002", "1005", "1004", "1104", "1105"};

TEST_P(AperturaDeReporte, FillsTheBoxTheListsAndTheCaptionsAndLeavesTheQueryClosed)
{
    const CasoApertura& c = GetParam();
    abrirVentana();
    dobleClic(131); // ten captions first: none of them may stay behind
    // Ten is more than the captions of most cases below; for report 111, with nine, a leftover
    // tenth would be caught in the list and in gTitulos.
    ASSERT_EQ(window_->ListBox1->count(), 10);
    // The company changes after the first report is open, so it bears on the opening under test
    // and not on the preparation.
    Application->SetTag(c.tagEmpresa);
    dobleClic(c.codMenu);

    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    const QString guardada = columnaDelMenu(c.codMenu, "sql_dato").trimmed();
    // The box keeps the statement with the false condition, while the query further down is back
    // to the saved statement and closed. The two texts differ on purpose.
    EXPECT_EQ(window_->MemoSQL->toPlainText(), guardada + "\n" + c.falsa);
    QStringList lista;
    for (int i = 0; i < window_->ListBox1->count(); ++i)
        lista << window_->ListBox1->item(i)->text();
    EXPECT_EQ(lista, c.titulos);
    EXPECT_EQ(window_->ListBox1->Codigos, c.codigos);
    // The whole array is walked, not just the captions of the report: positions past the last
    // caption must be empty. For report 112, without captions, that means all of them.
    for (size_t i = 0; i < gTitulos.size(); ++i)
        EXPECT_EQ(gTitulos[i],
                  static_cast<qsizetype>(i) < c.titulos.size() ? c.titulos[static_cast<qsizetype>(i)] : "")
            << i;
    EXPECT_FALSE(window_->Query1->Active());
    EXPECT_EQ(window_->Query1->SQLText(), guardada);
    // The word is looked for anywhere in the saved statement, quoted text included, and in either
    // case of letters. Report 122 is there for that.
    EXPECT_EQ(window_->DBQbe1->Tag, guardada.toUpper().contains("WHERE") ? 1 : 0);
    EXPECT_EQ(window_->PgCDatos->currentIndex(), c.pestana);
    EXPECT_EQ(window_->Panel4->text(), "0");
    EXPECT_TRUE(window_->DBQbe1->isEnabled());
    EXPECT_TRUE(window_->ActNuevaGrafica->isEnabled());
    // The demo user may modify: design and wizard open with the statement. The Word merge only with
    // the report that has a Word template.
    EXPECT_TRUE(window_->ActDesign->isEnabled());
    EXPECT_TRUE(window_->ActShazam->isEnabled());
    EXPECT_EQ(window_->ActCombiWord->isEnabled(), c.codMenu == 114);
}

// Captions and codes need not be equal in number: report 113 ends in a comma and gives a fifth,
// empty caption for four codes, report 122 has six captions for five codes and report 121 has no
// codes at all.
INSTANTIATE_TEST_SUITE_P(
    Demo, AperturaDeReporte,
    ::testing::Values(
        CasoApertura{"CaptionsAndCodesOneCompany", 111, 2, "and 1=0", kTitulos111, kCodigos111, 0},
        CasoApertura{"AllCompaniesWithoutWhere", 111, 0, "where 1=0", kTitulos111, kCodigos111, 0},
        CasoApertura{"CaptionsEndingInAComma",
                     113,
                     2,
                     "and 1=0",
                     {"Identificación", "Apellidos", "Nombres", "Observaciones", ""},
                     {"1001", "1003", "1002", "1007"},
                     0},
        CasoApertura{"CaptionsWithoutCodesAndALayoutFile",
                     121,
                     2,
                     "and 1=0",
                     {"Empresa", "Contrato", "Identificación", "Apellidos", "Nombres", "Tipo", "Ingreso",
                      "Vencimiento", "Salario Básico", "Cargo"},
                     {},
                     0},
        CasoApertura{"WithoutCaptions", 112, 2, "and 1=0", {}, {}, 2},
        CasoApertura{"WhereOnlyInsideAQuotedTextAllCompanies",
                     122,
                     0,
                     "and 1=0",
                     {"Contrato", "Identificación", "Nombres", "Apellidos", "Tipo", "Nota"},
                     {"2001", "1001", "1002", "1003", "2002"},
                     0},
        CasoApertura{"WordTemplate",
                     114,
                     2,
                     "and 1=0",
                     {"Nombres", "Apellidos", "Cédula", "Empresa", "Cargo", "Fecha de Ingreso", "Salario"},
                     {"1002", "1003", "1001", "3001", "2005", "2003", "2101"},
                     0}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(CatalogoTest, AnEntryWithAnEmptyStatementClearsTheListsAndOpensNothing)
{
    abrirVentana();
    dobleClic(111);
    // Report 111's statement is noted so that the empty entry can be shown to leave the query as
    // it was, although box, list and captions are cleared.
    const QString anterior = window_->Query1->SQLText();
    dobleClic(133);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(window_->MemoSQL->toPlainText().isEmpty());
    EXPECT_EQ(window_->ListBox1->count(), 0);
    EXPECT_TRUE(std::all_of(gTitulos.begin(), gTitulos.end(), [](const QString& t) { return t.isEmpty(); }));
    EXPECT_EQ(window_->Query1->SQLText(), anterior);
    EXPECT_TRUE(window_->DBQbe1->isEnabled());
    EXPECT_EQ(window_->PgCDatos->currentIndex(), kCampos);
}

TEST_F(CatalogoTest, AMenuEntryWithAnEmptyBoxChangesOnlyTheActions)
{
    abrirVentana();
    dobleClic(111);
    // Starting a new report empties the box and disables the actions. The menu entry opened next
    // must enable them again without giving the query a statement.
    ejecutar(window_->ActReportNuevo);
    EXPECT_FALSE(window_->DBQbe1->isEnabled());
    EXPECT_FALSE(window_->ActNuevaGrafica->isEnabled());
    EXPECT_FALSE(window_->Query1->Active());
    const QString sentencia = window_->Query1->SQLText();
    dobleClic(11);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(window_->MemoSQL->toPlainText().isEmpty());
    EXPECT_EQ(window_->ListBox1->count(), 0);
    EXPECT_EQ(window_->Query1->SQLText(), sentencia);
    EXPECT_FALSE(window_->Query1->Active());
    EXPECT_TRUE(window_->DBQbe1->isEnabled());
    EXPECT_TRUE(window_->ActNuevaGrafica->isEnabled());
}

TEST_F(CatalogoTest, AMenuEntryRunsTheBoxAndTheFalseConditionGoesBeforeItsOrderBy)
{
    abrirVentana();
    // The order by is on its own line, so the false condition can be placed between it and the
    // where. Added at the end, it would follow the order by and the server would reject it.
    window_->MemoSQL->setPlainText(
        "select cod_empl, ape_empl from bi_emple where cod_empr = 2\norder by ape_empl");
    dobleClic(11);
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(window_->MemoSQL->toPlainText(),
              "select cod_empl, ape_empl from bi_emple where cod_empr = 2\nand 1=0\norder by ape_empl");
    // The condition does not stay in the query: its text is the box's original one, ready to be
    // run for real.
    EXPECT_EQ(window_->Query1->SQLText(),
              "select cod_empl, ape_empl from bi_emple where cod_empr = 2\norder by ape_empl");
    EXPECT_EQ(window_->PgCDatos->currentIndex(), kSql); // a menu entry has no captions
}

TEST_F(CatalogoTest, AStatementTheServerRejectsStopsTheOpening)
{
    abrirVentana();
    // The statement is well formed but asks for a column the server does not know, so the failure
    // comes from running it.
    const QString mala = "select nada from bi_emple where cod_empr = 2";
    window_->MemoSQL->setPlainText(mala);
    dobleClic(11);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.contains("nada")) << shown_[0].text.toStdString();
    EXPECT_FALSE(window_->DBQbe1->isEnabled());
    // The query keeps the text that was tried, false condition included, while the box keeps what
    // the user wrote. The box is therefore not rewritten when the trial run fails.
    EXPECT_EQ(window_->Query1->SQLText(), mala + "\nand 1=0");
    EXPECT_EQ(window_->MemoSQL->toPlainText(), mala);
}

TEST_F(CatalogoTest, ANewReportClearsTheReportAndDisablesItsActions)
{
    abrirVentana();
    dobleClic(111);
    // The statement page is brought forward so that the return to the fields page can be seen.
    window_->PgCDatos->setCurrentIndex(kSql);
    ejecutar(window_->ActReportNuevo);
    EXPECT_EQ(window_->ListBox1->count(), 0);
    EXPECT_TRUE(window_->ListBox1->Codigos.isEmpty());
    EXPECT_TRUE(window_->MemoSQL->toPlainText().isEmpty());
    EXPECT_TRUE(std::all_of(gTitulos.begin(), gTitulos.end(), [](const QString& t) { return t.isEmpty(); }));
    EXPECT_FALSE(window_->Query1->Active());
    EXPECT_FALSE(window_->DBQbe1->isEnabled());
    EXPECT_FALSE(window_->ActNuevaGrafica->isEnabled());
    EXPECT_EQ(window_->PgCDatos->currentIndex(), kCampos);
}

TEST_F(CatalogoTest, AClickShowsTheFieldsAndTablaTogglesTheFullWindowGrid)
{
    abrirVentana();
    window_->PgCDatos->setCurrentIndex(kSql);
    TNVDBTree* arbol = window_->NVDBTree2;
    const QModelIndex nodo = arbol->NodoDeFila(filaDelMenu(112));
    QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, arbol->visualRect(nodo).center());
    EXPECT_EQ(window_->PgCDatos->currentIndex(), kCampos);
    // The click has also moved the menu query to the clicked entry, which is what later actions on
    // the current report depend on.
    EXPECT_EQ(window_->QryRmenu->FieldByName("cod_menu")->AsInteger(), 112);
    EXPECT_TRUE(window_->ActTabla->isEnabled());
    // The first run hides the form area and shows the large grid; the second brings the form area
    // back.
    ejecutar(window_->ActTabla);
    EXPECT_TRUE(window_->ScBFrm->isHidden());
    EXPECT_TRUE(window_->DBGFrm->isVisible());
    ejecutar(window_->ActTabla);
    EXPECT_FALSE(window_->ScBFrm->isHidden());
}

TEST_F(CatalogoTest, AnEntryWhoseParentIsNotInTheUsersCatalogueShowsAtTheTop)
{
    abrirVentana({"-C", "UPEDRO", "Ppedro2024"});
    QStringList arriba;
    // The model is read directly, without the mouse: one entry at the root, with its two children
    // still hanging from it.
    const QAbstractItemModel* modelo = window_->NVDBTree2->model();
    for (int i = 0; i < modelo->rowCount(); ++i)
        arriba << modelo->index(i, 0).data().toString();
    EXPECT_EQ(arriba, QStringList{"Exportación por filas"});
    EXPECT_EQ(modelo->rowCount(modelo->index(0, 0)), 2);
}

// A set of dialog lines and the SQL condition that should select the same employees, so that the
// two counts can be compared.
struct CasoQbe {
    const char* nombre;
    std::vector<CatalogoTest::Criterio> criterios;
    // It is appended right after the company's condition, so it must begin with a blank and "and",
    // or be empty.
    QString condicion; // of the count the administrator makes, besides the company
};

class NarrowingByExample : public CatalogoTest, public ::testing::WithParamInterface<CasoQbe>
{
};

TEST_P(NarrowingByExample, RunsTheReportWithTheCriteriaIntoTheGrid)
{
    abrirVentana();
    dobleClic(111);
    // The answer has to be set up before the action, because the dialog is modal and the action
    // does not return until it has been closed.
    alAbrirseElDialogo(GetParam().criterios);
    ejecutar(window_->ActQBE);
    // A criterion that could not be read would be reported here, before the counts are compared.
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    const qlonglong esperadas =
        contar("select count(*) from bi_emple where cod_empr = 2" + GetParam().condicion);
    // Two empty results would agree without proving anything. This also stops on the -1 that
    // contar gives when its query fails.
    ASSERT_GT(esperadas, 0);
    ASSERT_TRUE(window_->Query1->Active());
    EXPECT_EQ(window_->Query1->RecordCount(), esperadas);
    // The panel and both grids must agree with the query, since they all show the same result.
    EXPECT_EQ(window_->Panel4->text(), QString::number(esperadas));
    EXPECT_EQ(window_->DBGrid1->model()->rowCount(), esperadas);
    EXPECT_EQ(window_->DBGFrm->model()->rowCount(), esperadas);
    // Columns count from zero, so 2 is the third caption of report 111. The header shows the
    // caption and not the field name.
    EXPECT_EQ(window_->DBGrid1->model()->headerData(2, Qt::Horizontal).toString(), "Identificación");
    // The field is fetched once and read again on each row, as its value follows the current
    // record.
    const db::TField* empresa = window_->Query1->FieldByName("cod_empr");
    for (window_->Query1->First(); !window_->Query1->Eof(); window_->Query1->Next())
        ASSERT_EQ(empresa->AsInteger(), 2);
    // The criteria are put after the saved statement on a new line. The statement itself must come
    // through unaltered.
    EXPECT_TRUE(
        window_->MemoSQL->toPlainText().startsWith(columnaDelMenu(111, "sql_dato").trimmed() + "\nwhere "));
}

// The counts on the right also fix what each comparison means: "Empieza por" ignores case, as
// ilike does, and "Entre" has to give the same number as the whole year 1970, from its first day
// to its last.
INSTANTIATE_TEST_SUITE_P(
    Demo, NarrowingByExample,
    ::testing::Values(
        CasoQbe{"NoCriteriaGivesTheCompany", {}, ""},
        CasoQbe{"TextBeginningWith", {{"ape_empl", "Empieza por", "góm"}}, " and ape_empl ilike 'góm%'"},
        CasoQbe{"Number", {{"cod_empl", "Igual a", "10000013"}}, " and cod_empl = 10000013"},
        CasoQbe{"DateInTheConfiguredFormat",
                {{"fec_naci", "Entre", "1970/01/01", "1970/12/31"}},
                " and extract(year from fec_naci) = 1970"},
        CasoQbe{"TwoCriteria",
                {{"sex_empl", "Igual a", "F"}, {"fec_naci", "Menor que", "1960/01/01"}},
                " and sex_empl = 'F' and fec_naci < date '1960-01-01'"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(CatalogoTest, ABadDateIsToldAndNothingRuns)
{
    abrirVentana();
    dobleClic(111);
    // Month 13 has the right shape but is no date, so it has to be caught by its value and not by
    // its pattern.
    alAbrirseElDialogo({{"fec_naci", "Igual a", "1970/13/01"}});
    ejecutar(window_->ActQBE);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text,
              "'1970/13/01' no es una fecha válida para Fecha de Nacimiento; escríbala como yyyy/mm/dd.");
    // The query stays closed and the count at zero, as the opening of the report left them.
    EXPECT_FALSE(window_->Query1->Active());
    EXPECT_EQ(window_->Panel4->text(), "0");
}

// The configuration folder moved, for the life of the object, to one holding the real one's
// aliases and the given textos.ini (none when empty).
class TTextosIni
{
public:
    // The old folder is saved before anything else, as it is both the source of the copy and the
    // value to restore. The variable is changed last, once the new folder is complete.
    explicit TTextosIni(const QByteArray& textos) : anterior_(qgetenv("NUVREL_CONFIG"))
    {
        QFile::copy(QString::fromLocal8Bit(anterior_) + "/aliases.ini", carpeta_.filePath("aliases.ini"));
        if (!textos.isEmpty()) {
            // The inner block closes the file, and so writes it out, before the variable points
            // the program at the folder.
            QFile f(carpeta_.filePath("textos.ini"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(textos);
        }
        qputenv("NUVREL_CONFIG", carpeta_.path().toUtf8());
    }
    // The variable is restored before the members are destroyed, so it never names a temporary
    // folder that has already been removed.
    ~TTextosIni() { qputenv("NUVREL_CONFIG", anterior_); }

private:
    QByteArray anterior_;
    QTemporaryDir carpeta_;
};

TEST_F(CatalogoTest, TheDateFormatIsTheDriversEntryInTextosIni)
{
    abrirVentana();
    {
        // The object needs a name: an unnamed one would be destroyed at the end of this line and
        // the folder would be back before the report is opened.
        const TTextosIni textos("[FechaQBE]\nORACLE=yyyy-mm-dd\npostgresql ansi=dd.mm.yyyy\n");
        // The format is taken up when a report is opened, so the double click has to come after
        // the folder has moved.
        dobleClic(111);
        EXPECT_EQ(window_->DBQbe1->FormatoFecha, "dd.mm.yyyy");
        // Day and month differ, so the order matters: read by dd.mm.yyyy this is 6 March, while
        // month first would make it 3 June.
        alAbrirseElDialogo({{"fec_naci", "Igual a", "06.03.1970"}});
        ejecutar(window_->ActQBE);
    }
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(window_->Query1->RecordCount(),
              contar("select count(*) from bi_emple where cod_empr = 2 and fec_naci = date '1970-03-06'"));
    EXPECT_GT(window_->Query1->RecordCount(), 0);
    // Two ways of having no format: an entry for this driver that is empty beside another
    // driver's, and no textos.ini at all. Both fall back to yyyy/mm/dd.
    for (const QByteArray& sinFormato :
         {QByteArray("[FechaQBE]\nMSSQL=yyyymmdd\nPOSTGRESQL ANSI=\n"), QByteArray()}) {
        const TTextosIni textos(sinFormato);
        dobleClic(111);
        EXPECT_EQ(window_->DBQbe1->FormatoFecha, "yyyy/mm/dd");
    }
}

TEST_F(CatalogoTest, QuotesAndSemicolonsInAValueAreOnlyData)
{
    abrirVentana();
    dobleClic(111);
    // Counted before the dialog is answered, to be compared with the same count at the end.
    const qlonglong empleados = contar("select count(*) from bi_emple");
    alAbrirseElDialogo({{"ape_empl", "Igual a", "x'; delete from bi_emple; --"},
                        {"nom_empl", "Contiene", "'); drop table bi_emple; --"}});
    ejecutar(window_->ActQBE);
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    ASSERT_TRUE(window_->Query1->Active());
    // The values are compared as they were typed, quotes and semicolons included, and no employee
    // has such names: the query runs, opens and finds nothing.
    EXPECT_EQ(window_->Query1->RecordCount(), 0);
    EXPECT_EQ(window_->Panel4->text(), "0");
    EXPECT_EQ(contar("select count(*) from bi_emple"), empleados);
}

TEST_F(CatalogoTest, ChangingTheCompanyEmptiesTheResultUntilTheUserAsksAgain)
{
    abrirVentana();
    dobleClic(111);
    alAbrirseElDialogo({});
    ejecutar(window_->ActQBE);
    // There must be rows to begin with, or the empty result below would show nothing.
    ASSERT_GT(window_->Query1->RecordCount(), 0);
    window_->cmbEmpresa->setCurrentIndex(0); // company 1
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    // The result is emptied rather than closed: the query is open with no rows and still has its
    // nine columns, one for each caption, so the grids keep their shape.
    EXPECT_TRUE(window_->Query1->Active());
    EXPECT_EQ(window_->Query1->RecordCount(), 0);
    EXPECT_EQ(window_->Query1->FieldCount(), 9);
    EXPECT_EQ(window_->Panel4->text(), "0");
    // Asking again runs the report for the company now chosen, without opening it from the tree a
    // second time.
    alAbrirseElDialogo({});
    ejecutar(window_->ActQBE);
    EXPECT_EQ(window_->Query1->RecordCount(), contar("select count(*) from bi_emple where cod_empr = 1"));
}

} // namespace
