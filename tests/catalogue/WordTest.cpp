// Word merge from the main window, signed in as a demo user: the bytes of the merge data file, the
// word processor of textos.ini started on the template (a script that keeps its arguments), the
// Word path form and what it writes, the messages of a missing template, a closed result, a stopped
// and a failed writing; and the actions of the exchange of report definitions.
#include "ResultadoFixture.h"

#include "catalogue/UArcWord.h"
#include "catalogue/UBProgre.h"
#include "exchange/UGExpImp.h"
#include "platform/db/DBControls.h"
#include "platform/db/FileSizeLimit.h"
#include "platform/files/FilesFixture.h"
#include "platform/suite/ReadWorkbook.h"
#include "support/ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <deque>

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

// One caption for each of the fourteen columns of kTipos, in the same order. The accent of
// "Lógico" shows how the header line is encoded.
const QStringList kTitulosTipos = {"Entero", "Grande", "Flotante", "Medio",        "Decimal",
                                   "Texto",  "Fijo",   "Memo",     "Fecha y hora", "Fecha",
                                   "Hora",   "Lógico", "Binario",  "Nulo"};

const QString kPregunta =
    "La ruta del archivo ejecutable de Microsoft Word no existe. Desea asignarla ahora?";

// Walks one level at a time and calls itself for each folder. QFile::copy does not overwrite, so
// the target must not hold a file of the same name yet. The ASSERT inside leaves just the current
// level: the failure is recorded, but the callers go on.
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

// Each test works in a copy of the configuration folder whose textos.ini names a small script in a
// second temporary folder. Whether the word processor was started, and on what, is read from the
// file that script leaves behind. Boxes are gathered in shown_ and answered from respuestas_, so a
// test fixes the user's choices before it triggers the action.
class WordTest : public ResultadoTest
{
protected:
    void SetUp() override
    {
        // A configuration folder of the test's own, where the report's c:\nuvrel\version paths land,
        // whose textos.ini names the recording word processor.
        previousConfig_ = qgetenv("NUVREL_CONFIG");
        // Leaves SetUp at once, as there is no folder to copy. TearDown still runs afterwards.
        if (previousConfig_.isEmpty()) GTEST_FAIL() << "start the demo server: scripts/pg start";
        copiarCarpeta(QString::fromUtf8(previousConfig_), config_.path());
        // Set before the base SetUp, so that whatever is started there already reads the test's
        // folder and not the shared one.
        qputenv("NUVREL_CONFIG", config_.path().toUtf8());
        // Writes the number of arguments and then each one on its own line. The text goes to a
        // second name and is moved into place when complete, so that argumentos(), which waits for
        // the file to appear, can't read half of it.
        WriteAll(programa(), "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/argumentos\"\n"
                             "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.tmp\"\n"
                             "mv \"$out.tmp\" \"$out\"\n");
        // A newly written file has no execute permission, and without it the script could not be
        // started.
        QFile(programa()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteAll(textos(), ("[RUTA]\r\nWINWORD=" + programa() + "\r\n").toUtf8());
        ResultadoTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here.
        if (HasFatalFailure()) return;
        // Set after the base SetUp so that this answerer is the one in force. A box without a Yes
        // button is simply accepted. Any other takes the next answer in respuestas_ and, once
        // those run out, respuestaSiNo_. With {mrYes, mrNo} the first question gets Yes, the
        // second No and a third the standing answer.
        vcl::MessageBoxes::SetAnswerer([this](const vcl::MessageRecord& box) {
            shown_.push_back(box);
            if (!(box.buttons & mbYes)) return int(mrOk);
            if (respuestas_.empty()) return respuestaSiNo_;
            const int respuesta = respuestas_.front();
            respuestas_.pop_front();
            return respuesta;
        });
    }

    void TearDown() override
    {
        // The chooser goes first, since the one a test sets may refer to variables of that test
        // which no longer exist.
        vcl::TOpenDialog::SetChooser({});
        ResultadoTest::TearDown();
        // The variable belongs to the whole process and would otherwise point the next test at a
        // folder about to be deleted.
        qputenv("NUVREL_CONFIG", previousConfig_);
    }

    // The catalogue's report whose template is c:\nuvrel\version\carta.doc and whose merge data
    // file is c:\nuvrel\version\carta_datos.doc, with ten of its rows.
    void abrirCarta()
    {
        // Closed and opened again so that Locate searches freshly read records. The double click
        // then works on the record it stands on, so the order of these steps can't change.
        window_->QryRmenu->Close();
        window_->QryRmenu->Open();
        ASSERT_TRUE(window_->QryRmenu->Locate("cod_menu", 114));
        window_->NVDBTree2DblClick();
        // Comes after the double click, so that the report's file names stay in force while this
        // short query supplies the rows.
        abrir({"select bi_emple.nom_empl, bi_emple.ape_empl, bi_emple.cod_empl from bi_emple",
               "order by bi_emple.cod_empl limit 10"},
              {"Nombres", "Apellidos", "Cédula"});
    }

    QString enConfig(const QString& nombre) const { return QDir(config_.path()).filePath(nombre); }
    QString textos() const { return enConfig("textos.ini"); }
    QString programa() const { return bin_.filePath("procesador de textos"); }
    QString argumentosGuardados() const { return bin_.filePath("argumentos"); }

    // The arguments the word processor was started with, once it has written them; empty when it was
    // not started within ten seconds.
    QStringList argumentos() const
    {
        // The word processor runs as a separate process and may write after the action has
        // returned, so its file is looked for every 20 ms.
        const QDeadlineTimer plazo(10000);
        while (!QFileInfo::exists(argumentosGuardados()) && !plazo.hasExpired())
            QThread::msleep(20);
        const QString texto = QString::fromUtf8(ReadAll(argumentosGuardados()));
        // The last line end would give an empty piece, which is dropped: "1\n/x/carta.doc\n"
        // becomes "1" and "/x/carta.doc". The leading count still tells if an argument was empty
        // or split in two.
        return texto.split('\n', Qt::SkipEmptyParts);
    }

    QByteArray previousConfig_;
    // Both folders are deleted with the test object, after TearDown has run.
    QTemporaryDir config_;
    QTemporaryDir bin_;
    std::deque<int> respuestas_;
    int respuestaSiNo_ = mrYes;
    CapturedWorkbooks abiertos_;
};

TEST_F(WordTest, MergeFileIsAnsiTextWithTabsCrLfAndTheCaptionsFirst)
{
    abrir(kTipos, kTitulosTipos);
    // The cursor is put on the last row on purpose: the file must hold both rows, so the writing
    // has to go back to the first one by itself.
    resultado().Last();
    // Chosen without an extension; the file checked below is datos.doc.
    elegir("datos");
    window_->ActPrepararWord->trigger();

    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].title, "Guarda Archivo de Datos Como");
    EXPECT_EQ(requests_[0].filters,
              QStringList({"Documento Word de Datos (*.doc)", "Todos los archivos (*)"}));
    // The memo's tab and line break would break the row: written as blanks, and the user is told.
    EXPECT_EQ(texts(), QStringList({"Proceso : Export Archivo de Datos Finalizada.",
                                    "El archivo datos.doc quedó completo, pero algunos valores no caben tal "
                                    "cual en su formato:\r- Campo memo: 1 valor tenía tabuladores o saltos "
                                    "de línea; se escribió con espacios en su lugar."}));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].type, mtInformation);
    EXPECT_EQ(FrmProgreso, nullptr);
    EXPECT_FALSE(QFileInfo::exists(argumentosGuardados())); // preparing a file starts no word processor
    // Accented letters and the euro sign take one byte each, as in Windows-1252. Decimals get four
    // places and no leading zero, so 0.5 is ".5000". Dates end in a blank and lose their time, and
    // a time alone shows 30/12/1899, day zero of Delphi dates. The memo's tab becomes one blank
    // and its line break two. Binary and null values are empty. The literals are split after \xF1
    // and \xFA where a following letter could be read as part of the hexadecimal number.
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
    // The refusal must leave the old file byte for byte as it was; the same choice answered with
    // Yes then replaces it.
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

TEST_F(WordTest, CombinationWritesTheReportsDataFileAndStartsTheWordProcessorOnItsTemplate)
{
    WriteAll(enConfig("carta.doc"), "plantilla");
    abrirCarta();
    ASSERT_TRUE(window_->ActCombiWord->isEnabled());
    window_->ActCombiWord->trigger();

    EXPECT_EQ(texts(), QStringList{"Proceso : Export Archivo de Datos Finalizada."});
    // The 1 is the script's count: the template's path arrives as a single argument and nothing
    // else is passed.
    EXPECT_EQ(argumentos(), QStringList({"1", enConfig("carta.doc")}));
    EXPECT_TRUE(abiertos_.Opened.isEmpty()); // never the desktop's opener
    // The report stores this path under c:\nuvrel\version, yet the file is found in the
    // configuration folder.
    const QList<QByteArray> lineas = ReadAll(enConfig("carta_datos.doc")).split('\n');
    ASSERT_EQ(lineas.size(), 12); // the header, ten rows, nothing after the last line end
    EXPECT_EQ(lineas[0], QByteArray("Nombres\tApellidos\tC\xE9"
                                    "dula\r"));
    EXPECT_TRUE(lineas[11].isEmpty());
}

TEST_F(WordTest, MissingTemplateIsToldAfterTheDataFile)
{
    // The copied folder may bring a template of its own, and this case needs it to be absent.
    QFile::remove(enConfig("carta.doc"));
    abrirCarta();
    window_->ActCombiWord->trigger();
    ASSERT_EQ(shown_.size(), 2u) << texts().join(" | ").toStdString();
    EXPECT_EQ(shown_[1].type, mtError);
    // The box names the path as the report stores it, not the place in the configuration folder
    // where it was looked for.
    EXPECT_EQ(vcl::DisplayText(shown_[1].text).trimmed(),
              "El archivo c:\\nuvrel\\version\\carta.doc no existe.");
    EXPECT_TRUE(QFileInfo::exists(enConfig("carta_datos.doc")));
    EXPECT_FALSE(QFileInfo::exists(argumentosGuardados()));
}

// What the user meets on the way to the word processor, for each state of textos.ini.
struct CasoAbrir {
    const char* nombre;
    // textos.ini before ("@P" is the recording program); null: there is none.
    const char* antes;
    // Answers to the question, in turn.
    std::vector<int> respuestas;
    // The path form: what it shows on each showing, and what the user types and whether OK is pressed.
    std::vector<const char*> muestra;
    // Null in the cases where the form is never shown, since nothing is typed there.
    const char* escribe;
    bool acepta;
    // textos.ini after; null: as before.
    const char* despues;
    bool inicia;
};

// Replacing the key leaves comments, other keys and sections in place. A missing section is added
// at the end after a blank line, with the line ends the file already uses, and a missing file is
// created with CR LF. The form offers "winword.exe" when there is no key but an empty box when the
// key is empty. In the last case the path is stored although it names no file, and the question
// comes back; No ends it.
const CasoAbrir kCasosAbrir[] = {
    {"clave con programa", "[RUTA]\r\nWINWORD=@P\r\n", {}, {}, nullptr, false, nullptr, true},
    {"sección y clave sin distinguir mayúsculas",
     "[ruta]\nwinword=@P\n",
     {},
     {},
     nullptr,
     false,
     nullptr,
     true},
    {"sin textos.ini, No", nullptr, {mrNo}, {}, nullptr, false, nullptr, false},
    {"clave a ningún archivo, No",
     "[RUTA]\r\nWINWORD=c:\\Archivos de programa\\WINWORD.EXE\r\n",
     {mrNo},
     {},
     nullptr,
     false,
     nullptr,
     false},
    {"clave a ningún archivo, Sí y OK",
     "; rutas de los "
     "programas\r\n[RUTA]\r\nWINWORD=c:\\Office\\WINWORD.EXE\r\nCALCULADORA=gnome-calculator\r\n"
     "\r\n[FechaQBE]\r\nORACLE=dd/mm/yyyy\r\n",
     {mrYes},
     {"c:\\Office\\WINWORD.EXE"},
     "@P",
     true,
     "; rutas de los programas\r\n[RUTA]\r\nWINWORD=@P\r\nCALCULADORA=gnome-calculator\r\n"
     "\r\n[FechaQBE]\r\nORACLE=dd/mm/yyyy\r\n",
     true},
    {"sin clave, Sí y OK",
     "[FechaQBE]\nORACLE=dd/mm/yyyy\n",
     {mrYes},
     {"winword.exe"},
     "@P",
     true,
     "[FechaQBE]\nORACLE=dd/mm/yyyy\n\n[RUTA]\nWINWORD=@P\n",
     true},
    {"sin textos.ini, Sí y OK",
     nullptr,
     {mrYes},
     {"winword.exe"},
     "@P",
     true,
     "[RUTA]\r\nWINWORD=@P\r\n",
     true},
    {"Sí y Cancelar, luego No", "[RUTA]\r\nWINWORD=\r\n", {mrYes, mrNo}, {""}, "@P", false, nullptr, false},
    {"OK con una ruta a ningún archivo pregunta otra vez",
     nullptr,
     {mrYes, mrNo},
     {"winword.exe"},
     "/no/existe/winword",
     true,
     "[RUTA]\r\nWINWORD=/no/existe/winword\r\n",
     false},
};

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as
// CasoAbrir. A failure then shows the case's name instead of its raw bytes.
void PrintTo(const CasoAbrir& caso, std::ostream* os)
{
    *os << caso.nombre;
}

class AbrirWord : public WordTest, public ::testing::WithParamInterface<CasoAbrir>
{
};

TEST_P(AbrirWord, AsksForThePathWhileItNamesNoFileAndStartsTheProgramOnTheDocument)
{
    const CasoAbrir& caso = GetParam();
    // The script lies in a temporary folder whose path is not known when the table of cases is
    // built, so "@P" is replaced while the test runs.
    const auto conPrograma = [this](const char* texto) { return QString(texto).replace("@P", programa()); };
    // SetUp has already written a textos.ini; it goes first so that a case with a null text really
    // starts without one.
    QFile::remove(textos());
    if (caso.antes) WriteAll(textos(), conPrograma(caso.antes).toUtf8());
    // Tells a missing file (no value) from an empty one, which a plain byte array could not.
    const auto leerTextos = [this]() -> std::optional<QByteArray> {
        if (!QFileInfo::exists(textos())) return std::nullopt;
        return ReadAll(textos());
    };
    const std::optional<QByteArray> antes = leerTextos();
    // A document whose name could pass for an option, stored as a path of the configuration folder.
    WriteAll(enConfig("-carta de prueba.doc"), "plantilla");
    respuestas_.assign(caso.respuestas.begin(), caso.respuestas.end());
    QStringList mostrados;
    QTimer usuario;
    // PAbrirWord doesn't return while the form is open, so the user's part has to run from a timer
    // inside the form's own event loop. Ticks that find no path form on top do nothing.
    QObject::connect(&usuario, &QTimer::timeout, &context_, [&] {
        auto* forma = qobject_cast<TFrmArchivoWord*>(QApplication::activeModalWidget());
        if (!forma) return;
        EXPECT_EQ(forma, FrmArchivoWord);
        // Noted before the text is replaced, as this is what the form offered the user.
        mostrados << forma->EdtRuta->text();
        forma->EdtRuta->setText(conPrograma(caso.escribe));
        (caso.acepta ? forma->BitBtnOk : forma->BitBtnCancelar)->click();
    });
    usuario.start(0);
    // The folder is written with capitals here and still has to lead to the configuration folder.
    const bool sinFallo =
        vcl::Guarded([this] { window_->PAbrirWord("c:\\Nuvrel\\Version\\-carta de prueba.doc"); });
    usuario.stop();

    EXPECT_TRUE(sinFallo);
    QStringList esperados;
    for (const char* texto : caso.muestra)
        esperados << conPrograma(texto);
    EXPECT_EQ(mostrados, esperados);
    EXPECT_EQ(FrmArchivoWord, nullptr); // freed by each showing
    // One question more than planned would be answered by respuestaSiNo_ and show up here as an
    // extra box.
    ASSERT_EQ(shown_.size(), caso.respuestas.size()) << texts().join(" | ").toStdString();
    for (const vcl::MessageRecord& caja : shown_) {
        EXPECT_EQ(caja.text, kPregunta);
        EXPECT_EQ(caja.type, mtInformation);
        EXPECT_EQ(caja.buttons, mbYes | mbNo);
    }
    // When the case gives no new text, the file must have its former bytes, or still be missing if
    // it was missing before.
    EXPECT_EQ(leerTextos(), caso.despues ? conPrograma(caso.despues).toUtf8() : antes);
    if (caso.inicia)
        EXPECT_EQ(argumentos(), QStringList({"1", enConfig("-carta de prueba.doc")}));
    else
        EXPECT_FALSE(QFileInfo::exists(argumentosGuardados()));
}

INSTANTIATE_TEST_SUITE_P(Casos, AbrirWord, ::testing::ValuesIn(kCasosAbrir),
                         [](const ::testing::TestParamInfo<CasoAbrir>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and the cases' own have blanks and accents, so the index is
                             // used.
                             return "Caso" + std::to_string(info.index);
                         });

TEST_F(WordTest, AMissingConfigurationFolderShowsThePathFormFirst)
{
    const QString carpeta = enConfig("nueva/version");
    // Changed after the window is open, so the folder has to be looked up at the time of use.
    // Neither of its two levels exists yet.
    qputenv("NUVREL_CONFIG", carpeta.toUtf8());
    WriteAll(dir_.filePath("carta.doc"), "plantilla");
    QString mostrado;
    // Must be in place before PAbrirWord is called, since that call waits until the form is
    // closed.
    const ModalAnswer ruta(ModalAnswer::OfClass<TFrmArchivoWord>(), [&](QWidget* ventana) {
        auto* forma = static_cast<TFrmArchivoWord*>(ventana);
        mostrado = forma->EdtRuta->text();
        forma->EdtRuta->setText(programa());
        forma->BitBtnOk->click();
    });
    window_->PAbrirWord(dir_.filePath("carta.doc"));

    EXPECT_EQ(mostrado, "winword.exe");
    // With the folder itself missing the form comes up without the question that a missing file or
    // key brings.
    EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
    // The OK has to create both folder levels before it can write the file.
    EXPECT_EQ(ReadAll(QDir(carpeta).filePath("textos.ini")),
              ("[RUTA]\r\nWINWORD=" + programa() + "\r\n").toUtf8());
    EXPECT_EQ(argumentos(), QStringList({"1", dir_.filePath("carta.doc")}));
}

TEST_F(WordTest, AProgramThatCannotStartIsTold)
{
    // The path names an existing file, so the user is not asked for another one; the failure comes
    // later, when the file can't be started.
    const QString noEjecutable = bin_.filePath("winword.exe");
    WriteAll(noEjecutable, "MZ");
    WriteAll(textos(), ("[RUTA]\r\nWINWORD=" + noEjecutable + "\r\n").toUtf8());
    WriteAll(enConfig("carta.doc"), "plantilla");
    vcl::Guarded([this] { window_->PAbrirWord("c:\\nuvrel\\version\\carta.doc"); });
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_EQ(vcl::DisplayText(shown_[0].text).trimmed(),
              "No se pudo iniciar el programa " + noEjecutable +
                  " con el archivo c:\\nuvrel\\version\\carta.doc. Revise la ruta de Microsoft Word en "
                  "textos.ini.");
}

TEST_F(WordTest, ThePathFormShowsTheKeyAndBrowsesForAnyFile)
{
    // Each request is kept for the checks at the end. An empty eleccion plays the user who cancels
    // the dialog.
    std::vector<vcl::FileDialogRequest> pedidos;
    std::optional<vcl::FileDialogAnswer> eleccion;
    vcl::TOpenDialog::SetChooser([&](const vcl::FileDialogRequest& pedido) {
        pedidos.push_back(pedido);
        return eleccion;
    });
    for (const auto& [contenido, esperado] :
         {std::pair<QString, QString>{"[RUTA]\r\nWINWORD=/usr/bin/soffice\r\n", "/usr/bin/soffice"},
          std::pair<QString, QString>{"[RUTA]\r\nCALCULADORA=gnome-calculator\r\n", "winword.exe"}}) {
        WriteAll(textos(), contenido.toUtf8());
        // A new form for each text, built after textos.ini is written, so that it can't show the
        // key of the round before.
        TFrmArchivoWord forma;
        EXPECT_EQ(forma.windowTitle(), "Ruta de Acceso A WinWord");
        EXPECT_EQ(forma.size(), QSize(392, 116));
        EXPECT_EQ(forma.BitBtnCancelar->text(), "Cancelar");
        forma.show();
        EXPECT_EQ(forma.EdtRuta->text(), esperado);

        // A cancelled browse keeps the text; a chosen file of every file's type, without an
        // extension, replaces it.
        eleccion.reset();
        forma.SpdBtnBuscar->click();
        EXPECT_EQ(forma.EdtRuta->text(), esperado);
        eleccion = vcl::FileDialogAnswer{programa(), 2};
        forma.SpdBtnBuscar->click();
        EXPECT_EQ(forma.EdtRuta->text(), programa());
        forma.BitBtnCancelar->click();
        EXPECT_EQ(ReadAll(textos()), contenido.toUtf8()); // cancel writes nothing
    }
    // Two rounds, each with one cancelled and one accepted browse.
    ASSERT_EQ(pedidos.size(), 4u);
    EXPECT_EQ(pedidos[0].filters, QStringList({"Archivos Ejecutables (*.exe)", "Todos los Archivos (*)"}));
}

TEST_F(WordTest, ThePathFormsOwnOpenDialogTakesAProgramWithoutExtensionAsEveryFile)
{
    // However late the check finds the dialog (it may already hold the focus), the name is typed
    // into its name field, as a user would, so the outcome never depends on the timing.
    for (const int tick : {0, 10, 100, 300}) {
        SCOPED_TRACE(tick);
        TFrmArchivoWord forma;
        forma.show();
        forma.EdtRuta->clear();
        QStringList filtros;
        // The dialog is looked for until it shows, and every way out of the check closes it, so
        // that a failure can never leave the test waiting on it.
        QTimer espera;
        // The click on the browse button below waits for the dialog, so this check runs inside the
        // dialog's event loop. Until the dialog is visible it returns and the next tick tries
        // again.
        QObject::connect(&espera, &QTimer::timeout, &context_, [&] {
            auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialogo || !dialogo->isVisible()) return;
            espera.stop();
            filtros = dialogo->nameFilters();
            EXPECT_EQ(dialogo->defaultSuffix(), "exe");
            // The user picks the type from the list, as the dialog offers it.
            auto* tipos = dialogo->findChild<QComboBox*>("fileTypeCombo");
            // These are the names Qt gives the parts of its own file dialog; a dialog drawn by the
            // desktop would not have them.
            auto* nombre = dialogo->findChild<QLineEdit*>("fileNameEdit");
            if (!tipos || !nombre) {
                ADD_FAILURE() << "the dialog has no list of file types or no name field";
                dialogo->reject();
                return;
            }
            // Setting the index from code does not send the signals of a user's choice, so both
            // are sent by hand; the dialog changes its filter and its extension in answer to them.
            tipos->setCurrentIndex(1);
            emit tipos->activated(1);
            emit tipos->textActivated(tipos->currentText());
            EXPECT_EQ(dialogo->defaultSuffix(), "");
            nombre->setText(programa());
            // The name the dialog would take: with the executables' extension added it names no
            // file.
            if (dialogo->selectedFiles().value(0) != programa()) {
                ADD_FAILURE() << dialogo->selectedFiles().value(0).toStdString();
                dialogo->reject();
                return;
            }
            // Queued so that the dialog closes after this function has returned. It is called by
            // name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(dialogo, "accept", Qt::QueuedConnection);
        });
        espera.start(tick);
        forma.SpdBtnBuscar->click();
        EXPECT_EQ(filtros, QStringList({"Archivos Ejecutables (*.exe)", "Todos los Archivos (*)"}));
        EXPECT_EQ(forma.EdtRuta->text(), programa());
    }
}

TEST_F(WordTest, StoppingAfterTheThirdRowKeepsFourLinesAndStartsNoWordProcessor)
{
    WriteAll(enConfig("carta.doc"), "plantilla");
    abrirCarta();
    // Pressed as the user would, while the writing lets events through.
    QTimer vigia;
    // The interval of 0 lets the check run each time the writing processes events, so it can press
    // the button while the count stands at 3.
    QObject::connect(&vigia, &QTimer::timeout, &context_, [] {
        if (FrmProgreso && FrmProgreso->LblConteo->text() == "3") FrmProgreso->BitBtnCancel->click();
    });
    vigia.start(0);
    window_->ActCombiWord->trigger();
    vigia.stop();

    EXPECT_EQ(texts(), QStringList{"Proceso : Export Archivo de Datos Finalizada."});
    // The header and three rows, each with its own line end. The closing message is the same as
    // for a complete file.
    EXPECT_EQ(ReadAll(enConfig("carta_datos.doc")).count("\r\n"), 4);
    EXPECT_FALSE(QFileInfo::exists(argumentosGuardados()));
    EXPECT_EQ(FrmProgreso, nullptr);
}

TEST_F(WordTest, AClosedResultOrAFailedWritingLeavesTheOldFile)
{
    WriteAll(enConfig("carta_datos.doc"), "datos de antes");
    abrirCarta();
    // The report's file names are still known, so it is the closed result alone that stops the
    // action, before the old file is touched.
    resultado().Close();
    window_->ActCombiWord->trigger();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(vcl::DisplayText(shown_[0].text).trimmed(),
              "No Hay Resultado Para Exportar. Ejecute Primero la Consulta.");
    EXPECT_EQ(ReadAll(enConfig("carta_datos.doc")), "datos de antes");

    // The disk fills while the rows are written.
    shown_.clear();
    // Takes all columns and rows of the table so that the text outgrows the limit set below.
    abrir({"select * from bi_emple order by cod_empr, cod_empl"}, {});
    {
        // The limit holds for the block alone; it has to be lifted before the test writes anything
        // more.
        const FileSizeLimit limite(8 * 1024);
        window_->ActCombiWord->trigger();
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, mtError);
    EXPECT_TRUE(shown_[0].text.contains("carta_datos.doc")) << shown_[0].text.toStdString();
    // The new text must not replace the old file until it has been written whole, so a failure
    // halfway leaves the old bytes.
    EXPECT_EQ(ReadAll(enConfig("carta_datos.doc")), "datos de antes");
    // Nor may an unfinished file stay beside it, not even a hidden one.
    EXPECT_EQ(QDir(config_.path()).entryList({"carta_datos*"}, QDir::Files | QDir::Hidden),
              QStringList{"carta_datos.doc"});
    EXPECT_EQ(FrmProgreso, nullptr);
    EXPECT_FALSE(QFileInfo::exists(argumentosGuardados()));

    shown_.clear();
    abrir(kTipos, kTitulosTipos);
    // The folder "falta" does not exist, so this time the file can't even be created.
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
        // The action waits until its window closes, so the title and page are noted from inside
        // and the window is then dismissed. If it never showed, both texts would stay empty and
        // fail the checks after the trigger.
        const ModalAnswer intercambio(ModalAnswer::OfClass<TFrmExport>(), [&](QWidget* w) {
            auto* ventana = static_cast<TFrmExport*>(w);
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
