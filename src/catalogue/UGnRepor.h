#pragma once
// The main window of the report tool.

#include <QMainWindow>
#include <QString>

#include <array>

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
class TNNotas;
class TNvCmbCodigo;
class TNvListCodigo;

// Signed-in session values, kept for the whole run.
extern QString gPrograma;
extern QString gUsuario;
extern QString gTipoUsuario;
extern QString gEmpresa;
extern QString gPermBorrar, gPermModificar, gPermAdicionar, gPermConsultar, gPermReportes;
extern QString gNombreRed;
extern std::array<QString, 101> gTitulos;

class TFrmGnRepor : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmGnRepor(QWidget* parent = nullptr);
    ~TFrmGnRepor() override;

    // Connection facts the sign-in dialog writes for the main connection's login.
    QString FDriverBD;
    QString FClaveBD;

    // Top panel.
    QWidget* PnlMenu = nullptr;
    QToolBar* ToolBar1 = nullptr;
    TNvCmbCodigo* cmbEmpresa = nullptr;
    QWidget* PnlNuvrel = nullptr;
    QLabel* ImgNuvrel = nullptr;
    QWidget* DBNFrm = nullptr;
    QToolButton* DBQbe1 = nullptr;
    TNNotas* NotasNuvrel = nullptr;

    // Work area.
    QWidget* Panel2 = nullptr;
    QTableView* DBGFrm = nullptr;
    QWidget* ScBFrm = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QTreeView* NVDBTree2 = nullptr;
    QTreeWidget* TVCampos = nullptr;
    QTabWidget* PgCDatos = nullptr;
    TNvListCodigo* ListBox1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPlainTextEdit* MemoSQL = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpbSQL = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QTableView* DBGrid2 = nullptr;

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

    void PLimpiarBotones();

private:
    void CrearAcciones();
    void CrearMenu();
    void CrearPanelSuperior();
    void CrearAreaTrabajo();
    void CrearBarraEstado();
};

extern TFrmGnRepor* FrmGnRepor;
