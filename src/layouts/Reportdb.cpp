/*
 * Builds and runs the report designer window: a report and its designer, surrounded by bars,
 * menus, a ruler and a status line. The constructor creates the report, designer, export filters
 * and file dialogs first, then the widgets, and attaches the designer's callbacks once these
 * exist. Menus and bars share one action per editing command, and the designer carries the command
 * out. The file name and the designer's modified flag decide whether saving asks for a name and
 * whether opening, starting anew or closing asks first. Before a preview or print, the report is
 * handed the data sets known to the designer and the data modules.
 */
#include "layouts/Reportdb.h"

#include "common/Iconos.h"
#include "filters/PropRepor.h"
#include "platform/designer/ElementGlyphs.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Config.h"
#include "platform/vcl/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

// Set by the constructor and cleared by the destructor only while it still points at the window
// being destroyed, so a newer window keeps its entry.
TRepFormDB* RepFormDB = nullptr;

using qrd::TDesignCommand;
using qrd::TDesignState;

namespace
{

// A string of this one character stands for "no help file saved yet". An empty string could not
// serve, since that is a value FormShow may really save.
const QChar NoHelpFile(u'\0');

// Taken from the executable's path, so it does not depend on the current working directory.
QString programFolder()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
}

// Remembers whether Shift was down when an element button was pressed.
class ShiftWatcher : public QObject
{
public:
    ShiftWatcher(qrd::TQRepDesigner* designer, QObject* parent) : QObject(parent), designer_(designer) {}
    // Runs before the button handles the event. The flag has to be read at the press, because the
    // clicked signal that later starts the placing carries no key state.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            designer_->ShiftPressed = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
        // The event is passed on, so the button still reacts to the press as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned; the designer must live as long as the buttons this object watches.
    qrd::TQRepDesigner* designer_;
};

// One row feeds both the element bar and the "&Nuevo" menu. The button text is the object name of
// the tool button and, with "New" in front, of the menu action.
struct ElementRow {
    const char* button;
    const char* hint;
    TDesignState state;
    const char* menuItem; // under "&Nuevo"; null when the menu has none
};

// The order of the rows is the order of the buttons and of the menu items. A state must appear
// once, as it is the key under which the button is stored.
const ElementRow elementRows[] = {
    {"BandSpeedButton", "Adiciona nueva banda", TDesignState::Band, "&Banda"},
    {"ChildSpeedbutton", "Adiciona nueva banda hija", TDesignState::ChildBand, "Banda hija"},
    {"SubdetailSpeedButton", "Adiciona nueva banda subdetalle", TDesignState::SubDetail, "Banda subdetalle"},
    {"GroupSpeedButton", "Adiciona nueva banda de grupo", TDesignState::Group, "Banda de grupo"},
    {"LabelSpeedButton", "Adiciona nueva etiqueta", TDesignState::Label, "&Etiqueta"},
    {"MemoSpeedButton", "Adiciona nuevo memo", TDesignState::Memo, "&Memo"},
    {"ImageSpeedButton", "Adiciona nueva imagen", TDesignState::Image, "&Imagen"},
    {"ShapeSpeedButton", "Adiciona nueva figura", TDesignState::Shape, "&Figura"},
    {"SysdataSpeedButton", "Adiciona nuevo campo del sistema", TDesignState::SysData, "Campo del &sistema"},
    {"DBTextSpeedButton", "Adiciona nuevo campo de datos", TDesignState::DBText, "&Campo de datos"},
    {"DBImageSpeedButton", "Adiciona nueva imagen desde el campo de datos", TDesignState::DBImage,
     "Imagen desde un campo de datos"},
    {"ExpressionSpeedButton", "Adiciona nuevo campo expresión", TDesignState::Expr, "&Expresión"},
    {"RichtextSpeedButton", "Adiciona nuevo texto enriquecido", TDesignState::RichText, nullptr},
    {"DBRichtextSpeedButton", "Adiciona nuevo texto enriquecido desde el campo de datos",
     TDesignState::DBRichText, nullptr},
};

// One row makes one action, which the tool bar and the edit menu then share.
struct CommandRow {
    TDesignCommand command;
    const char* name;
    const char* caption; // of the edit menu's item
    const char* hint;    // of the tool-bar button; null when it has none
};

// Several captions repeat, such as "&Horizontal" three times: the submenu around them tells them
// apart. The order here is also the order of the alignment buttons in the tool bar.
const CommandRow commandRows[] = {
    {TDesignCommand::Cut, "Cut1", "Cortar", "Cortar al portapapeles"},
    {TDesignCommand::Copy, "Copy1", "Copiar", "Copiar al portapapeles"},
    {TDesignCommand::Paste, "Paste1", "Pegar", "Pegar desde el portapapeles"},
    {TDesignCommand::Delete, "Delete1", "Borrar", nullptr},
    {TDesignCommand::SendToBack, "SendToBack1", "Enviar hacia atrás", "Enviar elemento hacia atrás"},
    {TDesignCommand::BringToFront, "BringToFront1", "Traer al frente", "Traer elemento al frente"},
    {TDesignCommand::AlignLeft, "AlignLeft1", "&Izquierda", "Alinear bordes izquierdos"},
    {TDesignCommand::CenterHorizontally, "CenterHorz1", "&Horizontal", "Alinear horizontalmente al centro"},
    {TDesignCommand::BandCenterHorizontally, "BandCenterHorz1", "&Horizontal", "Centrar horizontalmente"},
    {TDesignCommand::SpaceHorizontally, "SpaceHorz1", "&Horizontal", "Espacios iguales horizontalmente"},
    {TDesignCommand::AlignRight, "AlignRight1", "&Derecha", "Alinear bordes derechos"},
    {TDesignCommand::AlignTop, "AlignTop1", "&Arriba", "Alinear bordes superiores"},
    {TDesignCommand::CenterVertically, "CenterVert1", "&Vertical", "Alinear verticalmente al centro"},
    {TDesignCommand::BandCenterVertically, "BandCenterVert1", "&Vertical", "Centrar verticalmente"},
    {TDesignCommand::SpaceVertically, "SpaceVert1", "&Vertical", "Espacios iguales verticalmente"},
    {TDesignCommand::AlignBottom, "AlignBottom1", "&Abajo", "Alinear bordes inferiores"},
};

// A bar's pop-up menu of check items. A tool bar shows the actions added to it as buttons, so the
// menu holds them instead.
void setPopupMenu(QToolBar* bar, std::initializer_list<QAction*> items)
{
    // The bar owns the menu, so both go together and the pointers held by the connection below
    // stay valid while it can fire.
    auto* menu = new QMenu(bar);
    for (QAction* item : items) {
        item->setCheckable(true);
        menu->addAction(item);
    }
    // With this policy the bar signals the request itself, so the embedding main window does not
    // show its own list of bars instead.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(bar, &QWidget::customContextMenuRequested, menu,
                     [bar, menu](const QPoint& at) { menu->popup(bar->mapToGlobal(at)); });
}

} // namespace

// A replaceable function, so the printer list offered by the printer setup can come from somewhere
// else than the system.
std::function<QStringList()> TRepFormDB::PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };

// No pointers are kept here: the filters are given to the owner and can be found by their object
// names.
void layouts::CrearFiltrosDelMotor(QObject* owner)
{
    auto* text = new TQRTextFilter(owner);
    text->setObjectName(QStringLiteral("QRTextFilter1"));
    auto* csv = new TQRCSVFilter(owner);
    csv->setObjectName(QStringLiteral("QRCSVFilter1"));
    csv->SetSeparator(u',');
    auto* html = new TQRHTMLFilter(owner);
    html->setObjectName(QStringLiteral("QRHTMLFilter1"));
}

// Makes a designer with the settings of this program. The messages arrive by value and are moved
// in, so the caller's copy is not touched.
qrd::TQRepDesigner* layouts::CrearDisenador(QWidget* owner, TDesignQuickReport* report,
                                            qrd::TRuntimeMessages messages)
{
    auto* designer = new qrd::TQRepDesigner(owner);
    designer->setObjectName(QStringLiteral("QRepDesigner1"));
    designer->RuntimeMessages = std::move(messages);
    designer->SaveBackupFiles = true;
    designer->AllowNewCalcFields = true;
    designer->AutoEditAfterInsert = true;
    designer->AllowBlockEdit = true;
    designer->ShowBandNames = true;
    designer->BandNameFont = TFont(QStringLiteral("MS Sans Serif"), 8, 0, clSilver);
    designer->BandNameFont.SetHeight(20);
    designer->ShowComponentFrames = false;
    designer->UseDataModules = true;
    // The report is attached last, when all the options above are in place.
    designer->SetQReport(report);
    return designer;
}

// The order of the steps counts: the designer needs the report, the panels bind their controls to
// the designer, and FormCreate touches widgets of nearly every builder.
TRepFormDB::TRepFormDB(QWidget* owner) : TForm(owner)
{
    // Set before anything is built, so code reached from here on already finds the window through
    // the global.
    RepFormDB = this;
    setObjectName(QStringLiteral("RepFormDB"));
    setWindowTitle(QStringLiteral("Reporte"));
    setWindowState(Qt::WindowMaximized);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // The same number that Help1Click asks for.
    setProperty("HelpContext", 90001);

    QuickReport = new TDesignQuickReport(this);
    QuickReport->setObjectName(QStringLiteral("QuickReport"));
    QuickReport->SetFont(TFont(QStringLiteral("Arial"), 10));
    QuickReport->Font().SetHeight(13);
    QuickReport->SetFunction(QStringLiteral("PAGENUMBER"));
    QuickReport->SetFunction(QStringLiteral("COLUMNNUMBER"));
    QuickReport->SetFunction(QStringLiteral("REPORTTITLE"));
    // The data sets are gathered when a run starts, not now, so queries added later in the session
    // are included.
    QuickReport->BeforePrint = [this](TCustomQuickRep* sender, bool& print) {
        QuickReportBeforePrint(sender, print);
    };

    QRepDesigner1 = layouts::CrearDisenador(this, QuickReport, qrd::SpanishMessages());

    JxQRFilters = new TJxQRFilters(this);
    JxQRFilters->setObjectName(QStringLiteral("JxQRFilters"));
    // The filter settings are applied when the window is created; changes made in the settings
    // dialog afterwards act on the same component.
    applyFilterSettings();
    layouts::CrearFiltrosDelMotor(this);

    OpenDialog1 = new qrd::TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->DefaultExt = QStringLiteral("QR2");
    OpenDialog1->FileName = QStringLiteral("*.QR2");
    OpenDialog1->Filter = QStringLiteral("Reportdateien|*.QR2");
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->Filter = QStringLiteral("Reports|*.QR2");

    // The form is not a main window, so one is embedded as a plain widget to supply the menu bar,
    // the tool bar areas and the status bar. It starts without a parent; adding it to the layout
    // makes it a child of the form.
    main_ = new QMainWindow(nullptr, Qt::Widget);
    main_->setObjectName(QStringLiteral("DesignerMain"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main_);
    // First of the builders, because the tool bar and the menus both take their command actions
    // from commands_.
    buildActions();
    buildToolBar();
    buildPropertyPanel();
    buildElementPanel();
    buildStatusLine();
    buildMenus();
    buildDesignArea();
    buildSamplePage();

    // The callbacks are attached after the sample page is built, so placing its elements does not
    // call into the window.
    QRepDesigner1->OnSelectionChanged = [this](qrd::TQRepDesigner* sender, int count) {
        QRepDesigner1SelectionChanged(sender, count);
    };
    QRepDesigner1->OnShowInfo = [this](QObject* element, bool& handled) {
        QRepDesigner1ShowInfo(element, handled);
    };
    QRepDesigner1->OnEditProperties = [this](qrd::TQRepDesigner* sender, QObject* element, bool& changed) {
        QRepDesigner1EditProperties(sender, element, changed);
    };
    // A message stays for 8 seconds, then the labels of the status line can be seen again.
    QRepDesigner1->OnStatusText = [this](const QString& text) { StatusLine->showMessage(text, 8000); };
    // When the designer falls back to selecting, for instance after an element was placed,
    // checking the normal button releases the element button, as they share an exclusive group.
    connect(QRepDesigner1, &qrd::TQRepDesigner::StateChanged, this, [this](unsigned state) {
        if (TDesignState(state) == TDesignState::Select) normalButton_->setChecked(true);
    });
    FormCreate();
    // Building the sample page may have marked the layout as changed; without this reset, closing
    // an untouched window would ask about saving.
    QRepDesigner1->SetModified(false);
}

TRepFormDB::~TRepFormDB()
{
    // FormDestroy.
    delete FHistory;
    // Cleared after the delete, so no dangling pointer remains while the rest of the window is
    // taken down.
    FHistory = nullptr;
    // The designer's queries go before the report that points at them.
    QRepDesigner1->OnSelectionChanged = nullptr;
    // The callbacks capture this window, while its child objects are destroyed later by the base
    // class. Emptying them keeps a late event of the designer from reaching members that are
    // already gone.
    QRepDesigner1->OnShowInfo = nullptr;
    QRepDesigner1->OnEditProperties = nullptr;
    QRepDesigner1->OnStatusText = nullptr;
    // Another window may have taken over the global in the meantime; its entry must stay.
    if (RepFormDB == this) RepFormDB = nullptr;
}

void TRepFormDB::applyFilterSettings()
{
    JxQRFilters->RTF().SetOptimizeBackgroundPainting(false);
    JxQRFilters->RTF().SetExportImageFormat(ifBMP);
    JxQRFilters->Text().SetXScaleFactor(1.0);
    // Every filter kind is offered when saving a preview except RTF.
    JxQRFilters->SetVisibleFilters(TJxQRVisibleFilters::All().Without(fkRTF));
    // The handler is given as a plain function without a window, so it holds no pointer to this
    // form.
    JxQRFilters->SetOnEncodeGraphic(&TRepFormDB::JxQRFiltersEncodeGraphic);
}

void TRepFormDB::JxQRFiltersEncodeGraphic(TJxQRExportFilter*, QObject* AObject, bool& UniqueImage, int&)
{
    // False for a TQRImage or a class derived from it, true for any other object; a null object
    // also gives true, because the cast of null is null.
    UniqueImage = qobject_cast<TQRImage*>(AObject) == nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building

void TRepFormDB::buildActions()
{
    for (const CommandRow& row : commandRows) {
        // The action belongs to the window. A row without a hint passes an empty string, as the
        // null pointer must not be turned into text.
        QAction* action =
            vcl::MakeAction(this, {QString::fromLatin1(row.name), QString::fromUtf8(row.caption),
                                   row.hint ? QString::fromUtf8(row.hint) : QString()});
        action->setIcon(qrd::CommandIcon(row.command));
        // The designer is connected to the action itself, so a click in a bar, a menu choice and a
        // shortcut all take the same path.
        QRepDesigner1->BindAction(row.command, action);
        commands_[row.command] = action;
    }
    // The standard key sequences follow the platform, and sit on the shared actions rather than on
    // a menu item or button.
    commands_[TDesignCommand::Cut]->setShortcut(QKeySequence::Cut);
    commands_[TDesignCommand::Copy]->setShortcut(QKeySequence::Copy);
    commands_[TDesignCommand::Paste]->setShortcut(QKeySequence::Paste);
}

void TRepFormDB::buildToolBar()
{
    ToolBar = new QToolBar(QStringLiteral("Barra de herramientas"), main_);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    main_->addToolBar(Qt::TopToolBarArea, ToolBar);
    // Pictures only, as the main window's tool bar; the texts stay for tool tips and accessibility.
    ToolBar->setIconSize(QSize(24, 24));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Makes an action, connects it and appends it at the end of the bar; the calls below therefore
    // also fix the order of the buttons. The handler type is left open so that any member function
    // of the window fits.
    auto button = [this](const char* name, const char* text, const char* hint, qrd::TToolGlyph glyph,
                         auto handler) {
        QAction* action = vcl::MakeAction(
            this, {QString::fromLatin1(name), QString::fromUtf8(text), QString::fromUtf8(hint)});
        action->setIcon(qrd::ToolIcon(glyph));
        connect(action, &QAction::triggered, this, handler);
        ToolBar->addAction(action);
        return action;
    };
    button("NewSpeedButton", "Nuevo", "Crear un nuevo reporte", qrd::TToolGlyph::New,
           &TRepFormDB::NewMIClick);
    button("LoadSpeedButton", "Abrir", "Abrir un reporte", qrd::TToolGlyph::Open,
           &TRepFormDB::LoadSpeedButtonClick);
    button("SaveSpeedButton", "Grabar", "Grabar reporte actual", qrd::TToolGlyph::Save,
           &TRepFormDB::SaveSpeedButtonClick);
    ToolBar->addSeparator();
    button("PreviewSpeedButton", "Presentación", "Presentación preeliminar", qrd::TToolGlyph::Preview,
           &TRepFormDB::PreviewSpeedButtonClick);
    button("PrintSpeedButton", "Imprimir", "Imprimir reporte", qrd::TToolGlyph::Print,
           &TRepFormDB::PrintSpeedButtonClick);
    ToolBar->addSeparator();
    // These are the actions made by buildActions, not new ones, so a change to an action shows
    // both here and in the edit menu.
    for (TDesignCommand command : {TDesignCommand::Cut, TDesignCommand::Copy, TDesignCommand::Paste}) {
        ToolBar->addAction(commands_[command]);
    }
    ToolBar->addSeparator();
    ToolBar->addAction(commands_[TDesignCommand::SendToBack]);
    ToolBar->addAction(commands_[TDesignCommand::BringToFront]);
    ToolBar->addSeparator();
    // The choice rests on the order of the TDesignCommand values: whatever lies from AlignLeft to
    // SpaceVertically gets a button. A command inserted between those two in the enumeration
    // appears here as soon as it has a row in the table.
    for (const CommandRow& row : commandRows)
        if (row.command >= TDesignCommand::AlignLeft && row.command <= TDesignCommand::SpaceVertically)
            ToolBar->addAction(commands_[row.command]);
    ToolBar->addSeparator();
    // A button of its own rather than an action, so icon size and style have to be set here to
    // match the rest of the bar.
    SBPropSaveReport = new QToolButton(ToolBar);
    SBPropSaveReport->setObjectName(QStringLiteral("SBPropSaveReport"));
    SBPropSaveReport->setText(QStringLiteral("Propiedades"));
    SBPropSaveReport->setToolTip(QStringLiteral("Propiedades Guardar Reporte"));
    SBPropSaveReport->setIcon(qrd::ToolIcon(qrd::TToolGlyph::ExportSettings));
    SBPropSaveReport->setIconSize(ToolBar->iconSize());
    SBPropSaveReport->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->addWidget(SBPropSaveReport);
    // SBPropSaveReportClick: the dialog changes the global settings in place; nothing of it is kept.
    connect(SBPropSaveReport, &QToolButton::clicked, this, [this] {
        // The dialog works on JxQRFilters by reference, which belongs to the window and so
        // outlives it. The pointer frees the dialog when the modal loop ends, also after an
        // exception.
        auto dialog = std::make_unique<TfrmProperties>(*JxQRFilters, this);
        dialog->ShowModal();
    });
    button("SpeedButton7", "Salir", "Salir del diseñador de reportes", qrd::TToolGlyph::Exit,
           &TRepFormDB::ExitMIClick);
}

void TRepFormDB::buildPropertyPanel()
{
    PropertyPanel = new QToolBar(QStringLiteral("Barra de fuentes"), main_);
    PropertyPanel->setObjectName(QStringLiteral("PropertyPanel"));
    PropertyPanel->setMovable(false);
    // Starts a second row, so the font bar lies below the tool bar and not beside it.
    main_->addToolBarBreak(Qt::TopToolBarArea);
    main_->addToolBar(Qt::TopToolBarArea, PropertyPanel);
    // All controls sit in one inner widget with its own layout, so the bar treats them as a single
    // item.
    auto* box = new QWidget(PropertyPanel);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(2, 0, 2, 0);
    TypeLabel = new QLabel(box);
    TypeLabel->setObjectName(QStringLiteral("TypeLabel"));
    TypeLabel->setToolTip(QStringLiteral("Elementtype"));
    TypeLabel->setMinimumWidth(150);
    AllEdit = new QLineEdit(box);
    AllEdit->setObjectName(QStringLiteral("AllEdit"));
    AllEdit->setToolTip(QStringLiteral("Elementtext"));
    AllEdit->setMinimumWidth(200);
    AllComboBox = new QComboBox(box);
    AllComboBox->setObjectName(QStringLiteral("AllComboBox"));
    AllComboBox->setToolTip(QStringLiteral("Tipo de elemento"));
    AllComboBox->setMaxVisibleItems(10);
    AllComboBox->setMinimumWidth(200);
    FontComboBox = new QComboBox(box);
    FontComboBox->setObjectName(QStringLiteral("FontComboBox"));
    FontComboBox->setToolTip(QStringLiteral("Fuente"));
    QStringList families = QFontDatabase::families();
    // These four faces are listed even if the system lacks them, so a layout that names one can
    // still show it in the box. A face already present is not added twice.
    for (const char* face : {"Arial", "Courier New", "Times New Roman", "MS Sans Serif"})
        if (!families.contains(QLatin1String(face))) families << QLatin1String(face);
    // Sorted after the additions, so the added faces fall into place among the others.
    families.sort(Qt::CaseInsensitive);
    FontComboBox->addItems(families);
    FontSizeComboBox = new QComboBox(box);
    FontSizeComboBox->setObjectName(QStringLiteral("FontSizeComboBox"));
    FontSizeComboBox->setToolTip(QStringLiteral("Tamaño de la fuente"));
    // Editable, so a size that is not in the list, such as 13, can be typed.
    FontSizeComboBox->setEditable(true);
    for (const char* size :
         {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        FontSizeComboBox->addItem(QLatin1String(size));
    FontSizeComboBox->setCurrentText(QStringLiteral("10"));
    auto tool = [box](const char* name, const char* text, const char* hint) {
        auto* button = new QToolButton(box);
        button->setObjectName(QLatin1String(name));
        button->setText(QString::fromUtf8(text));
        button->setToolTip(QString::fromUtf8(hint));
        return button;
    };
    BoldSpeedButton = tool("BoldSpeedButton", "N", "Negrita");
    ItalicSpeedButton = tool("ItalicSpeedButton", "I", "Italica");
    UnderlineSpeedButton = tool("UnderlineSpeedButton", "S", "Subrayado");
    TextLeftAlignButton = tool("TextLeftAlignButton", "Izq", "Alinear a la izquierda");
    TextCenterAlignButton = tool("TextCenterAlignButton", "Cen", "Alinear al centro");
    TextRightAlignButton = tool("TextRightAlignButton", "Der", "Alinear a la derecha");
    FrameSpeedButton = tool("FrameSpeedButton", "Marco", "Configurar marco");
    for (QWidget* w : std::initializer_list<QWidget*>{
             TypeLabel, AllEdit, AllComboBox, FontComboBox, FontSizeComboBox, BoldSpeedButton,
             ItalicSpeedButton, UnderlineSpeedButton, TextLeftAlignButton, TextCenterAlignButton,
             TextRightAlignButton, FrameSpeedButton})
        row->addWidget(w);
    row->addStretch();
    PropertyPanel->addWidget(box);
    // The designer drives these controls itself; the window has no handlers of its own for font
    // and style.
    QRepDesigner1->BindFontControls(FontComboBox, FontSizeComboBox, BoldSpeedButton, ItalicSpeedButton,
                                    UnderlineSpeedButton);
    QRepDesigner1->BindAlignmentButtons(TextLeftAlignButton, TextCenterAlignButton, TextRightAlignButton);
    // textEdited and activated fire on the user's input only, not when code sets a text or an
    // index. Filling the controls from the selected element therefore does not write back to it.
    connect(AllEdit, &QLineEdit::textEdited, this, &TRepFormDB::AllEditChange);
    connect(AllComboBox, &QComboBox::activated, this, &TRepFormDB::AllComboBoxChange);
    connect(FrameSpeedButton, &QToolButton::clicked, this, &TRepFormDB::FrameSpeedButtonClick);

    propTop_ = vcl::MakeAction(this, {QStringLiteral("PropMenuTop"), QStringLiteral("Arriba")});
    propBottom_ = vcl::MakeAction(this, {QStringLiteral("PropMenuBottom"), QStringLiteral("Abajo")});
    propVisible_ = vcl::MakeAction(this, {QStringLiteral("Visible1"), QStringLiteral("Visible")});
    // This call makes the three actions checkable; the marks set after it match the bar's initial
    // place at the top, visible.
    setPopupMenu(PropertyPanel, {propTop_, propBottom_, propVisible_});
    propTop_->setChecked(true);
    propVisible_->setChecked(true);
    connect(propTop_, &QAction::triggered, this, &TRepFormDB::PropMenuTopClick);
    connect(propBottom_, &QAction::triggered, this, &TRepFormDB::PropMenuBottomClick);
    connect(propVisible_, &QAction::triggered, this, &TRepFormDB::Visible1Click);
}

void TRepFormDB::buildElementPanel()
{
    ElementPanel = new QToolBar(QStringLiteral("Barra de elementos"), main_);
    ElementPanel->setObjectName(QStringLiteral("ElementPanel"));
    ElementPanel->setMovable(false);
    // Matches the left area in which the bar starts; the handlers that move it change the
    // orientation with the place.
    ElementPanel->setOrientation(Qt::Vertical);
    main_->addToolBar(Qt::LeftToolBarArea, ElementPanel);
    elementGroup_ = new QButtonGroup(this);
    // At most one button of the group is down, so checking the normal button or an element button
    // releases the one before.
    elementGroup_->setExclusive(true);
    // One watcher serves all element buttons, as it only records the key state in the designer.
    auto* watcher = new ShiftWatcher(QRepDesigner1, this);
    ElementPanel->setIconSize(QSize(24, 24));
    // The buttons show their glyphs only; the text stays for tool tips and accessibility.
    normalButton_ = new QToolButton(ElementPanel);
    normalButton_->setObjectName(QStringLiteral("NormalSpeedButton"));
    normalButton_->setText(QStringLiteral("Selecciona/mover elemento"));
    normalButton_->setToolTip(normalButton_->text());
    normalButton_->setIcon(qrd::ElementIcon(TDesignState::Select));
    normalButton_->setIconSize(ElementPanel->iconSize());
    normalButton_->setCheckable(true);
    normalButton_->setChecked(true);
    elementGroup_->addButton(normalButton_);
    ElementPanel->addWidget(normalButton_);
    // Ties the button to the designer's selecting state; the element buttons are connected one by
    // one below.
    QRepDesigner1->BindSelectButton(normalButton_);
    for (const ElementRow& row : elementRows) {
        auto* button = new QToolButton(ElementPanel);
        button->setObjectName(QLatin1String(row.button));
        button->setText(QString::fromUtf8(row.hint));
        button->setToolTip(QString::fromUtf8(row.hint));
        button->setIcon(qrd::ElementIcon(row.state));
        button->setIconSize(ElementPanel->iconSize());
        button->setStatusTip(QString::fromUtf8(row.hint));
        button->setCheckable(true);
        // Installed on the button itself, so the Shift state is recorded before the click that
        // follows reaches placeElement.
        button->installEventFilter(watcher);
        elementGroup_->addButton(button);
        ElementPanel->addWidget(button);
        // Kept by state, so placeElement can press the right button when the request comes from
        // the menu.
        elementButtons_[row.state] = button;
        connect(button, &QToolButton::clicked, this, [this, state = row.state] { placeElement(state); });
    }
    elementTop_ = vcl::MakeAction(this, {QStringLiteral("TopElementPanelMI"), QStringLiteral("Arriba")});
    elementLeft_ =
        vcl::MakeAction(this, {QStringLiteral("LeftElementPanelMI"), QStringLiteral("Izquierda")});
    elementVisible_ = vcl::MakeAction(this, {QStringLiteral("ElementVisibleMI"), QStringLiteral("Visible")});
    setPopupMenu(ElementPanel, {elementTop_, elementLeft_, elementVisible_});
    elementLeft_->setChecked(true);
    elementVisible_->setChecked(true);
    connect(elementTop_, &QAction::triggered, this, &TRepFormDB::TopElementPanelMIClick);
    connect(elementLeft_, &QAction::triggered, this, &TRepFormDB::LeftElementPanelMIClick);
    // Here Qt toggles elementVisible_, not the item of the view menu. The handler flips the view
    // item and copies its state back to elementVisible_, so both agree afterwards.
    connect(elementVisible_, &QAction::triggered, this, &TRepFormDB::Elementtoolbar1Click);
}

void TRepFormDB::buildStatusLine()
{
    StatusLine = new QStatusBar(main_);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    main_->setStatusBar(StatusLine);
    const QFont arial(QStringLiteral("Arial"), 9);
    auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, StatusLine);
        l->setObjectName(QLatin1String(name));
        l->setFont(arial);
        // Labels added this way sit at the left, in the order of the calls, and can be covered by
        // a temporary message.
        StatusLine->addWidget(l);
        return l;
    };
    NameLabel = label("NameLabel", QString());
    // A minimum width keeps the position labels from jumping with names of up to that length.
    NameLabel->setMinimumWidth(160);
    XPosLabel = label("XPosLabel", QString());
    label("SlashLabel", QStringLiteral("/"));
    YPosLabel = label("YPosLabel", QString());
}

void TRepFormDB::buildMenus()
{
    QMenuBar* bar = main_->menuBar();
    // Unlike the command actions, these actions are made for the menu alone; the tool bar has
    // separate ones that call the same handlers.
    auto item = [this](QMenu* menu, const char* name, const char* text, auto handler) {
        QAction* action = vcl::MakeAction(this, {QString::fromLatin1(name), QString::fromUtf8(text)});
        connect(action, &QAction::triggered, this, handler);
        menu->addAction(action);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&Archivo"));
    item(file, "NewMI", "&Nuevo", &TRepFormDB::NewMIClick);
    item(file, "LoadMI", "&Abrir", &TRepFormDB::LoadSpeedButtonClick);
    item(file, "SaveMI", "&Grabar", &TRepFormDB::SaveSpeedButtonClick);
    item(file, "SaveAsMI", "Grabar &como...", &TRepFormDB::SaveAsMIClick);
    file->addSeparator();
    item(file, "PreviewMI", "&Presentación preliminar", &TRepFormDB::PreviewSpeedButtonClick);
    item(file, "PrintMI", "&Imprimir", &TRepFormDB::PrintSpeedButtonClick);
    item(file, "PrinterSetupMI", "Confi&gurar impresora", &TRepFormDB::PrinterSetupMIClick);
    file->addSeparator();
    item(file, "ExitMI", "&Salir", &TRepFormDB::ExitMIClick);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edición"));
    QMenu* added = edit->addMenu(QStringLiteral("&Nuevo"));
    for (const ElementRow& row : elementRows) {
        // The two rich text elements have no menu text and can be placed from the element bar
        // only.
        if (!row.menuItem) continue;
        // BandSpeedButton, for instance, gives the action NewBandSpeedButton, so the name differs
        // from that of the tool button.
        QAction* action = vcl::MakeAction(
            this, {QStringLiteral("New") + QLatin1String(row.button), QString::fromUtf8(row.menuItem)});
        connect(action, &QAction::triggered, this, [this, state = row.state] {
            // A menu choice involves no press on an element button, so the flag may still hold the
            // state of an earlier one and has to be cleared before placing.
            QRepDesigner1->ShiftPressed = false;
            placeElement(state);
        });
        added->addAction(action);
    }
    edit->addSeparator();
    for (TDesignCommand command :
         {TDesignCommand::Cut, TDesignCommand::Copy, TDesignCommand::Paste, TDesignCommand::Delete})
        edit->addAction(commands_[command]);
    edit->addSeparator();
    // Builds a submenu from the shared command actions and returns it, as the window keeps the
    // four submenus in members.
    auto sub = [&](const char* title, std::initializer_list<TDesignCommand> list) {
        QMenu* menu = edit->addMenu(QString::fromUtf8(title));
        for (TDesignCommand command : list)
            menu->addAction(commands_[command]);
        return menu;
    };
    alignMenu_ = sub("&Alinear", {TDesignCommand::AlignLeft, TDesignCommand::AlignRight,
                                  TDesignCommand::AlignTop, TDesignCommand::AlignBottom});
    centerMenu_ =
        sub("&Centrar elementos", {TDesignCommand::CenterHorizontally, TDesignCommand::CenterVertically});
    bandCenterMenu_ = sub("Centrar en la banda",
                          {TDesignCommand::BandCenterHorizontally, TDesignCommand::BandCenterVertically});
    spaceMenu_ =
        sub("&Espacios iguales", {TDesignCommand::SpaceHorizontally, TDesignCommand::SpaceVertically});
    edit->addSeparator();
    edit->addAction(commands_[TDesignCommand::SendToBack]);
    edit->addAction(commands_[TDesignCommand::BringToFront]);

    QMenu* view = bar->addMenu(QStringLiteral("&Ver"));
    // The handlers toggle the check themselves: the toggle Qt makes on a click is taken back first.
    auto toggle = [&](const char* name, const char* text, void (TRepFormDB::*handler)()) {
        QAction* action = vcl::MakeAction(this, {QString::fromLatin1(name), QString::fromUtf8(text)});
        action->setCheckable(true);
        action->setChecked(true);
        // A checked item is unchecked by Qt on the click, checked again here, and unchecked for
        // good by the handler, which then hides the bar. This lets the same handler be called
        // where Qt has not toggled the item, as elementVisible_ does.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            action->setChecked(!action->isChecked());
            (this->*handler)();
        });
        view->addAction(action);
        return action;
    };
    // All four items start checked, which matches bars and status line that are visible when the
    // window opens.
    toolbarItem_ = toggle("Toolbar1", "Barra de herramientas", &TRepFormDB::Toolbar1Click);
    fontToolbarItem_ = toggle("Fonttoolbar1", "Barra de fuentes", &TRepFormDB::Fonttoolbar1Click);
    elementToolbarItem_ = toggle("Elementtoolbar1", "Barra de elementos", &TRepFormDB::Elementtoolbar1Click);
    statusLineItem_ = toggle("Statusline1", "Linea de estado", &TRepFormDB::Statusline1Click);
    QMenu* zoom = view->addMenu(QStringLiteral("Ampliar"));
    item(zoom, "Normalgre1", "Tamaño por defecto", &TRepFormDB::Normalgre1Click);
    item(zoom, "Vergrern1", "Incrementar", &TRepFormDB::Vergrern1Click);
    item(zoom, "Verkleinern1", "Decrementar", &TRepFormDB::Verkleinern1Click);
    item(view, "Options2", "&Opciones", &TRepFormDB::Options2Click);

    QMenu* report = bar->addMenu(QStringLiteral("&Reporte"));
    item(report, "OptionsMI", "&Opciones", &TRepFormDB::OptionsSpeedButtonClick);
    item(report, "Databases1", "&Bases de datos...", &TRepFormDB::Databases1Click);

    QMenu* help = bar->addMenu(QStringLiteral("&Ayuda"));
    item(help, "Help1", "&Ayuda", &TRepFormDB::Help1Click);
    // "Información" has no content in this program: the item is there and does nothing, disabled.
    QAction* info = vcl::MakeAction(this, {QStringLiteral("MenuItem19"), QStringLiteral("Información")});
    info->setEnabled(false);
    help->addAction(info);
}

void TRepFormDB::buildDesignArea()
{
    auto* central = new QWidget(main_);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The ruler has a scroll area of its own, 15 pixels high and without visible scroll bars. It
    // never scrolls by itself but is moved along with the design area, and stays in view when the
    // page scrolls down.
    RulerBox = new QScrollArea(central);
    RulerBox->setObjectName(QStringLiteral("RulerBox"));
    RulerBox->setFixedHeight(15);
    RulerBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RulerBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RulerBox->setFrameShape(QFrame::NoFrame);
    RulerPanel1 = new qrd::TRulerPanel();
    RulerPanel1->setObjectName(QStringLiteral("RulerPanel1"));
    // The scroll area takes ownership of the ruler, which is why it was created without a parent.
    RulerBox->setWidget(RulerPanel1);
    Scrollbox1 = new qrd::TEventScrollbox(central);
    Scrollbox1->setObjectName(QStringLiteral("Scrollbox1"));
    Scrollbox1->setWidget(QRepDesigner1->Surface());
    Scrollbox1->setBackgroundRole(QPalette::Dark);
    column->addWidget(RulerBox);
    column->addWidget(Scrollbox1);
    main_->setCentralWidget(central);
    // Keeps the ruler above the same part of the page while the user scrolls sideways.
    connect(Scrollbox1, &qrd::TEventScrollbox::ScrollHorz, this, &TRepFormDB::Scrollbox1ScrollHorz);
    // The ruler's scroll range must reach as far as the design area's.
    connect(Scrollbox1->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { Scrollbox1ScrollHorz(); });
}

void TRepFormDB::buildSamplePage()
{
    auto* picture = new TQRDesignImage(QuickReport);
    picture->setObjectName(QStringLiteral("QRDesignImage1"));
    picture->SetBounds(38, 38, 110, 110);
    picture->Frame().SetAll(true);
    picture->Frame().Width = 10;
    picture->SetStretch(true);
    // The picture is drawn at 220 pixels, twice the side of its 110 pixel frame, and stretched to
    // fit.
    picture->Picture().SetImage(iconos::Logo(220, 220).toImage());
    picture->setProperty("FileName", QStringLiteral("DEMO.BMP"));
    // Places one label of the sample page. Measuring needs the font and caption, so the lambda
    // takes both and works the size out itself.
    auto label = [this](const QString& name, const QString& caption, int left, int top, const TFont& font) {
        auto* l = new TQRDesignLabel(QuickReport);
        l->setObjectName(name);
        l->SetCaption(caption);
        l->SetFont(font);
        l->SetAutoSize(true);
        l->SetTransparent(true);
        // The measured width and height are rounded up, with 4 and 2 pixels to spare, so the text
        // is not cut off.
        l->SetBounds(left, top, int(std::ceil(qr::TextWidth(font, caption))) + 4,
                     int(std::ceil(qr::LineHeight(font))) + 2);
        return l;
    };
    label(QStringLiteral("QRDesignLabel1"), QStringLiteral("Ejemplo del Diseñador de Reportes"), 170, 70,
          TFont(QStringLiteral("Arial"), 16, fsBold | fsItalic, clMaroon));
    const QString lines[] = {
        QStringLiteral("Este reporte de ejemplo actualmente solo imprime este texto y no datos."),
        QStringLiteral(
            "Usted puede mover todos los componentes del reporte (como esta etiqueta) con su botón "
            "izquierdo del ratón"),
        QStringLiteral(
            "y usted puede editar sus propiedades (Por Ej : transparencia) presionando el botón derecho "
            "sobre ellos."),
        QStringLiteral(
            "Use los botones de la barra de herramientas para adicionar nuevos elementos como etiquetas o "
            "imagenes."),
        QStringLiteral("Selecciones desde el menu el ítem \"Reporte/base de datos\" para adicionar tablas o "
                       "consultas."),
    };
    // The five lines stand at 190, 214, 238, 262 and 286 and become QRDesignLabel2 to
    // QRDesignLabel6; number 1 is the heading.
    int top = 190;
    int n = 2;
    for (const QString& line : lines) {
        label(QStringLiteral("QRDesignLabel%1").arg(n++), line, 38, top, TFont(QStringLiteral("Arial"), 10));
        top += 24;
    }
    // The loop leaves top at 310. One more step makes a gap and puts the blue lines at 334 and
    // 356, as QRDesignLabel7 and QRDesignLabel8.
    top += 24;
    const TFont courier(QStringLiteral("Courier New"), 10, 0, clBlue);
    label(QStringLiteral("QRDesignLabel%1").arg(n++),
          QStringLiteral(
              "Elija \"Archivo/Cargar\" y seleccione DEMO.QR2 para cargar un reporte de ejemplo con bases "
              "de datos."),
          38, top, courier);
    label(QStringLiteral("QRDesignLabel%1").arg(n++),
          QStringLiteral("El diseñador creará y abrirá todas las tablas necesarias etc. automaticamente."),
          38, top + 22, courier);
}

// ---------------------------------------------------------------------------------------------
// Life

void TRepFormDB::FormCreate()
{
    // Marks that nothing is saved yet, so a window closed without having been shown does not touch
    // the application's help file.
    FSavedHelpFile = QString(NoHelpFile);
    // Runs when the widgets and actions exist, so there are texts to translate; the labels that
    // must start empty are cleared after it.
    qrd::TranslateForm(this, QStringLiteral("RepFormDB"));
    FHistory = new QStringList;
    TypeLabel->clear();
    OpenDialog1->InitialDir = programFolder();
    // With no file name yet, the proposal is built from the report's title or name, so the report
    // must exist by now.
    SaveDialog1->FileName = SaveProposal();
    Scrollbox1->horizontalScrollBar()->setValue(0);
    NameLabel->clear();
    XPosLabel->clear();
    YPosLabel->clear();
    // The ruler takes its scale from the report, so both agree from the start.
    RulerPanel1->SetZoom(QuickReport->Zoom());
    RulerPanel1->SetUnit(QuickReport->Units());
    // Both editors occupy the same place in the font bar and start hidden.
    AllEdit->hide();
    AllComboBox->hide();
}

void TRepFormDB::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    // A spontaneous event comes from the window system, such as restoring a minimised window.
    // Running FormShow again then would save the designer's own help file as the one to put back.
    if (!event->spontaneous()) FormShow();
}

void TRepFormDB::FormShow()
{
    // The old value has to be read before it is replaced on the next line; FormClose puts it back.
    FSavedHelpFile = Application ? Application->HelpFile() : QString();
    if (Application) Application->SetHelpFile(QDir(programFolder()).filePath(QStringLiteral("QRDUSER.HLP")));
}

void TRepFormDB::done(int result)
{
    // Turns away a second call that arrives while the base class is still closing the window,
    // which would otherwise ask and restore twice.
    if (closing_) return;
    // A refusal leaves the window open, with neither the help file nor the result changed.
    if (!FormCloseQuery()) return;
    FormClose();
    closing_ = true;
    TForm::done(result);
    closing_ = false;
}

bool TRepFormDB::FormCloseQuery()
{
    // Returns true when the window may close. An unchanged layout closes without a question.
    if (!QRepDesigner1->Modified()) return true;
    const QString text = QRepDesigner1->RuntimeMessages.Text(QStringLiteral("Save report"), FFileName);
    switch (MessageDlg(text, mtConfirmation, mbYesNoCancel)) {
    case mrNo:
        return true;
    case mrYes:
        try {
            // Saving under the known name, or asking for one. A cancelled file dialog gives false,
            // so the window stays open and the changes are kept.
            return saveLayout(false);
        } catch (const std::exception& e) {
            // A save that fails keeps the window and the layout.
            vcl::HandleFailure(e);
            return false;
        }
    // Cancel, like any other way of leaving the message box, keeps the window open.
    default:
        return false;
    }
}

void TRepFormDB::FormClose()
{
    // Without the marker test, a window that was never shown would set the help file to the marker
    // string itself.
    if (FSavedHelpFile != QString(NoHelpFile) && Application) Application->SetHelpFile(FSavedHelpFile);
}

void TRepFormDB::ExitMIClick()
{
    close();
}

// ---------------------------------------------------------------------------------------------
// Files

bool TRepFormDB::confirmDiscard()
{
    // Used before a layout is replaced. It offers no saving: OK drops the changes, and any other
    // answer makes the caller stop.
    if (!QRepDesigner1->Modified()) return true;
    return MessageDlg(QRepDesigner1->RuntimeMessages.Text(QStringLiteral("Report not saved")),
                      mtConfirmation, mbOKCancel) == mrOk;
}

void TRepFormDB::LoadSpeedButtonClick()
{
    if (!confirmDiscard()) return;
    // The dialog gets a copy of the list; the list itself is changed only after a file has been
    // loaded.
    OpenDialog1->HistoryList = *FHistory;
    if (!OpenDialog1->Execute()) return;
    const QString name = OpenDialog1->FileName;
    // Loading comes before the history, file name and title are updated, so if it raises, these
    // still describe the former file.
    QRepDesigner1->LoadReport(name);
    // Runs from the end because removing an entry shifts those after it. Names are compared
    // without case: with a list of A, B, C, opening "b" gives b, A, C.
    for (qsizetype i = FHistory->size() - 1; i >= 0; --i)
        if (FHistory->at(i).compare(name, Qt::CaseInsensitive) == 0) FHistory->removeAt(i);
    FHistory->prepend(name);
    // The list keeps the 20 most recent files; the oldest stand at the end and go first.
    while (FHistory->size() > 20)
        FHistory->removeLast();
    FFileName = name;
    setWindowTitle(name);
    // The loaded layout may bring its own zoom and units, which the ruler has to follow.
    RulerPanel1->SetZoom(QuickReport->Zoom());
    RulerPanel1->SetUnit(QuickReport->Units());
    // The next time, the dialog opens in the same folder with this file proposed.
    OpenDialog1->InitialDir = QFileInfo(name).absolutePath();
    OpenDialog1->FileName = QFileInfo(name).fileName();
}

bool TRepFormDB::saveLayout(bool askName)
{
    // A plain save with a known name goes straight to the file. The result is false only when the
    // file dialog is cancelled; a failed write leaves as an exception.
    if (!askName && !FFileName.isEmpty()) {
        QRepDesigner1->SaveReport(FFileName);
        return true;
    }
    SaveDialog1->FileName = SaveProposal();
    if (!SaveDialog1->Execute()) return false;
    QString name = SaveDialog1->FileName;
    // "ventas" becomes "ventas.QR2", while "ventas.txt" keeps its own ending.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".QR2");
    FFileName = name;
    QRepDesigner1->SaveReport(FFileName);
    setWindowTitle(FFileName);
    return true;
}

QString TRepFormDB::SaveProposal() const
{
    // A layout that has a file is proposed under its full path, so the dialog starts in that
    // file's folder.
    if (!FFileName.isEmpty()) return QFileInfo(FFileName).absoluteFilePath();
    // A new layout: named after its title (else the report's name), in the configuration folder.
    QString name = QuickReport->ReportTitle().trimmed();
    // Characters that cannot stand in file names are replaced: "Ventas 01/02" becomes "Ventas
    // 01_02". This also keeps a slash in the title from being read as a folder.
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    // Reached with a missing title or one made of blanks, since the title was trimmed before.
    if (name.isEmpty()) name = QuickReport->objectName();
    return QDir(vcl::ConfigFolder()).filePath(name + QStringLiteral(".QR2"));
}

void TRepFormDB::SaveSpeedButtonClick()
{
    // The result is not needed here: after a cancelled dialog the layout simply stays unsaved and
    // marked as changed.
    saveLayout(false);
}

void TRepFormDB::SaveAsMIClick()
{
    saveLayout(true);
}

void TRepFormDB::NewMIClick()
{
    if (!confirmDiscard()) return;
    // With the name gone, the next save asks for one and cannot overwrite the file that was open
    // before.
    FFileName.clear();
    SaveDialog1->FileName.clear();
    QuickReport->SetReportTitle(QString());
    // The selection handles are released before the elements they are attached to are cleared
    // away.
    QRepDesigner1->Handles().Detach();
    setWindowTitle(QString());
    qrd::ClearReportForm(this, true);
    // Reset between the clearing and the expert: the clearing does not count as a change, while
    // what the expert does can still mark the new layout.
    QRepDesigner1->SetModified(false);
    qrd::TQRDesignExpertForm expert(this);
    expert.SetDesigner(QRepDesigner1);
    expert.Run();
    // The page has new content by now, whatever the expert did, so the selection is drawn afresh.
    QRepDesigner1->RedrawSelection();
}

// ---------------------------------------------------------------------------------------------
// Preview, print, printer

void TRepFormDB::PreviewSpeedButtonClick()
{
    // DonePrint belongs to a successful PreparePrint; when preparing fails there is nothing to
    // show or to finish.
    if (!QuickReport->PreparePrint()) return;
    QuickReport->Preview();
    QuickReport->DonePrint();
}

void TRepFormDB::PrintSpeedButtonClick()
{
    const Qt::WindowStates state = windowState();
    // Adds the minimised state to the present one, so a maximised window is still known as
    // maximised underneath.
    setWindowState(state | Qt::WindowMinimized);
    // The destructor puts the window state back on every way out: the early return, the normal end
    // and an exception raised while printing.
    struct Restore {
        TRepFormDB* form;
        Qt::WindowStates state;
        ~Restore() { form->setWindowState(state); }
    } restore{this, state};
    if (!QuickReport->PreparePrint()) return;
    QuickReport->Print();
    QuickReport->DonePrint();
}

void TRepFormDB::PrinterSetupMIClick()
{
    // The choice is the report's: its next preview and print use it, and the layout file keeps it.
    if (qrd::EditPrinterSetup(QuickReport, PrinterNames ? PrinterNames() : QStringList()))
        QRepDesigner1->SetModified(true);
}

void TRepFormDB::QuickReportBeforePrint(TCustomQuickRep* sender, bool&)
{
    // Runs through the BeforePrint callback, for preview and print alike. The second parameter is
    // unnamed and stays untouched, so this handler does not stop a run.
    for (qrd::TLayoutQuery* query : QRepDesigner1->DataSets())
        sender->AddDataSet(query);
    // The designer may have no data module as owner of its data sets, in which case this step is
    // skipped.
    if (qrd::TDataModule* owner = QRepDesigner1->DataSetOwner)
        for (const auto& dataSet : owner->DataSets)
            sender->AddDataSet(dataSet.get());
    // Looks at modules directly below the application object, not at those nested deeper.
    // CrearDisenador switches UseDataModules on.
    if (QRepDesigner1->UseDataModules && Application)
        for (qrd::TDataModule* module :
             Application->findChildren<qrd::TDataModule*>(Qt::FindDirectChildrenOnly))
            for (const auto& dataSet : module->DataSets)
                sender->AddDataSet(dataSet.get());
}

// ---------------------------------------------------------------------------------------------
// Elements, zoom, bars

void TRepFormDB::placeElement(TDesignState state)
{
    // Needed for requests from the menu, where no button was clicked. Checking a button in code
    // emits no clicked signal, so this does not call itself again. The state must be one of the
    // table's, as others have no button.
    elementButtons_[state]->setChecked(true);
    // From here the designer waits for the place; it reads ShiftPressed, so that flag has to be
    // set before this call.
    QRepDesigner1->SetQRDesignState(unsigned(state));
}

int TRepFormDB::ZoomIncreased(int zoom)
{
    // 100 goes to 200, and 200 to 300 rather than 400. A zoom already at 300 stays there.
    return std::min(zoom * 2, 300);
}

int TRepFormDB::ZoomDecreased(int zoom)
{
    // Divided as a real number, so that an odd zoom keeps its half for the rounding below.
    const double half = zoom / 2.0;
    // A zoom of 20 or less stays as it is, because its half would not be above 10. Starting at 100
    // the steps are 50, 25 and 12, and there it ends.
    if (!(half > 10)) return zoom;
    // Halves to the even number: 12.5 gives 12, 37.5 gives 38.
    const double down = std::floor(half);
    // Half of a whole number is either whole or ends in .5, so this returns the whole halves
    // unchanged and leaves just the ties for the next line.
    if (half - down != 0.5) return int(std::lround(half));
    // From 300 the steps are 150, 75, 38 and 19: the tie 37.5 goes up, since 37 is odd. 21 gives
    // 10, as 10 is even.
    return int(std::fmod(down, 2.0) == 0 ? down : down + 1);
}

void TRepFormDB::zoomTo(int zoom)
{
    // All zoom commands come through here, so page, selection, ruler and scroll position change
    // together.
    QuickReport->SetZoom(zoom);
    QRepDesigner1->RedrawSelection();
    // Reads the zoom back from the report instead of using the argument, so the ruler shows what
    // the report really took.
    RulerPanel1->SetZoom(QuickReport->Zoom());
    // A new zoom changes the width of the page, so the ruler's range and position are matched
    // again.
    Scrollbox1ScrollHorz();
}

void TRepFormDB::Normalgre1Click()
{
    zoomTo(100);
}

void TRepFormDB::Vergrern1Click()
{
    zoomTo(ZoomIncreased(QuickReport->Zoom()));
}

void TRepFormDB::Verkleinern1Click()
{
    zoomTo(ZoomDecreased(QuickReport->Zoom()));
}

// The menu item holds the state and the bar follows it. The handler flips the item itself, which
// is why the menu takes Qt's own toggle back first.
void TRepFormDB::Toolbar1Click()
{
    toolbarItem_->setChecked(!toolbarItem_->isChecked());
    ToolBar->setVisible(toolbarItem_->isChecked());
}

void TRepFormDB::Fonttoolbar1Click()
{
    fontToolbarItem_->setChecked(!fontToolbarItem_->isChecked());
    PropertyPanel->setVisible(fontToolbarItem_->isChecked());
    // The pop-up menu's mark is kept equal to the view menu's.
    propVisible_->setChecked(fontToolbarItem_->isChecked());
}

// Called from the view menu and from the "Visible" item of the bar's own pop-up menu; both end
// with equal marks.
void TRepFormDB::Elementtoolbar1Click()
{
    elementToolbarItem_->setChecked(!elementToolbarItem_->isChecked());
    ElementPanel->setVisible(elementToolbarItem_->isChecked());
    elementVisible_->setChecked(elementToolbarItem_->isChecked());
}

void TRepFormDB::Statusline1Click()
{
    statusLineItem_->setChecked(!statusLineItem_->isChecked());
    StatusLine->setVisible(statusLineItem_->isChecked());
}

void TRepFormDB::PropMenuTopClick()
{
    // The two places are not an exclusive group, so both marks are set here. This also restores
    // the mark if the user chose the place already in use, which Qt has just unchecked.
    propTop_->setChecked(true);
    propBottom_->setChecked(false);
    // Taking the bar out of the main window also hides it, so its visibility is set again from the
    // view menu's item at the end.
    main_->removeToolBar(PropertyPanel);
    main_->addToolBar(Qt::TopToolBarArea, PropertyPanel);
    PropertyPanel->setVisible(fontToolbarItem_->isChecked());
}

void TRepFormDB::PropMenuBottomClick()
{
    // The mirror of PropMenuTopClick: same steps, other area.
    propTop_->setChecked(false);
    propBottom_->setChecked(true);
    main_->removeToolBar(PropertyPanel);
    main_->addToolBar(Qt::BottomToolBarArea, PropertyPanel);
    PropertyPanel->setVisible(fontToolbarItem_->isChecked());
}

void TRepFormDB::Visible1Click()
{
    // The pop-up menu opens on the bar itself, so the bar is visible when this is chosen and the
    // choice can only mean hiding. The view menu brings the bar back.
    PropertyPanel->hide();
    fontToolbarItem_->setChecked(false);
    propVisible_->setChecked(false);
}

void TRepFormDB::TopElementPanelMIClick()
{
    // Moved only if it is somewhere else; in its present place the bar is left alone and just the
    // marks are put right.
    if (main_->toolBarArea(ElementPanel) != Qt::TopToolBarArea) {
        main_->removeToolBar(ElementPanel);
        main_->addToolBar(Qt::TopToolBarArea, ElementPanel);
        // The orientation follows the area, so that the buttons run along the edge where the bar
        // now lies.
        ElementPanel->setOrientation(Qt::Horizontal);
        // Removing the bar has hidden it, so it is shown again only if the view menu says so.
        ElementPanel->setVisible(elementToolbarItem_->isChecked());
    }
    // Set outside the condition, because Qt toggles the clicked item even when the bar does not
    // move.
    elementLeft_->setChecked(false);
    elementTop_->setChecked(true);
}

void TRepFormDB::LeftElementPanelMIClick()
{
    // The same steps as for the top, with the vertical orientation that suits the left edge.
    if (main_->toolBarArea(ElementPanel) != Qt::LeftToolBarArea) {
        main_->removeToolBar(ElementPanel);
        main_->addToolBar(Qt::LeftToolBarArea, ElementPanel);
        ElementPanel->setOrientation(Qt::Vertical);
        ElementPanel->setVisible(elementToolbarItem_->isChecked());
    }
    elementLeft_->setChecked(true);
    elementTop_->setChecked(false);
}

void TRepFormDB::Scrollbox1ScrollHorz()
{
    // The range has to be set before the value, since a scroll bar cuts a value down to its range.
    // If the page scrolls to 400 and the ruler's maximum were still 250, the ruler would stop at
    // 250.
    RulerBox->horizontalScrollBar()->setRange(0, Scrollbox1->horizontalScrollBar()->maximum());
    RulerBox->horizontalScrollBar()->setValue(Scrollbox1->horizontalScrollBar()->value());
}

// ---------------------------------------------------------------------------------------------
// Help and options

void TRepFormDB::Help1Click()
{
    // Opens the topic whose number the window also carries as its HelpContext property.
    if (Application) Application->HelpContext(90001);
}

void TRepFormDB::OptionsSpeedButtonClick()
{
    // The layout counts as changed only if the dialog reports a change; after a cancel neither the
    // flag nor the display is touched.
    if (qrd::DesignRoutines().EditReportOptions(QRepDesigner1, QuickReport)) {
        QRepDesigner1->SetModified(true);
        QRepDesigner1->RedrawSelection();
    }
}

void TRepFormDB::Databases1Click()
{
    // Changes to the data sets mark the layout too, but need no redrawing of the selection here.
    if (qrd::DesignRoutines().EditReportDatabases(QRepDesigner1, QuickReport))
        QRepDesigner1->SetModified(true);
}

void TRepFormDB::Options2Click()
{
    // These options concern the designer, so this handler does not mark the layout as changed. The
    // result is not asked for: ruler and selection are refreshed either way, as the units may be
    // different now.
    qrd::DesignRoutines().EditDesignerOptions(QuickReport, QRepDesigner1);
    RulerPanel1->SetUnit(QuickReport->Units());
    QRepDesigner1->RedrawSelection();
}
