/*
 * Builds the main window of the report program in code: actions, menu, toolbar, company box, work
 * area and status bar. The actions are the shared state: each is created once, and the menu, the
 * toolbar and the buttons of the SQL tab hold the same object, so its icon and enabled state agree
 * wherever it appears. The constructor runs the building steps in an order that matters, because
 * later steps use the actions, panels and layouts that earlier ones leave in members. The result
 * grids and the navigator share one data source, while the SQL tab's grid has its own.
 */
#include "catalogue/UGnRepor.h"

#include "common/Iconos.h"
#include "platform/db/Database.h"
#include "platform/db/DBControls.h"
#include "platform/db/MemoryDataSet.h"
#include "platform/db/Query.h"
#include "platform/suite/NvControls.h"
#include "platform/suite/NvNavegador.h"
#include "platform/vcl/ActnList.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QTableView>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// Set at the start of the constructor, so it is already valid while the building steps run.
TFrmGnRepor* FrmGnRepor = nullptr;

namespace
{

// Creates a named action owned by owner. The hint and the shortcut may be left out; the name
// becomes a QLatin1String, so it must stay within Latin-1.
QAction* accion(QObject* owner, const char* name, const QString& caption, const QString& hint = {},
                const QKeySequence& shortcut = {})
{
    return vcl::MakeAction(owner, {QLatin1String(name), caption, hint, shortcut});
}

// One sunken cell of the status bar. A width of 0 or less sets no fixed width, which leaves the
// cell free to stretch with the layout.
QLabel* panelEstado(QWidget* parent, const char* name, int width)
{
    auto* panel = new QLabel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (width > 0) panel->setFixedWidth(width);
    return panel;
}

db::TDBGrid* rejilla(QWidget* parent, const char* name)
{
    auto* grid = new db::TDBGrid(parent);
    grid->setObjectName(QLatin1String(name));
    return grid;
}

// A caption that the window's edge may cut; cut, its hint holds the whole text.
class TTextoRecortado : public QLabel
{
public:
    using QLabel::QLabel;

    // Use this instead of setText: QLabel::setText is not virtual, so a plain call would leave the
    // hint describing the previous text.
    void PTexto(const QString& texto)
    {
        setText(texto);
        PAjustarAyuda();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The same text may start or stop fitting when the width changes, so the hint is worked
        // out again after each resize.
        QLabel::resizeEvent(event);
        PAjustarAyuda();
    }

private:
    void PAjustarAyuda()
    {
        // Compares the text's width in the current font with the room inside the label. A text of
        // 300 pixels in a label of 240 counts as cut; one of exactly 240 does not.
        const bool cortado = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
        // An empty string removes the hint, so a text that fits again does not keep an old one.
        // The status tip is then copied from the tool tip and follows it in both cases.
        setToolTip(cortado ? text() : QString());
        setStatusTip(toolTip());
    }
};

// The standard edit commands act on the focused control, when it edits text.
void PEditarEnfocado(const char* comando)
{
    // Null when no widget of the application has the keyboard focus; the command then does
    // nothing.
    QWidget* enfocado = QApplication::focusWidget();
    if (!enfocado) return;
    const QMetaObject* meta = enfocado->metaObject();
    // The meta-object is asked for the signature with its parentheses, so "cut" is looked up as
    // "cut()". QLineEdit and QPlainTextEdit declare it as a slot and are found; a widget without
    // it, such as a button, is left alone instead of making invokeMethod print a warning.
    if (meta->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(comando) + "()").constData())) < 0)
        return;
    // Called by its bare name, without parentheses. The widget lives in this same thread, so the
    // call runs at once.
    QMetaObject::invokeMethod(enfocado, comando);
}

} // namespace

// Takes the arguments by value and moves them into the member. The Crear steps lay out the window
// itself and the PCrear steps follow, once the widgets and actions made here exist.
TFrmGnRepor::TFrmGnRepor(QStringList argumentos, QWidget* parent)
    : QMainWindow(parent), argumentos_(std::move(argumentos))
{
    FrmGnRepor = this;
    setObjectName(QStringLiteral("FrmGnRepor"));
    setWindowTitle(QStringLiteral("NUVREL Report"));
    // Spells out the title bar's buttons: minimize and close but no maximize, in keeping with the
    // fixed size set at the end.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CrearDatos();
    // Must come before the menu, the toolbar and the work area, which all put these action
    // pointers into their widgets.
    CrearAcciones();
    CrearMenu();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    CrearPanelSuperior();
    // Creates Panel2 and its layout, to which CrearBarraEstado then adds the status row; the two
    // calls cannot change places.
    CrearAreaTrabajo();
    CrearBarraEstado();
    PCrearArbolCampos();
    PCrearExportacion();
    PCrearGanchos();
    PCrearCatalogo();
    PCrearDiseno();
    PCrearGenerador();
    PCrearFilas();
    PCrearWord();
    PCrearMaestro();
    // The top panel has a fixed height, and Panel2 with its stretch of 1 takes all the remaining
    // height.
    layout->addWidget(PnlMenu);
    layout->addWidget(Panel2, 1);
    connect(ActSalir, &QAction::triggered, this, [this] { ActSalirExecute(); });
    // Cut, copy and paste are not tied to one editor: the target is looked up when the action is
    // triggered, so they serve whichever text widget has the focus then.
    connect(ActCortar, &QAction::triggered, this, [] { PEditarEnfocado("cut"); });
    connect(ActCopiar, &QAction::triggered, this, [] { PEditarEnfocado("copy"); });
    connect(ActPegar, &QAction::triggered, this, [] { PEditarEnfocado("paste"); });
    // The 527 pixels are the height below the menu row. The row's own height varies with font and
    // style, so it is added from its size hint, which requires CrearMenu to have run; a row of 22
    // pixels gives a window of 794 by 549.
    setFixedSize(794, 527 + menuWidget()->sizeHint().height());
}

// Creates the actions without connecting them; the constructor wires up exit and the edit
// commands. Captions carry the menu mnemonics, and shortcuts are given here once, so the menu
// shows them without further code.
void TFrmGnRepor::CrearAcciones()
{
    ActReportNuevo =
        accion(this, "ActReportNuevo", QStringLiteral("Reporte &Nuevo"), QStringLiteral("Reporte Nuevo"));
    ActMaestroMenu =
        accion(this, "ActMaestroMenu", QStringLiteral("&Maestro del Menú"), QStringLiteral("Maestro Menu"));
    ActDesign = accion(this, "ActDesign", QStringLiteral("Diseño"), QStringLiteral("Diseño"));
    ActOpenDiseno =
        accion(this, "ActOpenDiseno", QStringLiteral("&Abrir Diseño"), QStringLiteral("Abrir Diseño"));
    ActNuevaGrafica =
        accion(this, "ActNuevaGrafica", QStringLiteral("Crear Gráfica"), QStringLiteral("Crear Gráfica"));
    ActCombiWord = accion(this, "ActCombiWord", QStringLiteral("&Combinación con Word"),
                          QStringLiteral("Combinación con Word"));
    // The Excel actions are separate objects because they sit in different places: ActExpExcel1
    // and ActExpExcel3 go to the toolbar and ActExpExcel2 to a button of the SQL tab.
    ActExpExcel1 = accion(this, "ActExpExcel1", QStringLiteral("Exportar a Excel"),
                          QStringLiteral("Exportar resultado a Excel"));
    ActExpExcel2 = accion(this, "ActExpExcel2", QStringLiteral("Exportar resultado a Excel"),
                          QStringLiteral("Exportar resultado a Excel"));
    ActExpExcel3 = accion(this, "ActExpExcel3", QStringLiteral("Exportar a Excel por Filas"),
                          QStringLiteral("Exportar resultado a Excel por Filas"));
    ActShazam = accion(this, "ActShazam", QStringLiteral("Shazam"), QStringLiteral("Shazam"));
    ActGenerarReport = accion(this, "ActGenerarReport", QStringLiteral("&Generar Reporte"),
                              QStringLiteral("Generar Reporte"));
    ActAyuda = accion(this, "ActAyuda", QStringLiteral("&Ayuda"), QStringLiteral("Ayuda"),
                      QKeySequence(Qt::Key_F1));
    ActSalir = accion(this, "ActSalir", QStringLiteral("&Salir"), QStringLiteral("Salir"));
    ActPrepararWord = accion(this, "ActPrepararWord", QStringLiteral("Preparar Word"));
    ActImportarReportes = accion(this, "ActImportarReportes", QStringLiteral("Importar Reportes"));
    ActExportarReportes = accion(this, "ActExportarReportes", QStringLiteral("Exportar Reportes"));
    ActCortar =
        accion(this, "ActCortar", QStringLiteral("Cor&tar"), {}, QKeySequence(QStringLiteral("Ctrl+X")));
    ActCopiar =
        accion(this, "ActCopiar", QStringLiteral("&Copiar"), {}, QKeySequence(QStringLiteral("Ctrl+C")));
    ActPegar =
        accion(this, "ActPegar", QStringLiteral("&Pegar"), {}, QKeySequence(QStringLiteral("Ctrl+V")));
    ActNuevoSQL = accion(this, "ActNuevoSQL", QStringLiteral("Nuevo SQL"), QStringLiteral("Nuevo SQL"));
    ActEjecutarSQL = accion(this, "ActEjecutarSQL", QStringLiteral("Ejecutar SQL"),
                            QStringLiteral("Ejecutar SQL"), QKeySequence(QStringLiteral("Ctrl+E")));
    ActQBE = accion(this, "ActQBE", QStringLiteral("&QBE"));
    ActTabla = accion(this, "ActTabla", QStringLiteral("&Tabla"));
    // From here some object names differ from the members that hold the actions, for example
    // Texto1 for ActExportarTexto. A search by object name must use the string, not the member's
    // name.
    ActExportarTexto = accion(this, "Texto1", QStringLiteral("Texto"));
    ActExportarDbase = accion(this, "Dbase1", QStringLiteral("Dbase"));
    ActExportarParadox = accion(this, "Paradox1", QStringLiteral("Paradox"));
    ActCalculadora =
        accion(this, "MenuItem18", QStringLiteral("Calculadora"), {}, QKeySequence(Qt::Key_F12));
    ActAcercaDe = accion(this, "MenuItem20", QStringLiteral("Acerca de Nuvrel"));

    using iconos::Glifo;
    // The table copies the pointers as they are now, so it has to stand after the actions it lists
    // have been created. An action that is not in it keeps no icon.
    const std::pair<QAction*, Glifo> glifos[] = {
        {ActReportNuevo, Glifo::ReporteNuevo},
        {ActMaestroMenu, Glifo::MaestroMenu},
        {ActDesign, Glifo::Diseno},
        {ActOpenDiseno, Glifo::AbrirDiseno},
        {ActNuevaGrafica, Glifo::Grafica},
        {ActCombiWord, Glifo::Word},
        {ActExpExcel1, Glifo::Excel},
        {ActExpExcel2, Glifo::Excel},
        {ActExpExcel3, Glifo::ExcelFilas},
        {ActShazam, Glifo::Asistente},
        {ActGenerarReport, Glifo::GenerarReporte},
        {ActAyuda, Glifo::Ayuda},
        {ActNuevoSQL, Glifo::NuevoSql},
        {ActEjecutarSQL, Glifo::EjecutarSql},
    };
    for (const auto& [action, glifo] : glifos)
        action->setIcon(iconos::Icono(glifo));
}

// Fills the menu bar with the existing actions, then places it in a row with the connection
// caption; that whole row becomes the window's menu widget.
void TFrmGnRepor::CrearMenu()
{
    auto* MMnFrm = new QMenuBar(this);
    MMnFrm->setObjectName(QStringLiteral("MMnFrm"));
    QMenu* archivo = MMnFrm->addMenu(QStringLiteral("&Archivo"));
    archivo->addAction(ActMaestroMenu);
    archivo->addSeparator();
    archivo->addAction(ActPrepararWord);
    archivo->addAction(ActImportarReportes);
    archivo->addAction(ActExportarReportes);
    archivo->addSeparator();
    archivo->addAction(ActSalir);

    QMenu* edicion = MMnFrm->addMenu(QStringLiteral("&Edición"));
    edicion->addAction(ActCortar);
    edicion->addAction(ActCopiar);
    edicion->addAction(ActPegar);
    edicion->addSeparator();
    edicion->addAction(QStringLiteral("&Formato"));
    edicion->addSeparator();
    edicion->addAction(ActNuevoSQL);
    edicion->addAction(ActEjecutarSQL);
    edicion->addSeparator();
    edicion->addAction(ActQBE);
    edicion->addAction(ActTabla);

    QMenu* exportar = MMnFrm->addMenu(QStringLiteral("E&xportar"));
    exportar->addAction(ActExportarTexto);
    exportar->addAction(ActExportarDbase);
    exportar->addAction(ActExportarParadox);

    QMenu* importar = MMnFrm->addMenu(QStringLiteral("Importar"));
    for (const char* entry : {"Texto", "DBase", "Paradox"})
        importar->addAction(QLatin1String(entry));

    MMnFrm->addMenu(QStringLiteral("Correo"));

    QMenu* ayuda = MMnFrm->addMenu(QStringLiteral("?"));
    ayuda->addAction(ActAyuda);
    ayuda->addSeparator();
    ayuda->addAction(ActCalculadora);
    ayuda->addSeparator();
    ayuda->addAction(ActAcercaDe);

    // The connection caption stands after the bar, outside its overflow: only the window's edge
    // may cut it.
    InfoBde = new QMenu(this);
    // This menu is not added to the bar. It serves as the holder of the connection text: setting
    // its title is what updates the caption beside the bar.
    InfoBde->setObjectName(QStringLiteral("InfoBde"));
    auto* barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("PnlMMnFrm"));
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    fila->addWidget(MMnFrm);
    auto* caption = new TTextoRecortado(barra);
    caption->setObjectName(QStringLiteral("InfoBdeTexto"));
    // Ignoring the width hint keeps a long connection text from demanding room: the label gets
    // what the menu bar leaves over, and the text is cut there.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The check for cut text measures against contentsRect, which does not subtract a QLabel
    // margin. With a margin, a text slightly too wide would be cut without getting its hint.
    caption->setMargin(0);
    fila->addWidget(caption, 1);
    // A new title changes the text of the menu's action, which emits changed. With the caption as
    // context object, the connection ends when the caption is destroyed.
    connect(InfoBde->menuAction(), &QAction::changed, caption,
            [this, caption] { caption->PTexto(InfoBde->title()); });
    // The window gets a plain widget here, not a QMenuBar, so its height has to be read through
    // menuWidget(). QMainWindow::menuBar() would not recognise it and would put a new, empty bar
    // in its place.
    setMenuWidget(barra);
}

// Builds the strip above the work area: toolbar over company box on the left, logo on the right.
// It needs the actions and the dtsFrm data source.
void TFrmGnRepor::CrearPanelSuperior()
{
    PnlMenu = new QWidget(this);
    PnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    PnlMenu->setFixedHeight(65);
    auto* row = new QHBoxLayout(PnlMenu);
    row->setContentsMargins(2, 0, 2, 2);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    // An ordinary child of the panel, not registered with addToolBar, so it stays in this layout
    // and cannot be dragged or docked elsewhere.
    ToolBar1 = new QToolBar(PnlMenu);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->addAction(ActReportNuevo);
    ToolBar1->addAction(ActMaestroMenu);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActDesign);
    ToolBar1->addAction(ActOpenDiseno);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActNuevaGrafica);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActCombiWord);
    ToolBar1->addAction(ActExpExcel1);
    ToolBar1->addAction(ActExpExcel3);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActShazam);
    ToolBar1->addSeparator();
    DBNFrm = new TNNavegador(ToolBar1);
    DBNFrm->setObjectName(QStringLiteral("DBNFrm"));
    // The same source as DBGFrm and DBGrid1, so the navigator works on the rows those two grids
    // show.
    DBNFrm->SetDataSource(dtsFrm);
    // The result is never edited: the grid's navigator only moves.
    for (auto boton : {TNNavegador::nbInsert, TNNavegador::nbDelete, TNNavegador::nbEdit,
                       TNNavegador::nbPost, TNNavegador::nbCancel})
        DBNFrm->SetVisibleButton(boton, false);
    ToolBar1->addWidget(DBNFrm);
    DBQbe1 = new TNVDBQbe(ToolBar1);
    DBQbe1->setObjectName(QStringLiteral("DBQbe1"));
    iconos::PVestirBotonQbe(DBQbe1);
    ToolBar1->addWidget(DBQbe1);
    ToolBar1->addAction(ActGenerarReport);
    NotasNuvrel = new TNNotas(ToolBar1);
    NotasNuvrel->setObjectName(QStringLiteral("NotasNuvrel"));
    NotasNuvrel->TituloForma = QStringLiteral("Nuvrel Report");
    NotasNuvrel->Forma = QStringLiteral("FrmGnRepor");
    NotasNuvrel->SetGlyph(iconos::Icono(iconos::Glifo::Notas));
    ToolBar1->addWidget(NotasNuvrel);
    ToolBar1->addAction(ActAyuda);
    ToolBar1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    left->addWidget(ToolBar1);
    cmbEmpresa = new TNvCmbCodigo(PnlMenu);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setFixedWidth(410);
    // Pale yellow through the palette of the box alone: a style sheet would reach the drop-down
    // too and draw its highlighted entry unreadable; the drop-down keeps the system's colours.
    QPalette amarillo = cmbEmpresa->palette();
    // Which of the two roles fills the box depends on the style and on whether the box can be
    // edited, so both get the colour.
    for (const QPalette::ColorRole papel : {QPalette::Button, QPalette::Base})
        amarillo.setColor(papel, QColor(0xff, 0xff, 0xe1));
    cmbEmpresa->setPalette(amarillo);
    // Qt emits this signal for changes made by code too, so filling the list or selecting an entry
    // from the program also runs cmbEmpresaChange.
    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this, [this] { cmbEmpresaChange(); });
    left->addWidget(cmbEmpresa, 0, Qt::AlignLeft);
    row->addLayout(left, 1);
    PnlNuvrel = new QWidget(PnlMenu);
    PnlNuvrel->setObjectName(QStringLiteral("PnlNuvrel"));
    PnlNuvrel->setFixedWidth(160);
    auto* logoLayout = new QVBoxLayout(PnlNuvrel);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    ImgNuvrel = new QLabel(PnlNuvrel);
    ImgNuvrel->setObjectName(QStringLiteral("ImgNuvrel"));
    ImgNuvrel->setToolTip(QStringLiteral("Acerca de Nuvrel"));
    ImgNuvrel->setStatusTip(QStringLiteral("Acerca de Nuvrel"));
    // The 150 by 56 logo fits its place: the panel is 160 wide, and the strip's 65 pixels less the
    // bottom margin of 2 leave 63 in height.
    ImgNuvrel->setPixmap(iconos::Logo(150, 56));
    logoLayout->addWidget(ImgNuvrel);
    row->addWidget(PnlNuvrel);
}

// Builds two layers in the same rectangle: the result grid DBGFrm, and over it the panel ScBFrm
// with the tree tabs on the left and the data tabs on the right.
void TFrmGnRepor::CrearAreaTrabajo()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* area = new QVBoxLayout(Panel2);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    auto* stack = new QWidget(Panel2);
    auto* stacked = new QStackedLayout(stack);
    // StackAll keeps both layers visible and merely raises the current one, where the default mode
    // would hide the other.
    stacked->setStackingMode(QStackedLayout::StackAll);
    DBGFrm = rejilla(stack, "DBGFrm");
    DBGFrm->SetDataSource(dtsFrm);

    ScBFrm = new QWidget(stack);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    // A child widget paints no background of its own by default; without this the grid beneath
    // would show through the gaps of the panel.
    ScBFrm->setAutoFillBackground(true);
    auto* split = new QHBoxLayout(ScBFrm);
    split->setContentsMargins(0, 0, 0, 0);
    PageControl2 = new QTabWidget(ScBFrm);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // The trees keep 270 pixels, and PgCDatos, added with a stretch of 1, takes the rest of the
    // width.
    PageControl2->setFixedWidth(270);
    NVDBTree2 = new TNVDBTree(PageControl2);
    NVDBTree2->setObjectName(QStringLiteral("NVDBTree2"));
    NVDBTree2->setIndentation(19);
    NVDBTree2->setHeaderHidden(true);
    PageControl2->addTab(NVDBTree2, QStringLiteral("Reportes"));
    TVCampos = new QTreeWidget(PageControl2);
    TVCampos->setObjectName(QStringLiteral("TVCampos"));
    TVCampos->setHeaderHidden(true);
    PageControl2->addTab(TVCampos, QStringLiteral("Definición"));
    split->addWidget(PageControl2);

    PgCDatos = new QTabWidget(ScBFrm);
    PgCDatos->setObjectName(QStringLiteral("PgCDatos"));
    ListBox1 = new TNvListCodigo(PgCDatos);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    PgCDatos->addTab(ListBox1, QStringLiteral("Campos"));
    DBGrid1 = rejilla(PgCDatos, "DBGrid1");
    DBGrid1->SetDataSource(dtsFrm);
    PgCDatos->addTab(DBGrid1, QStringLiteral("Datos"));

    auto* sqlTab = new QWidget(PgCDatos);
    auto* sqlLayout = new QVBoxLayout(sqlTab);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    // Lets the user divide the height between the statement's editor and its result.
    auto* splitter = new QSplitter(Qt::Vertical, sqlTab);
    auto* upper = new QWidget(splitter);
    auto* upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    MemoSQL = new QPlainTextEdit(upper);
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    MemoSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    upperLayout->addWidget(MemoSQL, 1);
    auto* buttons = new QVBoxLayout;
    SpeedButton3 = new QToolButton(upper);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    // A default action gives the button its icon, hint and enabled state and is triggered by a
    // click, so these buttons need no connections of their own.
    SpeedButton3->setDefaultAction(ActNuevoSQL);
    SpbSQL = new QToolButton(upper);
    SpbSQL->setObjectName(QStringLiteral("SpbSQL"));
    SpbSQL->setDefaultAction(ActEjecutarSQL);
    SpeedButton1 = new QToolButton(upper);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setDefaultAction(ActExpExcel2);
    for (QToolButton* b : {SpeedButton3, SpbSQL, SpeedButton1})
        buttons->addWidget(b);
    buttons->addStretch(1);
    upperLayout->addLayout(buttons);
    DBGrid2 = rejilla(splitter, "DBGrid2");
    // The SQL tab reads from its own source, so running a statement here does not replace the rows
    // behind dtsFrm.
    DBGrid2->SetDataSource(DtsSQL);
    DBGrid2->Model()->SetShowFieldNames(true);
    // The order of these two calls puts the editor above the grid.
    splitter->addWidget(upper);
    splitter->addWidget(DBGrid2);
    sqlLayout->addWidget(splitter);
    PgCDatos->addTab(sqlTab, QStringLiteral("SQL"));
    split->addWidget(PgCDatos, 1);

    stacked->addWidget(DBGFrm);
    stacked->addWidget(ScBFrm);
    // A stacked layout makes the first widget added the current one, which would be the grid; this
    // brings the panel to the front.
    stacked->setCurrentWidget(ScBFrm);
    area->addWidget(stack, 1);
}

// Adds the status row under the work area. It uses Panel2 both as parent and through its layout,
// so CrearAreaTrabajo must have run.
void TFrmGnRepor::CrearBarraEstado()
{
    PnlStatus = new QWidget(Panel2);
    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    auto* row = new QHBoxLayout(PnlStatus);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    Panel4 = panelEstado(PnlStatus, "Panel4", 120);
    // The one cell without a fixed width. The others take 120, 160 and 90 pixels and the three
    // gaps 1 each, 373 in all, which leaves it 421 of the window's 794.
    Panel7 = panelEstado(PnlStatus, "Panel7", 0);
    pnlUsuario = panelEstado(PnlStatus, "pnlUsuario", 160);
    pnlPrograma = panelEstado(PnlStatus, "pnlPrograma", 90);
    row->addWidget(Panel4);
    row->addWidget(Panel7, 1);
    row->addWidget(pnlUsuario);
    row->addWidget(pnlPrograma);
    // Appended without stretch, so the row keeps its natural height while the stack above, with a
    // stretch of 1, takes the rest.
    Panel2->layout()->addWidget(PnlStatus);
}
