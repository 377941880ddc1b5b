/*
 * Records drawing calls as items and plays them back on a QPainter. The recording methods append
 * to items_, and Replay walks that list in the same order, so later items cover earlier ones.
 * Fonts are stored as indexes into a shared FontTable; during a replay DeviceFonts turns them into
 * fonts and metrics for the painter's device. Coordinates stay in paper units until the helpers
 * multiply them by the scale.
 */
#include "platform/report/PagePicture.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <vector>

namespace qr
{

// Returns the index of an equal font or appends a new one. Fonts are not removed or reordered, so
// an index stored in a page stays valid as the table grows.
int FontTable::IndexOf(const TFont& font)
{
    // Reports use a handful of fonts; the last ones used are the likeliest.
    for (int i = static_cast<int>(fonts_.size()) - 1; i >= 0; --i)
        if (fonts_[i] == font) return i;
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size()) - 1;
}

PagePicture::PagePicture(double paperWidth, double paperLength, std::shared_ptr<FontTable> fonts)
    : paperWidth_(paperWidth), paperLength_(paperLength), fonts_(std::move(fonts))
{
}

void PagePicture::Text(double x, double y, const TFont& font, TAlignment alignment, const QString& text,
                       const QRectF& clip)
{
    PageItem item;
    item.kind = ItemKind::Text;
    item.alignment = alignment;
    item.font = fonts_->IndexOf(font);
    item.color = font.Color();
    item.rect = QRectF(x, y, 0, 0);
    item.clip = clip;
    item.text = text;
    items_.push_back(std::move(item));
}

// The pen's width comes in pixels and is stored in paper units. The returned index holds because
// later items are appended behind this one.
int PagePicture::Rect(const QRectF& box, const TPen& pen, const TBrush& brush)
{
    PageItem item;
    item.kind = ItemKind::Rect;
    item.rect = box;
    item.color = pen.Color;
    item.penStyle = pen.Style;
    item.penWidth = static_cast<float>(PixelsToUnits(pen.Width));
    item.fill = brush.Color;
    item.brushStyle = brush.Style;
    items_.push_back(std::move(item));
    return static_cast<int>(items_.size()) - 1;
}

void PagePicture::Ellipse(const QRectF& box, const TPen& pen, const TBrush& brush)
{
    Rect(box, pen, brush);
    items_.back().kind = ItemKind::Ellipse;
}

// The width is already in paper units here, unlike a TPen's. A line running left or up gives a
// rectangle of negative size, which is kept as it is because Replay reads back its two corners.
void PagePicture::Line(double x1, double y1, double x2, double y2, TColor color, double width,
                       TPenStyle style)
{
    PageItem item;
    item.kind = ItemKind::Line;
    item.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    item.color = color;
    item.penWidth = static_cast<float>(width);
    item.penStyle = style;
    items_.push_back(std::move(item));
}

void PagePicture::Image(const QRectF& box, const QImage& image, const QRectF& clip)
{
    PageItem item;
    item.kind = ItemKind::Image;
    item.rect = box;
    item.image = image;
    item.clip = clip;
    items_.push_back(std::move(item));
}

namespace
{

QRectF scaled(const QRectF& r, double s)
{
    return QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s);
}

// A width of 0 gives Qt's cosmetic pen, one device pixel wide at any scale. Flat caps end a line
// exactly at its end points, and mitre joins keep the corners of boxes square.
QPen penOf(const PageItem& item, double scale)
{
    if (item.penStyle == psClear) return Qt::NoPen;
    QPen pen(ToQColor(item.color));
    pen.setWidthF(std::max(0.0, item.penWidth * scale));
    pen.setStyle(ToQtPenStyle(item.penStyle));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush brushOf(const PageItem& item)
{
    if (item.brushStyle == bsClear || item.fill == clNone) return Qt::NoBrush;
    return QBrush(ToQColor(item.fill), ToQtBrushStyle(item.brushStyle));
}

// The fonts of the table sized for one device and scale, made when first used.
class DeviceFonts
{
public:
    // The slots are counted here, so a font added to the table afterwards has none. The object is
    // made for a single Replay, during which the table must not grow.
    DeviceFonts(const FontTable& table, const QPaintDevice* device, double scale)
        : table_(table), device_(device), scale_(scale), fonts_(table.Count()), metrics_(table.Count())
    {
    }

    const QFont& Font(int index)
    {
        prepare(index);
        return *fonts_[index];
    }
    const QFontMetricsF& Metrics(int index)
    {
        prepare(index);
        return *metrics_[index];
    }

private:
    void prepare(int index)
    {
        if (fonts_[index]) return;
        const TFont& source = table_.At(index);
        // At 600 dots per inch the scale is 600 / 254, so a 10 point font, 35.28 units high,
        // becomes 83.33 pixels, and 83.33 * 72 / 600 gives 10 points again. A preview at twice the
        // size would get 20. The lower limit keeps the size above zero, which Qt requires.
        QFont font = source.ToQFont();
        // The em height in device pixels, expressed in the device's own points.
        const double pixels = source.EmHeight() * scale_;
        const int dpi = device_ ? device_->logicalDpiY() : MetricDpi;
        font.setPointSizeF(std::max(0.1, pixels * 72.0 / dpi));
        fonts_[index] = std::make_unique<QFont>(font);
        // Measured for the same device that paints, so the widths used for alignment match the
        // drawn text.
        metrics_[index] = std::make_unique<QFontMetricsF>(font, const_cast<QPaintDevice*>(device_));
    }

    const FontTable& table_;
    const QPaintDevice* device_;
    double scale_;
    std::vector<std::unique_ptr<QFont>> fonts_;
    std::vector<std::unique_ptr<QFontMetricsF>> metrics_;
};

// The left edge is found from the reference point with the device's own text width. For a point at
// 500, a scale of 2 and a text 120 pixels wide, a right-aligned text starts at 880 and a centred
// one at 940.
void drawText(QPainter& painter, const PageItem& item, DeviceFonts& fonts, double scale)
{
    const QFontMetricsF& metrics = fonts.Metrics(item.font);
    double x = item.rect.left() * scale;
    if (item.alignment != taLeftJustify) {
        const double width = metrics.horizontalAdvance(item.text);
        x -= item.alignment == taRightJustify ? width : width / 2;
    }
    // The item holds the top of the text, but QPainter places text by its baseline, hence the
    // ascent.
    const double baseline = item.rect.top() * scale + metrics.ascent();
    const bool clipped = !item.clip.isEmpty();
    if (clipped) {
        painter.save();
        // Intersecting respects a clip the caller has already set on the painter; the restore
        // below takes this one off again.
        painter.setClipRect(scaled(item.clip, scale), Qt::IntersectClip);
    }
    painter.setFont(fonts.Font(item.font));
    painter.setPen(ToQColor(item.color));
    painter.drawText(QPointF(x, baseline), item.text);
    if (clipped) painter.restore();
}

} // namespace

void PagePicture::Replay(QPainter& painter, double scale) const
{
    DeviceFonts fonts(*fonts_, painter.device(), scale);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PageItem& item : items_) {
        switch (item.kind) {
        case ItemKind::Text:
            drawText(painter, item, fonts, scale);
            break;
        case ItemKind::Rect:
            painter.setPen(penOf(item, scale));
            painter.setBrush(brushOf(item));
            painter.drawRect(scaled(item.rect, scale));
            break;
        case ItemKind::Ellipse:
            painter.setPen(penOf(item, scale));
            painter.setBrush(brushOf(item));
            painter.drawEllipse(scaled(item.rect, scale));
            break;
        case ItemKind::Line:
            painter.setPen(penOf(item, scale));
            painter.drawLine(item.rect.topLeft() * scale, item.rect.bottomRight() * scale);
            break;
        case ItemKind::Image: {
            const bool clipped = !item.clip.isEmpty();
            if (clipped) {
                painter.save();
                painter.setClipRect(scaled(item.clip, scale), Qt::IntersectClip);
            }
            // The picture is stretched to fill the box, whatever its own proportions.
            painter.drawImage(scaled(item.rect, scale), item.image);
            if (clipped) painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

} // namespace qr
