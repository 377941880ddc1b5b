#pragma once
// The layout designer: it designs one report (placing, selecting, moving, sizing and aligning its
// bands and elements through its design surface), keeps the report's queries, loads and saves
// layout files, and carries out the commands of the controls bound to it.

#include "platform/designer/LayoutFile.h"
#include "platform/designer/Messages.h"
#include "platform/designer/QRDesign.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QWidget;

namespace qrd
{

class TQRepDesigner;

// A component that owns data sets: a data module of the program or a holder of a form's queries.
class TDataModule : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::vector<std::unique_ptr<db::TDataSet>> DataSets;
};

// The marks round the selected elements.
class TSelectionHandles
{
public:
    explicit TSelectionHandles(TQRepDesigner& designer) : designer_(designer) {}
    // Takes the marks off every element, raising the selection event.
    void Detach();
    void DetachWithoutEvents();
    void AttachWithoutEvents(QObject* element);

private:
    TQRepDesigner& designer_;
};

enum class TDesignCommand {
    Cut,
    Copy,
    Paste,
    Delete,
    AlignLeft,
    AlignRight,
    AlignTop,
    AlignBottom,
    CenterHorizontally,
    CenterVertically,
    BandCenterHorizontally,
    BandCenterVertically,
    SpaceHorizontally,
    SpaceVertically,
    SendToBack,
    BringToFront,
};

class TQRepDesigner : public QObject
{
    Q_OBJECT
public:
    explicit TQRepDesigner(QObject* owner = nullptr);
    ~TQRepDesigner() override;

    // Settings.
    bool SaveBackupFiles = false;
    bool AllowNewCalcFields = false;
    bool AutoEditAfterInsert = false;
    bool AllowBlockEdit = false;
    int GridSizeX = 4;
    int GridSizeY = 4;
    int KeyboardMoveX = 1;
    int KeyboardMoveY = 1;
    int MinElementWidth = 5;
    int MinElementHeight = 5;
    bool ShowBandNames = true;
    TFont BandNameFont{QStringLiteral("MS Sans Serif"), 8, 0, clSilver};
    bool ShowComponentFrames = false;
    TColor ComponentFrameColor = clGray;
    TPenStyle ComponentFrameStyle = psDot;
    bool UseDataModules = false;
    TRuntimeMessages RuntimeMessages;
    // The data sets of this component go to the report before it prints (null: none).
    QPointer<TDataModule> DataSetOwner;
    // Whether Shift was held when an element button was pressed: then the designer goes on placing
    // that kind after each click instead of going back to selecting.
    bool ShiftPressed = false;

    TDesignQuickReport* QReport() const { return report_; }
    void SetQReport(TDesignQuickReport* report);

    // The surface the user designs on; made on first use, owned by the parent given then.
    QWidget* Surface(QWidget* parent = nullptr);

    // Layout files. Failures raise Exception with the texts of the message table; a failed load
    // changes nothing of the open layout.
    void LoadReport(const QString& fileName);
    void SaveReport(const QString& fileName);
    // The backup a save keeps of the file it replaces: "NAME.~QR2" beside it.
    static QString BackupFileName(const QString& fileName);

    // The report's queries, owned here.
    std::vector<TLayoutQuery*> DataSets() const;
    TLayoutQuery* AddDataSet(std::unique_ptr<TLayoutQuery> query);
    void RemoveDataSet(TLayoutQuery* query);
    void ClearDataSets();

    // What the next click does.
    void SetQRDesignState(unsigned state);
    TDesignState DesignState() const { return state_; }

    bool Modified() const { return modified_; }
    void SetModified(bool modified);

    // Selection. With nothing selected the report itself is the object of the property dialog.
    const QList<QObject*>& Selection() const { return selection_; }
    int SelectionCount() const { return static_cast<int>(selection_.size()); }
    QObject* GetSelectedElement() const { return selection_.size() == 1 ? selection_.front() : nullptr; }
    // Selects one object (or adds it, or takes it away when it is there, with toggle).
    void Select(QObject* object, bool toggle = false);
    void SetSelection(const QList<QObject*>& objects);
    void ClearSelection();
    TSelectionHandles& Handles() { return handles_; }
    void RedrawSelection();

    // Places an object of the current kind at a point of the surface (pixels at the zoom); the new
    // object, or null when nothing is placed.
    QObject* PlaceAt(const QPoint& point);
    // Moves the selected elements, or sizes them (pixels at the zoom); locked ones stay.
    void MoveSelection(int dx, int dy);
    void ResizeSelection(int dw, int dh);
    // Sets the bounds of an element in pixels of its parent, on the grid when snap is wanted and
    // never below the minimum size.
    void SetElementBounds(TQRPrintable* element, QRect bounds, bool snap);

    void Execute(TDesignCommand command);
    bool CommandEnabled(TDesignCommand command) const;
    // The action or button carries out the command; its enabled state follows the selection.
    void BindAction(TDesignCommand command, QAction* action);
    void BindButton(TDesignCommand command, QAbstractButton* button);
    // The select button goes down whenever the designer goes back to selecting.
    void BindSelectButton(QAbstractButton* button);
    // The font boxes and buttons show the first selected element's font and apply to all selected.
    void BindFontControls(QComboBox* name, QComboBox* size, QAbstractButton* bold, QAbstractButton* italic,
                          QAbstractButton* underline);
    void BindAlignmentButtons(QAbstractButton* left, QAbstractButton* center, QAbstractButton* right);

    // The dialog of an object (the report with null), through OnEditProperties; true when changed.
    bool EditProperties(QObject* object);
    void ShowInfo(QObject* element);

    // Geometry of the surface: the design order of the bands and where each band and element is.
    std::vector<TQRCustomBand*> DesignBands() const;
    QRect BandRect(const TQRCustomBand* band) const;
    QRect ElementRect(const TQRPrintable* element) const;
    QSize SurfaceSize() const;
    // The topmost element at a point, else the band, else null.
    QObject* ObjectAt(const QPoint& point) const;
    TQRCustomBand* BandAt(const QPoint& point) const;

    std::function<void(QObject* element, bool& handled)> OnShowInfo;
    std::function<void(TQRepDesigner* sender, QObject* element, bool& changed)> OnEditProperties;
    std::function<void(TQRepDesigner* sender, int count)> OnSelectionChanged;
    // A passing text for the status line.
    std::function<void(const QString& text)> OnStatusText;
    // Tells that an element cannot go outside the bands.
    void TellOutsideBands();

signals:
    // The layout changed in a way the surface shows.
    void Changed();
    void StateChanged(unsigned state);

private slots:
    void forget(QObject* gone);

private:
    friend class TSelectionHandles;
    void selectionChanged(bool raise = true);
    void updateBoundControls();
    void applyFont(const std::function<void(TFont&)>& change);
    QList<TQRPrintable*> selectedElements() const;
    void align(TDesignCommand command);
    void space(bool horizontal);
    void copyToClipboard();
    void paste();
    TQRBasePanel* pasteTarget() const;
    void deleteSelection();
    int snap(int value, int grid) const;

    QPointer<TDesignQuickReport> report_;
    QPointer<QWidget> surface_;
    std::vector<std::unique_ptr<TLayoutQuery>> dataSets_;
    TDesignState state_ = TDesignState::Select;
    bool modified_ = false;
    QList<QObject*> selection_;
    TSelectionHandles handles_{*this};
    std::vector<std::pair<TDesignCommand, QPointer<QObject>>> bound_;
    QPointer<QAbstractButton> selectButton_;
    QPointer<QComboBox> fontName_, fontSize_;
    QPointer<QAbstractButton> bold_, italic_, underline_, alignLeft_, alignCenter_, alignRight_;
    bool updatingControls_ = false;
    QPointer<TQRBasePanel> copiedFrom_;
};

// The bands in the order the designer shows them, top to bottom.
std::vector<TQRCustomBand*> DesignOrder(const TCustomQuickRep& report);
// An element of the page of a report that has bands goes into the band under its position, as the
// designer shows it; ELayoutFormat when no band is there. A report of no band keeps its page.
void PlaceElementsInBands(TCustomQuickRep& report);

// The MIME type of elements on the clipboard.
inline constexpr char ElementsMimeType[] = "application/x-nuvrel-qr2-elements";

} // namespace qrd
