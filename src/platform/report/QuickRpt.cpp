/*
 * Holds the report model (paper, bands, controls, expressions) and turns it into pages.
 * PreparePrint opens the data sets and calls Prepare; runGeneration installs a fresh printer
 * object and lets Generator walk the records, print bands down the page and start columns or pages
 * as room runs out. Controls draw into the open page through Canvas and, during an export, also
 * into the filter. Preview and Print use the prepared pages, while ExportToFilter generates the
 * report twice. Lengths are tenths of a millimetre; pixels appear at the edges of the interface.
 */
#include "platform/report/QuickRpt.h"

#include "platform/db/DataSet.h"
#include "platform/report/Expr.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRCtrls.h"
#include "platform/report/QRExport.h"
#include "platform/report/QRPrev.h"
#include "platform/report/QRPrntr.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <map>

// ---------------------------------------------------------------------------------------------
// Frame and page

void TQRFrame::Paint(qr::PagePicture& page, const QRectF& box) const
{
    if (!AnySide() || Style == psClear) return;
    const double w = qr::PixelsToUnits(std::max(1, Width));
    const double half = w / 2;
    // The lines' centres sit half a pen width inside the box, so a thick frame stays within it.
    // Lines run the full length of the sides, which closes the corners.
    const double l = box.left() + half, r = box.right() - half, t = box.top() + half,
                 b = box.bottom() - half;
    if (DrawTop) page.Line(box.left(), t, box.right(), t, Color, w, Style);
    if (DrawBottom) page.Line(box.left(), b, box.right(), b, Color, w, Style);
    if (DrawLeft) page.Line(l, box.top(), l, box.bottom(), Color, w, Style);
    if (DrawRight) page.Line(r, box.top(), r, box.bottom(), Color, w, Style);
}

// Takes the dimensions from the table, in tenths of a millimetre. A size that is not listed keeps
// the present width and length and changes just the stored name.
void TQRPage::SetPaperSize(TQRPaperSize size)
{
    struct Paper {
        TQRPaperSize size;
        double width, length;
    };
    static constexpr Paper papers[] = {
        {A4, 2100, 2970},     {A3, 2970, 4200},    {A5, 1480, 2100},        {B5, 1820, 2570},
        {Letter, 2159, 2794}, {Legal, 2159, 3556}, {Executive, 1842, 2667},
    };
    for (const Paper& paper : papers) {
        if (paper.size != size) continue;
        width_ = paper.width;
        length_ = paper.length;
    }
    paperSize_ = size;
}

void TQRPage::SetCustomSize(double width, double length)
{
    // Both values are checked before either is stored, so a refused size leaves the page as it
    // was.
    if (width <= 0 || length <= 0)
        throw EQRError(QStringLiteral("Tamaño de papel no válido: %1 x %2").arg(width).arg(length));
    width_ = width;
    length_ = length;
    paperSize_ = Custom;
}

namespace
{

// Returns the value so that a setter can check and assign in one step; when it raises, the old
// margin stays.
double checkedMargin(double value)
{
    if (value < 0) throw EQRError(QStringLiteral("Margen no válido: %1").arg(value));
    return value;
}

} // namespace

void TQRPage::SetTopMargin(double value)
{
    top_ = checkedMargin(value);
}
void TQRPage::SetBottomMargin(double value)
{
    bottom_ = checkedMargin(value);
}
void TQRPage::SetLeftMargin(double value)
{
    left_ = checkedMargin(value);
}
void TQRPage::SetRightMargin(double value)
{
    right_ = checkedMargin(value);
}

void TQRPage::SetMargins(double all)
{
    // Checked once before the first assignment, so a bad value changes none of the four.
    checkedMargin(all);
    top_ = bottom_ = left_ = right_ = all;
}

void TQRPage::SetColumns(int columns)
{
    // At least one column is required because the column width is divided by this number.
    if (columns < 1) throw EQRError(QStringLiteral("Número de columnas no válido: %1").arg(columns));
    columns_ = columns;
}

void TQRPage::SetColumnSpace(double space)
{
    if (space < 0) throw EQRError(QStringLiteral("Espacio entre columnas no válido: %1").arg(space));
    columnSpace_ = space;
}

namespace
{

// Text for the messages: 2100 gives "210 mm" and 2159 gives "215.9 mm".
QString mm(double tenths)
{
    return QStringLiteral("%1 mm").arg(QString::number(tenths / 10, 'g', 8));
}

} // namespace

// Returns the first reason why nothing can be printed on this page, or an empty string when it
// can. The checks go from the paper to the margins to the columns, so a later message can take the
// earlier values as good.
QString TQRPage::Unusable() const
{
    const struct {
        const char* what;
        double value;
    } papers[] = {{"El ancho", Width()}, {"El largo", Length()}};
    for (const auto& paper : papers)
        if (!(paper.value >= MinPaper && paper.value <= MaxPaper))
            return QStringLiteral("%1 del papel (%2) está fuera de los límites (%3 a %4)")
                .arg(QLatin1String(paper.what), mm(paper.value), mm(MinPaper), mm(MaxPaper));
    if (Width() - left_ - right_ < MinRoom)
        return QStringLiteral("Los márgenes izquierdo (%1) y derecho (%2) no dejan espacio en el ancho "
                              "del papel (%3)")
            .arg(mm(left_), mm(right_), mm(Width()));
    if (Length() - top_ - bottom_ < MinRoom)
        return QStringLiteral("Los márgenes superior (%1) e inferior (%2) no dejan espacio en el largo "
                              "del papel (%3)")
            .arg(mm(top_), mm(bottom_), mm(Length()));
    // The same division as TCustomQuickRep::ColumnWidth, but without its floor of zero. Paper 2100
    // wide with margins of 100 and three columns 50 apart leaves (2100 - 200 - 100) / 3 = 600 for
    // each.
    const double column = (Width() - left_ - right_ - (columns_ - 1) * columnSpace_) / columns_;
    if (column < MinRoom)
        return QStringLiteral("%1 columnas con %2 entre ellas dejan columnas de %3 (el mínimo es %4)")
            .arg(columns_)
            .arg(mm(columnSpace_), mm(std::max(0.0, column)), mm(MinRoom));
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Panels and printables

TQRBasePanel::TQRBasePanel(QObject* owner) : QObject(owner)
{
    frame_.Parent = this;
}

TQRBasePanel::~TQRBasePanel()
{
    // The controls go with their panel; each one takes itself off the list as it goes.
    while (!controls_.empty())
        delete controls_.back();
}

// List order is printing order, so a control moved towards the end is drawn over those before it.
// The index counts after the control has been taken out: moving A in A, B, C to 2 gives B, C, A,
// and any larger index does the same.
void TQRBasePanel::MoveControl(TQRPrintable* control, int index)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    index = std::clamp(index, 0, static_cast<int>(controls_.size()));
    controls_.insert(controls_.begin() + index, control);
}

void TQRBasePanel::insertControl(TQRPrintable* control)
{
    controls_.push_back(control);
}

void TQRBasePanel::removeControl(TQRPrintable* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

TQRPrintable::TQRPrintable(TQRBasePanel* parent)
{
    frame_.Parent = this;
    SetParent(parent);
}

TQRPrintable::~TQRPrintable()
{
    if (parent_) parent_->removeControl(this);
}

// Leaves the old panel's list before joining the new one, so a control is in one list at a time.
// The early return keeps a repeated call from moving it to the end of its own panel.
void TQRPrintable::SetParent(TQRBasePanel* parent)
{
    if (parent == parent_) return;
    if (parent_) parent_->removeControl(this);
    parent_ = parent;
    // The panel owns the control, also as its QObject parent, so findChild reaches it by name.
    QObject::setParent(parent);
    if (parent_) parent_->insertControl(this);
}

// Null for a control that lies directly on the report rather than on a band.
TQRCustomBand* TQRPrintable::ParentBand() const
{
    return qobject_cast<TQRCustomBand*>(parent_);
}

TCustomQuickRep* TQRPrintable::ParentReport() const
{
    return parent_ ? parent_->ParentReport() : nullptr;
}

// Negative widths and heights become 0; the position may be negative.
void TQRPrintable::SetSize(double left, double top, double width, double height)
{
    size_ = {left, top, std::max(0.0, width), std::max(0.0, height)};
}

namespace
{

// With a report the result includes its zoom; a control without one is measured at 100 %.
// Positions are stored in units, so changing the zoom moves nothing on paper.
int toPixels(const TQRPrintable& control, double units)
{
    const TCustomQuickRep* report = control.ParentReport();
    return report ? report->ToPixels(units) : static_cast<int>(std::lround(qr::UnitsToPixels(units)));
}

double fromPixels(const TQRPrintable& control, int pixels)
{
    const TCustomQuickRep* report = control.ParentReport();
    return report ? report->FromPixels(pixels) : qr::PixelsToUnits(pixels);
}

} // namespace

int TQRPrintable::Left() const
{
    return toPixels(*this, size_.Left);
}
int TQRPrintable::Top() const
{
    return toPixels(*this, size_.Top);
}
int TQRPrintable::Width() const
{
    return toPixels(*this, size_.Width);
}
int TQRPrintable::Height() const
{
    return toPixels(*this, size_.Height);
}

void TQRPrintable::SetBounds(int left, int top, int width, int height)
{
    SetSize(fromPixels(*this, left), fromPixels(*this, top), fromPixels(*this, width),
            fromPixels(*this, height));
}

void TQRPrintable::SetLeft(int left)
{
    size_.Left = fromPixels(*this, left);
}
void TQRPrintable::SetTop(int top)
{
    size_.Top = fromPixels(*this, top);
}
void TQRPrintable::SetWidth(int width)
{
    size_.Width = std::max(0.0, fromPixels(*this, width));
}
void TQRPrintable::SetHeight(int height)
{
    size_.Height = std::max(0.0, fromPixels(*this, height));
}

// The offsets are whole numbers but still in report units, not pixels, so a band's position is
// rounded to a tenth of a millimetre for its controls.
QRectF TQRPrintable::PrintRect(int OfsX, int OfsY) const
{
    return QRectF(OfsX + size_.Left, OfsY + size_.Top, size_.Width, size_.Height);
}

double TQRPrintable::AvailableHeight() const
{
    const TQRCustomBand* band = ParentBand();
    if (!band) return size_.Height;
    // Counts the growth the band already has, so a control can use room that another one asked
    // for. A band of 200 grown by 80 leaves a control at 50 a height of 230.
    return std::max(0.0, band->Length() + band->Expanded() - size_.Top);
}

// Null when no page is being made, so callers test it before drawing.
qr::PagePicture* TQRPrintable::Canvas() const
{
    const TCustomQuickRep* report = ParentReport();
    return report && report->QRPrinter() ? report->QRPrinter()->Canvas() : nullptr;
}

bool TQRPrintable::ShowsBackground() const
{
    if (transparent_ || color_ == clNone) return false;
    // Compared as resolved colours, so a system colour equal to the panel's is recognised. A
    // background that would not show is neither drawn nor passed on to the filter.
    const TColor under = parent_ ? ColorToRGB(parent_->Color()) : clWhite;
    return ColorToRGB(color_) != under;
}

void TQRPrintable::PaintBackground(const QRectF& box) const
{
    qr::PagePicture* page = Canvas();
    if (!page || !ShowsBackground()) return;
    page->Rect(box, TPen{clBlack, 0, psClear}, TBrush{color_, bsSolid});
}

void TQRPrintable::PaintFrame(const QRectF& box) const
{
    if (qr::PagePicture* page = Canvas()) frame_.Paint(*page, box);
}

void TQRPrintable::PrintText(double x, double y, TAlignment alignment, const QString& text,
                             const QRectF& clip) const
{
    if (text.isEmpty()) return;
    TCustomQuickRep* report = ParentReport();
    if (!report) return;
    // The page and the filter get the same text, position and clip. The filter is told clNone when
    // the background does not show.
    if (qr::PagePicture* page = Canvas()) page->Text(x, y, font_, alignment, text, clip);
    if (TQRExportFilter* filter = report->ExportFilter())
        filter->ClippedTextOut(x, y, font_, ShowsBackground() ? color_ : clNone, alignment, text, clip);
}

void TQRPrintable::Print(int OfsX, int OfsY)
{
    const QRectF box = PrintRect(OfsX, OfsY);
    // The background goes first, or it would cover the inner half of the frame.
    PaintBackground(box);
    PaintFrame(box);
}

// ---------------------------------------------------------------------------------------------
// Bands

TQRCustomBand::TQRCustomBand(TCustomQuickRep* report, TQRBandType type) : bandType_(type)
{
    SetParentReport(report);
}

TQRCustomBand::~TQRCustomBand()
{
    // The child outlives its parent here, so its pointer back is cleared. Leaving the report's
    // list is also what lets the report's destructor loop come to an end.
    if (child_) child_->parentBand_ = nullptr;
    SetParentReport(nullptr);
}

void TQRCustomBand::SetParentReport(TCustomQuickRep* report)
{
    if (report == report_) return;
    if (report_) report_->removeBand(this);
    report_ = report;
    QObject::setParent(report);
    if (report_) report_->insertBand(this);
}

void TQRCustomBand::SetLength(double length)
{
    length_ = std::max(0.0, length);
}

int TQRCustomBand::Height() const
{
    return report_ ? report_->ToPixels(length_) : static_cast<int>(std::lround(qr::UnitsToPixels(length_)));
}

void TQRCustomBand::SetHeight(int pixels)
{
    SetLength(report_ ? report_->FromPixels(pixels) : qr::PixelsToUnits(pixels));
}

// Decides whether a band is as wide as a column or as the whole printable area. A child band
// follows its parent, up the chain, and counts as full width when it has none.
bool TQRCustomBand::PrintsInColumns() const
{
    switch (bandType_) {
    case rbDetail:
    case rbColumnHeader:
    case rbGroupHeader:
    case rbGroupFooter:
    case rbSubDetail:
        return true;
    case rbChild: {
        // The cast is unchecked: the type rbChild may be given to TQRChildBand objects and no
        // others.
        const auto* self = static_cast<const TQRChildBand*>(this);
        return self->ParentBand() && self->ParentBand()->PrintsInColumns();
    }
    default:
        return false;
    }
}

double TQRCustomBand::BandWidth() const
{
    if (!report_) return 0;
    return PrintsInColumns() ? report_->ColumnWidth() : report_->PrintableWidth();
}

int TQRCustomBand::Width() const
{
    return report_ ? report_->ToPixels(BandWidth()) : 0;
}

bool TQRCustomBand::CanExpand(double amount) const
{
    // The tiny allowance keeps rounding in sums of lengths from refusing growth that fits exactly.
    return expanded_ + amount <= expandLimit_ + 1e-9;
}

// Adds to the band's growth and returns the total, not the part just added. Generator::paint sets
// the limit to the room left on the page: with 30 used and a limit of 40, asking for 25 more gives
// 40. A negative amount shrinks the band, at most back to its own length.
double TQRCustomBand::ExpandBand(double amount)
{
    expanded_ = std::clamp(expanded_ + amount, 0.0, std::max(expandLimit_, 0.0));
    return expanded_;
}

TQRChildBand::TQRChildBand(TCustomQuickRep* report) : TQRCustomBand(report, rbChild) {}

TQRChildBand::~TQRChildBand()
{
    // Detaching cannot raise from the destructor, since WouldLoop is false for a null band.
    SetParentBand(nullptr);
}

// Climbs from the proposed parent towards the top and reports whether this band is met on the way.
// If B already hangs from this band A, hanging A from B is refused: the walk goes from B to A.
bool TQRChildBand::WouldLoop(const TQRCustomBand* band) const
{
    // A ring made some other way must not hold the walk: no chain is longer than the bands.
    const int bands = ParentReport() ? ParentReport()->BandCount() + 1 : 1000000;
    for (int steps = 0; band && steps <= bands; ++steps) {
        if (band == this) return true;
        const auto* child = qobject_cast<const TQRChildBand*>(band);
        band = child ? child->ParentBand() : nullptr;
    }
    // Still on a band after the allowed steps means the chain closes on itself further up.
    return band != nullptr;
}

void TQRChildBand::SetParentBand(TQRCustomBand* band)
{
    // Tested before any link changes, so a refusal leaves both chains intact.
    if (WouldLoop(band))
        throw EQRError(QStringLiteral("La banda %1 no puede ser hija de %2: las bandas serían hijas una de "
                                      "otra")
                           .arg(objectName(), band->objectName()));
    if (parentBand_ && parentBand_->child_ == this) parentBand_->child_ = nullptr;
    parentBand_ = band;
    if (!band) return;
    // A band has a single child, so the one it had is set free. Both pointers of a pair change
    // together, as printing follows child_ and PrintsInColumns follows parentBand_.
    if (band->child_) band->child_->parentBand_ = nullptr;
    band->child_ = this;
}

TQRGroup::TQRGroup(TCustomQuickRep* report) : TQRCustomBand(report, rbGroupHeader) {}

TQRGroup::~TQRGroup() = default;

TQRLazyExpression::TQRLazyExpression() = default;

// Defined here, where qr::Expression is a complete type, as deleting the compiled expression
// requires.
TQRLazyExpression::~TQRLazyExpression() = default;

void TQRLazyExpression::SetText(const QString& text)
{
    text_ = text;
    // Dropping the compiled form makes the next call to Compiled read the new text.
    compiled_.reset();
}

// Compiles on first use and keeps the result, which also holds the aggregates between records. A
// text that does not compile leaves nothing stored, so each later call raises again, as EQRError.
qr::Expression& TQRLazyExpression::Compiled()
{
    if (!compiled_) {
        try {
            compiled_ = std::make_unique<qr::Expression>(text_);
        } catch (const Exception& e) {
            throw EQRError(e.Message());
        }
    }
    return *compiled_;
}

TQRSubDetail::TQRSubDetail(TCustomQuickRep* report) : TQRCustomBand(report, rbSubDetail) {}

void TQRSubDetail::SetLink(const QStringList& masterFields, const QStringList& detailFields)
{
    // Fields are paired by position, and matchesLink indexes the master values with the detail's
    // positions, so the lists must be equally long.
    if (masterFields.size() != detailFields.size())
        throw EQRError(
            QStringLiteral("El enlace maestro-detalle necesita tantos campos del maestro como del detalle"));
    masterFields_ = masterFields;
    detailFields_ = detailFields;
}

// ---------------------------------------------------------------------------------------------
// The names of the report's expressions

class ReportEnvironment : public qr::ExprEnvironment
{
public:
    explicit ReportEnvironment(TCustomQuickRep& report) : report_(report) {}

    // Resolves a name during evaluation. A qualified name is looked up in that data set alone. An
    // unqualified one tries the report's functions, then the built-in names, then the data sets,
    // so a function called PageNumber hides the built-in, and both hide a field of that name.
    bool Lookup(const QString& qualifier, const QString& name, QVariant& value) const override
    {
        if (!qualifier.isEmpty()) {
            db::TDataSet* dataSet = report_.FindDataSet(qualifier);
            return dataSet && fieldValue(dataSet, name, value);
        }
        if (function(name, value)) return true;
        const QString upper = name.toUpper();
        if (upper == u"PAGENUMBER") {
            value = report_.PageNumber();
            return true;
        }
        if (upper == u"COLUMNNUMBER") {
            value = report_.ColumnNumber();
            return true;
        }
        if (upper == u"REPORTTITLE") {
            value = report_.ReportTitle();
            return true;
        }
        for (db::TDataSet* dataSet : searchOrder())
            if (fieldValue(dataSet, name, value)) return true;
        return false;
    }

    void Clear() { cache_.clear(); }

private:
    static bool fieldValue(db::TDataSet* dataSet, const QString& name, QVariant& value)
    {
        if (!dataSet || !dataSet->Active()) return false;
        const db::TField* field = dataSet->FindField(name);
        if (!field) return false;
        // A null field counts as found, with an empty value: the search stops here and does not go
        // on to a field of the same name in another data set.
        value = field->IsNull() ? QVariant() : field->Value();
        return true;
    }

    // The report's own data set comes first, then the added ones, then those of the sub-details in
    // band order. Null entries may be in the list; fieldValue passes over them.
    std::vector<db::TDataSet*> searchOrder() const
    {
        std::vector<db::TDataSet*> sets;
        if (report_.DataSet()) sets.push_back(report_.DataSet());
        for (db::TDataSet* dataSet : report_.DataSets())
            sets.push_back(dataSet);
        for (TQRCustomBand* band : report_.BandList())
            if (auto* sub = qobject_cast<TQRSubDetail*>(band)) sets.push_back(sub->DataSet());
        return sets;
    }

    bool function(const QString& name, QVariant& value) const
    {
        for (const TQRFunction& f : report_.Functions()) {
            // A function with a blank expression is treated as absent, so the name can still match
            // a built-in or a field.
            if (f.Name.compare(name, Qt::CaseInsensitive) != 0 || f.Expression.trimmed().isEmpty()) continue;
            // The depth is shared by all functions, so a ring of several is caught too. The test
            // comes before the increment: 17 nested calls pass and the next one raises.
            if (report_.functionDepth_ > 16)
                throw EQRError(QStringLiteral("La función %1 se llama a sí misma sin fin").arg(f.Name));
            // Compared by text, so changing the expression with SetFunction recompiles it. A
            // reference into std::map stays valid while nested functions add their own entries.
            auto& compiled = cache_[f.Name.toUpper()];
            if (!compiled || compiled->Text() != f.Expression)
                compiled = std::make_unique<qr::Expression>(f.Expression);
            ++report_.functionDepth_;
            // The destructor lowers the depth even when evaluation raises; otherwise failures
            // would add up and block later evaluations.
            struct Depth {
                int& d;
                ~Depth() { --d; }
            } depth{report_.functionDepth_};
            value = compiled->Value(*this);
            return true;
        }
        return false;
    }

    TCustomQuickRep& report_;
    mutable std::map<QString, std::unique_ptr<qr::Expression>> cache_;
};

namespace qr
{

// ---------------------------------------------------------------------------------------------
// Generation: the pages of one run over the data, in the conventional banded order.

class Generator
{
public:
    Generator(TCustomQuickRep& report, TQRPrinter& printer, TQRExportFilter* filter)
        : r_(report), printer_(printer), filter_(filter), env_(report.Environment())
    {
    }

    // One complete run. The first page must be open before any record prints, and the column flow
    // is closed before the summaries, which belong below the longest column. An empty data set
    // without PrintIfEmpty ends before the filter starts and yields no pages; with it, titles and
    // summaries print but no records.
    void Run()
    {
        collect();
        const db::TDataSet* main = r_.DataSet();
        const bool empty = main ? main->IsEmpty() : false;
        if (empty && !r_.PrintIfEmpty()) return;
        resetAggregates();
        if (filter_)
            filter_->Start(static_cast<int>(std::lround(paperWidth())),
                           static_cast<int>(std::lround(paperLength())), r_.Font());
        startPage(true);
        if (!empty) runController(nullptr);
        leaveColumns();
        for (TQRCustomBand* band : summaries_)
            printBand(band);
        endPage(true);
        if (filter_) filter_->Finish();
    }

private:
    double paperWidth() const { return r_.Page().Width(); }
    double paperLength() const { return r_.Page().Length(); }
    const TQRPage& page() const { return r_.Page(); }

    // Sorts the enabled bands by role once per run, so enabling a band while the run goes on does
    // not add it. Report order is kept, which for groups means outermost first.
    void collect()
    {
        for (TQRCustomBand* band : r_.BandList()) {
            if (!band->Enabled()) continue;
            switch (band->BandType()) {
            case rbTitle:
                titles_.push_back(band);
                break;
            case rbPageHeader:
                pageHeaders_.push_back(band);
                break;
            case rbColumnHeader:
                columnHeaders_.push_back(band);
                break;
            case rbPageFooter:
                pageFooters_.push_back(band);
                break;
            case rbSummary:
                summaries_.push_back(band);
                break;
            case rbOverlay:
                overlays_.push_back(band);
                break;
            case rbDetail:
                // Only the first enabled detail band is used.
                if (!detail_) detail_ = band;
                break;
            default:
                break;
            }
            // Keyed by the sub-detail whose records drive them; null stands for the report's own
            // records.
            if (auto* group = qobject_cast<TQRGroup*>(band)) groups_[group->Master()].push_back(group);
            if (auto* sub = qobject_cast<TQRSubDetail*>(band)) subDetails_[sub->Master()].push_back(sub);
            for (TQRPrintable* control : band->ControlList())
                collectExpression(control);
        }
        for (TQRPrintable* control : r_.ControlList())
            collectExpression(control);
        // Height kept free at the bottom of each page for the footers: lengths of 80 and 50
        // reserve 130.
        footerReserve_ = 0;
        for (TQRCustomBand* band : pageFooters_)
            footerReserve_ += band->Length();
    }

    void collectExpression(TQRPrintable* control)
    {
        auto* expr = qobject_cast<TQRExpr*>(control);
        if (expr && expr->Compiled().HasAggregates()) aggregates_[expr->Master()].push_back(expr);
    }

    // The compiled expressions live in the controls and outlast a run. Without this the second run
    // of an export would add to the totals of the first.
    void resetAggregates()
    {
        for (auto& [master, list] : aggregates_)
            for (TQRExpr* expr : list)
                expr->Compiled().ResetAggregates();
    }

    // Lower limit of the flow: paper 2970 long with a bottom margin of 100 and 130 for footers
    // ends at 2740.
    double bodyBottom() const { return paperLength() - page().BottomMargin() - footerReserve_; }

    double columnLeft(bool inColumns) const
    {
        if (!inColumns) return page().LeftMargin();
        // With a left margin of 100, columns of 600 and a space of 50, the third column (index 2)
        // starts at 100 + 2 * 650 = 1400.
        return page().LeftMargin() + column_ * (r_.ColumnWidth() + page().ColumnSpace());
    }

    void setColumn(int column)
    {
        column_ = column;
        // The report's ColumnNumber counts from 1, while column_ counts from 0.
        r_.columnNumber_ = column + 1;
    }

    // Pages

    void startPage(bool first)
    {
        // The page is opened and its number set before anything prints, because controls draw into
        // the open canvas and expressions may ask for the number.
        printer_.BeginPage();
        r_.pageNumber_ = printer_.PageNumber();
        if (filter_) filter_->NewPage();
        bodyEmpty_ = true;
        setColumn(0);
        y_ = page().TopMargin();
        lowest_ = y_;
        // Controls placed on the report itself and overlays are drawn first, so the bands come out
        // on top of them.
        for (TQRPrintable* control : r_.ControlList())
            printControl(control, 0, 0, true);
        for (TQRCustomBand* band : overlays_)
            printAt(band, page().LeftMargin(), page().TopMargin());
        if (r_.PageNumber() > 1 || r_.HasOption(FirstPageHeader))
            for (TQRCustomBand* band : pageHeaders_)
                printFixed(band);
        // Titles use printBand rather than printFixed, so a long one can grow or go on to another
        // page.
        if (first) {
            for (TQRCustomBand* band : titles_)
                printBand(band);
        }
        // Where later columns begin: below the page header and titles, but above the column
        // headers, which are printed again in each column.
        columnTop_ = y_;
        printColumnHeaders();
    }

    void endPage(bool last)
    {
        if (!(last && !r_.HasOption(LastPageFooter))) {
            double y = paperLength() - page().BottomMargin() - footerReserve_;
            for (TQRCustomBand* band : pageFooters_) {
                printAt(band, page().LeftMargin(), y);
                y += band->Length();
            }
        }
        // The filter closes the page first, while the printer object still has it open.
        if (filter_) filter_->EndPage();
        printer_.EndPage();
    }

    void newPage()
    {
        endPage(false);
        startPage(false);
    }

    void printColumnHeaders()
    {
        for (TQRCustomBand* band : columnHeaders_)
            printFixed(band);
    }

    // Goes on in the next column of the page, or on a new page.
    void advance(bool inColumns)
    {
        if (inColumns && column_ + 1 < page().Columns()) {
            setColumn(column_ + 1);
            y_ = columnTop_;
            // Marks the new column as empty, so a band too tall for any column is printed here
            // instead of being pushed on for ever.
            bodyEmpty_ = true;
            printColumnHeaders();
            return;
        }
        newPage();
    }

    // A band that spans the page comes below everything the columns printed.
    void leaveColumns()
    {
        if (column_ == 0) return;
        // If one column ended at 1800 and the next at 1500, the flow goes on at 1800.
        y_ = lowest_;
        setColumn(0);
    }

    // Bands

    // Prints a band where the flow stands and moves the flow below it. Headers and footers of the
    // page use printFixed/printAt; every other band goes through here.
    // placed runs once the band's page is settled, before anything of it is drawn.
    bool printBand(TQRCustomBand* band, const std::function<void()>& placed = {})
    {
        if (!band || !band->Enabled()) return false;
        bool print = true;
        // The handler can refuse the band; then its child band, AfterPrint and placed are skipped
        // as well.
        if (band->BeforePrint) band->BeforePrint(band, print);
        if (!print) return false;
        const bool inColumns = band->PrintsInColumns() && page().Columns() > 1;
        if (!inColumns) leaveColumns();
        // On an empty body the forced break is dropped, as it would leave a blank page.
        if (band->ForceNewPage() && !bodyEmpty_) newPage();
        bool firstPass = true;
        for (int pass = 0;; ++pass) {
            double wanted = wantedLength(band, firstPass);
            // Moves on when the band with its growth does not fit. At the top of an empty body it
            // prints regardless, since another page would offer no more room.
            if (y_ + wanted > bodyBottom() + 1e-9 && !bodyEmpty_) advance(inColumns);
            if (firstPass && placed) {
                // Runs after a possible page change, so the footer of the page just closed does
                // not include this record.
                placed();
                wanted = wantedLength(band, true); // the texts may have changed with it
            }
            // How far the band may grow beyond its own length. With the limit at 2740, a band of
            // 100 starting at 300 has room for 2340; if it wants 3000 in all, it takes 2440 here
            // and the rest goes on the next page.
            const double room = bodyBottom() - y_ - band->Length();
            paint(band, columnLeft(inColumns), y_, wanted - band->Length(), room, firstPass);
            y_ += band->Length() + band->Expanded();
            lowest_ = std::max(lowest_, y_);
            bodyEmpty_ = false;
            // A control with content left for the next page: the band goes on there. A page can
            // always take one more line, so this ends; the bound only guards against a control that
            // never finishes.
            if (allFinished(band) || pass > 10000) break;
            // From now on controls that have finished are neither measured nor drawn again.
            firstPass = false;
            advance(inColumns);
        }
        if (band->AfterPrint) band->AfterPrint(band, true);
        // The child prints as a band of its own, so it may land on the next page and may have a
        // child in turn.
        if (band->ChildBand()) printBand(band->ChildBand());
        return true;
    }

    // A page header or column header: printed at the flow, not checked against the page's room.
    void printFixed(TQRCustomBand* band)
    {
        if (!band || !band->Enabled()) return;
        bool print = true;
        if (band->BeforePrint) band->BeforePrint(band, print);
        if (!print) return;
        const bool inColumns = band->PrintsInColumns() && page().Columns() > 1;
        // Growth and room are both 0, so the band keeps its fixed length and controls cannot
        // expand it.
        paint(band, columnLeft(inColumns), y_, 0, 0, true);
        y_ += band->Length();
        lowest_ = std::max(lowest_, y_);
        if (band->AfterPrint) band->AfterPrint(band, true);
        if (band->ChildBand()) printFixed(band->ChildBand());
    }

    // A band at a fixed place (overlay, page footer) that does not move the flow.
    void printAt(TQRCustomBand* band, double x, double y)
    {
        if (!band->Enabled()) return;
        bool print = true;
        if (band->BeforePrint) band->BeforePrint(band, print);
        if (!print) return;
        paint(band, x, y, 0, 0, true);
        if (band->AfterPrint) band->AfterPrint(band, true);
    }

    // The band's length with the growth its stretching controls ask for.
    static double wantedLength(TQRCustomBand* band, bool firstPass)
    {
        double bottom = band->Length();
        for (TQRPrintable* control : band->ControlList()) {
            if (!control->Enabled() || (!firstPass && control->PrintFinished())) continue;
            // Every enabled control starts as finished; one that prints part of its content must
            // clear the mark, which is how printBand learns that the band goes on. This also
            // removes a mark left from the previous record.
            if (firstPass) control->SetPrintFinished(true);
            const double needed = control->StretchHeight();
            // A control at 20 with a height of 50 that needs 120 asks for a band of 140. One that
            // fits its own height asks for nothing.
            if (needed > control->Size().Height) bottom = std::max(bottom, control->Size().Top + needed);
        }
        return bottom;
    }

    static bool allFinished(TQRCustomBand* band)
    {
        for (TQRPrintable* control : band->ControlList())
            if (control->Enabled() && !control->PrintFinished()) return false;
        return true;
    }

    void paint(TQRCustomBand* band, double x, double y, double growth, double room, bool firstPass)
    {
        qr::PagePicture* canvas = printer_.Canvas();
        // Growth left from the last printing is cleared and the new limit set before ExpandBand,
        // which adds to the one and is held by the other.
        band->expanded_ = 0;
        band->expandLimit_ = std::max(0.0, room);
        band->ExpandBand(std::max(0.0, growth));
        r_.currentX_ = x;
        r_.currentY_ = y;
        r_.currentBand_ = band;
        const QRectF box(x, y, band->BandWidth(), band->Length() + band->Expanded());
        // The index of the background rectangle is remembered because a control may expand the
        // band while it prints. The rectangle has to be drawn before the controls, so it is
        // stretched afterwards. White bands need none.
        int background = -1;
        if (canvas && ColorToRGB(band->Color()) != clWhite)
            background = canvas->Rect(box, TPen{clBlack, 0, psClear}, TBrush{band->Color(), bsSolid});
        const int ofsX = static_cast<int>(std::lround(x));
        const int ofsY = static_cast<int>(std::lround(y));
        if (filter_) filter_->BeginBand(*band);
        for (TQRPrintable* control : band->ControlList())
            if (firstPass || !control->PrintFinished()) printControl(control, ofsX, ofsY, firstPass);
        if (filter_) filter_->EndBand(*band);
        const QRectF grown(x, y, band->BandWidth(), band->Length() + band->Expanded());
        if (canvas && background >= 0) canvas->At(background).rect = grown;
        // Drawn last, at the final size, so the bottom line sits below whatever the controls
        // added.
        if (canvas) band->Frame().Paint(*canvas, grown);
        r_.currentBand_ = nullptr;
    }

    static void printControl(TQRPrintable* control, int ofsX, int ofsY, bool fresh)
    {
        if (!control->Enabled()) return;
        // Controls outside a band are not measured by wantedLength, so their finished mark is set
        // here.
        if (fresh && !control->ParentBand()) control->SetPrintFinished(true);
        control->Print(ofsX, ofsY);
    }

    // Data

    // The records of the report (master null) or of a sub-detail, with their groups, detail band
    // and sub-details.
    void runController(TQRSubDetail* sub)
    {
        db::TDataSet* dataSet = sub ? sub->DataSet() : r_.DataSet();
        TQRCustomBand* detailBand = sub ? sub : detail_;
        // Sub-details run inside this call and may add map entries; std::map leaves this reference
        // valid.
        const std::vector<TQRGroup*>& groups = groups_[sub];
        // Starts fresh on each call, so a sub-detail's groups begin again for every master record.
        std::vector<QString> previous(groups.size());
        bool first = true;
        bool any = false;

        const auto process = [&] {
            if (!any && sub) printBand(sub->HeaderBand());
            any = true;
            if (!sub) ++r_.recordNumber_;
            // Comes before the record is counted, so the footer of a group that just ended shows
            // totals without the new record.
            checkGroups(groups, previous, first);
            first = false;
            // The record counts once it is placed: a page footer printed when the record moves on
            // to the next page shows the records of the pages so far.
            bool counted = false;
            const auto count = [&] {
                if (counted) return;
                counted = true;
                for (TQRExpr* expr : aggregates_[sub])
                    expr->Compiled().UpdateAggregates(env_);
            };
            printBand(detailBand, count);
            // Counts the record when the band did not do it, because there is no detail band or
            // its handler refused it. The flag stops a second count.
            count();
            for (TQRSubDetail* child : subDetails_[sub])
                runController(child);
        };

        if (!dataSet) {
            if (sub) return;
            if (!r_.OnNeedData) {
                process();
            } else {
                for (;;) {
                    bool more = false;
                    // Without a data set the handler drives the loop: each call that sets more to
                    // true prints one record. With no handler either, the report prints a single
                    // record.
                    r_.OnNeedData(&r_, more);
                    if (!more) break;
                    process();
                }
            }
        } else if (dataSet->Active()) {
            // Read once, before the detail records are walked. Each master record scans the detail
            // data set from the start and prints the records that match.
            const std::vector<QVariant> masterValues = sub ? linkValues(sub) : std::vector<QVariant>();
            for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
                if (!sub || matchesLink(sub, masterValues)) process();
        }
        if (any) {
            // Closes the groups still open, innermost first, before the sub-detail's own footer.
            for (int i = static_cast<int>(groups.size()) - 1; i >= 0; --i)
                printBand(groups[i]->FooterBand());
            if (sub) printBand(sub->FooterBand());
        } else if (sub && sub->PrintIfEmpty()) {
            printBand(sub->HeaderBand());
            printBand(sub->FooterBand());
        }
    }

    // Compares the group values with those of the previous record. If the outermost changed group
    // is i, groups i and inwards close from the inside out and then open from the outside in. With
    // groups country and city, a new city closes and opens the city alone; a new country does so
    // for both, even if the city's text is the same.
    void checkGroups(const std::vector<TQRGroup*>& groups, std::vector<QString>& previous, bool first)
    {
        if (groups.empty()) return;
        std::vector<QString> values;
        values.reserve(groups.size());
        for (TQRGroup* group : groups)
            values.push_back(FormatValue(evaluate(group->Compiled())));
        // On the first record each group opens and there is nothing to close.
        size_t changed = first ? 0 : groups.size();
        for (size_t i = 0; !first && i < groups.size(); ++i) {
            if (values[i] != previous[i]) {
                changed = i;
                break;
            }
        }
        if (!first)
            for (size_t i = groups.size(); i-- > changed;)
                printBand(groups[i]->FooterBand());
        for (size_t i = changed; i < groups.size(); ++i)
            printBand(groups[i]);
        previous = std::move(values);
    }

    // Passes EQRError on as it is and turns other exceptions into one, so callers deal with a
    // single type. The order of the handlers matters for that.
    QVariant evaluate(qr::Expression& expression)
    {
        try {
            return expression.Value(env_);
        } catch (const EQRError&) {
            throw;
        } catch (const Exception& e) {
            throw EQRError(e.Message());
        }
    }

    std::vector<QVariant> linkValues(TQRSubDetail* sub) const
    {
        std::vector<QVariant> values;
        // The master of a nested sub-detail is the sub-detail above it, otherwise the report's
        // data set.
        db::TDataSet* master = sub->Master() ? sub->Master()->DataSet() : r_.DataSet();
        for (const QString& name : sub->MasterFields()) {
            const db::TField* field = master ? master->FindField(name) : nullptr;
            if (!field) throw EQRError(QStringLiteral("El campo %1 del maestro no existe").arg(name));
            values.push_back(field->Value());
        }
        return values;
    }

    static bool matchesLink(TQRSubDetail* sub, const std::vector<QVariant>& masterValues)
    {
        const QStringList& fields = sub->DetailFields();
        for (int i = 0; i < fields.size(); ++i) {
            const db::TField* field = sub->DataSet()->FindField(fields[i]);
            if (!field) throw EQRError(QStringLiteral("El campo %1 del detalle no existe").arg(fields[i]));
            // Values are compared as formatted text, not by type. Without link fields the loop
            // does not run and every detail record matches.
            if (FormatValue(field->Value()) != FormatValue(masterValues[i])) return false;
        }
        return true;
    }

    TCustomQuickRep& r_;
    TQRPrinter& printer_;
    TQRExportFilter* filter_;
    const ExprEnvironment& env_;

    std::vector<TQRCustomBand*> titles_, pageHeaders_, columnHeaders_, pageFooters_, summaries_, overlays_;
    TQRCustomBand* detail_ = nullptr;
    // In these three maps the null key holds what belongs to the report's own records.
    std::map<TQRSubDetail*, std::vector<TQRGroup*>> groups_;
    std::map<TQRSubDetail*, std::vector<TQRSubDetail*>> subDetails_;
    std::map<TQRSubDetail*, std::vector<TQRExpr*>> aggregates_;
    double footerReserve_ = 0;

    // Position of the flow on the page, from the top of the paper. lowest_ is the furthest any
    // column has reached, and bodyEmpty_ tells whether a flowing band has been printed since the
    // page or column began.
    double y_ = 0;
    double columnTop_ = 0;
    double lowest_ = 0;
    int column_ = 0;
    bool bodyEmpty_ = true;
};

} // namespace qr

// ---------------------------------------------------------------------------------------------
// Report

TCustomQuickRep::TCustomQuickRep(QObject* owner) : TQRBasePanel(owner)
{
    font_ = TFont(QStringLiteral("Arial"), 10);
}

TCustomQuickRep::~TCustomQuickRep()
{
    // Bands and controls first, while the report they ask for is still whole.
    while (!bands_.empty())
        delete bands_.back();
}

void TCustomQuickRep::SetZoom(int percent)
{
    // Zero must be refused, because FromPixels and FromUnits divide by the zoom.
    if (percent < 1) throw EQRError(QStringLiteral("Zoom no válido: %1").arg(percent));
    zoom_ = percent;
}

void TCustomQuickRep::SetFunction(const QString& name, const QString& expression)
{
    // Replaces a function of the same name, ignoring case, so names stay unique.
    for (TQRFunction& f : functions_) {
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0) {
            f.Expression = expression;
            return;
        }
    }
    functions_.push_back({name, expression});
}

void TCustomQuickRep::ClearFunctions()
{
    functions_.clear();
}

void TCustomQuickRep::AddDataSet(db::TDataSet* dataSet)
{
    if (dataSet && !dataSets_.contains(dataSet)) dataSets_.push_back(dataSet);
}

// Searches in the same order as unqualified names do, and ignores case. The first match wins.
db::TDataSet* TCustomQuickRep::FindDataSet(const QString& name) const
{
    const auto named = [&](db::TDataSet* ds) {
        return ds && ds->Name().compare(name, Qt::CaseInsensitive) == 0;
    };
    if (named(dataSet_)) return dataSet_;
    for (db::TDataSet* ds : dataSets_)
        if (named(ds)) return ds;
    for (TQRCustomBand* band : bands_)
        if (auto* sub = qobject_cast<TQRSubDetail*>(band); sub && named(sub->DataSet()))
            return sub->DataSet();
    return nullptr;
}

TQRCustomBand* TCustomQuickRep::BandOfType(TQRBandType type) const
{
    for (TQRCustomBand* band : bands_)
        if (band->BandType() == type && band->Enabled()) return band;
    return nullptr;
}

double TCustomQuickRep::PrintableWidth() const
{
    return std::max(0.0, page_.Width() - page_.LeftMargin() - page_.RightMargin());
}

double TCustomQuickRep::ColumnWidth() const
{
    const int columns = std::max(1, page_.Columns());
    // Generator places the columns with this width: 1900 printable in three columns 50 apart gives
    // (1900 - 100) / 3 = 600. With one column it equals the printable width.
    return std::max(0.0, (PrintableWidth() - (columns - 1) * page_.ColumnSpace()) / columns);
}

// From tenths of a millimetre to the report's chosen unit: 2100 is 210 in MM. Pixels follow the
// zoom, and a unit not listed leaves the value unchanged. FromUnits is the inverse.
double TCustomQuickRep::ToUnits(double value) const
{
    switch (units_) {
    case MM:
        return value / 10.0;
    case Inches:
        return value / qr::UnitsPerInch;
    case Pixels:
        return qr::UnitsToPixels(value) * zoom_ / 100.0;
    }
    return value;
}

double TCustomQuickRep::FromUnits(double value) const
{
    switch (units_) {
    case MM:
        return value * 10.0;
    case Inches:
        return value * qr::UnitsPerInch;
    case Pixels:
        return qr::PixelsToUnits(value) * 100.0 / zoom_;
    }
    return value;
}

// Rounds to whole pixels, so converting back with FromPixels may differ slightly from the original
// length.
int TCustomQuickRep::ToPixels(double value) const
{
    return static_cast<int>(std::lround(qr::UnitsToPixels(value) * zoom_ / 100.0));
}

double TCustomQuickRep::FromPixels(int pixels) const
{
    return qr::PixelsToUnits(pixels) * 100.0 / zoom_;
}

int TCustomQuickRep::RecordCount() const
{
    return dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}

// Compiles the text on each call, so a caller that evaluates often should keep a compiled
// expression.
QVariant TCustomQuickRep::Evaluate(const QString& expression)
{
    try {
        qr::Expression compiled(expression);
        return compiled.Value(Environment());
    } catch (const EQRError&) {
        throw;
    } catch (const Exception& e) {
        throw EQRError(e.Message());
    }
}

void TCustomQuickRep::insertBand(TQRCustomBand* band)
{
    bands_.push_back(band);
}

void TCustomQuickRep::removeBand(TQRCustomBand* band)
{
    bands_.erase(std::remove(bands_.begin(), bands_.end(), band), bands_.end());
}

std::unique_ptr<TQRPrinter> TCustomQuickRep::runGeneration(TQRExportFilter* filter, int knownPages,
                                                           bool keepPages)
{
    // An event handler that starts the same report again while it runs is refused before any state
    // changes.
    if (running_) throw EQRError(QStringLiteral("El reporte ya se está generando"));
    qr::InitFonts();
    auto printer = std::make_unique<TQRPrinter>(page_.Width(), page_.Length(), page_.Orientation(), title_);
    printer->SetKnownPageCount(knownPages);
    printer->SetKeepPages(keepPages);
    // While it runs the new printer object is the report's: the controls draw into its page and the
    // filter reads it. The pages prepared before stay aside and come back afterwards.
    std::unique_ptr<TQRPrinter> previous = std::move(printer_);
    printer_ = std::move(printer);
    struct Running {
        TCustomQuickRep& r;
        std::unique_ptr<TQRPrinter>& previous;
        std::unique_ptr<TQRPrinter>& result;
        // Runs on success and on failure alike. The printer object of the run moves to result and
        // the earlier pages return to the report, so a run that raises leaves them as they were.
        ~Running()
        {
            r.running_ = false;
            r.exportFilter_ = nullptr;
            r.currentBand_ = nullptr;
            result = std::move(r.printer_);
            r.printer_ = std::move(previous);
        }
    };
    std::unique_ptr<TQRPrinter> result;
    {
        // The inner block matters: result is filled when the guard is destroyed, which has to
        // happen before the return.
        Running guard{*this, previous, result};
        running_ = true;
        exportFilter_ = filter;
        pageNumber_ = 0;
        columnNumber_ = 1;
        recordNumber_ = 0;
        currentX_ = currentY_ = 0;
        // Attached before the run, because Generator calls the filter's Start near its beginning.
        if (filter) filter->Attach(this, printer_.get());
        qr::Generator(*this, *printer_, filter).Run();
    }
    return result;
}

void TCustomQuickRep::Prepare()
{
    // Assigned after a successful run, so the old pages stay if the generation raises.
    printer_ = runGeneration(nullptr, 0, true);
}

// Runs the report's BeforePrint, which may cancel, opens the data sets that are closed and makes
// the pages. Returns whether there is at least one page; pair it with DonePrint.
bool TCustomQuickRep::PreparePrint()
{
    bool printReport = true;
    if (BeforePrint) BeforePrint(this, printReport);
    if (!printReport) return false;
    QList<db::TDataSet*> sets;
    if (dataSet_) sets << dataSet_;
    sets << dataSets_;
    for (TQRCustomBand* band : bands_)
        if (auto* sub = qobject_cast<TQRSubDetail*>(band); sub && sub->DataSet()) sets << sub->DataSet();
    for (db::TDataSet* ds : sets) {
        if (ds->Active()) continue;
        ds->Open();
        // Remembers the ones opened here, so that DonePrint closes those and leaves alone the ones
        // the caller had open.
        if (!openedByPrepare_.contains(ds)) openedByPrepare_ << ds;
    }
    Prepare();
    return printer_->PageCount() > 0;
}

void TCustomQuickRep::DonePrint()
{
    printer_.reset();
    for (db::TDataSet* ds : openedByPrepare_)
        ds->Close();
    openedByPrepare_.clear();
}

void TCustomQuickRep::ensurePrepared()
{
    // Goes to Prepare and not PreparePrint, so no data set is opened and BeforePrint is not
    // called.
    if (!Prepared()) Prepare();
}

void TCustomQuickRep::ExportToFilter(TQRExportFilter* filter)
{
    if (!filter) return;
    // The page count must be known when the filter starts: a first run counts the pages.
    const int pages = runGeneration(nullptr, 0, false)->PageCount();
    runGeneration(filter, pages, false);
}

const qr::ExprEnvironment& TCustomQuickRep::Environment()
{
    // Made once and kept, so compiled functions are reused between evaluations.
    if (!environment_) environment_ = std::make_unique<ReportEnvironment>(*this);
    return *environment_;
}

void TCustomQuickRep::Preview()
{
    // Pages the caller prepared stay prepared afterwards; those made here are dropped once the
    // window closes. The data sets stay open while it is shown, which saving relies on.
    const bool own = !Prepared();
    if (own && !PreparePrint()) return;
    TQRPreviewForm::Show(*this);
    if (own) DonePrint();
}

void TCustomQuickRep::Print()
{
    const bool own = !Prepared();
    if (own && !PreparePrint()) return;
    QPrinter printer(QPrinter::HighResolution);
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    // An index outside the list leaves the default printer selected.
    if (printerSettings_.PrinterIndex >= 0 && printerSettings_.PrinterIndex < printers.size())
        printer.setPrinterName(printers[printerSettings_.PrinterIndex].printerName());
    if (printers.isEmpty() || !printer.isValid()) {
        if (own) DonePrint();
        throw EQRError(QStringLiteral("No hay ninguna impresora disponible"));
    }
    printer.setCopyCount(std::max(1, printerSettings_.Copies));
    printer.setDocName(title_);
    try {
        PrintPages(printer);
    } catch (...) {
        // Releases what was prepared here before the failure goes on to the caller.
        if (own) DonePrint();
        throw;
    }
    if (own) DonePrint();
}

bool TCustomQuickRep::PrinterSetup()
{
    QPrinter printer;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printerSettings_.PrinterIndex >= 0 && printerSettings_.PrinterIndex < printers.size())
        printer.setPrinterName(printers[printerSettings_.PrinterIndex].printerName());
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog gives back a name, so the index is found by comparing names. If none matches, the
    // stored index stays.
    for (int i = 0; i < printers.size(); ++i) {
        if (printers[i].printerName() == printer.printerName()) {
            printerSettings_.PrinterIndex = i;
            break;
        }
    }
    return true;
}

void TCustomQuickRep::PrintPages(QPrinter& printer)
{
    // Guarantees that printer_ is set before it is dereferenced.
    ensurePrepared();
    qr::PrintPrinterPages(*printer_, printer);
}
