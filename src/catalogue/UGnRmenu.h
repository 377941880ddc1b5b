#pragma once
// The catalogue master: the entries of the report catalogue browsed, added, changed and deleted,
// every posted row stamped with the user and the server's date and time.

#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/Forms.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QGroupBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TNNavegador;
class TNVDBQbe;
class EDatabaseError;

namespace db
{
class TDataSet;
class TDatabase;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBRadioGroup;
class TLiveQuery;
} // namespace db

class TFrmLocal : public TForm
{
    Q_OBJECT
public:
    explicit TFrmLocal(QWidget* parent = nullptr);
    ~TFrmLocal() override;

    // The signed-in user, set by the opener.
    QString FUsuario;

    // The main connection (its driver name chooses the server-date statement and transactions).
    db::TDatabase* Dtbnuvrel = nullptr;
    std::unique_ptr<db::TLiveQuery> QrMenu;
    db::TDataSource* DsMenu = nullptr;

    TNNavegador* DBNavigator = nullptr;
    TNVDBQbe* NVDBQbe1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton6 = nullptr;

    db::TDBGrid* DBGFrm = nullptr;
    QScrollArea* ScbFrm = nullptr;
    db::TDBEdit* DBECodMenu = nullptr;
    db::TDBEdit* DBENomMenu = nullptr;
    db::TDBEdit* DBEAcuMenu = nullptr;
    db::TDBRadioGroup* DBRTipOpci = nullptr;
    QTabWidget* PageControl1 = nullptr;
    db::TDBMemo* DBMCampos = nullptr;
    db::TDBMemo* DBMCodigos = nullptr;
    db::TDBMemo* DBMSql = nullptr;
    QGroupBox* GBFiles = nullptr;
    QLabel* LblPlan_word = nullptr;
    db::TDBEdit* DBEPlaWord = nullptr;
    QToolButton* SBPlantilla = nullptr;
    QLabel* LblPlan_exce = nullptr;
    db::TDBEdit* DBEPlaExce = nullptr;
    QToolButton* SBDatos = nullptr;
    // The pickers' open dialog: a file that exists.
    vcl::TOpenDialog* ODFile = nullptr;

    void FormCreate();
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton6Click();
    void DsMenuStateChange();
    void QrMenuAfterOpen();
    void QrMenuNewRecord();
    void QrMenuAfterScroll();
    void SBPlantillaClick();
    void SBDatosClick();
    void QrMenuBeforePost();
    void QrMenuBeforeInsert();
    void QrMenuBeforeEdit();
    void QrMenuAfterPost();
    void QrMenuAfterCancel();
    // A write the server refused for want of rights gets a text the user can act on.
    void QrMenuWriteError(const EDatabaseError& error);
    QDateTime FechaServidor();
    // The server-date statement of a driver name; empty for a driver without one.
    static QString FSentenciaFecha(const QString& driverName);

protected:
    void done(int result) override;

private:
    void crearBarra();
    QWidget* crearForma();
    QWidget* crearArchivos();
    void ordenarColumnas();
    void mostrarArchivos(const QString& titulo, bool plantilla, const QString& etiquetaDatos);
    void elegirArchivo(const QString& titulo, const QString& filtro, const QString& campo);
    bool esOracle() const;
};

extern TFrmLocal* FrmLocal;
