// The exchange window of report definitions over a local table of its own folder: the export read
// back by python3-dbfread, the import of files written by a small Python writer of dBase III+ and
// IV (not this program's writer), malformed files that must change nothing, and the round trip.
#include "exchange/Intercambio.h"
#include "common/TablasLocales.h"
#include "exchange/QbeLocal.h"
#include "exchange/UGExpImp.h"
#include "platform/db/DBControls.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/files/FilesFixture.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/Forms.h"
#include "support/ModalDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace files::testing;
using files::Row;
using qbe::TComparacion;

namespace
{

// The text is chosen to be hard to carry through a memo: line ends of CR and LF, accented letters,
// a euro sign (in Windows-1252 but not in Latin-1) and a tail of 600 letters, so it cannot fit in
// one 512-byte memo block.
const QString kLargo =
    QStringLiteral("select nm_contr.cod_empl, bi_emple.nom_empl\r\nfrom nm_contr, bi_emple\r\n"
                   "where año = 'ñandú' -- €\r\n") +
    QString(600, QLatin1Char('x'));

// Builds one row in the order of the nine table columns. The argument sql decides three cells at
// once: when it is empty, SQL_DATO, NOM_CAMP and NOM_CODI are null rather than empty texts. The
// last cell, PLAN_EXCE, stays null in every row made here. Names go through fromUtf8 because the
// literals hold accents.
Row definicion(double codigo, const char* tipo, const char* nombre, double acumula, const QString& sql = {},
               const QString& plantilla = {})
{
    return {codigo,
            QString::fromLatin1(tipo),
            QString::fromUtf8(nombre),
            acumula,
            sql.isEmpty() ? QVariant() : QVariant(sql),
            sql.isEmpty() ? QVariant() : QVariant(QStringLiteral("Código,Nombre")),
            sql.isEmpty() ? QVariant() : QVariant(QStringLiteral("10,11")),
            plantilla.isEmpty() ? QVariant() : QVariant(plantilla),
            QVariant()};
}

// The rows the local table starts with, and their order matters: the tests take mid(1) as the two
// rows of type C, append imported rows after these three, and expect code 1 to be the first one
// refused on the way back. Codes 10 and 11 serve as the repeated ones.
const QList<Row> kLocales = {
    definicion(1, "M", "Nómina", 0),
    definicion(10, "C", "Contratos vigentes", 1, kLargo, QStringLiteral("c:\\pl\\c.doc")),
    definicion(11, "C", "Empleados por cargo", 1, QStringLiteral("select * from bi_emple"))};

// A value in one comparable text: numbers without decimals when whole, null as empty.
QString comparable(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return QString();
    // Numbers reach the tests as double, int or 64-bit integer, depending on whether they come
    // from the table, a literal or JSON. All three go through double, so 20 and 20.0 both give
    // "20".
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Turns each row into one line of cells joined by bars, so that a failed comparison prints
// readable rows. A row of 21, "C" and null becomes "21|C|". Null and the empty text look the same
// here, so these comparisons cannot tell them apart.
QStringList comparables(const QList<Row>& filas)
{
    QStringList textos;
    for (const Row& fila : filas) {
        QStringList celdas;
        for (const QVariant& v : fila)
            celdas << comparable(v);
        textos << celdas.join(QLatin1Char('|'));
    }
    return textos;
}

// Takes the records as dbfread returns them. A JSON null becomes a null QVariant and so an empty
// cell, which lets a file's rows be compared with rows of the local table.
QStringList comparables(const QJsonArray& registros)
{
    QList<Row> filas;
    for (const QJsonValue& r : registros)
        filas << r.toArray().toVariantList();
    return comparables(filas);
}

// A dBase file written by tests/exchange/make_dbf.py.
struct ArchivoHecho {
    // The first byte of the file, which tells its level: 0x83 for dBase III+ with memos, 0x8B for
    // dBase IV with memos. The entries of campos are name, type, length and decimals; those of
    // registros hold one value per field, in the same order.
    int version = 0x83;
    QJsonArray campos;
    QJsonArray registros;
};

// The nine columns in the layout the import accepts. The numbers are of type N and 10 wide here,
// while the program's own export writes them as F and 20 wide, so the import tests and the round
// trip together cover both forms.
QJsonArray camposDeIntercambio()
{
    return QJsonArray{QJsonArray{"COD_MENU", "N", 10, 0}, QJsonArray{"TIP_OPCI", "C", 1, 0},
                      QJsonArray{"NOM_MENU", "C", 40, 0}, QJsonArray{"ACU_MENU", "N", 10, 0},
                      QJsonArray{"SQL_DATO", "M", 10, 0}, QJsonArray{"NOM_CAMP", "M", 10, 0},
                      QJsonArray{"NOM_CODI", "M", 10, 0}, QJsonArray{"PLAN_WORD", "C", 40, 0},
                      QJsonArray{"PLAN_EXCE", "C", 40, 0}};
}

// One record of type C whose NOM_CODI and PLAN_EXCE are null. A test varies the code, the name and
// SQL_DATO; a null there gives a record without that memo, though NOM_CAMP still puts "Uno,Dos" in
// the memo file.
QJsonArray registro(int codigo, const QString& nombre, const QJsonValue& sql)
{
    return QJsonArray{codigo, "C", nombre, 1, sql, "Uno,Dos", QJsonValue(), "c:\\w\\p.doc", QJsonValue()};
}

// Passes the description to the Python writer as one JSON argument, with the memo file beside the
// table: otra/menu.dbf gets otra/menu.dbt. The assertions here leave this function but not its
// caller, so a test that must stop after a failed write has to look at HasFatalFailure itself.
void escribir(const ArchivoHecho& archivo, const QString& destino)
{
    const QJsonObject descripcion{
        {"version", archivo.version}, {"fields", archivo.campos}, {"records", archivo.registros}};
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NUVREL_SOURCE_DIR "/tests/exchange/make_dbf.py"),
                  QString::fromUtf8(QJsonDocument(descripcion).toJson(QJsonDocument::Compact)), destino,
                  QFileInfo(destino).path() + QLatin1Char('/') + QFileInfo(destino).completeBaseName() +
                      QStringLiteral(".dbt")});
    // Up to 60 seconds are allowed. The wait also returns false when the interpreter could not be
    // started, so that case fails here and the exit code is not looked at.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

class IntercambioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order counts: the alias file is written and NUVREL_CONFIG points to its folder
        // before the application is made, and the table has its rows before the window exists. The
        // alias has the relative path "local", and local_ is that folder under config, where the
        // tests read the table directly.
        previousConfig_ = qgetenv("NUVREL_CONFIG");
        QDir(dir_.path()).mkpath(QStringLiteral("config/local"));
        QDir(dir_.path()).mkpath(QStringLiteral("otra"));
        WriteAll(ruta("config/aliases.ini"), "[NuvrelLocal]\r\nDRIVER NAME=STANDARD\r\nPATH=local\r\n");
        qputenv("NUVREL_CONFIG", ruta("config").toUtf8());
        app_ = std::make_unique<TApplication>();
        local_ = ruta("config/local");
        PCrearTablaRMenu(local_);
        intercambio::PAgregarTablaLocal(local_, kLocales);
        // Message boxes are answered at once and kept in shown_. A box with a Yes button gets
        // respuestaSiNo_, the others get OK. The lambda reads the field at the moment of the
        // question, so a test can change the answer between two clicks.
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            shown_.push_back(box);
            return box.buttons & mbYes ? respuestaSiNo_ : int(mrOk);
        });
        // Saving and opening have separate choosers. This one also records the request in
        // pedidos_, which lets a test prove that no file was asked for; the one for opening just
        // returns abrir_. An empty optional stands for a cancelled dialog.
        vcl::FileDialogs::SetChooser([this](const vcl::FileDialogRequest& r) {
            pedidos_.push_back(r);
            return guardar_;
        });
        vcl::TOpenDialog::SetChooser([this](const vcl::FileDialogRequest&) { return abrir_; });
        ventana_ = std::make_unique<TFrmExport>();
    }

    void TearDown() override
    {
        // The window goes before the application it was made under. The three callbacks capture
        // this fixture, so they are cleared before it dies; one left behind would point to a
        // destroyed object in the next test.
        ventana_.reset();
        vcl::TOpenDialog::SetChooser({});
        vcl::FileDialogs::SetChooser({});
        vcl::MessageBoxes::SetAnswerer({});
        app_.reset();
        qputenv("NUVREL_CONFIG", previousConfig_);
    }

    QString ruta(const QString& nombre) const { return QDir(dir_.path()).filePath(nombre); }

    // Runs the query by example without its dialog. Of the three starting rows this leaves codes
    // 10 and 11, since code 1 is of type M.
    void elegirTodosLosReportes()
    {
        ventana_->NVDBQbe1->Ejecutar(
            {{QStringLiteral("Tip_opci"), TComparacion::igual, QStringLiteral("C"), {}}});
    }

    // The name may come without its extension: the first export test passes "reportes" and reads
    // reportes.dbf. The answer is set before the click because the dialog is answered during the
    // click.
    void exportarA(const QString& nombre)
    {
        guardar_ = vcl::FileDialogAnswer{ruta(nombre), 1};
        ventana_->SBExportar->click();
    }

    // Does both steps of an import: choosing the file, then importing it if the choice enabled the
    // button. A file may be refused in either step, and the tests that use this look just at the
    // message and the table, not at which step spoke.
    void importar(const QString& archivo)
    {
        abrir_ = vcl::FileDialogAnswer{archivo, 1};
        ventana_->SpeedButton2->click();
        if (ventana_->SpeedButton1->isEnabled()) ventana_->SpeedButton1->click();
    }

    QStringList textos() const
    {
        QStringList all;
        for (const auto& box : shown_)
            all << box.text;
        return all;
    }

    // The local table's files as they are on disk.
    QByteArray tablaLocal() const
    {
        // The table and its memo file as one run of bytes. Comparing it before and after an import
        // is stricter than comparing rows, since it also notices a row that was added and taken
        // out again if that left a trace on disk.
        return ReadAll(local_ + "/gn_rmenu.DB") + ReadAll(local_ + "/gn_rmenu.MB");
    }

    QTemporaryDir dir_;
    QByteArray previousConfig_;
    QString local_;
    std::unique_ptr<TApplication> app_;
    std::unique_ptr<TFrmExport> ventana_;
    std::vector<vcl::MessageRecord> shown_;
    // Requests of the save dialog alone; the chooser for opening does not write here.
    std::vector<vcl::FileDialogRequest> pedidos_;
    int respuestaSiNo_ = mrYes;
    std::optional<vcl::FileDialogAnswer> guardar_;
    std::optional<vcl::FileDialogAnswer> abrir_;
};

TEST_F(IntercambioTest, ExportWritesTheChosenRowsThatDbfreadReadsBack)
{
    elegirTodosLosReportes();
    ASSERT_EQ(ventana_->QryMenuR->RecordCount(), 2);
    exportarA(QStringLiteral("reportes"));

    EXPECT_EQ(textos(), QStringList{QStringLiteral("     Reportes Exportados !     ")});
    ASSERT_EQ(pedidos_.size(), 1u);
    EXPECT_EQ(pedidos_[0].title, QStringLiteral("Guardar Archivo Exportacion Como"));
    EXPECT_EQ(pedidos_[0].filters, QStringList{QStringLiteral("Tablas Dbase (*.dbf)")});
    const QJsonObject tabla = ReadWithDbfread(ruta("reportes.dbf"));
    QStringList campos;
    // dbfread's fields arrive as name, type and length, joined here into texts such as "COD_MENU
    // F20" so that the whole layout is compared at once, including its order.
    for (const QJsonValue& f : tabla["fields"].toArray())
        campos << f[0].toString() + QLatin1Char(' ') + f[1].toString() + QString::number(f[2].toInt());
    EXPECT_EQ(campos,
              QStringList({"COD_MENU F20", "TIP_OPCI C1", "NOM_MENU C40", "ACU_MENU F20", "SQL_DATO M10",
                           "NOM_CAMP M10", "NOM_CODI M10", "PLAN_WORD C40", "PLAN_EXCE C40"}));
    // The row of type M was left out by the query, so the expected records are the starting rows
    // from the second on. The first of them carries the long text, which proves that its memo came
    // back whole.
    EXPECT_EQ(comparables(tabla["records"].toArray()), comparables(kLocales.mid(1)));
}

TEST_F(IntercambioTest, TheGridsShowTheSixColumnsInTheirOrder)
{
    elegirTodosLosReportes();
    ventana_->DtsMenuRExport->SetDataSet(ventana_->QryMenuR.get());
    QStringList cabeceras;
    const QHeaderView* cabecera = ventana_->DBGrid1->horizontalHeader();
    // Goes by visual position and maps it to the model's column, because a moved column keeps its
    // logical index. Hidden ones are skipped; the three memo columns are among the nine but have
    // no place in the expected titles.
    for (int visual = 0; visual < cabecera->count(); ++visual) {
        const int columna = cabecera->logicalIndex(visual);
        if (!cabecera->isSectionHidden(columna))
            cabeceras << ventana_->DBGrid1->model()->headerData(columna, Qt::Horizontal).toString();
    }
    EXPECT_EQ(cabeceras, QStringList({"Código", "Nombre", "Tipo", "Acumula", "Plantilla de Word",
                                      "Archivo Datos Word"}));
}

TEST_F(IntercambioTest, ExportNeedsRowsAndAsksBeforeReplacing)
{
    exportarA(QStringLiteral("antes.dbf")); // before any query by example
    // The codes are 1, 10 and 11, so "greater than 99" leaves a query that was run but is empty.
    // It must give the same message as a query that was not run, and in both cases before any file
    // is asked for, which is why pedidos_ stays empty.
    ventana_->NVDBQbe1->Ejecutar(
        {{QStringLiteral("Cod_menu"), TComparacion::mayor, QStringLiteral("99"), {}}});
    exportarA(QStringLiteral("antes.dbf")); // a query by example without rows
    EXPECT_EQ(textos(), QStringList(2, QStringLiteral("No Hay Registro Para Exportar.")));
    EXPECT_TRUE(pedidos_.empty());
    shown_.clear();

    // With rows to export, answering No must leave the earlier file byte for byte as it was. The
    // file is plain text and not a table, so the later reading with dbfread can succeed only if
    // Yes really replaced it.
    elegirTodosLosReportes();
    WriteAll(ruta("viejo.dbf"), "la tabla de antes");
    respuestaSiNo_ = mrNo;
    exportarA(QStringLiteral("viejo.dbf"));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, ruta("viejo.dbf") + QStringLiteral("Ya Existe. Desea Reemplazarlo."));
    EXPECT_EQ(shown_[0].type, mtConfirmation);
    EXPECT_EQ(ReadAll(ruta("viejo.dbf")), "la tabla de antes");

    respuestaSiNo_ = mrYes;
    exportarA(QStringLiteral("viejo.dbf"));
    EXPECT_EQ(ReadWithDbfread(ruta("viejo.dbf"))["records"].toArray().size(), 2);

    shown_.clear();
    // Cancelling the save dialog ends the export silently: neither the success message nor the
    // question about replacing appears.
    guardar_ = std::nullopt;
    ventana_->SBExportar->click();
    EXPECT_TRUE(shown_.empty());
}

TEST_F(IntercambioTest, TheQueryByExampleDialogOffersTheShortColumnsAndRefusesAWrongValue)
{
    // Set up before the click because the dialog is modal and the click does not return until it
    // closes. The memo column Sql_dato must have no condition box, while the short column
    // Plan_exce must have one.
    const ModalAnswer qbe(ModalAnswer::OfClass<TNVDBQbeDialogo>(), [](QWidget* dialogo) {
        EXPECT_EQ(dialogo->findChild<QComboBox*>("Condicion_Sql_dato"), nullptr);
        EXPECT_NE(dialogo->findChild<QComboBox*>("Condicion_Plan_exce"), nullptr);
        auto* condicion = dialogo->findChild<QComboBox*>("Condicion_Cod_menu");
        ASSERT_NE(condicion, nullptr);
        condicion->setCurrentIndex(condicion->findText("Mayor que"));
        dialogo->findChild<QLineEdit*>("Valor_Cod_menu")->setText("diez");
        dialogo->findChild<QPushButton*>("Aceptar")->click();
        EXPECT_TRUE(dialogo->isVisible()); // kept for the correction
        dialogo->findChild<QLineEdit*>("Valor_Cod_menu")->setText("10");
        dialogo->findChild<QPushButton*>("Aceptar")->click();
    });
    ventana_->NVDBQbe1->click();
    ASSERT_TRUE(qbe.Answered());
    EXPECT_EQ(textos(), QStringList{"'diez' no es un número válido para Código."});
    // The corrected condition is "greater than 10", so of 1, 10 and 11 just 11 remains. The wrong
    // value gave one message and did not close the dialog, so the same dialog could be accepted
    // afterwards.
    ASSERT_EQ(ventana_->QryMenuR->RecordCount(), 1);
    EXPECT_EQ(ventana_->QryMenuR->FieldByName("Cod_menu")->AsInteger(), 11);
    EXPECT_EQ(ventana_->QryMenuR->FieldByName("Cod_menu")->DisplayLabel(), "Código");
}

struct Nivel {
    const char* nombre;
    int version;
};

class ImportarNivel : public IntercambioTest, public ::testing::WithParamInterface<Nivel>
{
};

TEST_P(ImportarNivel, AFileOfAnotherWriterIsAddedAfterTheLocalRows)
{
    // With 1500 letters after the first lines, the memo spans more than two 512-byte blocks, so it
    // is read whole only if the reader goes on past a block's end. The second record has no such
    // memo and must come out as null.
    const QString memo = QStringLiteral("select *\r\nfrom gn_rmenu -- año ñandú €\r\n") + QString(1500, 'y');
    ArchivoHecho archivo{GetParam().version,
                         camposDeIntercambio(),
                         {registro(20, QStringLiteral("Cargos vacantes"), memo),
                          registro(21, QStringLiteral("Señales"), QJsonValue())}};
    escribir(archivo, ruta("otra/menu.dbf"));

    // The two presses are done by hand, not through importar, so that the state between them can
    // be checked: the path is remembered, the import is enabled and the two records are loaded.
    abrir_ = vcl::FileDialogAnswer{ruta("otra/menu.dbf"), 1};
    ventana_->SpeedButton2->click();
    EXPECT_EQ(gArchivoImportar, ruta("otra/menu.dbf"));
    ASSERT_TRUE(ventana_->SpeedButton1->isEnabled()) << textos().join(" | ").toStdString();
    EXPECT_EQ(ventana_->TblExportar->RecordCount(), 2);
    ventana_->SpeedButton1->click();
    EXPECT_EQ(textos(), QStringList{QStringLiteral("     Reportes Importados !     ")});

    const QList<Row> esperadas =
        kLocales +
        QList<Row>{{20, "C", "Cargos vacantes", 1, memo, "Uno,Dos", {}, "c:\\w\\p.doc", {}},
                   {21, "C", QStringLiteral("Señales"), 1, {}, "Uno,Dos", {}, "c:\\w\\p.doc", {}}};
    EXPECT_EQ(comparables(intercambio::FLeerTablaLocal(local_)), comparables(esperadas));

    // The file is spent: a second press finds nothing to import.
    shown_.clear();
    ventana_->SpeedButton1->click();
    EXPECT_EQ(textos(), QStringList{QStringLiteral("No Hay Registro Para Importar.")});
}

INSTANTIATE_TEST_SUITE_P(Niveles, ImportarNivel,
                         ::testing::Values(Nivel{"dBaseIIIPlus", 0x83}, Nivel{"dBaseIV", 0x8B}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(IntercambioTest, ACodeThatExistsLocallyRefusesTheWholeFile)
{
    // The two new codes come first, so code 11 is met with two acceptable rows before it. The
    // unchanged bytes prove that 30 and 31 were not left behind. The message names 11 and not 10:
    // the first repeated code in the file's order, not the lowest.
    ArchivoHecho archivo{0x83,
                         camposDeIntercambio(),
                         {registro(30, "Nuevo uno", "select 1"), registro(31, "Nuevo dos", QJsonValue()),
                          registro(11, "Repetido", "select 2"),
                          registro(10, "Repetido antes", QJsonValue())}};
    escribir(archivo, ruta("otra/menu.dbf"));
    const QByteArray antes = tablaLocal();
    importar(ruta("otra/menu.dbf"));
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("El Código de Reporte : 11 Ya Existe.\rCambie El Código Del "
                                         "Reporte y Vuelva a Importar.")});
    EXPECT_EQ(tablaLocal(), antes);
    EXPECT_TRUE(ventana_->TblExportar->Active()); // the window stays with the file, for its correction
}

TEST_F(IntercambioTest, CancellingTheChoiceDisablesTheImport)
{
    escribir({0x83, camposDeIntercambio(), {registro(40, "Uno", QJsonValue())}}, ruta("otra/menu.dbf"));
    abrir_ = vcl::FileDialogAnswer{ruta("otra/menu.dbf"), 1};
    ventana_->SpeedButton2->click();
    ASSERT_TRUE(ventana_->SpeedButton1->isEnabled());
    // The second choice is cancelled after a good file was loaded. The button must go off although
    // the table stays open with its one record.
    abrir_ = std::nullopt;
    ventana_->SpeedButton2->click();
    EXPECT_FALSE(ventana_->SpeedButton1->isEnabled());
    EXPECT_EQ(ventana_->TblExportar->RecordCount(), 1); // the grid still shows the earlier file
}

// One way to spoil a file. The function gets the paths of both the table and its memo file and
// leaves them damaged; motivo is a piece of text the error must contain, compared without regard
// to case, and nombre becomes part of the test's name.
struct Malformado {
    const char* nombre;
    std::function<void(const QString& dbf, const QString& dbt)> hacer;
    const char* motivo; // in the message
};

class ArchivoMalformado : public IntercambioTest, public ::testing::WithParamInterface<Malformado>
{
};

// A good dBase IV file to be damaged afterwards. Its SQL memos, of 700 and 900 letters, are each
// longer than one 512-byte block.
ArchivoHecho bueno()
{
    return {0x8B,
            camposDeIntercambio(),
            {registro(50, "Uno", QString(700, 'a')), registro(51, "Dos", QString(900, 'b'))}};
}

TEST_P(ArchivoMalformado, GetsAClearErrorAndChangesNothing)
{
    const QString dbf = ruta("otra/menu.dbf");
    const QString dbt = ruta("otra/menu.dbt");
    GetParam().hacer(dbf, dbt);
    // The assertions in escribir and recortar leave just those functions, so without this check a
    // file that was not written or not cut would still be imported and give a misleading second
    // failure.
    if (HasFatalFailure()) return;
    const QByteArray antes = tablaLocal();
    importar(dbf);
    ASSERT_EQ(shown_.size(), 1u) << textos().join(" | ").toStdString();
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_TRUE(shown_[0].text.contains(QLatin1String(GetParam().motivo), Qt::CaseInsensitive))
        << shown_[0].text.toStdString();
    EXPECT_EQ(tablaLocal(), antes);
    EXPECT_EQ(intercambio::FLeerTablaLocal(local_).size(), kLocales.size());
}

void recortar(const QString& archivo, qint64 menos)
{
    QFile f(archivo);
    ASSERT_TRUE(f.resize(f.size() - menos));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArchivoMalformado,
    ::testing::Values(Malformado{"CutInItsLastRecord",
                                 [](const QString& dbf, const QString&) {
                                     escribir(bueno(), dbf);
                                     // A record takes 172 bytes: its deletion mark and fields of
                                     // 10, 1, 40, 10, 10, 10, 10, 40 and 40. Cutting 60 therefore
                                     // ends the file inside the last record, while the header
                                     // still announces two.
                                     recortar(dbf, 60);
                                 },
                                 "registro"},
                      Malformado{"NotADbaseTable",
                                 [](const QString& dbf, const QString&) {
                                     WriteAll(dbf, "Código;Nombre\r\n1;Nómina\r\n");
                                 },
                                 "dBase"},
                      Malformado{"MemoFileMissing",
                                 [](const QString& dbf, const QString& dbt) {
                                     escribir(bueno(), dbf);
                                     QFile::remove(dbt);
                                 },
                                 "memo"},
                      Malformado{"MemoFileCutShort",
                                 [](const QString& dbf, const QString& dbt) {
                                     escribir(bueno(), dbf);
                                     // The table itself stays whole and the memo file merely loses
                                     // its last 1024 bytes, so the error has to come from reading
                                     // the memos.
                                     recortar(dbt, 1024);
                                 },
                                 "memo"},
                      Malformado{"EightColumns",
                                 [](const QString& dbf, const QString&) {
                                     // The column is taken from both the layout and the record, so
                                     // the file agrees with itself and is refused for its eight
                                     // columns, not as damaged.
                                     QJsonArray campos = camposDeIntercambio();
                                     campos.removeLast();
                                     QJsonArray r = registro(60, "Uno", QJsonValue());
                                     r.removeLast();
                                     escribir({0x83, campos, {r}}, dbf);
                                 },
                                 "tiene 8 columnas"},
                      Malformado{"TextWhereTheCodeGoes",
                                 [](const QString& dbf, const QString&) {
                                     QJsonArray campos = camposDeIntercambio();
                                     campos[0] = QJsonArray{"COD_MENU", "C", 10, 0};
                                     QJsonArray r = registro(0, "Uno", QJsonValue());
                                     r[0] = "sesenta";
                                     escribir({0x83, campos, {r}}, dbf);
                                 },
                                 "COD_MENU"},
                      Malformado{
                          "TypeTooLongForTheLocalColumn",
                          [](const QString& dbf, const QString&) {
                              QJsonArray campos = camposDeIntercambio();
                              campos[1] = QJsonArray{"TIP_OPCI", "C", 2, 0};
                              // The first record fits and the second, with "CC", does not. That
                              // order matters: the table must stay unchanged even though one row
                              // could have been added before the failure.
                              QJsonArray segundo = registro(61, "Dos", QJsonValue());
                              segundo[1] = "CC";
                              escribir({0x83, campos, {registro(60, "Uno", QJsonValue()), segundo}}, dbf);
                          },
                          "Tip_opci"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(IntercambioTest, RoundTripToAnotherInstallationAndBackIsRefusedAtItsFirstRow)
{
    // Without conditions the query returns the three rows, the one of type M included. Carpeta
    // then directs the import to a fresh table in another folder, where no code is repeated and
    // the rows must equal the starting ones.
    ventana_->NVDBQbe1->Ejecutar({});
    ASSERT_EQ(ventana_->QryMenuR->RecordCount(), 3);
    exportarA(QStringLiteral("todo.dbf"));

    const QString otra = ruta("otra");
    PCrearTablaRMenu(otra);
    ventana_->Carpeta = otra;
    importar(ruta("todo.dbf"));
    EXPECT_EQ(comparables(intercambio::FLeerTablaLocal(otra)), comparables(kLocales));

    ventana_->Carpeta = local_;
    shown_.clear();
    importar(ruta("todo.dbf"));
    // Back at the first folder, code 1 is the file's first row and exists already. The message is
    // compared with the program's own function and then with literal words, so a changed text in
    // that function would also be noticed.
    EXPECT_EQ(textos(), QStringList{intercambio::FMensajeCodigoRepetido(1.0)});
    EXPECT_TRUE(textos().value(0).startsWith(QStringLiteral("El Código de Reporte : 1 Ya Existe.")));
}

// One comparison and its expected result. desde and hasta are texts as a user would type them;
// hasta matters for "between" and stays empty elsewhere.
struct CasoCriterio {
    QVariant valor;
    qbe::TClase clase;
    TComparacion comparacion;
    const char* desde;
    const char* hasta;
    bool cumple;
};

TEST(CriterioLocal, ComparesAsTheColumnsType)
{
    using qbe::TClase;
    const CasoCriterio casos[] = {
        {10.0, TClase::numero, TComparacion::igual, "10", "", true},
        {10.0, TClase::numero, TComparacion::igual, "10,0", "", true},
        {9.0, TClase::numero, TComparacion::mayor, "10", "", false},
        {100.0, TClase::numero, TComparacion::mayor, "20", "", true}, // not as text
        {15.0, TClase::numero, TComparacion::entre, "10", "20", true},
        {25.0, TClase::numero, TComparacion::entre, "10", "20", false},
        {QVariant(), TClase::numero, TComparacion::diferente, "1", "", false},
        {QVariant(), TClase::numero, TComparacion::vacio, "", "", true},
        {QStringLiteral("Contratos"), TClase::texto, TComparacion::empiezaPor, "cont", "", true},
        {QStringLiteral("Contratos"), TClase::texto, TComparacion::contiene, "RATO", "", true},
        {QStringLiteral("Contratos"), TClase::texto, TComparacion::igual, "contratos", "", false},
        {QString(), TClase::texto, TComparacion::vacio, "", "", true},
        {QStringLiteral("M"), TClase::texto, TComparacion::noVacio, "", "", true},
    };
    // The table fixes several rules: a decimal comma is read as a point; 100 is greater than 20,
    // though not as text; a null number is not "different" from 1; "starts with" and "contains"
    // ignore case while equality does not; a null number and an empty text both count as empty.
    for (const CasoCriterio& c : casos) {
        const qbe::TCriterio criterio{QStringLiteral("x"), c.comparacion, QString::fromUtf8(c.desde),
                                      QString::fromUtf8(c.hasta)};
        EXPECT_EQ(qbelocal::FCumple(c.valor, c.clase, criterio, QStringLiteral("X")), c.cumple)
            << c.valor.toString().toStdString() << " " << qbe::NombreComparacion(c.comparacion).toStdString()
            << " " << c.desde;
    }
    // The value is null, yet the wrong bound still has to fail, so a mistyped condition is
    // reported even for a row without a value in that column.
    const qbe::TCriterio malo{QStringLiteral("x"), TComparacion::igual, QStringLiteral("diez"), {}};
    EXPECT_EQ(
        FailureOf([&] { qbelocal::FCumple(QVariant(), TClase::numero, malo, QStringLiteral("Código")); }),
        QStringLiteral("'diez' no es un número válido para Código."));
}

} // namespace
