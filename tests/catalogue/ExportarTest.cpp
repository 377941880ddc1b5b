// Export of results from the main window, signed in as a demo user, over a narrowed report of the
// demo database: the files read back by readers other than this program's, the save dialog, the
// field chooser, the Excel actions' enabling and failures that must leave nothing behind.
#include "ResultadoFixture.h"

#include "platform/db/DBControls.h"
#include "platform/db/FileSizeLimit.h"
#include "platform/db/Query.h"
#include "platform/db/TableReaders.h"
#include "platform/files/TableFiles.h"
#include "platform/suite/ReadWorkbook.h"
#include "platform/vcl/FileDialogs.h"
#include "support/ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <optional>

using files::TableFormat;
using namespace files::testing;

namespace
{

// The report "Contratos vigentes" as the query by example leaves it after criteria on the company
// and the salary, with the contract's note and its last change.
const QStringList kReporteAcotado = {
    "select nm_contr.cod_empr,",
    "       nm_contr.nro_cont,",
    "       nm_contr.cod_empl,",
    "       bi_emple.ape_empl,",
    "       bi_emple.nom_empl,",
    "       nm_contr.tip_cont,",
    "       nm_contr.fec_ingr,",
    "       nm_contr.fec_venc,",
    "       nm_contr.sue_basi,",
    "       nm_contr.cod_carg,",
    "       nm_contr.act_hora,",
    "       case when nm_contr.nro_cont = (select min(nro_cont) from nm_contr where cod_empr = 2 and "
    "sue_basi > 9000000)",
    "            then rpad('Nota del contrato, año ñ: ', 3000, 'ñandú año ') end as obs_erva",
    "from nm_contr, bi_emple",
    "where bi_emple.cod_empr = nm_contr.cod_empr",
    "  and bi_emple.cod_empl = nm_contr.cod_empl",
    "  and nm_contr.ind_acti = 'S'",
    "and nm_contr.cod_empr = 2",
    "and nm_contr.sue_basi > 9000000",
    "order by nm_contr.nro_cont"};

// Paired with the select list by position, twelve titles for twelve columns: index 8 is sue_basi
// and index 10 is act_hora. The Excel tests use these positions, so a column added above needs its
// title here and new indexes there.
const QStringList kTitulos = {"Empresa", "Contrato",    "Identificación", "Apellidos", "Nombres",    "Tipo",
                              "Ingreso", "Vencimiento", "Salario Básico", "Cargo",     "Modificado", "Nota"};

const QStringList kTiposArchivo = {"Todos los Archivos (*)", "Texto (*.txt)", "DBase (*.dbf)"};

class ExportarTest : public ResultadoTest
{
protected:
    void abrirReporte(const QStringList& sql = kReporteAcotado) { abrir(sql, kTitulos); }

    // Any format other than Text and DBase falls through to the Paradox action, so a new
    // TableFormat value needs its own branch.
    QAction* accionDe(TableFormat formato) const
    {
        return formato == TableFormat::Text    ? window_->ActExportarTexto
               : formato == TableFormat::DBase ? window_->ActExportarDbase
                                               : window_->ActExportarParadox;
    }

    QStringList carpeta() const
    {
        // Hidden files are listed too, so a temporary file left behind by a failed export shows
        // up. Sorting by name lets the lists be compared directly.
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Runs an action with the field chooser answered by `usuario` once it is up.
    void conSelector(QAction* accion, const std::function<void(QWidget*)>& usuario)
    {
        // Put in place before the trigger because the chooser is modal. The callback must close
        // the dialog itself, with either button; the check after it reports one that did not.
        const ModalAnswer selector("FrmCamposExp", [&](QWidget* dialogo) {
            usuario(dialogo);
            if (QApplication::activeModalWidget() == dialogo)
                ADD_FAILURE() << "the field chooser is still open";
        });
        accion->trigger();
        EXPECT_TRUE(selector.Answered()) << "the field chooser did not show";
    }

    CapturedWorkbooks capturados_;
    // Bound to a member of capturados_, so the order of these two declarations matters.
    QStringList& opened_ = capturados_.Opened;
};

// A value as each reader gives it back, in one comparable text: numbers with two decimals, dates
// and date-times in ISO form, null as empty.
QString comparable(const QVariant& value)
{
    // Null and the empty string become the same text here, so this comparison cannot tell them
    // apart.
    if (!value.isValid() || value.isNull()) return QString();
    // Readers return whole numbers as integers or as doubles. Formatting both with two decimals
    // makes 5 and 5.0 the same "5.00"; differences beyond the second decimal are not seen here,
    // and the hostile values further down have checks of their own.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'f', 2);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

// What a reader of the format should give back for a value of the result. dBase keeps the date of
// a date-time only.
QString expected(const db::TField& field, const QVariant& value, TableFormat formato)
{
    // A null date-time skips this branch and becomes the empty text in comparable.
    if (field.DataType() == db::TFieldType::ftDateTime && formato == TableFormat::DBase && value.isValid())
        return value.toDateTime().date().toString(Qt::ISODate);
    return comparable(value);
}

// Rows come back in file order with one value per field, so the caller can compare them by
// position with the open result.
QList<QVariantList> readBack(TableFormat formato, const QString& file)
{
    QList<QVariantList> rows;
    if (formato == TableFormat::DBase) {
        for (const QJsonValue& r : ReadWithDbfread(file)["records"].toArray())
            rows << r.toArray().toVariantList();
    } else if (formato == TableFormat::Text) {
        for (const QJsonValue& r : ReadTextTable(file)["rows"].toArray())
            rows << r.toArray().toVariantList();
    } else {
        // Paradox keeps memos in a second file beside the table: for contratos.DB it is
        // contratos.MB.
        const QString memo =
            QDir(QFileInfo(file).path()).filePath(QFileInfo(file).completeBaseName() + ".MB");
        const PxTable table = ReadWithPxlib(file, MemoCopyForPxlib(memo));
        EXPECT_EQ(table.codePage, 1252);
        rows = table.records;
    }
    return rows;
}

// elegido and escrito differ when no extension is typed: "contratos" becomes contratos.TXT for
// text and contratos.DB for Paradox, while "contratos.dbf" stays as it is. DisenoTest.cpp has a
// struct of the same name; both sit in unnamed namespaces, so they do not clash.
struct CasoArchivo {
    const char* nombre;
    TableFormat formato;
    const char* elegido; // as typed in the dialog
    const char* escrito; // the file the export makes
    const char* aviso;   // the notice at the end; null: none
};

// dBase has no time of day: the demo's last changes keep their day, and the user is told.
constexpr const char* kAvisoHoras =
    "El archivo contratos.dbf quedó completo, pero algunos valores no caben tal cual en su formato:\r"
    "- Campo act_hora: 83 valores tenían hora del día; el campo de fecha guarda solo el día.";

class ArchivoExportado : public ExportarTest, public ::testing::WithParamInterface<CasoArchivo>
{
};

// Compares the file with the result that is still open in the window, field by field, so the
// expected values need no copy in the test. The 83 rows also fix the count named in the dBase
// notice.
TEST_P(ArchivoExportado, TheNarrowedReportReadsBackRowForRowInAnotherReader)
{
    const CasoArchivo& caso = GetParam();
    abrirReporte();
    ASSERT_EQ(resultado().RecordCount(), 83);
    // Moves off the first row so that the later check of RecNo proves the export puts the cursor
    // back after going through the rows.
    resultado().SetRecNo(5);
    elegir(caso.elegido);
    accionDe(caso.formato)->trigger();

    if (caso.aviso) {
        ASSERT_EQ(shown_.size(), 1u) << texts().join(" | ").toStdString();
        EXPECT_EQ(shown_[0].type, mtInformation);
        EXPECT_EQ(shown_[0].text, QString::fromUtf8(caso.aviso));
    } else {
        EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    }
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].filters, kTiposArchivo); // no Paradox entry, even for Paradox
    EXPECT_EQ(resultado().RecNo(), 5);
    const QString file = dir_.filePath(caso.escrito);
    ASSERT_TRUE(QFileInfo::exists(file)) << carpeta().join(" ").toStdString();

    const QList<QVariantList> rows = readBack(caso.formato, file);
    ASSERT_EQ(rows.size(), resultado().RecordCount());
    int memos = 0;
    for (int r = 0; r < rows.size(); ++r) {
        // Must stop the test on a mismatch, as the loop below indexes the row by the result's
        // field count.
        ASSERT_EQ(rows[r].size(), resultado().FieldCount());
        for (int c = 0; c < resultado().FieldCount(); ++c) {
            const db::TField& field = *resultado().Fields(c);
            EXPECT_EQ(comparable(rows[r][c]), expected(field, resultado().ValueAt(r, c), caso.formato))
                << field.FieldName().toStdString() << " row " << r;
        }
        // The note is the last column, and the statement fills it just for the lowest contract
        // number. So one row must carry a memo of 3000 characters, the length rpad gives it, and
        // the others none.
        const QString memo = rows[r].last().toString();
        if (memo.isEmpty()) continue;
        ++memos;
        EXPECT_EQ(memo.size(), 3000);
        EXPECT_TRUE(memo.startsWith(QStringLiteral("Nota del contrato, año ñ: ñandú")));
    }
    EXPECT_EQ(memos, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Formatos, ArchivoExportado,
    ::testing::Values(CasoArchivo{"Texto", TableFormat::Text, "contratos", "contratos.TXT", nullptr},
                      CasoArchivo{"Dbase", TableFormat::DBase, "contratos.dbf", "contratos.dbf",
                                  kAvisoHoras},
                      CasoArchivo{"Paradox", TableFormat::Paradox, "contratos", "contratos.DB", nullptr}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ExportarTest, TextExportIsWindowsBytesWithCrLfAndItsSchema)
{
    abrirReporte();
    elegir("contratos.txt");
    window_->ActExportarTexto->trigger();
    const QByteArray bytes = ReadAll(dir_.filePath("contratos.txt"));
    // Equal counts of line feeds and of CR LF pairs mean that no line feed stands alone. With 83
    // rows, 83 line ends also show that there is no caption line.
    EXPECT_EQ(bytes.count("\r\n"), 83);
    EXPECT_EQ(bytes.count('\n'), 83);
    // The literal is broken after each hex escape on purpose: in "\xF1and" the letter a would be
    // read as one more hex digit.
    EXPECT_TRUE(bytes.contains("\"Nota del contrato, a\xF1o \xF1: \xF1"
                               "and\xFA"
                               " a\xF1o "));  // "ñ" is F1
    EXPECT_FALSE(bytes.contains("\xC3\xB1")); // not UTF-8
    const QByteArray schema = ReadAll(dir_.filePath("contratos.sch"));
    EXPECT_TRUE(schema.startsWith("[contratos]\r\nFILETYPE = VARYING\r\n")) << schema.left(60).toStdString();
    // The schema numbers its fields from 1, so sue_basi, at index 8 in the result, is Field9.
    EXPECT_TRUE(schema.contains("Field9 = sue_basi,NUMBER,16,02,")) << schema.toStdString();
}

// Goes through cancel, export, cancel. The last round shows that a cancelled dialog leaves an
// earlier export alone, byte for byte, and adds no notice.
TEST_F(ExportarTest, CancelledDialogWritesNothingEvenAfterAnExport)
{
    abrirReporte();
    // No value means the user cancels the save dialog.
    respuesta_ = std::nullopt;
    window_->ActExportarDbase->trigger();
    EXPECT_TRUE(carpeta().isEmpty());

    elegir("primero.dbf");
    window_->ActExportarDbase->trigger();
    // The note column is a memo, which dBase stores in a .dbt file next to the table.
    ASSERT_EQ(carpeta(), QStringList({"primero.dbf", "primero.dbt"}));
    const QByteArray written = ReadAll(dir_.filePath("primero.dbf"));

    respuesta_ = std::nullopt;
    window_->ActExportarParadox->trigger();
    ASSERT_EQ(requests_.size(), 3u);
    EXPECT_EQ(requests_[2].fileName, dir_.filePath("primero.dbf")); // the dialog proposes the last name
    EXPECT_EQ(carpeta(), QStringList({"primero.dbf", "primero.dbt"}));
    EXPECT_EQ(ReadAll(dir_.filePath("primero.dbf")), written);
    // The one notice of the export that was made (its dates lost their times).
    ASSERT_EQ(shown_.size(), 1u) << texts().join(" | ").toStdString();
    EXPECT_TRUE(shown_[0].text.contains("act_hora")) << shown_[0].text.toStdString();
}

TEST_F(ExportarTest, ClosedResultGetsAMessageAndNoDialog)
{
    // As after opening a report: the query holds the stored statement, without the criteria.
    resultado().SQL() = QStringList{"select * from nm_contr"};
    // The three actions stay enabled without a result, so the refusal has to come from the action
    // itself, before it asks for a file. Each trigger adds one message, hence three.
    for (TableFormat formato : {TableFormat::Text, TableFormat::DBase, TableFormat::Paradox}) {
        EXPECT_TRUE(accionDe(formato)->isEnabled());
        accionDe(formato)->trigger();
    }
    EXPECT_TRUE(requests_.empty());
    ASSERT_EQ(shown_.size(), 3u);
    for (const auto& box : shown_)
        EXPECT_EQ(vcl::DisplayText(box.text).trimmed(),
                  QStringLiteral("No Hay Resultado Para Exportar. Ejecute Primero la Consulta."));
    EXPECT_FALSE(resultado().Active());
}

// discoLleno picks the kind of failure. True puts an older file in place and limits how large a
// written file may grow; false uses a path in a folder that was not created.
struct CasoFallo {
    const char* nombre;
    TableFormat formato;
    const char* elegido;
    bool discoLleno; // else the folder does not exist
};

class FalloAlEscribir : public ExportarTest, public ::testing::WithParamInterface<CasoFallo>
{
};

TEST_P(FalloAlEscribir, LeavesNoFileAndTheOldTableAsItWas)
{
    const CasoFallo& caso = GetParam();
    // The first 18 of the 20 lines: this drops the salary criterion and the order by. The larger
    // result is needed so that the output outgrows the 16 KB limit below.
    abrirReporte(kReporteAcotado.mid(0, 18)); // every active contract of company 2
    ASSERT_GT(resultado().RecordCount(), 500);
    const QString old = dir_.filePath(caso.elegido);
    if (caso.discoLleno) WriteAll(old, "la tabla de antes");
    // Listed after the old table is written, so an unchanged folder means both that the old file
    // is still there and that nothing new was left beside it.
    const QStringList before = carpeta();
    elegir(caso.elegido);
    {
        // 16 * 1024 is 16384 bytes. The object lives in this block alone, so that reading the
        // results back is not done under the limit.
        const FileSizeLimit limite(16 * 1024);
        accionDe(caso.formato)->trigger();
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_TRUE(shown_[0].text.contains(QFileInfo(caso.elegido).fileName(), Qt::CaseInsensitive))
        << shown_[0].text.toStdString();
    EXPECT_EQ(carpeta(), before);
    if (caso.discoLleno) {
        // The name being there is not enough: the export must not have touched the old content
        // before it failed.
        EXPECT_EQ(ReadAll(old), "la tabla de antes");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalloAlEscribir,
    ::testing::Values(CasoFallo{"TextoDiscoLleno", TableFormat::Text, "c.txt", true},
                      CasoFallo{"DbaseDiscoLleno", TableFormat::DBase, "c.dbf", true},
                      CasoFallo{"ParadoxDiscoLleno", TableFormat::Paradox, "c.db", true},
                      CasoFallo{"DbaseSinCarpeta", TableFormat::DBase, "falta/c.dbf", false}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The uncompressed size of the first sheet of a workbook (python's zipfile).
qint64 sheetSize(const QString& workbook)
{
    // Asks for the size inside the zip entry and not that of the workbook file, because the test
    // needs the length of the sheet as it is written before compression.
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1])"
                                      ".getinfo('xl/worksheets/sheet1.xml').file_size)",
                                      workbook});
    EXPECT_TRUE(python.waitForFinished(60000));
    // Output that is not a number gives 0, which the caller's check for more than 64 KB then
    // stops.
    return python.readAllStandardOutput().trimmed().toLongLong();
}

TEST_F(ExportarTest, WorkbookThatCannotBeWrittenLeavesNothing)
{
    abrirReporte(kReporteAcotado.mid(0, 18));
    const auto aceptar = [](QWidget* d) { d->findChild<QPushButton*>("BtnAceptar")->click(); };
    // A first export without a limit, to measure the sheet that the two limited runs will try to
    // write.
    conSelector(window_->ActExpExcel1, aceptar);
    ASSERT_EQ(opened_.size(), 1);
    // takeFirst also empties the list, so the later checks can ask for it to be empty to prove
    // that no broken workbook was opened.
    const qint64 sheet = sheetSize(opened_.takeFirst());
    // Keeps both limits below the sheet size: 16 KB fails early in the rows, and five bytes less
    // than the sheet fails at its very end.
    ASSERT_GT(sheet, 64 * 1024);

    const QByteArray previousTmp = qgetenv("TMPDIR");
    // Sends the exporter's temporary files to the test's own folder, where carpeta() can see
    // whatever a failed export leaves.
    qputenv("TMPDIR", dir_.path().toUtf8());
    // The rows do not reach the disk; the rows do, but the sheet is cut in its last bytes as the
    // workbook is assembled.
    for (const qint64 limit : {qint64(16 * 1024), sheet - 5}) {
        SCOPED_TRACE(limit);
        shown_.clear();
        {
            // Covers the whole run of the chooser and the export, and ends before the checks read
            // the folder.
            const FileSizeLimit limite(static_cast<rlim_t>(limit));
            conSelector(window_->ActExpExcel1, aceptar);
        }
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_TRUE(shown_[0].text.contains("libro de Excel")) << shown_[0].text.toStdString();
        EXPECT_TRUE(opened_.isEmpty());
        EXPECT_TRUE(carpeta().isEmpty()) << carpeta().join(" ").toStdString();
    }
    qputenv("TMPDIR", previousTmp);
}

// Drives the chooser as a user would, by unchecking and reordering fields, then checks the sheet
// by position. The order of the captions and the order of the values must change together.
TEST_F(ExportarTest, ExcelHoldsTheChosenFieldsInTheChoosersOrderUnderTheirCaptions)
{
    abrirReporte();
    conSelector(window_->ActExpExcel1, [](QWidget* dialogo) {
        auto* lista = dialogo->findChild<QListWidget*>("LstCampos");
        for (const char* quitar : {"Tipo", "Cargo", "Nota"})
            lista->findItems(quitar, Qt::MatchExactly).constFirst()->setCheckState(Qt::Unchecked);
        // Unchecked fields stay in the list, so the salary is still at row 8. Eight presses of the
        // button take it from row 8 to row 0, which relies on the selection moving along with the
        // field.
        lista->setCurrentRow(8); // "Salario Básico" to the top
        for (int i = 0; i < 8; ++i)
            dialogo->findChild<QPushButton*>("BtnSubir")->click();
        dialogo->findChild<QPushButton*>("BtnAceptar")->click();
    });
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    EXPECT_TRUE(window_->findChildren<suite::TvxExcelExport*>().isEmpty()); // released
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_TRUE(opened_[0].endsWith(".xlsx"));

    const QJsonObject book = ReadWorkbook(opened_[0]);
    const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
    const QJsonArray rows = sheet["rows"].toArray();
    // 83 rows and the caption row.
    ASSERT_EQ(rows.size(), 84);
    QStringList header;
    for (const QJsonValue& cell : rows[0].toArray())
        header << cell["v"].toString();
    EXPECT_EQ(header, QStringList({"Salario Básico", "Empresa", "Contrato", "Identificación", "Apellidos",
                                   "Nombres", "Ingreso", "Vencimiento", "Modificado"}));
    // The five settings: yellow fill, red bold italic captions, the caption row kept in view, widths
    // of at most 100 characters.
    const QJsonObject look = book["header"].toObject();
    EXPECT_EQ(look["fill"].toString(), "FFFFFF00");
    EXPECT_EQ(look["font"].toString(), "FFFF0000");
    EXPECT_TRUE(look["bold"].toBool());
    EXPECT_TRUE(look["italic"].toBool());
    EXPECT_EQ(sheet["freeze"].toString(), "A2");
    for (const QJsonValue& width : sheet["widths"].toObject())
        EXPECT_LE(width.toDouble(), 101.0);

    // Sheet columns map back to result fields through the move and the three removals. Salary (8)
    // is now 0; surname (3) moved right to 4; start date (6) moved right by one and back by one
    // for the missing Tipo, so it stays 6; last change (10) lost Tipo and Cargo before it and is
    // 8.
    const QJsonArray first = rows[1].toArray();
    EXPECT_EQ(first[0]["t"].toString(), "number");
    EXPECT_DOUBLE_EQ(first[0]["v"].toDouble(), resultado().ValueAt(0, 8).toDouble());
    EXPECT_EQ(first[1]["t"].toString(), "number");
    EXPECT_EQ(first[4]["v"].toString(), resultado().ValueAt(0, 3).toString());
    EXPECT_EQ(first[6]["t"].toString(), "date");
    // The reader gives a date cell back as a date-time, so the plain date is compared as the start
    // of its day.
    EXPECT_EQ(first[6]["v"].toString(),
              resultado().ValueAt(0, 6).toDate().startOfDay().toString(Qt::ISODate));
    EXPECT_EQ(first[8]["t"].toString(), "date");
    EXPECT_EQ(first[8]["v"].toString(), resultado().ValueAt(0, 10).toDateTime().toString(Qt::ISODate));
}

TEST_F(ExportarTest, CancelledChooserExportsNothingAndReleasesTheExporter)
{
    // QrySQL holds the free statement's result, apart from the catalogue's Query1, and
    // ActExpExcel2 is the action that exports it.
    window_->QrySQL->SQL() = QStringList{"select cod_empr, nom_empr from gn_empre"};
    window_->QrySQL->Open();
    ASSERT_TRUE(window_->ActExpExcel2->isEnabled());
    conSelector(window_->ActExpExcel2,
                [](QWidget* dialogo) { dialogo->findChild<QPushButton*>("BtnCancelar")->click(); });
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    // The exporter is looked for among the window's children, so one kept after a cancel would
    // pile up there with each attempt.
    EXPECT_TRUE(window_->findChildren<suite::TvxExcelExport*>().isEmpty());
}

TEST_F(ExportarTest, FreeSqlResultGoesToExcelWithTheFieldNames)
{
    window_->QrySQL->SQL() = QStringList{"select cod_empr, nom_empr from gn_empre order by cod_empr"};
    window_->QrySQL->Open();
    conSelector(window_->ActExpExcel2,
                [](QWidget* d) { d->findChild<QPushButton*>("BtnAceptar")->click(); });
    ASSERT_EQ(opened_.size(), 1);
    const QJsonObject book = ReadWorkbook(opened_[0]);
    const QJsonArray rows = book["sheets"].toArray()[0].toObject()["rows"].toArray();
    // The caption row again adds one. No titles were given for this statement, so the row holds
    // the field names.
    ASSERT_EQ(rows.size(), window_->QrySQL->RecordCount() + 1);
    EXPECT_EQ(rows[0][0]["v"].toString(), "cod_empr");
    EXPECT_EQ(rows[1][1]["v"].toString(), window_->QrySQL->ValueAt(0, 1).toString());
}

// An open result without rows is a state of its own: it must disable the Excel action just as a
// closed one does.
enum class Estado { cerrado, vacio, conFilas };

void poner(db::TQuery& query, Estado estado)
{
    // Closed first whatever state the previous case left, so the cases can follow one another on
    // the same queries. The condition 1=0 gives an open result with no rows.
    query.Close();
    if (estado == Estado::cerrado) return;
    query.SQL() = QStringList{estado == Estado::vacio ? "select cod_empr from gn_empre where 1=0"
                                                      : "select cod_empr from gn_empre"};
    query.Open();
}

// Each Excel action should look at its own query alone, so the cases mix the states of both. In
// the second case, for example, the catalogue is open but empty and the free statement has rows:
// the first action is off and the second on.
TEST_F(ExportarTest, EachExcelActionFollowsItsOwnResult)
{
    struct Caso {
        Estado catalogo, sql;
        bool excel1, excel2;
    };
    const Caso casos[] = {
        {Estado::conFilas, Estado::cerrado, true, false}, {Estado::vacio, Estado::conFilas, false, true},
        {Estado::cerrado, Estado::conFilas, false, true}, {Estado::conFilas, Estado::conFilas, true, true},
        {Estado::conFilas, Estado::vacio, true, false},   {Estado::cerrado, Estado::cerrado, false, false},
    };
    EXPECT_FALSE(window_->ActExpExcel1->isEnabled());
    EXPECT_FALSE(window_->ActExpExcel2->isEnabled());
    // The cases run in sequence on one window, so the actions are also seen going off again after
    // being on, not just coming on.
    for (const Caso& caso : casos) {
        poner(resultado(), caso.catalogo);
        poner(*window_->QrySQL, caso.sql);
        // The distance from the start of the array is the case's index, shown when a check fails.
        SCOPED_TRACE(int(&caso - casos));
        EXPECT_EQ(window_->ActExpExcel1->isEnabled(), caso.excel1);
        EXPECT_EQ(window_->ActExpExcel2->isEnabled(), caso.excel2);
        EXPECT_EQ(window_->ActExpExcel3->isEnabled(), caso.excel1); // the catalogue result too
        for (TableFormat formato : {TableFormat::Text, TableFormat::DBase, TableFormat::Paradox})
            EXPECT_TRUE(accionDe(formato)->isEnabled());
    }
}

TEST_F(ExportarTest, TheSaveDialogItselfChoosesTheFile)
{
    // Takes away the chooser that answers in code, so the real save dialog opens and ModalAnswer
    // has to work it.
    vcl::FileDialogs::SetChooser({});
    abrirReporte();
    const QString file = dir_.filePath("desde_dialogo.db");
    WriteAll(file, "antes"); // replaced without a question
    QStringList filtros;
    // The filters are copied while the dialog is up, as it is gone when the action returns.
    const ModalAnswer guardar(ModalAnswer::OfClass<QFileDialog>(),
                              ModalAnswer::Accepting<QFileDialog>([&](QFileDialog& dialogo) {
                                  filtros = dialogo.nameFilters();
                                  dialogo.selectFile(file);
                              }));
    window_->ActExportarParadox->trigger();
    EXPECT_TRUE(guardar.Answered());
    EXPECT_EQ(filtros, kTiposArchivo);
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(ReadWithPxlib(file).records.size(), 83);
    EXPECT_EQ(window_->Exportar->FileName, file);
}

// ---------------------------------------------------------------------------------------------
// Values at the edge of what each format holds, exported from one hostile result to every format
// and read back by another program: each value exact, or changed exactly as the notice says.

const QStringList kHostil = {
    "select n, importe::numeric(18,4) as importe, grande::bigint as grande, memo::text as memo,",
    "       momento::timestamp as momento, dia::timestamp as dia, nombre::varchar(20) as nombre,",
    "       texto::text as texto",
    "from (values",
    " (1, '-12345678901234.5678', '9007199254740993', repeat('x', 70000), '2024-02-29 10:11:12',",
    "  '2024-02-29', 'Łódź 😀', 'a' || chr(9) || 'b' || chr(13) || chr(10) || 'c'),",
    " (2, '99999999999999.9999', '-9007199254740993', null, '2024-03-01 00:00:00', '2024-03-01',",
    "  'ñandú', null),",
    " (3, '-99999999999999.9999', '0', null, null, null, null, null)",
    ") as t(n, importe, grande, memo, momento, dia, nombre, texto)",
    "order by n"};

// Eight titles for the eight columns of kHostil, by position.
const QStringList kTitulosHostil = {"N", "Importe", "Grande", "Memo", "Momento", "Día", "Nombre", "Texto"};

// The same text that repeat('x', 70000) yields in the first row: longer than the 32767 characters
// an Excel cell holds.
const QString kMemo70000(70000, QLatin1Char('x'));

// Builds the whole expected notice. An empty file name gives the wording for the workbook, whose
// name the user does not choose; two lines A and B end it as "formato:\r- A\r- B".
QString aviso(const QString& archivo, const QStringList& lineas)
{
    const QString inicio = archivo.isEmpty() ? QStringLiteral("La exportación quedó completa")
                                             : QStringLiteral("El archivo %1 quedó completo").arg(archivo);
    return inicio + ", pero algunos valores no caben tal cual en su formato:\r- " + lineas.join("\r- ");
}

// Counts values, not characters: the first name loses three characters and still counts once. The
// second, ñandú, fits in Windows-1252 and the third is null.
const QString kNombreCambiado = "Campo nombre: 1 valor tenía caracteres que el archivo no admite "
                                "(Windows-1252); se escribió con \"?\" en su lugar.";

// A separate reader for the hostile table: it hands numbers over as text, so every digit can be
// compared, which a JSON double would not allow.
QJsonObject readDbfExact(const QString& file)
{
    QProcess python;
    python.start("/usr/bin/python3", {NUVREL_SOURCE_DIR "/tests/catalogue/read_dbf_exact.py", file});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// accion is a pointer to member because the cases are built before any window exists; the test
// applies it to its own window. A null archivo marks the Excel case, which goes through the field
// chooser and takes the path of the captured workbook.
struct CasoHostil {
    const char* nombre;
    QAction* TFrmGnRepor::*accion;
    const char* archivo; // as chosen; the Excel workbook is the exporter's own
    QString aviso;       // the one notice at the end
    std::function<void(const QString& file)> comprobar;
};

class ValoresHostiles : public ExportarTest, public ::testing::WithParamInterface<CasoHostil>
{
};

TEST_P(ValoresHostiles, ArriveExactOrChangedAsTheNoticeSays)
{
    const CasoHostil& caso = GetParam();
    // One result feeds all five formats, so a difference between two files comes from the format
    // and not from the data.
    abrir(kHostil, kTitulosHostil);
    ASSERT_EQ(resultado().RecordCount(), 3);
    QAction* accion = window_.get()->*caso.accion;
    QString file;
    if (caso.archivo) {
        elegir(caso.archivo);
        accion->trigger();
        file = dir_.filePath(caso.archivo);
    } else {
        conSelector(accion,
                    [](QWidget* dialogo) { dialogo->findChild<QPushButton*>("BtnAceptar")->click(); });
        ASSERT_EQ(opened_.size(), 1);
        file = opened_[0];
    }
    ASSERT_TRUE(QFileInfo::exists(file)) << carpeta().join(" ").toStdString();
    const vcl::MessageRecord* notice = nullptr;
    // Counts information boxes alone. The pointer goes into shown_, which must not change until
    // the notice has been compared.
    for (const vcl::MessageRecord& box : shown_)
        if (box.type == mtInformation) {
            EXPECT_EQ(notice, nullptr) << "a second notice";
            notice = &box;
        }
    ASSERT_NE(notice, nullptr) << texts().join(" | ").toStdString();
    EXPECT_EQ(notice->text, caso.aviso);
    // Runs last, once the notice is known to be right; the function then checks that the file
    // changed in just the ways it tells.
    caso.comprobar(file);
}

void comprobarTexto(const QString& file)
{
    // The name shows the replacement: Ł, ź and the emoji are not in Windows-1252 and turn into one
    // question mark each, while ó stays as F3. A null leaves nothing between the commas, not even
    // quotes. The literal is split after F3 and F1 because the next letter is a hex digit.
    const QByteArray esperado =
        "1,-12345678901234.5678,9007199254740993,\"" + QByteArray(70000, 'x') +
        "\",02/29/2024 10:11:12,02/29/2024 00:00:00,\"?\xF3"
        "d? ?\",\"a\tb\r\nc\"\r\n"
        "2,99999999999999.9999,-9007199254740993,,03/01/2024 00:00:00,03/01/2024 00:00:00,\"\xF1"
        "and\xFA\",\r\n"
        "3,-99999999999999.9999,0,,,,,\r\n";
    const QByteArray bytes = ReadAll(file);
    EXPECT_EQ(bytes.size(), esperado.size());
    EXPECT_TRUE(bytes == esperado) << bytes.left(60).toStdString() << " ... "
                                   << bytes.right(240).toStdString();
    // The line break inside the last field of the first row must not end the record: a reader that
    // honours the quotes still finds three rows.
    const QJsonArray filas = ReadTextTable(file)["rows"].toArray();
    ASSERT_EQ(filas.size(), 3);
    EXPECT_EQ(filas[0].toArray()[7].toString(), "a\tb\r\nc");
}

void comprobarDbase(const QString& file)
{
    // Read as text on purpose. The amounts have 18 significant digits and the large integers 16,
    // and dBase must keep them all.
    const QJsonObject tabla = readDbfExact(file);
    const QJsonArray filas = tabla["records"].toArray();
    ASSERT_EQ(filas.size(), 3);
    const QJsonArray uno = filas[0].toArray(), dos = filas[1].toArray(), tres = filas[2].toArray();
    EXPECT_EQ(uno[1].toString(), "-12345678901234.5678");
    EXPECT_EQ(dos[1].toString(), "99999999999999.9999");
    EXPECT_EQ(tres[1].toString(), "-99999999999999.9999");
    EXPECT_EQ(uno[2].toString(), "9007199254740993");
    EXPECT_EQ(dos[2].toString(), "-9007199254740993");
    EXPECT_EQ(uno[3].toString(), kMemo70000);
    EXPECT_EQ(uno[4].toString(), "2024-02-29"); // the day kept, the time told
    EXPECT_EQ(dos[4].toString(), "2024-03-01");
    EXPECT_EQ(uno[5].toString(), "2024-02-29");
    // As in the text file, the three characters outside Windows-1252 are replaced and ó survives.
    EXPECT_EQ(uno[6].toString(), "?ód? ?");
    EXPECT_EQ(dos[6].toString(), "ñandú");
    EXPECT_EQ(uno[7].toString(), "a\tb\r\nc");
}

void comprobarParadox(const QString& file)
{
    const PxTable tabla = ReadWithPxlib(file, MemoCopyForPxlib(files::CompanionFile(file, "MB")));
    ASSERT_EQ(tabla.records.size(), 3);
    const QVariantList& uno = tabla.records[0];
    // The nearest doubles, as the notice says.
    EXPECT_EQ(uno[1].toDouble(), -12345678901234.5678);
    // The doubles near this value are 1/64 apart, so it is stored as 100000000000000; the literal
    // here rounds the same way and the comparison is exact.
    EXPECT_EQ(tabla.records[1][1].toDouble(), 99999999999999.9999);
    // 9007199254740993 is 2^53 + 1, the first whole number that a double cannot hold. It lies
    // halfway between two doubles and goes to the even one, 2^53. The negative value behaves
    // alike.
    EXPECT_EQ(uno[2].toDouble(), 9007199254740992.0);
    EXPECT_EQ(tabla.records[1][2].toDouble(), -9007199254740992.0);
    EXPECT_EQ(tabla.records[2][2].toDouble(), 0.0);
    EXPECT_EQ(uno[3].toString(), kMemo70000);
    EXPECT_EQ(uno[4].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12)));
    EXPECT_EQ(uno[6].toString(), "?ód? ?");
    EXPECT_EQ(uno[7].toString(), "a\tb\r\nc");
}

void comprobarExcel(const QString& file)
{
    const QJsonArray filas = SheetRows(ReadWorkbook(file));
    // Three rows under the caption row.
    ASSERT_EQ(filas.size(), 4);
    const QJsonArray uno = filas[1].toArray();
    // A number as the workbook keeps it: the double written with 16 significant digits.
    EXPECT_EQ(uno[1]["v"].toDouble(), -12345678901234.57);
    // With 16 digits 99999999999999.9999 rounds up to 100000000000000, just as
    // -12345678901234.5678 becomes -12345678901234.57.
    EXPECT_EQ(filas[2].toArray().at(1)["v"].toDouble(), 100000000000000.0);
    EXPECT_EQ(uno[2]["v"].toString(), "9007199254740993"); // a text: no double holds it
    // An Excel cell holds at most 32767 characters, so the memo must be the first 32767 of its
    // 70000, which the notice tells.
    EXPECT_EQ(uno[3]["v"].toString(), kMemo70000.left(32767));
    EXPECT_EQ(uno[4]["v"].toString(), "2024-02-29T10:11:12");
    // The workbook is Unicode, so this name arrives whole and the Excel notice has no line about
    // it.
    EXPECT_EQ(uno[6]["v"].toString(), "Łódź 😀");
    // A carriage return is kept as the workbook's escape of a control character.
    EXPECT_EQ(uno[7]["v"].toString().replace("_x000D_", "\r"), "a\tb\r\nc");
}

void comprobarWord(const QString& file)
{
    const QList<QByteArray> lineas = ReadAll(file).split('\n');
    // Splitting at the line feed gives five pieces: the line before the rows, the three rows and
    // the empty piece after the last line feed. The carriage return stays at the end of each row.
    ASSERT_EQ(lineas.size(), 5);
    // Fields are parted by tabs and rows by line ends, so neither may stay inside a value. Tab,
    // carriage return and line feed each become one space: "a\tb\r\nc" arrives as "a b  c", with
    // two spaces before the c. Dates keep the day alone, followed by a space.
    EXPECT_EQ(lineas[1], "1\t-12345678901234.5678\t9007199254740993\t" + QByteArray(70000, 'x') +
                             "\t29/02/2024 \t29/02/2024 \t?\xF3"
                             "d? ?\ta b  c\r");
    EXPECT_EQ(lineas[2], "2\t99999999999999.9999\t-9007199254740993\t\t01/03/2024 \t01/03/2024 \t\xF1"
                         "and\xFA\t\r");
    EXPECT_EQ(lineas[3], "3\t-99999999999999.9999\t0\t\t\t\t\t\r");
}

// Shared by Paradox and Excel, which store amounts as doubles. All three amounts have 14 digits
// before the point and 4 after it, 18 in all, so all three are counted.
const QString kImporteDoble =
    "Campo importe: 3 valores de más de 15 cifras significativas; se guardó el número más cercano que "
    "admite el formato.";

// The notices differ with what each format can hold. For dBase one time of day is lost, not two,
// since the second row's is midnight. For Paradox two large integers are rounded, the third being
// 0; Excel has no such line because it keeps them as text. The lines must come in the order given
// here, as the whole notice is compared.
INSTANTIATE_TEST_SUITE_P(
    Formatos, ValoresHostiles,
    ::testing::Values(
        CasoHostil{"Texto", &TFrmGnRepor::ActExportarTexto, "hostil.txt",
                   aviso("hostil.txt", {kNombreCambiado}), comprobarTexto},
        CasoHostil{
            "Dbase", &TFrmGnRepor::ActExportarDbase, "hostil.dbf",
            aviso("hostil.dbf", {"Campo momento: 1 valor tenía hora del día; el campo de fecha guarda solo "
                                 "el día.",
                                 kNombreCambiado}),
            comprobarDbase},
        CasoHostil{
            "Paradox", &TFrmGnRepor::ActExportarParadox, "hostil.db",
            aviso("hostil.db", {kImporteDoble,
                                "Campo grande: 2 valores de más de 15 cifras significativas; se guardó el "
                                "número más cercano que admite el formato.",
                                kNombreCambiado}),
            comprobarParadox},
        CasoHostil{"Excel", &TFrmGnRepor::ActExpExcel1, nullptr,
                   aviso(QString(), {kImporteDoble,
                                     "Campo memo: 1 valor de más de 32.767 caracteres; se cortó a 32.767."}),
                   comprobarExcel},
        CasoHostil{"Word", &TFrmGnRepor::ActPrepararWord, "hostil.doc",
                   aviso("hostil.doc",
                         {kNombreCambiado, "Campo texto: 1 valor tenía tabuladores o saltos de línea; se "
                                           "escribió con espacios en su lugar."}),
                   comprobarWord}),
    [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
