#pragma once
// The layout designer window: the design report with its sample page, the designer with its tool,
// property and element bars, the ruler and design area, the layout files, preview and print, and
// the export-filter component whose settings the window's creation writes into the global ones.

#include "filters/JxQrFilters.h"
#include "platform/designer/DesignDialogs.h"
#include "platform/designer/DesignSurface.h"
#include "platform/designer/FileDialog.h"
#include "platform/designer/QRepDesigner.h"
#include "platform/report/QRExport.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/Forms.h"

#include <QStringList>

#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace layouts
{
// The designer with the settings every layout window of the program gives it.
qrd::TQRepDesigner* CrearDisenador(QWidget* owner, TDesignQuickReport* report,
                                   qrd::TRuntimeMessages messages);
// The engine's own text, CSV (comma-separated) and HTML filters, as every layout window offers them.
void CrearFiltrosDelMotor(QObject* owner);
} // namespace layouts

class TRepFormDB : public TForm
{
    Q_OBJECT
public:
    explicit TRepFormDB(QWidget* owner = nullptr);
    ~TRepFormDB() override;

    // Components, named as the form stores them.
    TDesignQuickReport* QuickReport = nullptr;
    qrd::TQRepDesigner* QRepDesigner1 = nullptr;
    TJxQRFilters* JxQRFilters = nullptr;
    qrd::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TSaveDialog* SaveDialog1 = nullptr;
    qrd::TRulerPanel* RulerPanel1 = nullptr;
    qrd::TEventScrollbox* Scrollbox1 = nullptr;
    QScrollArea* RulerBox = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolBar* PropertyPanel = nullptr;
    QToolBar* ElementPanel = nullptr;
    QStatusBar* StatusLine = nullptr;
    QLabel* TypeLabel = nullptr;
    QLineEdit* AllEdit = nullptr;
    QComboBox* AllComboBox = nullptr;
    QComboBox* FontComboBox = nullptr;
    QComboBox* FontSizeComboBox = nullptr;
    QToolButton* BoldSpeedButton = nullptr;
    QToolButton* ItalicSpeedButton = nullptr;
    QToolButton* UnderlineSpeedButton = nullptr;
    QToolButton* TextLeftAlignButton = nullptr;
    QToolButton* TextCenterAlignButton = nullptr;
    QToolButton* TextRightAlignButton = nullptr;
    QToolButton* FrameSpeedButton = nullptr;
    QToolButton* SBPropSaveReport = nullptr;
    QLabel* NameLabel = nullptr;
    QLabel* XPosLabel = nullptr;
    QLabel* YPosLabel = nullptr;

    const QString& FileName() const { return FFileName; }
    const QStringList& History() const { return *FHistory; }
    const QString& SavedHelpFile() const { return FSavedHelpFile; }
    // What the save dialog proposes: the file being edited, else a file of the configuration folder
    // named after the layout.
    QString SaveProposal() const;

    // Handlers.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void LoadSpeedButtonClick();
    void SaveSpeedButtonClick();
    void SaveAsMIClick();
    void NewMIClick();
    void PreviewSpeedButtonClick();
    void PrintSpeedButtonClick();
    void PrinterSetupMIClick();
    void ExitMIClick();
    void Toolbar1Click();
    void Fonttoolbar1Click();
    void Elementtoolbar1Click();
    void Statusline1Click();
    void Normalgre1Click();
    void Vergrern1Click();
    void Verkleinern1Click();
    void Options2Click();
    void OptionsSpeedButtonClick();
    void Databases1Click();
    void Help1Click();
    void PropMenuTopClick();
    void PropMenuBottomClick();
    void Visible1Click();
    void TopElementPanelMIClick();
    void LeftElementPanelMIClick();
    void Scrollbox1ScrollHorz();
    void QuickReportBeforePrint(TCustomQuickRep* sender, bool& printReport);
    // Answers the filters' question about a picture; it outlives the window, so it uses nothing but
    // its arguments.
    static void JxQRFiltersEncodeGraphic(TJxQRExportFilter* Sender, QObject* AObject, bool& UniqueImage,
                                         int& ReuseImageIndex);

    // Property bar and status line.
    void QRepDesigner1SelectionChanged(qrd::TQRepDesigner* sender, int count);
    void AllEditChange();
    void AllComboBoxChange();
    void QRepDesigner1ShowInfo(QObject* element, bool& handled);
    void QRepDesigner1EditProperties(qrd::TQRepDesigner* sender, QObject* element, bool& changed);
    void FrameSpeedButtonClick();

    // Zoom steps: halves go to the even number.
    static int ZoomIncreased(int zoom);
    static int ZoomDecreased(int zoom);
    // The status line's text of a position: pixels and centimetres at 96 per inch.
    static QString PositionText(int pixels);

    // The system's printers, as the printer set-up lists them (a seam for tests).
    static std::function<QStringList()> PrinterNames;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildPropertyPanel();
    void buildElementPanel();
    void buildStatusLine();
    void buildDesignArea();
    void buildSamplePage();
    void applyFilterSettings();
    // The guard of Load and New: true to go on.
    bool confirmDiscard();
    // Saves as Save does; false when the save dialog was cancelled.
    bool saveLayout(bool askName);
    void zoomTo(int zoom);
    void placeElement(qrd::TDesignState state);
    void setAlignmentDown(QObject* element);
    void listFields(QObject* element);

    QMainWindow* main_ = nullptr;
    QString FFileName;
    QString FSavedHelpFile;
    QStringList* FHistory = nullptr;
    QButtonGroup* elementGroup_ = nullptr;
    std::map<qrd::TDesignState, QToolButton*> elementButtons_;
    QToolButton* normalButton_ = nullptr;
    QAction* toolbarItem_ = nullptr;
    QAction* fontToolbarItem_ = nullptr;
    QAction* elementToolbarItem_ = nullptr;
    QAction* statusLineItem_ = nullptr;
    QAction* propTop_ = nullptr;
    QAction* propBottom_ = nullptr;
    QAction* propVisible_ = nullptr;
    QAction* elementTop_ = nullptr;
    QAction* elementLeft_ = nullptr;
    QAction* elementVisible_ = nullptr;
    QMenu* alignMenu_ = nullptr;
    QMenu* centerMenu_ = nullptr;
    QMenu* bandCenterMenu_ = nullptr;
    QMenu* spaceMenu_ = nullptr;
    std::map<qrd::TDesignCommand, QAction*> commands_;
    bool closing_ = false;
    bool filling_ = false;
};

// The window's one instance, cleared when it goes.
extern TRepFormDB* RepFormDB;
