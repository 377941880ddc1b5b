// The main window's hooks to help, the about box, the notes, the chart and the calculator.
#include "catalogue/UGnRepor.h"

#include "common/Iconos.h"
#include "platform/db/Database.h"
#include "platform/db/DBControls.h"
#include "platform/db/Query.h"
#include "platform/suite/Grafica.h"
#include "platform/suite/NDialogs.h"
#include "platform/suite/NNotas.h"
#include "platform/suite/NvControls.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/IniFiles.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>

namespace
{

// Calculators of the common desktops, tried in turn after the configured one.
const char* const kCalculadoras[] = {"gnome-calculator", "kcalc",         "mate-calc",
                                     "galculator",       "qalculate-gtk", "xcalc"};

// A picture that answers a click of the left button, as a control with a click event.
class TClicImagen : public QObject
{
public:
    TClicImagen(QWidget* imagen, std::function<void()> alClic) : QObject(imagen), alClic_(std::move(alClic))
    {
        imagen->setCursor(Qt::PointingHandCursor);
        imagen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* raton = static_cast<QMouseEvent*>(event);
        const auto* imagen = static_cast<QWidget*>(watched);
        if (raton->button() != Qt::LeftButton || !imagen->rect().contains(raton->position().toPoint()))
            return false;
        vcl::Guarded(alClic_);
        return true;
    }

private:
    std::function<void()> alClic_;
};

bool IniciarSinShell(const QString& programa)
{
    return QProcess::startDetached(programa, {});
}

// The configured calculator (textos.ini, [RUTA] CALCULADORA), then the common ones.
QStringList FCalculadoras()
{
    QStringList programas;
    const TIniFile textos(vcl::ConfigFile(QStringLiteral("textos.ini")));
    const QString configurada =
        textos.ReadString(QStringLiteral("RUTA"), QStringLiteral("CALCULADORA")).trimmed();
    if (!configurada.isEmpty()) programas << configurada;
    for (const char* programa : kCalculadoras)
        if (!programas.contains(QLatin1String(programa))) programas << QLatin1String(programa);
    return programas;
}

void PAviso(const QString& texto)
{
    Application->MessageBox(texto, QString(), MB_OK | MB_ICONINFORMATION);
    vcl::SetScreenCursor(crDefault);
}

} // namespace

void TFrmGnRepor::PCrearGanchos()
{
    IniciarPrograma = IniciarSinShell;
    // Enabled once a statement has been run.
    ActNuevaGrafica->setEnabled(false);
    new TClicImagen(ImgNuvrel, [this] { ImgNuvrelClick(); });
    const auto conectar = [this](QAction* accion, void (TFrmGnRepor::*manejador)()) {
        connect(accion, &QAction::triggered, this,
                [this, manejador] { vcl::Guarded([&] { (this->*manejador)(); }); });
    };
    conectar(ActAyuda, &TFrmGnRepor::ActAyudaExecute);
    conectar(ActAcercaDe, &TFrmGnRepor::MenuItem20Click);
    conectar(ActCalculadora, &TFrmGnRepor::MenuItem18Click);
    conectar(ActNuevaGrafica, &TFrmGnRepor::ActNuevaGraficaExecute);
    connect(NotasNuvrel, &QToolButton::clicked, this,
            [this] { vcl::Guarded([this] { NotasNuvrelClick(); }); });
}

void TFrmGnRepor::PAyudaModulo()
{
    const QString modulo = gPrograma.mid(1, 2).toUpper();
    // The messages name the file where it is really read: the configuration folder.
    const QString ruta = vcl::ConfigFile(QStringLiteral("help.ini"));
    const TIniFile ayudas(ruta);
    if (!ayudas.Exists()) {
        PAviso(QStringLiteral("Archivo ") + ruta + QStringLiteral("\rNo Existe en el Disco Duro!!"));
        return;
    }
    const QString archivo = ayudas.ReadString(QStringLiteral("AYUDAS"), modulo);
    if (archivo.trimmed().isEmpty()) {
        PAviso(QStringLiteral("No Existe Seccion en Archivo ") + ruta + QStringLiteral("\rPara Modulo ") +
               modulo);
        return;
    }
    Application->SetHelpFile(archivo);
    Application->HelpContext(0);
}

void TFrmGnRepor::ActAyudaExecute()
{
    PAyudaModulo();
}

void TFrmGnRepor::ImgNuvrelClick()
{
    suite::PGn_Acercade(this);
}

void TFrmGnRepor::MenuItem20Click()
{
    ImgNuvrelClick();
}

// The result is not checked: a calculator that cannot be started leaves nothing to do.
void TFrmGnRepor::MenuItem18Click()
{
    for (const QString& programa : FCalculadoras())
        if (IniciarPrograma(programa)) return;
}

void TFrmGnRepor::PVerificarNotas()
{
    // Read on the main connection: the first database of the session, as the program makes it first.
    const bool hayNotas =
        suite::PExistenNotas(Dtbnuvrel.get(), gUsuario, NotasNuvrel->Forma, Dtbnuvrel->AliasName());
    NotasNuvrel->SetGlyph(iconos::Icono(hayNotas ? iconos::Glifo::NotasConAlertas : iconos::Glifo::Notas));
}

void TFrmGnRepor::NotasNuvrelClick()
{
    // The button's own work first (the suite's notes dialog), then the picture for what is left.
    const suite::TNotas notas(Dtbnuvrel.get(), NotasNuvrel->Usuario, NotasNuvrel->Forma,
                              Dtbnuvrel->AliasName());
    suite::PMostrarNotas(this, notas, NotasNuvrel->TituloForma);
    PVerificarNotas();
}

// A result with a current row is charted. Eof alone would also refuse a result whose last row was
// reached by the navigator.
void TFrmGnRepor::ActNuevaGraficaExecute()
{
    if (!Query1->Active() || Query1->IsEmpty()) return;
    suite::FGenerarGraficaDll(Application, dtsFrm->DataSet(), gPrograma, gUsuario);
}
