// The start-up of the main window, its connection, its status captions and its closing.
#include "catalogue/UGnRepor.h"

#include "catalogue/ManejoErrores.h"
#include "common/TablasLocales.h"
#include "platform/db/Database.h"
#include "platform/db/DBControls.h"
#include "platform/db/Errors.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/suite/NvControls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysInfo.h"
#include "security/DGnSegur.h"
#include "security/Unvmenu.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// Creates the main window's queries and database, signs the user in, fills the window and tears it
// down again. CrearDatos has to run before FormCreate, which reads the alias of the database made
// there. FormCreate then leads through PIngresar, the choice of company, the permissions and the
// field tree, and ends by preparing the catalogue statement that FormShow opens. The first paint
// removes the sign-in dialog. gUsuario ties these steps together: it is the database login, a
// possible alias name and the parameter of the catalogue query.
std::unique_ptr<db::TQuery> TFrmGnRepor::NuevaConsulta(const char* nombre, const QStringList& sql)
{
    auto query = std::make_unique<db::TQuery>();
    query->SetName(QLatin1String(nombre));
    query->SetDatabaseName(QStringLiteral("DBNuvrel"));
    query->SQL() = sql;
    return query;
}

void TFrmGnRepor::CrearDatos()
{
    Dtbnuvrel = std::make_unique<db::TDatabase>();
    Dtbnuvrel->SetDatabaseName(QStringLiteral("DBNuvrel"));
    Dtbnuvrel->SetAliasName(QStringLiteral("nuvrel7"));
    Dtbnuvrel->LoginPrompt = true;
    Dtbnuvrel->OwnReadingConnection = true;
    // Both handlers read gUsuario when they are called, not here, so the user may still be unknown
    // at this point.
    Dtbnuvrel->BeforeConnect = [this](db::TDatabase*) { DtbnuvrelBeforeConnect(); };
    Dtbnuvrel->OnLogin = [this](db::TDatabase*, QStringList& params) { DtbnuvrelLogin(params); };

    QryRmenu = NuevaConsulta("QryRmenu");
    Query1 = NuevaConsulta("Query1");
    // Catalogue results run long: their rows stay on the server until shown or exported, read
    // through the database's reading connection.
    Query1->FetchOnDemand = true;
    QrySQL = NuevaConsulta("QrySQL");
    QryGnUempr =
        NuevaConsulta("QryGnUempr", {QStringLiteral("select   *"), QStringLiteral("from     gn_uempr "),
                                     QStringLiteral("where  cod_usua  = :P_COD_USUA")});
    QryGnUsuar = NuevaConsulta("QryGnUsuar", {QStringLiteral("select est_usua from gn_usuar"),
                                              QStringLiteral("where cod_usua = :codusua")});
    QryPermiso = NuevaConsulta(
        "QryPermiso",
        {QStringLiteral(
             "select gn_permi.cod_prog, gn_permi.per_modi, gn_permi.per_adic, gn_permi.per_cons,"),
         QStringLiteral(
             "       gn_permi.per_borr, gn_permi.per_repo, gn_progr.par_prog, gn_progr.nom_fisi,"),
         QStringLiteral("       gn_progr.prg_prop, cod_usua"), QStringLiteral("from gn_permi, gn_progr"),
         QStringLiteral("where gn_permi.cod_prog = gn_progr.cod_prog"),
         QStringLiteral("  and gn_permi.cod_usua = :codusua"),
         QStringLiteral("  and gn_permi.cod_prog = :codprog")});

    // The data sources belong to the window as Qt children and get plain pointers, while the
    // unique_ptr members keep ownership of the queries.
    DataSource3 = new db::TDataSource(this);
    DataSource3->SetDataSet(QryRmenu.get());
    dtsFrm = new db::TDataSource(this);
    dtsFrm->SetDataSet(Query1.get());
    DtsSQL = new db::TDataSource(this);
    DtsSQL->SetDataSet(QrySQL.get());
}

TFrmGnRepor::~TFrmGnRepor()
{
    // Cleared only when it points to this window, so that destroying another instance leaves the
    // global pointer alone.
    if (FrmGnRepor == this) FrmGnRepor = nullptr;
    delete PasswordDlg;
    // The queries and the database go before the data sources, which are Qt children.
    for (auto* q : {&QryRmenu, &Query1, &QrySQL, &QryGnUempr, &QryGnUsuar, &QryPermiso})
        q->reset();
    PLiberarArbolCampos();
    Dtbnuvrel.reset();
}

// Signs in by one of three ways: with no dialog, by filling the dialog and pressing its OK from
// code, or by showing it. An empty result means the start-up goes on; a value is the code to end
// with.
std::optional<int> TFrmGnRepor::PIngresar()
{
    const TArgumentosIngreso ingreso = FArgumentosIngreso(argumentos_);
    if (ingreso.sinDialogo) {
        PasswordDlg->Password->setText(ingreso.clave);
        try {
            PasswordDlg->PValidarUsuario(ingreso.usuario);
        } catch (const std::exception&) {
            // The sign-in has shown what it had to say; the program ends on its result.
        }
    } else if (!ingreso.usuario.isEmpty()) {
        PasswordDlg->Codigo->setText(ingreso.usuario);
        PasswordDlg->Password->setText(ingreso.clave);
        try {
            PasswordDlg->OKBtnClick();
        } catch (const std::exception& error) {
            vcl::ShowErrorBox(vcl::ExceptionText(error));
            return 1;
        }
    } else {
        PasswordDlg->ShowModal();
    }
    // Every way that gets here is judged by the dialog's result alone, so a validation error
    // swallowed above still ends with 1 unless the result is mrOk.
    return PasswordDlg->ModalResult() == mrOk ? std::nullopt : std::optional<int>(1);
}

// Returns nothing when the window is ready, the code from PIngresar when the sign-in fails, or
// kCodigoFalloInicio when any step throws.
std::optional<int> TFrmGnRepor::FormCreate()
{
    try {
        // Read before the sign-in because connecting may switch the alias to the user's own.
        // PInfoBde, further down, asks again with the alias current by then.
        const QString driverNuvrel7 = db::Session().GetAliasDriverName(Dtbnuvrel->AliasName());
        gPrograma = QStringLiteral("NGnRepor");
        if (!DtmGnSegur) Application->InsertComponent(new TDtmGnSegur);
        PgCDatos->setCurrentIndex(0);
        PageControl2->setCurrentIndex(0);
        pintado_ = false;
        // PIngresar reaches the dialog through PasswordDlg, so it must be created first. The last
        // argument is true when the first program argument is not empty.
        new TPasswordDlg(this, FDriverBD, FClaveBD, !argumentos_.value(0).isEmpty());
        if (const std::optional<int> salida = PIngresar()) return salida;

        PPresentacion(true);
        PCrearTablaLocal();
        DBQbe1->setEnabled(false);
        ActCombiWord->setEnabled(false);
        ActOpenDiseno->setEnabled(false);
        primeraVezEmpresa_ = true;
        pnlPrograma->setText(gPrograma);
        PCargarEmpresa();
        PSeleccionarEmpresaInicial();
        Application->OnHint = [this] { MostrarAyuda(); };
        Application->OnException = [this](const std::exception& error) { AppException(error); };
        PgnVerificarPermisos();
        // Called by hand because PSeleccionarEmpresaInicial sets the combo with its signals
        // blocked.
        cmbEmpresaChange();
        PCargarArbolCampos();
        PInfoBde();
        PLimpiarBotones();
        PVerificarNotas();
        NotasNuvrel->Usuario = gUsuario;
        // The network name is asked for only when the program got arguments. A failure is not
        // fatal: the name stays blank and the caption reads ":user".
        if (!argumentos_.isEmpty()) {
            try {
                gNombreRed = FUsuarioRed();
            } catch (const std::exception&) {
                gNombreRed.clear();
            }
        }
        pnlUsuario->setText(gNombreRed + QStringLiteral(":") + gUsuario);
        PSentenciaCatalogo(driverNuvrel7);
        return std::nullopt;
    } catch (const std::exception& error) {
        // The cursor is restored and the dialog hidden first, so that neither lingers while the
        // error is handled.
        vcl::SetScreenCursor(crDefault);
        if (PasswordDlg) PasswordDlg->hide();
        Application->HandleException(error);
        return kCodigoFalloInicio;
    }
}

void TFrmGnRepor::PSeleccionarEmpresaInicial()
{
    if (cmbEmpresa->count() == 0)
        throw Exception(
            QStringLiteral("El usuario %1 no tiene empresas asignadas en el archivo de empresas.")
                .arg(gUsuario));
    // Takes the second code of the list: from 0, 5, 8 it picks 5, at index 1. With the single code
    // 5 it takes "0", which is not found, so the index falls back to the first entry.
    gEmpresa = cmbEmpresa->Codigos.size() >= 2 ? cmbEmpresa->Codigos.at(1) : QStringLiteral("0");
    const qsizetype elegida = cmbEmpresa->Codigos.indexOf(gEmpresa);
    cmbEmpresa->blockSignals(true);
    cmbEmpresa->setCurrentIndex(elegida < 0 ? 0 : static_cast<int>(elegida));
    cmbEmpresa->blockSignals(false);
    bool entero = false;
    const int tag = cmbEmpresa->CodigoActual().toInt(&entero);
    // The application's tag is an integer, so a code such as "A1" stops the start-up here.
    if (!entero)
        throw EConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(cmbEmpresa->CodigoActual()));
    Application->SetTag(tag);
}

void TFrmGnRepor::PSentenciaCatalogo(const QString& driverNuvrel7)
{
    // On Oracle both sides are put in upper case, so the user matches whatever the case; elsewhere
    // the comparison is left to the database.
    const bool oracle = driverNuvrel7 == QLatin1String("ORACLE");
    const QString usuario = oracle ? QStringLiteral("upper(cod_usua) = upper(:cod_usua)")
                                   : QStringLiteral("cod_usua = :cod_usua");
    QryRmenu->Close();
    // A menu row is chosen when its code is granted to the user or is the acu_menu of a granted
    // row, which brings in the parents as well.
    QryRmenu->SQL() = QStringList{QStringLiteral("select * from gn_rmenu"),
                                  QStringLiteral("where cod_menu in (select cod_menu from gn_pmrep where ") +
                                      usuario + QStringLiteral(")"),
                                  QStringLiteral("   or cod_menu in (select acu_menu from gn_pmrep where ") +
                                      usuario + QStringLiteral(")"),
                                  QStringLiteral("order by cod_menu, acu_menu")};
    // The user's parameter appears twice in the text, so every parameter is filled by position.
    for (int i = 0; i < QryRmenu->ParamCount(); ++i)
        QryRmenu->Params(i).SetAsString(gUsuario);
}

void TFrmGnRepor::DtbnuvrelBeforeConnect()
{
    const QStringList alias = db::Session().GetAliasNames();
    // An alias named like the user, in any case, replaces the default one; with no match the alias
    // stays as it was.
    for (const QString& nombre : alias)
        if (nombre.compare(gUsuario, Qt::CaseInsensitive) == 0) {
            Dtbnuvrel->SetAliasName(gUsuario);
            return;
        }
}

void TFrmGnRepor::DtbnuvrelLogin(QStringList& params)
{
    db::SetLoginValue(params, QStringLiteral("USER NAME"), gUsuario);
    db::SetLoginValue(params, QStringLiteral("PASSWORD"), FClaveBD);
}

void TFrmGnRepor::PInfoBde()
{
    const QString alias = Dtbnuvrel->AliasName();
    const QString driver = db::Session().GetAliasDriverName(alias).toUpper();
    const QStringList params = db::Session().GetAliasParams(alias);
    const auto parametro = [&params](const QString& nombre) {
        for (const QString& linea : params) {
            // Only the first equals sign splits the line, so "SERVER NAME=a=b" gives "a=b". Lines
            // with no name before the sign are passed over, and an absent parameter gives an empty
            // text.
            const qsizetype eq = linea.indexOf(QLatin1Char('='));
            if (eq > 0 && linea.left(eq).compare(nombre, Qt::CaseInsensitive) == 0) return linea.mid(eq + 1);
        }
        return QString();
    };
    const QString motor = driver == QLatin1String("MSSQL")
                              ? QStringLiteral("      Motor :  SQL SERVER  ")
                              : QStringLiteral("      Motor :  ") + driver + QStringLiteral("  ");
    InfoBde->setTitle(motor + QStringLiteral("  Base :") + parametro(QStringLiteral("DATABASE NAME")) +
                      QStringLiteral("  Servidor :") + parametro(QStringLiteral("SERVER NAME")));
}

QString TFrmGnRepor::FUsuarioRed()
{
    return vcl::NetworkUserName();
}

void TFrmGnRepor::PPresentacion(bool on)
{
    PasswordDlg->PPresentacion(on);
}

void TFrmGnRepor::PCrearTablaLocal()
{
    PCrearTablaRMenu(FCarpetaLocal());
}

void TFrmGnRepor::PLimpiarBotones()
{
    for (QToolButton* b : {SpeedButton3, SpbSQL, SpeedButton1})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TFrmGnRepor::MostrarAyuda()
{
    Panel7->setText(Application->Hint());
}

void TFrmGnRepor::AppException(const std::exception& error)
{
    const TMensajeError mensaje = FMensajeExcepcion(
        error, [](const QString& nombre) { return FTextoRestriccion(FCarpetaLocal(), nombre); });
    // An error marked as not to be shown ends here, with neither beep nor box.
    if (!mensaje.mostrar) return;
    MessageBeep();
    vcl::ShowErrorBox(mensaje.texto);
}

void TFrmGnRepor::FormShow()
{
    // Closed first so that each showing reads the catalogue afresh, with the text and parameters
    // left by PSentenciaCatalogo.
    QryRmenu->Close();
    QryRmenu->Open();
    PLimpiarBotones();
}

void TFrmGnRepor::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, as on restoring a minimised window; skipping
    // them keeps the user's position and avoids another read.
    if (event->spontaneous()) return;
    // An 800x600 window on a free area of 1920x1040 at the origin goes to 959-399, 519-299, that
    // is 560, 220.
    if (const QScreen* pantalla = screen()) move(pantalla->availableGeometry().center() - rect().center());
    vcl::Guarded([this] { FormShow(); });
}

void TFrmGnRepor::FormPaint()
{
    // Several paints may queue this call before the first one runs; the flag lets only the first
    // do the work.
    if (pintado_) return;
    pintado_ = true;
    delete PasswordDlg;
    vcl::SetScreenCursor(crDefault);
}

void TFrmGnRepor::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // The zero timer waits for the event loop, so the dialog is deleted after this paint has
    // finished and not in the middle of it.
    if (!pintado_) QTimer::singleShot(0, this, [this] { FormPaint(); });
}

void TFrmGnRepor::FormClose()
{
    // The chart window is looked up by name among the application's components, and nothing
    // happens when none is open.
    if (QObject* grafica = Application->FindComponent(QStringLiteral("FrmGraficaBpl"))) delete grafica;
}

void TFrmGnRepor::closeEvent(QCloseEvent* event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void TFrmGnRepor::ActSalirExecute()
{
    // Goes through closeEvent, so FormClose runs here too.
    close();
}
