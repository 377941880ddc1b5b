#pragma once
// A finished report page kept as a display list in tenths of a millimetre from the paper's top-left
// corner, replayed at any resolution by the preview, the printer and the picture filters. Texts keep
// their reference point and alignment, so that a right-aligned text stays right-aligned whatever the
// device's own metrics.

#include "platform/report/Graphics.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class QPainter;

namespace qr
{

// The fonts of one generation; pages refer to them by index.
class FontTable
{
public:
    int IndexOf(const TFont& font);
    const TFont& At(int index) const { return fonts_[index]; }
    int Count() const { return static_cast<int>(fonts_.size()); }

private:
    QVector<TFont> fonts_;
};

enum class ItemKind : quint8 { Text, Rect, Ellipse, Line, Image };

struct PageItem {
    ItemKind kind = ItemKind::Rect;
    TAlignment alignment = taLeftJustify; // texts: how X is the reference point
    int font = -1;                        // texts: index in the font table
    TColor color = clBlack;               // text colour, or the pen's colour
    TColor fill = clNone;                 // the brush's colour (rectangles, ellipses)
    TPenStyle penStyle = psClear;
    TBrushStyle brushStyle = bsClear;
    float penWidth = 0; // tenths of a millimetre
    // Text: left = X (reference point), top = Y (top of the text). Line: from topLeft to
    // bottomRight. Others: the box.
    QRectF rect;
    QRectF clip; // empty: not clipped
    QString text;
    QImage image;
};

class PagePicture
{
public:
    PagePicture(double paperWidth, double paperLength, std::shared_ptr<FontTable> fonts);

    double PaperWidth() const { return paperWidth_; }
    double PaperLength() const { return paperLength_; }
    const FontTable& Fonts() const { return *fonts_; }

    // Recording, in tenths of a millimetre.
    void Text(double x, double y, const TFont& font, TAlignment alignment, const QString& text,
              const QRectF& clip = QRectF());
    // Returns the item's index, so that a band's box can be lengthened once its controls are done.
    int Rect(const QRectF& box, const TPen& pen, const TBrush& brush);
    void Ellipse(const QRectF& box, const TPen& pen, const TBrush& brush);
    void Line(double x1, double y1, double x2, double y2, TColor color, double width, TPenStyle style);
    void Image(const QRectF& box, const QImage& image, const QRectF& clip = QRectF());
    // An item as it was recorded before (a page read back from its file).
    void Add(PageItem item) { items_.push_back(std::move(item)); }
    void Reserve(int count) { items_.reserve(count); }

    int Count() const { return static_cast<int>(items_.size()); }
    const PageItem& At(int index) const { return items_[index]; }
    PageItem& At(int index) { return items_[index]; }
    const QVector<PageItem>& Items() const { return items_; }

    // Draws the page with its top-left corner at the painter's origin; `scale` is the device's
    // pixels per tenth of a millimetre (the device's resolution / 254 for a 1:1 print).
    void Replay(QPainter& painter, double scale) const;

private:
    double paperWidth_;
    double paperLength_;
    std::shared_ptr<FontTable> fonts_;
    QVector<PageItem> items_;
};

} // namespace qr
