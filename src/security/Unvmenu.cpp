/*
 * Signs a user in by looking the code up in gn_usuar over a connection opened with the internal
 * account. OKBtnClick leads to PValidarUsuario, which stores the driver name and the password form
 * in the caller's variables, opens the connection, runs the lookup and closes the dialog with
 * mrOk; failures inside its try block go through fallo. The typed password is not compared here,
 * only put in the form the main connection sends. gCuentaInterna must be filled before the
 * connection opens, because Database1Login reads it.
 */
#include "security/Unvmenu.h"

#include "common/Iconos.h"
#include "common/Sesion.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/suite/NDialogs.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/IniFiles.h"
#include "security/DGnSegur.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <memory>

// Raised by PValidarUsuario when no user row comes back, compared with FMaxIntentos in fallo, and
// set to zero by each new dialog.
quint16 gIntentosFallidos = 0;
TCuentaInterna gCuentaInterna;
TPasswordDlg* PasswordDlg = nullptr;

namespace
{

const QString kFalloConexion = QStringLiteral("Fallo en la conexión con la Base de Datos");

// The parent owns the label. The font size is in pixels because the labels sit in fixed
// rectangles.
QLabel* etiqueta(QWidget* parent, const char* name, const QString& text, int pixelSize, bool italic)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setItalic(italic);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

// Checks existence, readability and permissions before it reads a value, and throws with the path
// at the first that fails. The password is returned as written in the file; Database1Login
// transforms it later.
TCuentaInterna LeerCuentaInterna()
{
    const QString path = vcl::ConfigFile(QStringLiteral("interna.ini"));
    const QFileInfo info(path);
    if (!info.exists())
        throw Exception(QStringLiteral("No existe el archivo de la cuenta interna: %1").arg(path));
    // Owner and execute bits are left out of the mask: mode 600 passes, while 640 is refused for
    // ReadGroup and 604 for ReadOther.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (!info.isReadable())
        throw Exception(QStringLiteral("No se puede leer el archivo de la cuenta interna: %1").arg(path));
    if (info.permissions() & others)
        throw Exception(
            QStringLiteral("El archivo de la cuenta interna %1 puede ser leído por otros usuarios; "
                           "solo su dueño debe poder leerlo (chmod 600).")
                .arg(path));
    const TIniFile ini(path);
    TCuentaInterna cuenta{ini.ReadString(QStringLiteral("CUENTA"), QStringLiteral("USUARIO")),
                          ini.ReadString(QStringLiteral("CUENTA"), QStringLiteral("CLAVE"))};
    // USUARIO comes first, so when both values are empty the message names USUARIO.
    for (const auto& [clave, valor] :
         {std::pair{"USUARIO", cuenta.usuario}, std::pair{"CLAVE", cuenta.clave}})
        if (valor.isEmpty())
            throw Exception(
                QStringLiteral("El archivo de la cuenta interna %1 no tiene la clave %2 en [CUENTA].")
                    .arg(path, QLatin1String(clave)));
    return cuenta;
}

// The numbers in conClave are positions in argumentos, from 0. "-C" "Ueva" "Pluz" gives user
// "eva", password "luz" and conClave {2}; plain "eva" "luz" gives the same pair with sinDialogo
// false and conClave {1}.
TArgumentosIngreso FArgumentosIngreso(const QStringList& argumentos)
{
    TArgumentosIngreso ingreso;
    if (argumentos.value(0) == QLatin1String("-C") && argumentos.size() >= 3) {
        // The third argument is a password whether or not the markers are right.
        ingreso.conClave << 2;
        // Trimming comes before the marker test, so blanks around an argument do no harm, but a
        // blank after the marker stays: "P luz" gives " luz".
        const QString usuario = argumentos.at(1).trimmed();
        const QString clave = argumentos.at(2).trimmed();
        if (usuario.startsWith(QLatin1Char('U')) && clave.startsWith(QLatin1Char('P'))) {
            ingreso.sinDialogo = true;
            ingreso.usuario = usuario.mid(1);
            ingreso.clave = clave.mid(1);
            return ingreso;
        }
    }
    // value(0) is empty both for an empty list and for an empty first argument; either way the
    // dialog starts blank.
    if (argumentos.value(0).isEmpty()) return ingreso;
    ingreso.usuario = argumentos.at(0);
    ingreso.clave = argumentos.value(1);
    // With "-C" and wrong markers 2 is already in the list, so prepending 1 keeps it in order: {1,
    // 2}.
    if (argumentos.size() >= 2) ingreso.conClave.prepend(1);
    return ingreso;
}

// driverBD and claveBD are kept as references, so the caller's strings must outlive the dialog.
TPasswordDlg::TPasswordDlg(QWidget* owner, QString& driverBD, QString& claveBD, bool programaConArgumentos)
    : TForm(owner, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner), driverBD_(driverBD),
      claveBD_(claveBD), programaConArgumentos_(programaConArgumentos)
{
    PasswordDlg = this;
    setObjectName(QStringLiteral("PasswordDlg"));
    crearComponentes();
    Database1 = std::make_unique<db::TDatabase>();
    // QryConexion and the query in FSeguridadActiva name the same database, so this string must
    // stay equal in all three places.
    Database1->SetDatabaseName(QStringLiteral("DBNuvrel1"));
    Database1->SetAliasName(QStringLiteral("nuvrel7"));
    Database1->LoginPrompt = true;
    // Database1Login uses driverBD_ to shape the password, so PDriverConexion has to run before
    // the connection opens.
    Database1->OnLogin = [this](db::TDatabase*, QStringList& params) { Database1Login(params); };
    QryConexion = std::make_unique<db::TQuery>();
    QryConexion->SetName(QStringLiteral("QryConexion"));
    QryConexion->SetDatabaseName(QStringLiteral("DBNuvrel1"));
    QryConexion->SQL() =
        QStringList{QStringLiteral("select  cod_usua, nom_usua, cod_gusu, fec_expi, tip_usua"),
                    QStringLiteral("from     gn_usuar "), QStringLiteral("where  cod_usua = :P_COD_USUA")};
    gIntentosFallidos = 0;
    FMaxIntentos = 3;
}

TPasswordDlg::~TPasswordDlg()
{
    // Cleared only if it still points here, so a dialog created later keeps its pointer.
    if (PasswordDlg == this) PasswordDlg = nullptr;
}

// Sibling widgets stack in the order they are created: the background picture must come first or
// it would cover the fields.
void TPasswordDlg::crearComponentes()
{
    setFixedSize(382, 277);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setBold(true);
    setFont(font);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 377, 270);
    Image1->setPixmap(iconos::FondoIngreso(377, 270));
    Image1->setScaledContents(true);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(0, 0, 382, 257);
    Shape1->setStyleSheet(QStringLiteral("#Shape1 { border: 3px solid white; background: transparent; }"));
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 259, 382, 18);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background: #c0c0c0; }"));

    ss = etiqueta(this, "ss", QStringLiteral("Usuario:"), 13, true);
    ss->setStyleSheet(QStringLiteral("color: white;"));
    ss->setGeometry(70, 120, 80, 20);
    Label1 = etiqueta(this, "Label1", QStringLiteral("Clave:"), 13, true);
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Label1->setGeometry(70, 152, 80, 20);
    Codigo = new QLineEdit(this);
    Codigo->setObjectName(QStringLiteral("Codigo"));
    Codigo->setGeometry(150, 118, 150, 22);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setGeometry(150, 150, 150, 22);
    setTabOrder(Codigo, Password);
    OKBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setGeometry(110, 200, 80, 26);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(200, 200, 80, 26);
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPasswordDlg::CancelBtnClick);

    // The black copy is made before the white one and sits 2 pixels right and down, so it shows as
    // a shadow beneath it.
    LblMesajeWaitSombra =
        etiqueta(this, "LblMesajeWaitSombra", QStringLiteral("Un Momento Por Favor ..."), 16, false);
    LblMesajeWaitSombra->setStyleSheet(QStringLiteral("color: black;"));
    LblMesajeWaitSombra->setGeometry(92, 182, 260, 24);
    LblMesajeWait = etiqueta(this, "LblMesajeWait", QStringLiteral("Un Momento Por Favor ..."), 16, false);
    LblMesajeWait->setStyleSheet(QStringLiteral("color: white;"));
    LblMesajeWait->setGeometry(90, 180, 260, 24);
    LblMesajeWait->hide();
    LblMesajeWaitSombra->hide();
}

void TPasswordDlg::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    if (const QScreen* pantalla = screen()) move(pantalla->availableGeometry().center() - rect().center());
    // In the wait window Codigo is hidden and must not be given the focus.
    if (Codigo->isVisible()) Codigo->setFocus();
}

void TPasswordDlg::OKBtnClick()
{
    PValidarUsuario(Codigo->text());
}

void TPasswordDlg::CancelBtnClick()
{
    SetModalResult(mrCancel);
}

void TPasswordDlg::PDriverConexion()
{
    driverBD_ = db::Session().GetAliasDriverName(Database1->AliasName());
}

// Both flags must be "S": "S" with "N" gives false, and so does an empty gn_psegu.
bool TPasswordDlg::FSeguridadActiva()
{
    auto query = std::make_unique<db::TQuery>();
    query->SetDatabaseName(QStringLiteral("DBNuvrel1"));
    query->SQL() << QStringLiteral("SELECT ACT_SEGU, ENC_CLAV FROM GN_PSEGU");
    query->Open();
    if (query->IsEmpty()) return false;
    return query->FieldByName(QStringLiteral("ACT_SEGU"))->AsString() == QLatin1String("S") &&
           query->FieldByName(QStringLiteral("ENC_CLAV"))->AsString() == QLatin1String("S");
}

// The typed text is stored first, so claveBD_ already holds this attempt's password if the
// settings query throws. Afterwards the encrypted form needs both the suite's settings and
// encriptar, which is false for a program started with arguments.
void TPasswordDlg::PClavesConexion(bool encriptar)
{
    claveBD_ = Password->text();
    const bool seguridad = FSeguridadActiva();
    claveBD_ = security::FClaveUsuarioConexion(Password->text(), seguridad && encriptar);
}

void TPasswordDlg::Database1Login(QStringList& params)
{
    params.clear();
    params << QStringLiteral("USER NAME=") + gCuentaInterna.usuario
           << QStringLiteral("PASSWORD=") + security::FClaveInternaConexion(driverBD_, gCuentaInterna.clave);
}

// The driver name must come first, then the password form, then the lookup. gUsuario is set before
// the lookup, so after a failure it holds the last code tried.
void TPasswordDlg::PValidarUsuario(const QString& codigo)
{
    PDriverConexion();
    PClavesConexion(!programaConArgumentos_);
    gUsuario = codigo;
    try {
        if (!Database1->Connected()) Database1->Open();
        // The connection stays open between attempts; only the query is closed and run again with
        // the new code.
        QryConexion->Close();
        QryConexion->ParamByName(QStringLiteral("P_COD_USUA")).SetAsString(gUsuario);
        QryConexion->Open();
        if (QryConexion->IsEmpty()) {
            // Only an unknown user counts as a failed attempt; an expired user or a connection
            // error leaves the count alone.
            ++gIntentosFallidos;
            throw Exception(QStringLiteral("Usuario y Password No Encontrado"));
        }
        // A user without an expiry date does not expire.
        const db::TField* expira = QryConexion->FieldByName(QStringLiteral("fec_expi"));
        // The time of day counts: an expiry at 00:00 today is already past at 09:00.
        if (!expira->IsNull() && expira->AsDateTime() < QDateTime::currentDateTime())
            throw Exception(QStringLiteral("El Usuario Ha Expirado"));
        gTipoUsuario = QryConexion->FieldByName(QStringLiteral("tip_usua"))->AsString();
        SetModalResult(mrOk);
    } catch (const std::exception& error) {
        fallo(vcl::ExceptionText(error));
    }
}

void TPasswordDlg::fallo(const QString& texto)
{
    const QStringList aceptar{QStringLiteral("&Aceptar")};
    // With a limit of 3, the first two unknown users clear the fields and leave the dialog open;
    // the third closes it with mrCancel.
    if (gIntentosFallidos == FMaxIntentos) {
        suite::NMessageDlg(
            texto + QStringLiteral("\rEl Número de Intentos Fallidos se ha Completado. Lo sentimos."),
            mtError, aceptar);
        QryConexion->Close();
        SetModalResult(mrCancel);
        return;
    }
    Password->clear();
    Codigo->clear();
    suite::NMessageDlg(kFalloConexion + QStringLiteral("\r") + texto, mtError, aceptar);
}

// Turning it on needs a non-null owner_. Turning it off only swaps which widgets show; size,
// cursor and owner stay as they are.
void TPasswordDlg::PPresentacion(bool on)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{ss, Label1, Codigo, Password, OKBtn, CancelBtn, Panel1})
        w->setVisible(!on);
    LblMesajeWait->setVisible(on);
    LblMesajeWaitSombra->setVisible(on);
    if (!on) return;
    LblMesajeWaitSombra->setGeometry(92, 112, 260, 24);
    LblMesajeWait->setGeometry(90, 110, 260, 24);
    owner_->hide();
    vcl::SetScreenCursor(crHourGlass);
    // Thirty pixels shorter than the sign-in form, which cuts off the strip where the hidden
    // Panel1 sits.
    setFixedSize(382, 247);
    setModal(false);
    show();
    // Lets the wait window paint now, before the caller goes on with work that does not return to
    // the event loop.
    Application->ProcessMessages();
}
