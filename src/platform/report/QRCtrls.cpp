/*
 * Prints report controls by recording their text, shapes and pictures on the page's canvas. A
 * stretching control is measured by StretchHeight and then printed by Print, which may place part
 * of the content and continue on a later call. firstLine_ and the print-finished flag carry that
 * progress between calls, and labels also keep their wrapped lines. Labels of different kinds
 * differ mainly in what Content returns, while the wrapping and splitting are shared. Data-bound
 * controls look up their field each time they need its value.
 */
#include "platform/report/QRCtrls.h"

#include "platform/db/DataSet.h"
#include "platform/report/Expr.h"
#include "platform/report/PagePicture.h"
#include "platform/report/QRExport.h"
#include "platform/report/QRPrntr.h"
#include "platform/report/RichText.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace
{

// Any value other than right or centre becomes left, so alignment_ holds one of the three known
// values.
TAlignment alignmentOf(int value)
{
    return value == taRightJustify ? taRightJustify : value == taCenter ? taCenter : taLeftJustify;
}

// A missing data set, an empty name or a closed data set counts as having nothing to print and
// gives null. A name that an open data set does not know is an error in the report and raises.
db::TField* boundField(db::TDataSet* dataSet, const QString& name)
{
    if (!dataSet || name.isEmpty() || !dataSet->Active()) return nullptr;
    db::TField* field = dataSet->FindField(name);
    if (!field) throw EQRError(QStringLiteral("El campo %1 no existe en %2").arg(name, dataSet->Name()));
    return field;
}

// The x of a text's reference point in a box, by alignment.
double anchorX(const QRectF& box, TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return box.right();
    case taCenter:
        return box.center().x();
    case taLeftJustify:
        break;
    }
    return box.left();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Text controls

TQRCustomLabel::TQRCustomLabel(TQRBasePanel* parent) : TQRPrintable(parent) {}

TQRCustomLabel::~TQRCustomLabel() = default;

void TQRCustomLabel::SetAlignmentValue(int value)
{
    alignment_ = alignmentOf(value);
}

double TQRCustomLabel::lineHeight() const
{
    return qr::PixelsToUnits(qr::LineHeight(Font()));
}

// Wrapping is off for a control that sizes itself, since its width follows the text and not the
// other way round.
QStringList TQRCustomLabel::lines()
{
    const double width = qr::UnitsToPixels(Size().Width);
    return qr::WrapText(Font(), Content(), width, wordWrap_ && !autoSize_);
}

// The height the content still to be printed needs, but not less than the designed height. With 12
// lines, 5 of them printed and 42 units a line, it is 7 * 42 = 294.
double TQRCustomLabel::StretchHeight()
{
    if (!autoStretch_) return Size().Height;
    if (PrintFinished()) firstLine_ = 0;
    // A content printed in parts is wrapped once, when its first part prints.
    if (firstLine_ == 0) lines_ = lines();
    // Tells Print that lines_ is fresh, so that it prints the lines just measured instead of
    // fetching the content again.
    pending_ = true;
    const int left = std::max(0, static_cast<int>(lines_.size()) - firstLine_);
    return std::max(Size().Height, left * lineHeight());
}

// Prints from firstLine_ as many lines as fit and notes where to go on. Without autoStretch the
// content counts as finished after one call, even if some lines did not fit.
void TQRCustomLabel::Print(int OfsX, int OfsY)
{
    // A finished flag left by the previous call means that new content starts here.
    if (PrintFinished()) firstLine_ = 0;
    if (!pending_ && firstLine_ == 0) lines_ = lines();
    pending_ = false;
    const QStringList all = lines_;
    QRectF box = PrintRect(OfsX, OfsY);
    const double step = lineHeight();
    // The box takes the width of the widest line while its reference point stays put. A centred
    // box from 100 to 300 with a text 120 wide becomes 140 to 260; a right-aligned one becomes 180
    // to 300.
    if (autoSize_) {
        double widest = 0;
        for (const QString& line : all)
            widest = std::max(widest, qr::PixelsToUnits(qr::TextWidth(Font(), line)));
        const double anchor = anchorX(box, alignment_);
        box.setWidth(widest);
        if (alignment_ == taRightJustify)
            box.moveRight(anchor);
        else if (alignment_ == taCenter)
            box.moveLeft(anchor - widest / 2);
    }
    int count = static_cast<int>(all.size()) - firstLine_;
    bool finished = true;
    if (autoStretch_) {
        const double room = std::max(box.height(), AvailableHeight());
        // At least one line a page, so that content always moves on.
        const int fit = std::max(1, static_cast<int>(std::floor(room / step + 1e-9)));
        if (count > fit) {
            count = fit;
            finished = false;
        }
        box.setHeight(std::max(box.height(), std::min(room, count * step)));
    }
    // Comes after the box has its final size and before the text, which would otherwise be
    // covered.
    PaintBackground(box);
    if (ShowsBackground())
        if (TCustomQuickRep* report = ParentReport())
            if (TQRExportFilter* filter = report->ExportFilter()) filter->ExportBackground(*this, box);
    const double x = anchorX(box, alignment_);
    for (int i = 0; i < count; ++i) {
        const double y = box.top() + i * step;
        // In a box 100 high with lines of 42, those at 0, 42 and 84 are printed, the third cut off
        // by the clip, and the one at 126 is skipped. The first line is exempt, so even a very low
        // box shows something.
        if (i > 0 && y >= box.bottom() - 1e-9) break; // lines below a fixed box are not shown
        // A control that sizes itself to its text is not clipped: the device's own metrics may
        // make the text a little wider than the box measured at 96 per inch.
        PrintText(x, y, alignment_, all[firstLine_ + i], autoSize_ ? QRectF() : box);
    }
    PaintFrame(box);
    // Going back to 0 makes the next print fetch and wrap its content anew; any other value
    // continues in the lines kept.
    firstLine_ = finished ? 0 : firstLine_ + count;
    if (finished) lines_.clear();
    SetPrintFinished(finished);
}

TQRLabel::TQRLabel(TQRBasePanel* parent) : TQRCustomLabel(parent)
{
    SetWordWrap(true);
}

TQRDBText::TQRDBText(TQRBasePanel* parent) : TQRCustomLabel(parent)
{
    SetAutoSize(true);
    SetTransparent(true);
}

db::TField* TQRDBText::Field() const
{
    return boundField(dataSet_, dataField_);
}

// No field, a null value and binary fields give a null text, so the label prints no characters.
QString TQRDBText::Content()
{
    const db::TField* field = Field();
    if (!field || field->IsNull()) return QString();
    if (field->DataType() == db::TFieldType::ftBlob || field->DataType() == db::TFieldType::ftGraphic)
        return QString();
    return qr::FormatValue(field->Value(), mask_);
}

TQRExpr::TQRExpr(TQRBasePanel* parent) : TQRCustomLabel(parent)
{
    SetAutoSize(true);
    SetTransparent(true);
}

TQRExpr::~TQRExpr() = default;

QVariant TQRExpr::Value()
{
    TCustomQuickRep* report = ParentReport();
    if (!report) return QVariant();
    try {
        // An EQRError passes through unchanged, while other Exceptions are turned into one with
        // the same message, so that callers meet a single type for a failed expression.
        return Compiled().Value(report->Environment());
    } catch (const EQRError&) {
        throw;
    } catch (const Exception& e) {
        throw EQRError(e.Message());
    }
}

QString TQRExpr::Content()
{
    return qr::FormatValue(Value(), mask_);
}

// The flag has just been set by the base class. A content split over two pages therefore keeps its
// totals until the last part is out.
void TQRExpr::Print(int OfsX, int OfsY)
{
    TQRCustomLabel::Print(OfsX, OfsY);
    if (resetAfterPrint_ && PrintFinished()) Compiled().ResetAggregates();
}

TQRSysData::TQRSysData(TQRBasePanel* parent) : TQRCustomLabel(parent)
{
    SetAutoSize(true);
    SetTransparent(true);
}

// The fixed text comes before the value: "Total: " with a count of 12 gives "Total: 12". Outside a
// report there is no value and the text stands alone.
QString TQRSysData::Content()
{
    const TCustomQuickRep* report = ParentReport();
    if (!report) return text_;
    const QDateTime now = QDateTime::currentDateTime();
    QString value;
    switch (data_) {
    case qrsTime:
        value = qr::FormatValue(now.time());
        break;
    case qrsDate:
        value = qr::FormatValue(now.date());
        break;
    case qrsDateTime:
        value = now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        break;
    case qrsPageNumber:
        value = QString::number(report->PageNumber());
        break;
    case qrsReportTitle:
        value = report->ReportTitle();
        break;
    case qrsDetailCount:
        value = QString::number(report->RecordCount());
        break;
    case qrsDetailNo:
        value = QString::number(report->RecordNumber());
        break;
    }
    return text_ + value;
}

TQRMemo::TQRMemo(TQRBasePanel* parent) : TQRCustomLabel(parent)
{
    SetWordWrap(true);
}

// ---------------------------------------------------------------------------------------------
// Shapes and pictures

TQRShape::TQRShape(TQRBasePanel* parent) : TQRPrintable(parent)
{
    SetTransparent(true);
}

// The export filter is told first, so it gets the shape even when there is no canvas to draw on.
void TQRShape::Print(int OfsX, int OfsY)
{
    if (const TCustomQuickRep* report = ParentReport())
        if (TQRExportFilter* filter = report->ExportFilter()) filter->ExportShape(*this, OfsX, OfsY, false);
    qr::PagePicture* page = Canvas();
    if (!page) return;
    const QRectF box = PrintRect(OfsX, OfsY);
    const double width = qr::PixelsToUnits(pen_.Width);
    const auto line = [&](double x1, double y1, double x2, double y2) {
        // A clear pen records no line at all. Rectangles and ellipses are recorded regardless,
        // since their brush may still fill them.
        if (pen_.Style != psClear) page->Line(x1, y1, x2, y2, pen_.Color, width, pen_.Style);
    };
    // The pen lies inside the box, as the VCL draws a shape inside its bounds.
    const QRectF inner = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    // With a pen 4 units wide and a box from 0 to 100, inner runs from 2 to 98, so the stroke
    // covers 0 to 4 and 96 to 100.
    switch (shape_) {
    case qrsRectangle:
        page->Rect(inner, pen_, brush_);
        break;
    case qrsCircle:
        page->Ellipse(inner, pen_, brush_);
        break;
    case qrsVertLine:
        line(box.center().x(), box.top(), box.center().x(), box.bottom());
        break;
    case qrsHorLine:
        line(box.left(), box.center().y(), box.right(), box.center().y());
        break;
    case qrsTopAndBottom:
        // Moved inwards only across the line; along it the line keeps the box's full width.
        line(box.left(), inner.top(), box.right(), inner.top());
        line(box.left(), inner.bottom(), box.right(), inner.bottom());
        break;
    case qrsRightAndLeft:
        line(inner.left(), box.top(), inner.left(), box.bottom());
        line(inner.right(), box.top(), inner.right(), box.bottom());
        break;
    }
    PaintFrame(box);
}

// Stretching fills the box without keeping proportions. Otherwise the picture keeps its natural
// size and is cut at the box: one 160 wide in a box of 100 loses 60 on the right, or 30 on each
// side when centred.
void PaintPicture(qr::PagePicture& page, const QImage& image, const QRectF& box, bool stretch, bool center)
{
    if (image.isNull()) return;
    if (stretch) {
        page.Image(box, image);
        return;
    }
    const QSizeF natural(qr::PixelsToUnits(image.width()), qr::PixelsToUnits(image.height()));
    QRectF target(box.topLeft(), natural);
    if (center) target.moveCenter(box.center());
    page.Image(target, image, box);
}

TQRImage::TQRImage(TQRBasePanel* parent) : TQRPrintable(parent)
{
    SetTransparent(true);
}

// The size is taken from the picture held at the time of this call. An empty picture leaves the
// size alone, and switching off does not bring the former size back.
void TQRImage::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_ && !picture_.Empty())
        SetSize(Size().Left, Size().Top, qr::PixelsToUnits(picture_.Width()),
                qr::PixelsToUnits(picture_.Height()));
}

void TQRImage::Print(int OfsX, int OfsY)
{
    const QRectF box = PrintRect(OfsX, OfsY);
    PaintBackground(box);
    if (qr::PagePicture* page = Canvas()) PaintPicture(*page, picture_.Image(), box, stretch_, center_);
    PaintFrame(box);
}

TQRDBImage::TQRDBImage(TQRBasePanel* parent) : TQRPrintable(parent)
{
    SetTransparent(true);
}

db::TField* TQRDBImage::Field() const
{
    return boundField(dataSet_, dataField_);
}

// Decodes the field's bytes on each call. A null value or data that cannot be decoded gives a null
// image, which PaintPicture skips, so that the background and frame are still painted.
QImage TQRDBImage::CurrentImage() const
{
    const db::TField* field = Field();
    if (!field || field->IsNull()) return QImage();
    TPicture picture;
    return picture.LoadFromData(field->AsBytes()) ? picture.Image() : QImage();
}

void TQRDBImage::Print(int OfsX, int OfsY)
{
    const QRectF box = PrintRect(OfsX, OfsY);
    PaintBackground(box);
    if (qr::PagePicture* page = Canvas()) PaintPicture(*page, CurrentImage(), box, stretch_, center_);
    PaintFrame(box);
}

// ---------------------------------------------------------------------------------------------
// Rich text

TQRCustomRichText::TQRCustomRichText(TQRBasePanel* parent) : TQRPrintable(parent) {}

TQRCustomRichText::~TQRCustomRichText() = default;

void TQRCustomRichText::SetAlignmentValue(int value)
{
    alignment_ = alignmentOf(value);
}

qr::RichLayout& TQRCustomRichText::layout()
{
    if (!layout_) layout_ = std::make_unique<qr::RichLayout>();
    return *layout_;
}

double TQRCustomRichText::StretchHeight()
{
    if (!autoStretch_) return Size().Height;
    if (PrintFinished()) firstLine_ = 0;
    const QVector<qr::RichLine>& lines =
        layout().Layout(RichContent(), Font(), alignment_, qr::UnitsToPixels(Size().Width));
    // Also covers empty content, for which lines.back() would be invalid.
    if (firstLine_ >= lines.size()) return Size().Height;
    const qr::RichLine& last = lines.back();
    const double height = last.top + last.height - lines[firstLine_].top;
    return std::max(Size().Height, qr::PixelsToUnits(height));
}

void TQRCustomRichText::Print(int OfsX, int OfsY)
{
    if (PrintFinished()) firstLine_ = 0;
    // Each part lays out the content again, unlike a label, so firstLine_ points at the right line
    // only while content, font and width stay the same between parts.
    const QVector<qr::RichLine>& lines =
        layout().Layout(RichContent(), Font(), alignment_, qr::UnitsToPixels(Size().Width));
    QRectF box = PrintRect(OfsX, OfsY);
    const double room = autoStretch_ ? std::max(box.height(), AvailableHeight()) : box.height();
    // Line positions count from the top of the whole text; subtracting this brings a continued
    // part to the top of its box.
    const double origin = firstLine_ < lines.size() ? lines[firstLine_].top : 0;
    int end = firstLine_;
    while (end < lines.size()) {
        const qr::RichLine& line = lines[end];
        const double bottom = qr::PixelsToUnits(line.top + line.height - origin);
        // With 100 units of room and line bottoms at 40, 80 and 120, two lines are taken. The
        // first is taken even if it is too tall, because a part without lines would never let the
        // content finish.
        if (end > firstLine_ && bottom > room + 1e-9) break;
        ++end;
    }
    // A fixed box prints one part and drops the lines that do not fit.
    const bool finished = !autoStretch_ || end >= lines.size();
    if (autoStretch_ && end > firstLine_) {
        const qr::RichLine& last = lines[end - 1];
        box.setHeight(std::max(box.height(), qr::PixelsToUnits(last.top + last.height - origin)));
    }
    PaintBackground(box);
    if (qr::PagePicture* page = Canvas()) {
        for (int i = firstLine_; i < end; ++i)
            for (const qr::RichRun& run : lines[i].runs)
                page->Text(box.left() + qr::PixelsToUnits(run.x),
                           box.top() + qr::PixelsToUnits(run.top - origin), run.font, taLeftJustify,
                           run.text, box);
    }
    PaintFrame(box);
    firstLine_ = finished ? 0 : end;
    SetPrintFinished(finished);
}

// An unbound or null field gives an empty text.
QString TQRDBRichText::RichContent()
{
    const db::TField* field = boundField(dataSet_, dataField_);
    return field && !field->IsNull() ? field->AsString() : QString();
}
