// Word merge from the main window, signed in as a demo user: the bytes of the merge data file, the
// template handed to the desktop opener, the messages of a missing template, a closed result, a
// stopped and a failed writing; and the actions of the exchange of report definitions.
#include "InicioFixture.h"

#include "catalogue/UBProgre.h"
#include "exchange/UGExpImp.h"
#include "platform/db/DBControls.h"
#include "platform/db/FileSizeLimit.h"
#include "platform/db/Query.h"
#include "platform/files/FilesFixture.h"
#include "platform/suite/ReadWorkbook.h"
#include "platform/vcl/FileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <optional>

using namespace files::testing;

namespace
{

// Every type the merge file knows, and a row of nulls.
const QStringList kTipos = {
    "select 7::smallint as ent, 123456789012::bigint as gran, 1234.5::float8 as flo, 0.5::float8 as med,",
    "       (-2.25)::numeric(10,2) as bcd, 'ñandú €'::varchar(20) as txt, 'AB'::char(4) as fijo,",
    "       'uno' || chr(9) || 'dos' || chr(13) || chr(10) || 'tres' as memo,",
    "       timestamp '2020-03-05 14:30' as fh, date '2020-03-05' as f, time '14:30' as h, true as b,",
    "       '\\x0102'::bytea as bin, null::integer as nulo",
    "union all",
    "select null, null, null, null, null, null, null, null, null, null, null, null, null, null"};

const QStringList kTitulosTipos = {"Entero", "Grande", "Flotante", "Medio",        "Decimal",
                                   "Texto",  "Fijo",   "Memo",     "Fecha y hora", "Fecha",
                                   "Hora",   "Lógico", "Binario",  "Nulo"};

void copiarCarpeta(const QString& desde, const QString& hasta)
{
    QDir().mkpath(hasta);
    QDirIterator it(desde, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString destino = QDir(hasta).filePath(info.fileName());
        if (info.isDir())
            copiarCarpeta(info.filePath(), destino);
        else
            ASSERT_TRUE(QFile::copy(info.filePath(), destino)) << destino.toStdString();
    }
}

class WordTest : public InicioTest
{
protected:
    void SetUp() override
    {
        // A configuration folder of the test's own, where the report's c:\nuvrel\version paths land.
        previousConfig_ = qgetenv("NUVREL_CONFIG");
        if (previousConfig_.isEmpty()) GTEST_FAIL() << "start the demo server: scripts/pg start";
        copiarCarpeta(QString::fromUtf8(previousConfig_), config_.path());
        qputenv("NUVREL_CONFIG", config_.path().toUtf8());
        InicioTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(start({"-C", "UANA", "Pana2024"}), std::nullopt) << texts().join(" | ").toStdString();
        shown_.clear();
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            shown_.push_back(box);
            if (onBox_) onBox_(box);
            return box.buttons & mbYes ? respuestaSiNo_ : int(mrOk);
        });
        vcl::FileDialogs::SetChooser([this](const vcl::FileDialogRequest& request) {
            requests_.push_back(request);
            return respuesta_;
        });
    }

    void TearDown() override
    {
        vcl::FileDialogs::SetChooser({});
        InicioTest::TearDown();
        qputenv("NUVREL_CONFIG", previousConfig_);
    }

    db::TQuery& resultado() { return *window_->Query1; }

    void abrir(const QStringList& sql, const QStringList& titulos)
    {
        resultado().Close();
        resultado().SQL() = sql;
        resultado().Open();
        for (int i = 0; i < resultado().FieldCount() && i < titulos.size(); ++i)
            resultado().Fields(i)->SetDisplayLabel(titulos[i]);
    }

    // The catalogue's report whose template is c:\nuvrel\version\carta.doc and whose merge data
    // file is c:\nuvrel\version\carta_datos.doc, with ten of its rows.
    void abrirCarta()
    {
        window_->QryRmenu->Close();
        window_->QryRmenu->Open();
        ASSERT_TRUE(window_->QryRmenu->Locate("cod_menu", 114));
        window_->NVDBTree2DblClick();
        abrir({"select bi_emple.nom_empl, bi_emple.ape_empl, bi_emple.cod_empl from bi_emple",
               "order by bi_emple.cod_empl limit 10"},
              {"Nombres", "Apellidos", "Cédula"});
    }

    void elegir(const QString& nombre) { respuesta_ = vcl::FileDialogAnswer{dir_.filePath(nombre), 1}; }
    QString enConfig(const QString& nombre) const { return QDir(config_.path()).filePath(nombre); }

    QByteArray previousConfig_;
    QTemporaryDir config_;
    QTemporaryDir dir_;
    std::vector<vcl::FileDialogRequest> requests_;
    std::optional<vcl::FileDialogAnswer> respuesta_;
    int respuestaSiNo_ = mrYes;
    CapturedWorkbooks abiertos_;
};

TEST_F(WordTest, MergeFileIsAnsiTextWithTabsCrLfAndTheCaptionsFirst)
{
    abrir(kTipos, kTitulosTipos);
    resultado().Last();
    elegir("datos");
    window_->ActPrepararWord->trigger();

    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].title, "Guarda Archivo de Datos Como");
    EXPECT_EQ(requests_[0].filters,
              QStringList({"Documento Word de Datos (*.doc)", "Todos los archivos (*)"}));
    EXPECT_EQ(texts(), QStringList{"Proceso : Export Archivo de Datos Finalizada."});
    EXPECT_EQ(FrmProgreso, nullptr);
    EXPECT_TRUE(abiertos_.Opened.isEmpty()); // preparing a file starts no word processor
    const QByteArray esperado =
        "Entero\tGrande\tFlotante\tMedio\tDecimal\tTexto\tFijo\tMemo\tFecha y hora\tFecha\tHora\tL\xF3gico\t"
        "Binario\tNulo\r\n"
        "7\t123456789012\t1234.5000\t.5000\t-2.2500\t\xF1"
        "and\xFA \x80\tAB\tuno dos  tres\t05/03/2020 \t"
        "05/03/2020 \t30/12/1899 \tTrue\t\t\r\n"
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\r\n";
    EXPECT_EQ(ReadAll(dir_.filePath("datos.doc")).toStdString(), esperado.toStdString());
    EXPECT_EQ(resultado().RecNo(), 2); // left on the row where the writing stopped
}

TEST_F(WordTest, PreparingOverAnExistingFileAsksFirst)
{
    abrir(kTipos, kTitulosTipos);
    WriteAll(dir_.filePath("viejo.doc"), "datos de antes");
    elegir("viejo.doc");
    respuestaSiNo_ = mrNo;
    window_->ActPrepararWord->trigger();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, dir_.filePath("viejo.doc") + "Ya Existe. Desea Reemplazarlo.");
    EXPECT_EQ(shown_[0].type, mtConfirmation);
    EXPECT_EQ(ReadAll(dir_.filePath("viejo.doc")), "datos de antes");

    respuestaSiNo_ = mrYes;
    window_->ActPrepararWord->trigger();
    EXPECT_TRUE(ReadAll(dir_.filePath("viejo.doc")).startsWith("Entero\t"));
}

TEST_F(WordTest, CombinationWritesTheReportsDataFileAndOpensItsTemplate)
{
    WriteAll(enConfig("carta.doc"), "plantilla");
    abrirCarta();
    ASSERT_TRUE(window_->ActCombiWord->isEnabled());
    window_->ActCombiWord->trigger();

    EXPECT_EQ(texts(), QStringList{"Proceso : Export Archivo de Datos Finalizada."});
    EXPECT_EQ(abiertos_.Opened, QStringList{enConfig("carta.doc")});
    const QList<QByteArray> lineas = ReadAll(enConfig("carta_datos.doc")).split('\n');
    ASSERT_EQ(lineas.size(), 12); // the header, ten rows, nothing after the last line end
    EXPECT_EQ(lineas[0], QByteArray("Nombres\tApellidos\tC\xE9"
                                    "dula\r"));
    EXPECT_TRUE(lineas[11].isEmpty());
}

TEST_F(WordTest, MissingTemplateIsToldAfterTheDataFile)
{
    abrirCarta();
    window_->ActCombiWord->trigger();
    ASSERT_EQ(shown_.size(), 2u) << texts().join(" | ").toStdString();
    EXPECT_EQ(shown_[1].type, mtError);
    EXPECT_EQ(vcl::DisplayText(shown_[1].text).trimmed(),
              "El archivo c:\\nuvrel\\version\\carta.doc no existe.");
    EXPECT_TRUE(QFileInfo::exists(enConfig("carta_datos.doc")));
    EXPECT_TRUE(abiertos_.Opened.isEmpty());
}

TEST_F(WordTest, ATemplateThatIsNoDocumentIsNotHandedToTheDesktop)
{
    abrirCarta();
    WriteAll(enConfig("lanzador.desktop"), "[Desktop Entry]\nExec=/bin/false\n");
    vcl::Guarded([this] { window_->PAbrirWord("c:\\nuvrel\\version\\lanzador.desktop"); });
    EXPECT_TRUE(abiertos_.Opened.isEmpty());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(vcl::DisplayText(shown_[0].text).trimmed(),
              "El archivo c:\\nuvrel\\version\\lanzador.desktop no es un documento de Word.");
}

TEST_F(WordTest, StoppingAfterTheThirdRowKeepsFourLinesAndStartsNoWordProcessor)
{
    WriteAll(enConfig("carta.doc"), "plantilla");
    abrirCarta();
    // Pressed as the user would, while the writing lets events through.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &context_, [] {
        if (FrmProgreso && FrmProgreso->LblConteo->text() == "3") FrmProgreso->BitBtnCancel->click();
    });
    vigia.start(0);
    window_->ActCombiWord->trigger();
    vigia.stop();

    EXPECT_EQ(texts(), QStringList{"Proceso : Export Archivo de Datos Finalizada."});
    EXPECT_EQ(ReadAll(enConfig("carta_datos.doc")).count("\r\n"), 4);
    EXPECT_TRUE(abiertos_.Opened.isEmpty());
    EXPECT_EQ(FrmProgreso, nullptr);
}

TEST_F(WordTest, AClosedResultOrAFailedWritingLeavesTheOldFile)
{
    WriteAll(enConfig("carta_datos.doc"), "datos de antes");
    abrirCarta();
    resultado().Close();
    window_->ActCombiWord->trigger();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(vcl::DisplayText(shown_[0].text).trimmed(),
              "No Hay Resultado Para Exportar. Ejecute Primero la Consulta.");
    EXPECT_EQ(ReadAll(enConfig("carta_datos.doc")), "datos de antes");

    // The disk fills while the rows are written.
    shown_.clear();
    abrir({"select * from bi_emple order by cod_empr, cod_empl"}, {});
    {
        const FileSizeLimit limite(8 * 1024);
        window_->ActCombiWord->trigger();
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_TRUE(shown_[0].text.contains("carta_datos.doc")) << shown_[0].text.toStdString();
    EXPECT_EQ(ReadAll(enConfig("carta_datos.doc")), "datos de antes");
    EXPECT_EQ(QDir(config_.path()).entryList({"carta_datos*"}, QDir::Files | QDir::Hidden),
              QStringList{"carta_datos.doc"});
    EXPECT_EQ(FrmProgreso, nullptr);
    EXPECT_TRUE(abiertos_.Opened.isEmpty());

    shown_.clear();
    abrir(kTipos, kTitulosTipos);
    elegir("falta/datos.doc");
    window_->ActPrepararWord->trigger();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_TRUE(shown_[0].text.contains("datos.doc")) << shown_[0].text.toStdString();
    EXPECT_EQ(FrmProgreso, nullptr);
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(WordTest, TheExchangeActionsOpenTheirWindowInItsMode)
{
    struct Caso {
        QAction* accion;
        const char* titulo;
        const char* pagina;
    };
    for (const Caso& caso : {Caso{window_->ActExportarReportes, "NUVREL Report - Exportar", "Exportar"},
                             Caso{window_->ActImportarReportes, "NUVREL Report - Importar", "Importar"}}) {
        ASSERT_TRUE(caso.accion->isEnabled());
        QString titulo, pagina;
        QTimer::singleShot(0, &context_, [&] {
            auto* ventana = qobject_cast<TFrmExport*>(QApplication::activeModalWidget());
            ASSERT_NE(ventana, nullptr);
            titulo = ventana->windowTitle();
            pagina = ventana->PaginaActual();
            EXPECT_FALSE(ventana->SpeedButton1->isEnabled());
            ventana->reject();
        });
        caso.accion->trigger();
        EXPECT_EQ(titulo, caso.titulo);
        EXPECT_EQ(pagina, caso.pagina);
        EXPECT_EQ(FrmExport, nullptr); // freed by the action
    }
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
}

} // namespace
