#pragma once
// The main window of the report tool.

#include "common/Sesion.h"
#include "platform/suite/NvDBQbe.h"
#include "platform/suite/NvDBTree.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
class QTreeWidgetItem;
class QWidget;
class TNNavegador;
class TNNotas;
class TNvCmbCodigo;
class TNvListCodigo;
class TSRW;

namespace db
{
class TDatabase;
class TDataSource;
class TDBGrid;
class TMemoryDataSet;
class TQuery;
} // namespace db

// Data-dictionary tree: the record every node of TVCampos holds (cod_opci, nom_opci, tip_opci).
struct TCampoGnRelac {
    int Codigo = 0;
    QString Nombre;
    QString Tipo;
};

// Export by rows: a detail table of the result's statement, the result columns that come from it
// and the value combinations already laid out in the pivot row being built.
struct TTablaDetalle {
    QString Nombre;
    QStringList Campos;       // the result's field names, in the select list's order
    std::vector<int> Indices; // and their positions in the result
    std::vector<QStringList> Combinaciones;
};

// Export of results
namespace db
{
class TBatchMove;
class TDataSet;
} // namespace db
namespace files
{
enum class TableFormat;
} // namespace files
namespace suite
{
class TvxExcelExport;
} // namespace suite
namespace vcl
{
class TSaveDialog;
} // namespace vcl

class TFrmGnRepor : public QMainWindow
{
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
    TNVDBQbe* DBQbe1 = nullptr;
    TNNotas* NotasNuvrel = nullptr;

    // Work area.
    QWidget* Panel2 = nullptr;
    db::TDBGrid* DBGFrm = nullptr;
    QWidget* ScBFrm = nullptr;
    QTabWidget* PageControl2 = nullptr;
    TNVDBTree* NVDBTree2 = nullptr;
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
    std::unique_ptr<db::TDatabase> Dtbnuvrel;
    std::unique_ptr<db::TQuery> QryRmenu;
    std::unique_ptr<db::TQuery> Query1;
    std::unique_ptr<db::TQuery> QrySQL;
    std::unique_ptr<db::TQuery> QryGnUempr;
    std::unique_ptr<db::TQuery> QryGnUsuar;
    std::unique_ptr<db::TQuery> QryPermiso;
    // A query of the suite's database, named as the rest of the program finds it.
    static std::unique_ptr<db::TQuery> NuevaConsulta(const char* nombre, const QStringList& sql = {});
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

    // Companies and permissions.
    void PCargarEmpresa();
    void PEmpresasUsuario(QStringList& codigos);
    void PAbrirEmpresasUsuario(const QString& usuario);
    void PgnVerificarPermisos();
    void PEjePerm(const TPermisos& permisos);
    void cmbEmpresaChange();

    // Catalogue, query by example and free SQL
    void NVDBTree2Click();
    void NVDBTree2DblClick();
    void Query1AfterOpen();
    // The lines joined, each after one blank.
    static QString FUnirLineas(const QStringList& lineas);
    void PFormatoFechaQbe();
    void PHabilitarPlantillas();
    void ActReportNuevoExecute();
    void DBGFrmDblClick();
    void ActQBEExecute();
    void ActTablaExecute();
    void ActEjecutarSQLExecute();
    void ActNuevoSQLExecute();

    // Data-dictionary tree
    // Pictures of the dictionary tree: 0 a field, 1 a field selected, 2 + level a folder of level 0 to 5.
    QList<QPixmap> ImgArbolReportes;
    std::unique_ptr<db::TQuery> QryGnRelac;
    std::unique_ptr<db::TQuery> QryGnRelacDetall;
    std::unique_ptr<db::TQuery> QryTemporal;
    std::unique_ptr<db::TMemoryDataSet> CdsNodosAgregados;
    void PCargarArbolCampos();
    QTreeWidgetItem* FAgregarNodo(int codigo, const QString& nombre, const QString& tipo, int codigoPadre);
    QTreeWidgetItem* FNodoPadre(int codigoPadre);
    QTreeWidgetItem* FBuscarNodo(int codigo) const;
    bool FTieneHijos(int codigo);
    void PExpandirNodo(QTreeWidgetItem* nodo, int codigo);
    void TVCamposClick();
    void TVCamposDblClick();
    void ListBox1DblClick();
    // The record of a node of TVCampos; null for an item that holds none.
    static const TCampoGnRelac* FCampoNodo(const QTreeWidgetItem* nodo);

    // Export of results
    db::TBatchMove* BtmExportar = nullptr;
    vcl::TSaveDialog* Exportar = nullptr;
    void Texto1Click();
    void Dbase1Click();
    void Paradox1Click();
    void ActExpExcel1Execute();
    void ActExpExcel2Execute();
    void dtsFrmStateChange();
    void DtsSQLStateChange();

    // Query generator
    // The dictionary's fields, read by the first generation of the run.
    std::shared_ptr<db::TQuery> Query3;
    void ActGenerarReportExecute();

    // Export by rows
    // The pivot: one row per employee or contract, columns "Campo0" to "Campo4999".
    std::shared_ptr<db::TDataSet> CdsExporExcel;
    std::vector<TTablaDetalle> FTablasDetalle;
    void ActExpExcel3Execute();
    void PExportarExcelFilas();
    void PPrepararDetalles();

    // Help, about, notes, chart and calculator
    void ActAyudaExecute();
    // The help look-up of this program's module in help.ini (also the catalogue master's help).
    static void PAyudaModulo();
    void ImgNuvrelClick();
    void MenuItem20Click();
    void MenuItem18Click();
    void PVerificarNotas();
    void NotasNuvrelClick();
    void ActNuevaGraficaExecute();
    // Starts a program without a shell; true when it started. Tests replace it.
    std::function<bool(const QString& programa)> IniciarPrograma;

    // Layout design, open layout and wizard
    TSRW* SRW1 = nullptr;
    void ActDesignExecute();
    // Makes the designer window of RepFormDB and fills it with the automatic layout of the current
    // statement; a failure frees the window and goes on to the caller.
    void FormaQuickDesigner();
    void ActOpenDisenoExecute();
    void ActShazamExecute();

    // Catalogue master
    void ActMaestroMenuExecute();

    // Word merge and the exchange of report definitions
    vcl::TSaveDialog* SvDlgWord = nullptr;
    void ActCombiWordExecute();
    void ActPrepararWordExecute();
    // Writes the result's rows to the merge data file; false when the user stopped the writing.
    bool PGenerarArchivoDatos(const QString& archivo);
    // Starts the word processor of textos.ini ([RUTA] WINWORD) on the document, asking for its path
    // while it names no file.
    void PAbrirWord(const QString& documento);
    // Shows the Word path form.
    void PRutaWord();
    void ActExportarReportesExecute();
    void ActImportarReportesExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Catalogue, query by example and free SQL
    void PCrearCatalogo();
    QStringList FLineasMemo() const;
    void PMostrarPestana(int indice);
    void PHabilitarSentencia();
    static void PLimpiarTitulos(qsizetype desde = 0);

    // Help, about, notes, chart and calculator
    void PCrearGanchos();

    // Layout design, open layout and wizard
    void PCrearDiseno();

    // Catalogue master
    void PCrearMaestro();

    // Query generator
    void PCrearGenerador();

    // Export by rows
    void PCrearFilas();

    // Word merge and the exchange of report definitions
    void PCrearWord();

    // Export of results
    void PCrearExportacion();
    void PExportarArchivo(files::TableFormat formato);
    void PExportarExcel(db::TDataSet* dataSet);
    suite::TvxExcelExport* FExcelExport = nullptr;

    // Data-dictionary tree
    void PCrearArbolCampos();
    void PLiberarArbolCampos();
    void PImagenesNodo(QTreeWidgetItem* nodo, int codigo);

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

// What a new entry of the catalogue master starts from: the chosen codes and their captions, each
// joined by ",", and the SQL box's text (set by ActMaestroMenuExecute).
extern QString gCodigosMenu, gTitulosMenu, gSqlMenu;

// Shows, in an information box, what an export had to change in values its file could not hold
// (the writer's notice); nothing when the notice is empty.
void PAvisarCambios(const QString& aviso);
