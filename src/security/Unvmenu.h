#pragma once
// The sign-in dialog: looks the user up through a connection of its own and hands the main
// connection what its login needs. It becomes the wait window while the start-up runs.

#include "platform/vcl/Forms.h"

#include <QList>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace db
{
class TDatabase;
class TQuery;
} // namespace db

extern quint16 gIntentosFallidos;

// The internal account of the sign-in connection, read once from the configuration folder.
struct TCuentaInterna {
    QString usuario;
    QString clave;
};
// Reads interna.ini ([CUENTA] USUARIO, CLAVE). Refused when the file is missing, lacks a value,
// or may be read by anyone but its owner.
TCuentaInterna LeerCuentaInterna();
extern TCuentaInterna gCuentaInterna;

// What the command line hands the sign-in: "-C" "U"+user "P"+password signs in without the
// dialog; otherwise a first and second argument fill the dialog's user and password.
struct TArgumentosIngreso {
    bool sinDialogo = false;
    QString usuario;
    QString clave;
    // Arguments that may hold a password, kept out of the process list at start-up.
    QList<int> conClave;
};
TArgumentosIngreso FArgumentosIngreso(const QStringList& argumentos);

class TPasswordDlg : public TForm
{
    Q_OBJECT
public:
    // The dialog writes the main connection's driver name and password into driverBD and claveBD.
    TPasswordDlg(QWidget* owner, QString& driverBD, QString& claveBD, bool programaConArgumentos);
    ~TPasswordDlg() override;

    QLabel* Image1 = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* ss = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Codigo = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* LblMesajeWait = nullptr;
    QLabel* LblMesajeWaitSombra = nullptr;
    std::unique_ptr<db::TDatabase> Database1;
    std::unique_ptr<db::TQuery> QryConexion;

    quint16 FMaxIntentos = 3;

    void OKBtnClick();
    void CancelBtnClick();
    void PValidarUsuario(const QString& codigo);
    void PDriverConexion();
    void PClavesConexion(bool encriptar);
    bool FSeguridadActiva();
    void Database1Login(QStringList& params);
    // Turns the dialog into the wait window and back.
    void PPresentacion(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void crearComponentes();
    void fallo(const QString& texto);

    QWidget* owner_;
    QString& driverBD_;
    QString& claveBD_;
    bool programaConArgumentos_;
};

extern TPasswordDlg* PasswordDlg;
