#pragma once
// The main window of the report tool.

#include "common/Sesion.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;
class TNNavegador;
class TNNotas;
class TNvCmbCodigo;
class TNvListCodigo;

namespace db {
class TDatabase;
class TDataSource;
class TDBGrid;
class TQuery;
} // namespace db

class TFrmGnRepor : public QMainWindow {
    Q_OBJECT
public:
    // The program's command-line arguments, without the program name.
    explicit TFrmGnRepor(QStringList argumentos = {}, QWidget* parent = nullptr);
    ~TFrmGnRepor() override;

    // The start-up. Gives the exit code when the program is to end at once, nothing when the
    // window may be shown (Application->Terminated() may still ask the program to end).
    std::optional<int> FormCreate();
    // Exit code of a start-up that failed after the sign-in.
    static constexpr int kCodigoFalloInicio = 2;

    // Connection facts the sign-in dialog writes for the main connection's login.
    QString FDriverBD;
    QString FClaveBD;

    // Top panel.
    QWidget* PnlMenu = nullptr;
    QToolBar* ToolBar1 = nullptr;
    TNvCmbCodigo* cmbEmpresa = nullptr;
    QWidget* PnlNuvrel = nullptr;
    QLabel* ImgNuvrel = nullptr;
    TNNavegador* DBNFrm = nullptr;
    QToolButton* DBQbe1 = nullptr;
    TNNotas* NotasNuvrel = nullptr;

    // Work area.
    QWidget* Panel2 = nullptr;
    db::TDBGrid* DBGFrm = nullptr;
    QWidget* ScBFrm = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QTreeView* NVDBTree2 = nullptr;
    QTreeWidget* TVCampos = nullptr;
    QTabWidget* PgCDatos = nullptr;
    TNvListCodigo* ListBox1 = nullptr;
    db::TDBGrid* DBGrid1 = nullptr;
    QPlainTextEdit* MemoSQL = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpbSQL = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    db::TDBGrid* DBGrid2 = nullptr;

    // Status bar.
    QWidget* PnlStatus = nullptr;
    QLabel* Panel4 = nullptr;
    QLabel* Panel7 = nullptr;
    QLabel* pnlUsuario = nullptr;
    QLabel* pnlPrograma = nullptr;

    // Main menu.
    QMenu* InfoBde = nullptr;

    // Actions.
    QAction* ActReportNuevo = nullptr;
    QAction* ActMaestroMenu = nullptr;
    QAction* ActDesign = nullptr;
    QAction* ActOpenDiseno = nullptr;
    QAction* ActNuevaGrafica = nullptr;
    QAction* ActCombiWord = nullptr;
    QAction* ActExpExcel1 = nullptr;
    QAction* ActExpExcel2 = nullptr;
    QAction* ActExpExcel3 = nullptr;
    QAction* ActShazam = nullptr;
    QAction* ActGenerarReport = nullptr;
    QAction* ActAyuda = nullptr;
    QAction* ActSalir = nullptr;
    QAction* ActPrepararWord = nullptr;
    QAction* ActImportarReportes = nullptr;
    QAction* ActExportarReportes = nullptr;
    QAction* ActCortar = nullptr;
    QAction* ActCopiar = nullptr;
    QAction* ActPegar = nullptr;
    QAction* ActNuevoSQL = nullptr;
    QAction* ActEjecutarSQL = nullptr;
    QAction* ActQBE = nullptr;
    QAction* ActTabla = nullptr;
    QAction* ActExportarTexto = nullptr;
    QAction* ActExportarDbase = nullptr;
    QAction* ActExportarParadox = nullptr;
    QAction* ActCalculadora = nullptr;
    QAction* ActAcercaDe = nullptr;

    // Databases and queries.
    db::TDatabase* Dtbnuvrel = nullptr;
    db::TQuery* QryRmenu = nullptr;
    db::TQuery* Query1 = nullptr;
    db::TQuery* QrySQL = nullptr;
    db::TQuery* QryGnUempr = nullptr;
    db::TQuery* QryGnUsuar = nullptr;
    db::TQuery* QryPermiso = nullptr;
    db::TDataSource* DataSource3 = nullptr;
    db::TDataSource* dtsFrm = nullptr;
    db::TDataSource* DtsSQL = nullptr;

    void FormShow();
    void FormPaint();
    void FormClose();
    void ActSalirExecute();
    void MostrarAyuda();
    void AppException(const std::exception& error);
    void DtbnuvrelBeforeConnect();
    void DtbnuvrelLogin(QStringList& params);
    void PPresentacion(bool on);
    void PCrearTablaLocal();
    void PInfoBde();
    void PLimpiarBotones();
    QString FUsuarioRed();
    // Actions whose work this program does not do yet stay disabled, whatever the start-up set.
    void PDeshabilitarNoConstruidas();
    bool FLineaComandos();

    // Companies and permissions.
    void PCargarEmpresa();
    void PEmpresasUsuario(QStringList& codigos);
    void PAbrirEmpresasUsuario(const QString& usuario);
    void PgnVerificarPermisos();
    void PEjePerm(const QString& modi, const QString& adic, const QString& borr, const QString& cons,
                  const QString& repo);
    void cmbEmpresaChange();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CrearDatos();
    void PSeleccionarEmpresaInicial();
    void PSentenciaCatalogo(const QString& driverNuvrel7);
    std::optional<int> PIngresar();
    void CrearAcciones();
    void CrearMenu();
    void CrearPanelSuperior();
    void CrearAreaTrabajo();
    void CrearBarraEstado();

    QStringList argumentos_;
    bool pintado_ = false;
    bool primeraVezEmpresa_ = false;
};

extern TFrmGnRepor* FrmGnRepor;
