#pragma once
// The banded report engine: a report (paper, margins, columns, units, zoom, options, font, title,
// frame, report functions, data sets), its bands and the printable controls they hold, and the
// generation that turns them into pages over a data set.
//
// Lengths are tenths of a millimetre (254 to the inch), positions from the paper's top-left corner;
// a control's size values are relative to its band (or to the paper for a control placed straight
// on the report page). Pixel geometry is derived at 96 pixels per inch and the report's zoom.

#include "platform/report/Graphics.h"
#include "platform/vcl/Exception.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace db
{
class TDataSet;
class TField;
} // namespace db

namespace qr
{
class PagePicture;
class Expression;
class ExprEnvironment;
class Generator;
} // namespace qr

class ReportEnvironment;

class TCustomQuickRep;
class TQRCustomBand;
class TQRPrintable;
class TQRPrinter;
class TQRExportFilter;
class TQRSubDetail;

// A wrong setting or layout of a report (a column count below 1, an unknown function...).
class EQRError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EQRError"); }
};

// An expression's text, parsed when first needed and again after the text changes; EQRError for a
// wrong expression.
class TQRLazyExpression
{
public:
    TQRLazyExpression();
    ~TQRLazyExpression();
    TQRLazyExpression(const TQRLazyExpression&) = delete;
    TQRLazyExpression& operator=(const TQRLazyExpression&) = delete;

    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    qr::Expression& Compiled();

private:
    QString text_;
    std::unique_ptr<qr::Expression> compiled_;
};

enum TQRUnit { MM = 0, Inches = 1, Pixels = 2 };
enum TQRPaperSize { A4, A3, A5, B5, Letter, Legal, Executive, Custom };
enum TPrinterOrientation { poPortrait, poLandscape };

// Band types; the ordinals are those the layouts store.
enum TQRBandType {
    rbTitle = 0,
    rbPageHeader = 1,
    rbDetail = 2,
    rbPageFooter = 3,
    rbSummary = 4,
    rbGroupHeader = 5,
    rbGroupFooter = 6,
    rbSubDetail = 7,
    rbColumnHeader = 8,
    rbOverlay = 9,
    rbChild = 10,
};

enum TQROption : unsigned { FirstPageHeader = 1, LastPageFooter = 2 };
using TQROptions = unsigned;

// The frame round a report, band or control: which sides are drawn, with what pen.
struct TQRFrame {
    TColor Color = clBlack;
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    TPenStyle Style = psSolid;
    int Width = 1; // pixels at 96 per inch
    QObject* Parent = nullptr;

    bool AnySide() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
    void SetAll(bool draw) { DrawTop = DrawBottom = DrawLeft = DrawRight = draw; }
    // Draws the drawn sides along the box (tenths of a millimetre), inside it.
    void Paint(qr::PagePicture& page, const QRectF& box) const;
};

// Paper size, orientation, margins and columns of a report, in tenths of a millimetre.
class TQRPage
{
public:
    TQRPaperSize PaperSize() const { return paperSize_; }
    // A standard size sets the paper's portrait width and length.
    void SetPaperSize(TQRPaperSize size);
    // A size of our own (portrait width and length); the paper size becomes Custom.
    void SetCustomSize(double width, double length);
    TPrinterOrientation Orientation() const { return orientation_; }
    void SetOrientation(TPrinterOrientation orientation) { orientation_ = orientation; }

    // The paper as it prints, the orientation applied.
    double Width() const { return orientation_ == poPortrait ? width_ : length_; }
    double Length() const { return orientation_ == poPortrait ? length_ : width_; }

    double TopMargin() const { return top_; }
    double BottomMargin() const { return bottom_; }
    double LeftMargin() const { return left_; }
    double RightMargin() const { return right_; }
    // Margins are 0 or more (EQRError otherwise).
    void SetTopMargin(double value);
    void SetBottomMargin(double value);
    void SetLeftMargin(double value);
    void SetRightMargin(double value);
    void SetMargins(double all);

    int Columns() const { return columns_; }
    void SetColumns(int columns); // 1 or more (EQRError otherwise)
    double ColumnSpace() const { return columnSpace_; }
    void SetColumnSpace(double space); // 0 or more

    // Why no layout fits on the page, naming the value (a paper too small or too large, margins
    // that leave no room, columns too narrow); empty when one does.
    QString Unusable() const;
    static constexpr double MinPaper = 100, MaxPaper = 20000; // 1 cm to 2 m
    static constexpr double MinRoom = 100;                    // printable width, length, column

private:
    TQRPaperSize paperSize_ = A4;
    TPrinterOrientation orientation_ = poPortrait;
    double width_ = 2100;
    double length_ = 2970;
    double top_ = 100, bottom_ = 100, left_ = 100, right_ = 100;
    int columns_ = 1;
    double columnSpace_ = 0;
};

// What a report and a band have in common: a colour, a frame and an ordered list of controls (the
// order is the print order and the order the filters walk).
class TQRBasePanel : public QObject
{
    Q_OBJECT
public:
    explicit TQRBasePanel(QObject* owner = nullptr);
    ~TQRBasePanel() override;

    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    TQRFrame& Frame() { return frame_; }
    const TQRFrame& Frame() const { return frame_; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TQRPrintable* Controls(int index) const { return controls_[index]; }
    const std::vector<TQRPrintable*>& ControlList() const { return controls_; }
    // Moves a control to a place in the order (0 = sent to the back, Count - 1 = brought to front).
    void MoveControl(TQRPrintable* control, int index);

    virtual TCustomQuickRep* ParentReport() const = 0;

private:
    friend class TQRPrintable;
    void insertControl(TQRPrintable* control);
    void removeControl(TQRPrintable* control);

    TColor color_ = clWhite;
    TQRFrame frame_;
    std::vector<TQRPrintable*> controls_;
};

// Size values of a printable control, tenths of a millimetre.
struct TQRPrintableSize {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

// Base of every control a band prints. The parent (a band or the report page) owns it and is its
// QObject parent; a band's report is the band's.
class TQRPrintable : public QObject
{
    Q_OBJECT
public:
    explicit TQRPrintable(TQRBasePanel* parent = nullptr);
    ~TQRPrintable() override;

    TQRBasePanel* Parent() const { return parent_; }
    void SetParent(TQRBasePanel* parent);
    TQRCustomBand* ParentBand() const;
    TCustomQuickRep* ParentReport() const;

    const TQRPrintableSize& Size() const { return size_; }
    void SetSize(double left, double top, double width, double height);
    void SetSize(const TQRPrintableSize& size) { size_ = size; }

    // Pixel geometry at the report's zoom.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    TQRFrame& Frame() { return frame_; }
    const TQRFrame& Frame() const { return frame_; }
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font) { font_ = font; }

    // Set when the control has printed all of its content; clear while content is left for the next
    // page, which the engine then prints again from where it stopped.
    bool PrintFinished() const { return printFinished_; }
    void SetPrintFinished(bool finished) { printFinished_ = finished; }

    // Prints the control at the band's print offsets (tenths of a millimetre on the paper).
    virtual void Print(int OfsX, int OfsY);
    // The height the content needs from the control's top when it may stretch its band; the
    // control's own height otherwise.
    virtual double StretchHeight() { return size_.Height; }

protected:
    // The box of the control on the paper for the band's offsets.
    QRectF PrintRect(int OfsX, int OfsY) const;
    // The room the control has below its top in the band being printed (its band's length and
    // expansion), or its own height outside a band.
    double AvailableHeight() const;
    // The background (unless transparent or equal to the parent's colour) and the frame.
    // Whether the control's own colour shows under it: not transparent, and not the colour of what
    // lies under it.
    bool ShowsBackground() const;
    void PaintBackground(const QRectF& box) const;
    void PaintFrame(const QRectF& box) const;
    // A line of text: drawn into the page and handed to the export filter. X is the reference point
    // of the alignment (left end, right end or centre), Y the top of the text.
    void PrintText(double x, double y, TAlignment alignment, const QString& text, const QRectF& clip) const;
    qr::PagePicture* Canvas() const;

private:
    TQRBasePanel* parent_ = nullptr;
    TQRPrintableSize size_{0, 0, 65 * 254.0 / 96, 17 * 254.0 / 96};
    bool enabled_ = true;
    int tag_ = 0;
    TColor color_ = clWhite;
    bool transparent_ = false;
    TQRFrame frame_;
    TFont font_;
    bool printFinished_ = true;
};

class TQRChildBand;

class TQRCustomBand : public TQRBasePanel
{
    Q_OBJECT
public:
    explicit TQRCustomBand(TCustomQuickRep* report = nullptr, TQRBandType type = rbDetail);
    ~TQRCustomBand() override;

    TCustomQuickRep* ParentReport() const override { return report_; }
    // Places the band on a report (at the end of its band list), or takes it off with null.
    void SetParentReport(TCustomQuickRep* report);

    TQRBandType BandType() const { return bandType_; }
    void SetBandType(TQRBandType type) { bandType_ = type; }

    // The band's length, tenths of a millimetre ("Size.Length"), and in pixels at the zoom.
    double Length() const { return length_; }
    void SetLength(double length);
    int Height() const;
    void SetHeight(int pixels);
    // The width the band prints in: the paper less the margins, divided among the columns for the
    // bands that print in columns. Tenths of a millimetre, and pixels at the zoom.
    double BandWidth() const;
    int Width() const;
    bool PrintsInColumns() const;

    bool ForceNewPage() const { return forceNewPage_; }
    void SetForceNewPage(bool force) { forceNewPage_ = force; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The band printed right after this one, when a child band names this band as its parent.
    TQRChildBand* ChildBand() const { return child_; }
    bool HasChild() const { return child_ != nullptr; }

    // While the band prints: its expansion beyond its length, whether it can grow by an amount within
    // the page, and growing (the result is the total expansion).
    double Expanded() const { return expanded_; }
    bool CanExpand(double amount) const;
    double ExpandBand(double amount);

    // Raised before the band prints; clearing PrintBand skips it (its child band too).
    std::function<void(TQRCustomBand* sender, bool& printBand)> BeforePrint;
    std::function<void(TQRCustomBand* sender, bool printed)> AfterPrint;

private:
    friend class TQRChildBand;
    friend class qr::Generator;
    TCustomQuickRep* report_ = nullptr;
    TQRBandType bandType_;
    double length_ = 40 * 254.0 / 96;
    bool forceNewPage_ = false;
    bool enabled_ = true;
    TQRChildBand* child_ = nullptr;
    double expanded_ = 0;
    double expandLimit_ = 0; // the most the band may grow while it prints
};

// A band of any type.
class TQRBand : public TQRCustomBand
{
    Q_OBJECT
public:
    explicit TQRBand(TCustomQuickRep* report = nullptr, TQRBandType type = rbDetail)
        : TQRCustomBand(report, type)
    {
    }
};

// Printed right after its parent band, whenever that prints.
class TQRChildBand : public TQRCustomBand
{
    Q_OBJECT
public:
    explicit TQRChildBand(TCustomQuickRep* report = nullptr);
    ~TQRChildBand() override;
    TQRCustomBand* ParentBand() const { return parentBand_; }
    // A band has one child at most: linking takes the child from a previous one. A parent that
    // is this band or hangs below it would close a ring (EQRError).
    void SetParentBand(TQRCustomBand* band);
    bool WouldLoop(const TQRCustomBand* band) const;

private:
    friend class TQRCustomBand;
    TQRCustomBand* parentBand_ = nullptr;
};

// A group header: printed when the value of its expression changes, its footer band before the
// next header and after the last record. Groups of one master nest in the order of the bands.
class TQRGroup : public TQRCustomBand
{
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
public:
    explicit TQRGroup(TCustomQuickRep* report = nullptr);
    ~TQRGroup() override;

    const QString& Expression() const { return expression_.Text(); }
    void SetExpression(const QString& expression) { expression_.SetText(expression); }
    TQRCustomBand* FooterBand() const { return footer_; }
    void SetFooterBand(TQRCustomBand* footer) { footer_ = footer; }
    // The report (null) or the sub-detail whose records the group follows.
    TQRSubDetail* Master() const { return master_; }
    void SetMaster(TQRSubDetail* master) { master_ = master; }

    qr::Expression& Compiled() { return expression_.Compiled(); }

private:
    TQRLazyExpression expression_;
    QPointer<TQRCustomBand> footer_;
    QPointer<TQRSubDetail> master_;
};

// Prints its data set's records after each record of its master (the report, or another
// sub-detail), between a header and a footer band.
class TQRSubDetail : public TQRCustomBand
{
    Q_OBJECT
public:
    explicit TQRSubDetail(TCustomQuickRep* report = nullptr);

    db::TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(db::TDataSet* dataSet) { dataSet_ = dataSet; }
    // Null for the report's main data set.
    TQRSubDetail* Master() const { return master_; }
    void SetMaster(TQRSubDetail* master) { master_ = master; }
    TQRCustomBand* HeaderBand() const { return header_; }
    void SetHeaderBand(TQRCustomBand* band) { header_ = band; }
    TQRCustomBand* FooterBand() const { return footer_; }
    void SetFooterBand(TQRCustomBand* band) { footer_ = band; }
    // Prints the header and footer also for a master record without details.
    bool PrintIfEmpty() const { return printIfEmpty_; }
    void SetPrintIfEmpty(bool print) { printIfEmpty_ = print; }
    // The master-detail link: the detail records printed for a master record are those whose
    // fields equal the master's, pair by pair. Without a link every record prints each time.
    void SetLink(const QStringList& masterFields, const QStringList& detailFields);
    const QStringList& MasterFields() const { return masterFields_; }
    const QStringList& DetailFields() const { return detailFields_; }

private:
    db::TDataSet* dataSet_ = nullptr;
    QPointer<TQRSubDetail> master_;
    QPointer<TQRCustomBand> header_;
    QPointer<TQRCustomBand> footer_;
    bool printIfEmpty_ = false;
    QStringList masterFields_;
    QStringList detailFields_;
};

struct TQRPrinterSettings {
    int PrinterIndex = -1; // in the system's printer list; -1 the default printer
    int Copies = 1;
};

// A report function: a name the report's expressions may use. An entry without an expression
// names one of the evaluator's own (PAGENUMBER, COLUMNNUMBER, REPORTTITLE).
struct TQRFunction {
    QString Name;
    QString Expression;
};

class TCustomQuickRep : public TQRBasePanel
{
    Q_OBJECT
public:
    explicit TCustomQuickRep(QObject* owner = nullptr);
    ~TCustomQuickRep() override;

    TCustomQuickRep* ParentReport() const override { return const_cast<TCustomQuickRep*>(this); }

    TQRPage& Page() { return page_; }
    const TQRPage& Page() const { return page_; }
    TQRUnit Units() const { return units_; }
    void SetUnits(TQRUnit units) { units_ = units; }
    int Zoom() const { return zoom_; }
    void SetZoom(int percent); // 1 or more (EQRError otherwise)
    TQROptions Options() const { return options_; }
    void SetOptions(TQROptions options) { options_ = options; }
    bool HasOption(TQROption option) const { return (options_ & option) != 0; }
    bool PrintIfEmpty() const { return printIfEmpty_; }
    void SetPrintIfEmpty(bool print) { printIfEmpty_ = print; }
    bool SnapToGrid() const { return snapToGrid_; }
    void SetSnapToGrid(bool snap) { snapToGrid_ = snap; }
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font) { font_ = font; }
    const QString& ReportTitle() const { return title_; }
    void SetReportTitle(const QString& title) { title_ = title; }

    const QVector<TQRFunction>& Functions() const { return functions_; }
    // Adds the function, or replaces the expression of the one of that name.
    void SetFunction(const QString& name, const QString& expression = QString());
    void ClearFunctions();

    // The data set whose records the detail band prints; and the other data sets the report's
    // expressions may name (adding one already there changes nothing).
    db::TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(db::TDataSet* dataSet) { dataSet_ = dataSet; }
    const QList<db::TDataSet*>& DataSets() const { return dataSets_; }
    void AddDataSet(db::TDataSet* dataSet);
    void ClearDataSets() { dataSets_.clear(); }
    db::TDataSet* FindDataSet(const QString& name) const;

    TQRPrinterSettings& PrinterSettings() { return printerSettings_; }

    // Raised when a generation starts; clearing PrintReport cancels it.
    std::function<void(TCustomQuickRep* sender, bool& printReport)> BeforePrint;
    // Without a data set: asked before each detail band; the detail prints while MoreData is set.
    // Without either, the detail band prints once.
    std::function<void(TCustomQuickRep* sender, bool& moreData)> OnNeedData;

    int BandCount() const { return static_cast<int>(bands_.size()); }
    TQRCustomBand* Bands(int index) const { return bands_[index]; }
    const std::vector<TQRCustomBand*>& BandList() const { return bands_; }
    // The first enabled band of a type, or null.
    TQRCustomBand* BandOfType(TQRBandType type) const;

    // Geometry: the paper less the margins; one column's width.
    double PrintableWidth() const;
    double ColumnWidth() const;
    // Tenths of a millimetre to the report's units and back (pixels at the zoom).
    double ToUnits(double value) const;
    double FromUnits(double value) const;
    double PageWidthInUnits() const { return ToUnits(page_.Width()); }
    double PageLengthInUnits() const { return ToUnits(page_.Length()); }
    // Tenths of a millimetre to pixels at the zoom, rounded; and back.
    int ToPixels(double value) const;
    double FromPixels(int pixels) const;

    // BeforePrint, opens the data sets that are closed and generates the pages. False when there is
    // nothing to print (the event cancelled it, or no page resulted). Failures of the data sets
    // raise.
    bool PreparePrint();
    // Generates the pages again (the data sets must be open).
    void Prepare();
    // Shows the pages in the engine's preview window, modally; prepares them first when needed.
    void Preview();
    // Prints the pages on the printer of PrinterSettings; prepares them first when needed.
    void Print();
    // The printer set-up dialog; its choice becomes PrinterSettings.PrinterIndex. False when cancelled.
    bool PrinterSetup();
    // The prepared pages onto a printer (or a PDF printer), one sheet each.
    void PrintPages(QPrinter& printer);
    // Frees the pages and closes the data sets PreparePrint opened.
    void DonePrint();
    // A generation that drives the filter page by page: a first pass counts the pages, so that the
    // page count is known when Start is called, the second hands over the texts. The filter
    // belongs to the caller.
    void ExportToFilter(TQRExportFilter* filter);

    // The printer object of the last generation (its pages) or of the one running; null before.
    TQRPrinter* QRPrinter() const { return printer_.get(); }
    bool Prepared() const { return printer_ != nullptr && !running_; }

    // State of the generation that runs.
    bool Printing() const { return running_; }
    bool Exporting() const { return exportFilter_ != nullptr; }
    TQRExportFilter* ExportFilter() const { return exportFilter_; }
    double CurrentX() const { return currentX_; }
    double CurrentY() const { return currentY_; }
    int PageNumber() const { return pageNumber_; }
    int ColumnNumber() const { return columnNumber_; }
    int RecordNumber() const { return recordNumber_; }
    int RecordCount() const;
    TQRCustomBand* CurrentBand() const { return currentBand_; }

    // Evaluates a text in the report's terms (fields, functions, PAGENUMBER...). Raises EQRError for
    // a wrong expression.
    QVariant Evaluate(const QString& expression);
    // What the names of the report's expressions mean (fields, functions, PAGENUMBER...).
    const qr::ExprEnvironment& Environment();

private:
    friend class TQRCustomBand;
    friend class TQRPrintable;
    friend class qr::Generator;
    friend class ReportEnvironment;
    void insertBand(TQRCustomBand* band);
    void removeBand(TQRCustomBand* band);
    // One run over the data into a new printer object, which it returns.
    // keepPages: whether the finished pages are kept for a preview or print; a run into a filter
    // needs only the page being made.
    std::unique_ptr<TQRPrinter> runGeneration(TQRExportFilter* filter, int knownPages, bool keepPages);
    void ensurePrepared();

    TQRPage page_;
    TQRUnit units_ = MM;
    int zoom_ = 100;
    TQROptions options_ = FirstPageHeader | LastPageFooter;
    bool printIfEmpty_ = true;
    bool snapToGrid_ = true;
    TFont font_;
    QString title_;
    QVector<TQRFunction> functions_;
    db::TDataSet* dataSet_ = nullptr;
    QList<db::TDataSet*> dataSets_;
    QList<db::TDataSet*> openedByPrepare_;
    TQRPrinterSettings printerSettings_;
    std::vector<TQRCustomBand*> bands_;

    std::unique_ptr<TQRPrinter> printer_;
    bool running_ = false;
    TQRExportFilter* exportFilter_ = nullptr;
    double currentX_ = 0;
    double currentY_ = 0;
    int pageNumber_ = 0;
    int columnNumber_ = 1;
    int recordNumber_ = 0;
    TQRCustomBand* currentBand_ = nullptr;
    int functionDepth_ = 0;
    std::unique_ptr<ReportEnvironment> environment_;
};

// The report as a form holds it.
class TQuickRep : public TCustomQuickRep
{
    Q_OBJECT
public:
    using TCustomQuickRep::TCustomQuickRep;
};
