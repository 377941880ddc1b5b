// The main window's hooks against the demo database: help, about box, notes, chart and calculator.
#include "InicioFixture.h"

#include "common/Iconos.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/suite/Grafica.h"
#include "platform/suite/NNotas.h"
#include "platform/suite/NvControls.h"
#include "platform/vcl/Config.h"
#include "support/ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace
{

// Points the configuration folder at a folder of its own for the life of the object, holding the
// given files; the start-up has already read what it needs from the real one.
class TCarpetaConfig
{
public:
    // The old value of the variable is taken before the body overwrites it, so the destructor can
    // put it back. Each QFile closes at the end of its turn of the loop, so the texts are on disk
    // before the variable points at the folder.
    explicit TCarpetaConfig(const std::map<QString, QByteArray>& archivos)
        : anterior_(qgetenv("NUVREL_CONFIG"))
    {
        for (const auto& [nombre, texto] : archivos) {
            QFile f(dir_.filePath(nombre));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(texto);
        }
        qputenv("NUVREL_CONFIG", dir_.path().toUtf8());
    }
    // Runs before dir_ removes the folder, so the variable does not stay pointing at a folder that
    // is gone.
    ~TCarpetaConfig() { qputenv("NUVREL_CONFIG", anterior_); }
    QString Ruta(const QString& nombre) const { return dir_.filePath(nombre); }

private:
    QTemporaryDir dir_;
    QByteArray anterior_;
};

// QIcon has no comparison of its own. Drawing both icons at the same fixed size turns the question
// into one of equal pixels.
QImage imagen(const QIcon& icono)
{
    return icono.pixmap(QSize(32, 32)).toImage();
}

class Ganchos : public InicioTest
{
protected:
    // The demo database outlives the test, so a note left here would make LUIS start with pending
    // notes in the next one. The delete uses the administrator's own connection and does not
    // depend on the state of the window.
    void TearDown() override
    {
        admin({QStringLiteral("delete from gn_notas where cod_usua = 'LUIS'")});
        InicioTest::TearDown();
    }

    void iniciar(const QStringList& argumentos)
    {
        // An empty optional is what a good start gives. On failure the texts of the boxes are
        // printed, since they tell why the start was refused.
        ASSERT_EQ(start(argumentos), std::nullopt) << texts().join(QStringLiteral(" | ")).toStdString();
        // Drops the boxes of the start-up, so that a later count of shown_ covers only what the
        // test itself set off.
        shown_.clear();
    }

    // Not the negation of sinAlertas(): each compares with its own glyph, so a button with a third
    // picture, or none, makes both false. That is why NotasAlInicio checks the two.
    bool conAlertas() const
    {
        return imagen(window_->NotasNuvrel->icon()) == imagen(iconos::Icono(iconos::Glifo::NotasConAlertas));
    }
    bool sinAlertas() const
    {
        return imagen(window_->NotasNuvrel->icon()) == imagen(iconos::Icono(iconos::Glifo::Notas));
    }

    void abrirResultado(const QString& sql)
    {
        // The earlier result is closed before the text changes, so the rows a test sees come from
        // the new statement.
        window_->Query1->Close();
        window_->Query1->SQL() = QStringList{sql};
        window_->Query1->Open();
    }

    // Runs the action as the program will once a statement enabled it.
    void graficar()
    {
        // A disabled QAction ignores trigger(). Without this line the tests that expect no chart
        // would pass without the chart code having run.
        window_->ActNuevaGrafica->setEnabled(true);
        window_->ActNuevaGrafica->trigger();
    }

    // Looks the chart up by component name each time instead of keeping a pointer. Null means that
    // there is no chart now, either because none was made or because the last one was freed.
    suite::TFrmGraficaBpl* grafica() const
    {
        return dynamic_cast<suite::TFrmGraficaBpl*>(
            Application->FindComponent(QStringLiteral("FrmGraficaBpl")));
    }

    // Clicks the notes button; `enDialogo` runs inside the notes dialog, which it must close.
    void clicNotas(const std::function<void(QDialog&)>& enDialogo)
    {
        // Must exist before the click: click() returns only once the modal dialog has closed, so
        // the answer has to be waiting by then.
        const ModalAnswer notas(QStringLiteral("FrmNotas"), [enDialogo](QWidget* ventana) {
            auto* dialogo = qobject_cast<QDialog*>(ventana);
            ASSERT_NE(dialogo, nullptr);
            enDialogo(*dialogo);
            // Closes a dialog that the callback left open; otherwise click() would not return. A
            // callback that only counts rows relies on this.
            if (dialogo->isVisible()) dialogo->reject();
        });
        window_->NotasNuvrel->click();
        // If no dialog appeared, enDialogo never ran and its checks were skipped in silence; this
        // makes that a failure.
        EXPECT_TRUE(notas.Answered()) << "the notes did not show";
    }
};

// %1: the help.ini of the configuration folder, where it is really read.
const QString kSinArchivo = QStringLiteral("Archivo %1\rNo Existe en el Disco Duro!!");
// One text serves three cases: the key missing from [AYUDAS], the key present but empty, and the
// key under another section.
const QString kSinModulo = QStringLiteral("No Existe Seccion en Archivo %1\rPara Modulo GN");

// nombre becomes the end of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct CasoAyuda {
    const char* nombre;
    const char* helpIni; // null: no help.ini
    QString mensaje;     // empty: the help opens
};

class Ayuda : public Ganchos, public ::testing::WithParamInterface<CasoAyuda>
{
};

// The configured value is a Windows path, but the file opened is the one of the same name in the
// configuration folder: c:\nuvrel\version\ayuda.html reaches the opener as ayuda.html inside the
// temporary folder, while HelpFile() keeps the text as configured.
TEST_P(Ayuda, LooksUpTheModuleInHelpIni)
{
    const CasoAyuda& c = GetParam();
    iniciar({"ANA", "ana2024"});
    std::map<QString, QByteArray> archivos{{"ayuda.html", "<html></html>"}};
    // The file is written here in upper case and in Visor as help.ini, and the same action must
    // find both, even on a file system that tells upper case from lower.
    if (c.helpIni) archivos.emplace("HELP.INI", c.helpIni);
    const TCarpetaConfig carpeta(archivos);
    std::vector<std::pair<QString, int>> abiertos;
    // Stands in for the desktop: it records the request and answers that the file was opened, so
    // no viewer starts.
    Application->SetHelpOpener([&](const QString& archivo, int contexto) {
        abiertos.emplace_back(archivo, contexto);
        return true;
    });
    // The hourglass is set beforehand so that the message path can be seen to put the default
    // cursor back. The value is read right after the action and before the line that resets it for
    // later tests.
    vcl::SetScreenCursor(crHourGlass);
    window_->ActAyuda->trigger();
    // The opener holds a reference to the local abiertos, so it has to be removed before this
    // function returns.
    Application->SetHelpOpener({});
    const TCursor cursor = vcl::ScreenCursor();
    vcl::SetScreenCursor(crDefault);
    if (c.mensaje.isEmpty()) {
        EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
        ASSERT_EQ(abiertos.size(), 1u);
        EXPECT_EQ(abiertos[0].first, carpeta.Ruta("ayuda.html"));
        EXPECT_EQ(abiertos[0].second, 0);
        EXPECT_EQ(Application->HelpFile(), QStringLiteral("c:\\nuvrel\\version\\ayuda.html"));
        return;
    }
    EXPECT_TRUE(abiertos.empty());
    ASSERT_EQ(shown_.size(), 1u);
    // The expected path is worked out while carpeta is still alive, so ConfigFile looks in the
    // same temporary folder as the action did.
    EXPECT_EQ(shown_[0].text, c.mensaje.arg(vcl::ConfigFile(QStringLiteral("help.ini"))));
    EXPECT_EQ(shown_[0].type, mtInformation);
    EXPECT_EQ(shown_[0].buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(cursor, crDefault);
}

// Found writes both section and key in lower case, while Visor uses [AYUDAS] and GN, so the lookup
// has to ignore case in both names.
INSTANTIATE_TEST_SUITE_P(
    Demo, Ayuda,
    ::testing::Values(CasoAyuda{"Missing", nullptr, kSinArchivo},
                      CasoAyuda{"WithoutKeyGN", "[AYUDAS]\r\nNM=c:\\nuvrel\\version\\nomina.hlp\r\n",
                                kSinModulo},
                      CasoAyuda{"EmptyValue", "[AYUDAS]\r\nGN=\r\n", kSinModulo},
                      CasoAyuda{"KeyInOtherSection", "[OTRAS]\r\nGN=ayuda.html\r\n", kSinModulo},
                      CasoAyuda{"Found", "[ayudas]\r\ngn=c:\\nuvrel\\version\\ayuda.html\r\n", {}}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The desktop's opener as a machine has it: missing, finding no viewer (it then ends with 3, as
// xdg-open does), or opening the file. PATH names only a folder of the test's own.
struct CasoVisor {
    const char* nombre;
    const char* abridor; // the xdg-open script, null when there is none
    bool aviso;          // the user is told that no viewer could be started
};

class Visor : public Ganchos, public ::testing::WithParamInterface<CasoVisor>
{
};

// Here the opener is not replaced: the action starts a real process, and the scripts play the part
// of xdg-open. As PATH holds only bin, they use nothing but /bin/sh by its full path and the
// shell's own echo and exit.
TEST_P(Visor, TheUserIsToldWhenNoViewerCanBeStarted)
{
    const CasoVisor& c = GetParam();
    iniciar({"ANA", "ana2024"});
    const TCarpetaConfig carpeta({{"ayuda.html", "<html></html>"},
                                  {"help.ini", "[AYUDAS]\r\nGN=c:\\nuvrel\\version\\ayuda.html\r\n"}});
    QTemporaryDir bin;
    const QString abierto = bin.filePath("abierto");
    if (c.abridor) {
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Only the script that opens has the mark. It writes its first argument to the file
        // abierto, which the test reads back to learn what path the program passed.
        script.write(QByteArray(c.abridor).replace("@ABIERTO@", abierto.toUtf8()));
        script.close();
        // Without the execute bit the script could not be run, and the case would turn into that
        // of a missing opener.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    window_->ActAyuda->trigger();
    // PATH is put back before the wait, so a failed check further down cannot leave it changed for
    // other tests. A process already started keeps the environment it was given.
    qputenv("PATH", path);
    // The opener reports when it ends; wait for that end, not for a time.
    QDeadlineTimer limite(60000);
    // The end is recognised by the QProcess no longer being a child of the application.
    // processEvents() does not deliver deferred deletions, so they are sent by hand; otherwise a
    // finished process could stay in the list until the limit.
    while (!qApp->findChildren<QProcess*>().isEmpty() && !limite.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Tells a real end from a wait that ran out of time, before the boxes are judged.
    ASSERT_TRUE(qApp->findChildren<QProcess*>().isEmpty());
    const QString ayuda = carpeta.Ruta("ayuda.html");
    if (!c.aviso) {
        EXPECT_TRUE(shown_.empty()) << texts().join(" | ").toStdString();
        QFile recibido(abierto);
        ASSERT_TRUE(recibido.open(QIODevice::ReadOnly));
        // echo adds a line end to the path, which trimmed() takes off.
        EXPECT_EQ(QString::fromUtf8(recibido.readAll()).trimmed(), ayuda);
        return;
    }
    ASSERT_EQ(shown_.size(), 1u) << texts().join(" | ").toStdString();
    EXPECT_EQ(shown_[0].type, mtError);
    // The text ends with the path in the configuration folder, not with the Windows path written
    // in help.ini.
    EXPECT_EQ(shown_[0].text,
              QStringLiteral("No se pudo iniciar un programa que muestre el archivo de ayuda ") + ayuda);
}

// A script that exists but ends with 3 must lead to the same warning as no script at all; one that
// ends with 0 must stay silent.
INSTANTIATE_TEST_SUITE_P(
    Escritorio, Visor,
    ::testing::Values(
        CasoVisor{"NoOpener", nullptr, true},
        CasoVisor{"NoViewer",
                  "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", true},
        CasoVisor{"Opened", "#!/bin/sh\necho \"$1\" > @ABIERTO@\n", false}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(Ganchos, StartUpStateOfTheHookActions)
{
    iniciar({"ANA", "ana2024"});
    EXPECT_TRUE(window_->ActAyuda->isEnabled());
    EXPECT_TRUE(window_->ActCalculadora->isEnabled());
    EXPECT_TRUE(window_->ActAcercaDe->isEnabled());
    // There is no result to draw yet. The chart tests enable this action themselves through
    // graficar().
    EXPECT_FALSE(window_->ActNuevaGrafica->isEnabled());
}

TEST_F(Ganchos, LogoAndMenuShowTheAboutBox)
{
    iniciar({"ANA", "ana2024"});
    QTest::mouseClick(window_->ImgNuvrel, Qt::LeftButton);
    window_->ActAcercaDe->trigger();
    // One box comes from the click on the picture and one from the menu action, so a route that
    // did nothing shows up in the count.
    ASSERT_EQ(shown_.size(), 2u);
    for (const auto& box : shown_)
        EXPECT_EQ(box.caption, QStringLiteral("Acerca de Nuvrel"));
}

// argumentos holds the user and the password, passed to the window as its command-line arguments.
struct CasoNotas {
    const char* nombre;
    QStringList argumentos;
    bool alertas;
};

class NotasAlInicio : public Ganchos, public ::testing::WithParamInterface<CasoNotas>
{
};

TEST_P(NotasAlInicio, PictureTellsWhetherNotesArePending)
{
    iniciar(GetParam().argumentos);
    EXPECT_EQ(conAlertas(), GetParam().alertas);
    EXPECT_EQ(sinAlertas(), !GetParam().alertas);
}

INSTANTIATE_TEST_SUITE_P(Demo, NotasAlInicio,
                         ::testing::Values(CasoNotas{"PendingNote", {"ANA", "ana2024"}, true},
                                           CasoNotas{"NoNotes", {"LUIS", "luis2024"}, false},
                                           // MARTA's pending note belongs to another window.
                                           CasoNotas{"NoteOfAnotherWindow", {"MARTA", "marta2024"}, false}),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Follows one note through its life: none, added by another connection, seen but left unread, then
// marked read. The window is not told of the insert; the click itself has to query again.
TEST_F(Ganchos, NoteAddedElsewhereShowsOnClickAndIsMarkedRead)
{
    iniciar({"LUIS", "luis2024"});
    ASSERT_TRUE(sinAlertas());
    // A plain click instead of clicNotas(), because with no notes a message box has to appear and
    // no dialog.
    window_->NotasNuvrel->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, QStringLiteral("No tiene notas pendientes."));

    admin({QStringLiteral("insert into gn_notas (cod_usua, nom_form, tex_nota) "
                          "values ('LUIS', 'FrmGnRepor', 'Cerrar la nómina de junio.')")});
    // A row count cannot be -1, so if the callback did not run the check for 1 fails.
    int filas = -1;
    clicNotas([&](QDialog& d) { filas = d.findChild<QListWidget*>(QStringLiteral("LstNotas"))->count(); });
    EXPECT_EQ(filas, 1);
    // Looking at the note is not reading it: the dialog was closed without BtnLeida, so the
    // picture has to change to the one with alerts.
    EXPECT_TRUE(conAlertas());

    QString texto;
    clicNotas([&](QDialog& d) {
        auto* lista = d.findChild<QListWidget*>(QStringLiteral("LstNotas"));
        texto = lista->item(0)->text();
        // The test selects no row itself, so the button has to work on the note the dialog opens
        // with. The list is counted again before closing, to see the row leave at once.
        d.findChild<QPushButton*>(QStringLiteral("BtnLeida"))->click();
        filas = lista->count();
        d.findChild<QPushButton*>(QStringLiteral("BtnCerrar"))->click();
    });
    // Only the end is compared, which leaves the list free to put other text before the note.
    EXPECT_TRUE(texto.endsWith(QStringLiteral("Cerrar la nómina de junio."))) << texto.toStdString();
    EXPECT_EQ(filas, 0);
    EXPECT_TRUE(sinAlertas());
    db::TQuery q;
    q.SetDatabase(window_->Dtbnuvrel.get());
    q.SQL() = QStringList{QStringLiteral("select est_nota from gn_notas where cod_usua = 'LUIS'")};
    q.Open();
    // The row is still there with its state changed to L: reading a note marks it and does not
    // delete it.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("L"));
}

TEST_F(Ganchos, UsersReachOnlyTheirOwnNotes)
{
    iniciar({"LUIS", "luis2024"});
    // Asks for ANA's notes over the connection that LUIS opened, so the user name given to TNotas
    // is not what grants access.
    const suite::TNotas deAna(window_->Dtbnuvrel.get(), QStringLiteral("ANA"), QStringLiteral("FrmGnRepor"),
                              window_->Dtbnuvrel->AliasName());
    EXPECT_FALSE(deAna.Existen());
    deAna.MarcarLeida(1);
    db::TQuery q;
    q.SetDatabase(window_->Dtbnuvrel.get());
    q.SQL() = QStringList{QStringLiteral("select count(*) from gn_notas")};
    q.Open();
    // ANA and MARTA have notes in this table, yet a count without any condition gives LUIS 0. The
    // limit is therefore kept by the server for the connected user, not by a where clause of the
    // program.
    EXPECT_EQ(q.Fields(0)->AsInteger(), 0);
    // The first window goes before the second login, so the two sessions do not overlap.
    window_.reset();
    iniciar({"ANA", "ana2024"});
    // Under ANA's own login the note is still pending, so the MarcarLeida() sent from LUIS's
    // session changed nothing.
    EXPECT_TRUE(conAlertas());
}

// Covers two states: no result opened by the test, and a result that is open but has no rows. In
// both the action is enabled and runs, and must make no window.
TEST_F(Ganchos, ChartDoesNothingWithoutACurrentRow)
{
    iniciar({"ANA", "ana2024"});
    graficar();
    EXPECT_EQ(grafica(), nullptr);
    abrirResultado(QStringLiteral("select nom_empr, cod_empr from gn_empre where 1=0"));
    graficar();
    EXPECT_EQ(grafica(), nullptr);
}

TEST_F(Ganchos, ChartOfTheResultIsReplacedAndFreedOnClose)
{
    iniciar({"ANA", "ana2024"});
    abrirResultado(QStringLiteral("select e.nom_empr, c.nro_cont, c.sue_basi from nm_contr c "
                                  "join gn_empre e on e.cod_empr = c.cod_empr order by c.nro_cont"));
    // The navigator's last row is still a current row.
    window_->Query1->Last();
    graficar();
    // A QPointer turns null when its object is deleted, which is how the later checks see that the
    // chart was really freed and not just hidden.
    QPointer<suite::TFrmGraficaBpl> primera = grafica();
    ASSERT_TRUE(primera);
    EXPECT_TRUE(primera->isVisible());
    // The chart picks its own starting columns. sue_basi is the third column of the statement, so
    // nro_cont, which stands before it, was passed over as the value.
    EXPECT_EQ(primera->CmbCategoria->currentText(), QStringLiteral("nom_empr"));
    EXPECT_EQ(primera->CmbValor->currentText(), QStringLiteral("sue_basi"));
    EXPECT_EQ(primera->EdtTitulo->text(), QStringLiteral("sue_basi por nom_empr"));
    EXPECT_TRUE(primera->LblPie->text().contains(QStringLiteral("NGnRepor")));
    EXPECT_TRUE(primera->LblPie->text().contains(QStringLiteral("ANA")));

    // Bars in the order the companies first appear, each the total the server computes.
    db::TQuery totales;
    totales.SetDatabase(window_->Dtbnuvrel.get());
    // The charted rows come ordered by nro_cont, so a company first appears at its lowest
    // contract. Ordering by the fourth column, min(c.nro_cont), gives the companies in that same
    // order.
    totales.SQL() = QStringList{
        QStringLiteral("select e.nom_empr, sum(c.sue_basi), count(*), min(c.nro_cont) from nm_contr c "
                       "join gn_empre e on e.cod_empr = c.cod_empr group by e.nom_empr order by 4")};
    totales.Open();
    // A reference, not a copy: after each change of the value box below, barras shows the new
    // figures.
    const auto& barras = primera->GrfBarras->Barras();
    ASSERT_EQ(static_cast<int>(barras.size()), totales.RecordCount());
    for (size_t i = 0; i < barras.size(); ++i, totales.Next()) {
        EXPECT_EQ(barras[i].nombre, totales.Fields(0)->AsString());
        EXPECT_NEAR(barras[i].valor, totales.Fields(1)->AsFloat(), 0.005);
    }
    primera->CmbValor->setCurrentIndex(primera->CmbValor->findText(QStringLiteral("Número de filas")));
    // The loop left totales past its last row; going back to the first matches it again with the
    // front bar.
    totales.First();
    EXPECT_EQ(barras.front().valor, static_cast<double>(totales.Fields(2)->AsInteger()));
    EXPECT_EQ(primera->GrfBarras->Titulo(), QStringLiteral("Número de filas por nom_empr"));

    // The chart keeps its rows when the result goes; a second chart replaces the first.
    window_->Query1->Close();
    // Query1 is closed by now, so going back to sue_basi makes the chart add up again from rows it
    // kept itself.
    primera->CmbValor->setCurrentIndex(primera->CmbValor->findText(QStringLiteral("sue_basi")));
    EXPECT_NEAR(barras.front().valor, totales.Fields(1)->AsFloat(), 0.005);
    abrirResultado(QStringLiteral("select nom_empr from gn_empre"));
    graficar();
    // The first chart is gone as soon as the second is asked for. From here on barras refers to a
    // freed object and must not be read.
    EXPECT_TRUE(primera.isNull());
    QPointer<suite::TFrmGraficaBpl> segunda = grafica();
    ASSERT_TRUE(segunda);

    window_->close();
    // Closing the main window frees the chart at once, and its name can no longer be found among
    // the application's components.
    EXPECT_TRUE(segunda.isNull());
    EXPECT_EQ(grafica(), nullptr);
}

TEST_F(Ganchos, ChartJoinsTheSmallestBarsPastTheLimit)
{
    iniciar({"ANA", "ana2024"});
    abrirResultado(
        QStringLiteral("select 'C' || n as nombre, n::numeric(8, 2) as valor, null::numeric as nada "
                       "from generate_series(1, 40) n"));
    graficar();
    ASSERT_TRUE(grafica());
    const auto& barras = grafica()->GrfBarras->Barras();
    // Otros counts towards the limit. The 40 rows are worth 1 to 40; C12 to C40 keep 29 bars of
    // their own and C1 to C11 are joined in the last one, 30 in all. The bars kept stay in the
    // order of the rows and are not sorted by size.
    ASSERT_EQ(barras.size(), size_t(suite::TFrmGraficaBpl::kMaxBarras));
    EXPECT_EQ(barras.front().nombre, QStringLiteral("C12"));
    EXPECT_EQ(barras[barras.size() - 2].nombre, QStringLiteral("C40"));
    EXPECT_EQ(barras.back().nombre, QStringLiteral("Otros"));
    EXPECT_DOUBLE_EQ(barras.back().valor, 66.0); // 1 + 2 + ... + 11
    // Empty values add nothing.
    grafica()->CmbValor->setCurrentIndex(grafica()->CmbValor->findText(QStringLiteral("nada")));
    // The column nada is null in all the rows, so each bar adds up to zero, the joined one
    // included.
    for (const auto& b : grafica()->GrfBarras->Barras())
        EXPECT_EQ(b.valor, 0.0);
}

struct CasoCalculadora {
    const char* nombre;
    const char* textosIni;
    // Counted from 0: with 2 and the list speedcrunch, gnome-calculator, kcalc, the third program
    // is the one that starts.
    int aceptaEn;         // the attempt that starts, -1 none
    QStringList intentos; // programs tried, in order
};

class Calculadora : public Ganchos, public ::testing::WithParamInterface<CasoCalculadora>
{
};

TEST_P(Calculadora, ConfiguredProgramThenTheCommonOnes)
{
    const CasoCalculadora& c = GetParam();
    iniciar({"ANA", "ana2024"});
    const TCarpetaConfig carpeta(std::map<QString, QByteArray>{{"textos.ini", c.textosIni}});
    QStringList intentos;
    // Replaces the function the window starts programs with, so nothing is really run. It refers
    // to locals of this test and is not called after it.
    window_->IniciarPrograma = [&](const QString& programa) {
        intentos << programa;
        // The program has just been added, so size() - 1 is the place of this attempt: the third
        // one gives 3 - 1 = 2. With -1 no attempt matches and the list is tried to its end.
        return intentos.size() - 1 == c.aceptaEn;
    };
    window_->ActCalculadora->trigger();
    EXPECT_EQ(intentos, c.intentos);
    // Even when no program starts, the user gets no message.
    EXPECT_TRUE(shown_.empty());
}

// The lists are compared place by place, so the order here is part of what is tested.
const QStringList kComunes{"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"};

// In ConfiguredIsACommonOne, kcalc moves to the front and is not tried again in its usual place,
// which leaves six attempts and not seven. A configured program that fails is followed by the
// common ones from their start.
INSTANTIATE_TEST_SUITE_P(Demo, Calculadora,
                         ::testing::Values(
                             CasoCalculadora{
                                 "Configured", "[RUTA]\r\nCALCULADORA=speedcrunch\r\n", 0, {"speedcrunch"}},
                             CasoCalculadora{"ConfiguredMissing",
                                             "[RUTA]\r\nCALCULADORA=speedcrunch\r\n",
                                             2,
                                             {"speedcrunch", "gnome-calculator", "kcalc"}},
                             CasoCalculadora{"NoKey", "[RUTA]\r\nWINWORD=x\r\n", 0, {"gnome-calculator"}},
                             CasoCalculadora{"ConfiguredIsACommonOne", "[RUTA]\r\nCALCULADORA=kcalc\r\n", -1,
                                             QStringList{"kcalc", "gnome-calculator", "mate-calc",
                                                         "galculator", "qalculate-gtk", "xcalc"}},
                             CasoCalculadora{"NoneStarts", "", -1, kComunes}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(Ganchos, MissingCalculatorIsNotStartedAndNothingBreaks)
{
    iniciar({"ANA", "ana2024"});
    // Calls the window's real function, not a replacement: a path that does not exist has to give
    // false and no exception.
    EXPECT_FALSE(window_->IniciarPrograma(QStringLiteral("/no/existe/calculadora")));
}

} // namespace
