#include "platform/designer/ElementGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qrd
{

namespace
{

// Glyphs are drawn on a 24 by 24 grid.
constexpr int Grid = 24;

const QColor Ink(50, 50, 60);
const QColor Paper(255, 255, 255);
const QColor BandFill(200, 220, 245);
const QColor BandEdge(70, 110, 170);
const QColor DataFill(240, 200, 90);
const QColor DataEdge(150, 110, 20);

void pen(QPainter& p, const QColor& color, double width = 1.2)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A band: a strip across the glyph with its name tab at the left.
void band(QPainter& p, const QRectF& r, const QColor& fill = BandFill)
{
    pen(p, BandEdge);
    p.setBrush(fill);
    p.drawRect(r);
    p.setBrush(BandEdge);
    p.drawRect(QRectF(r.left(), r.top(), 3, r.height()));
}

// The database cylinder that marks an element fed by a data field.
void cylinder(QPainter& p, const QRectF& r)
{
    const double cap = r.height() / 4;
    pen(p, DataEdge, 1.0);
    p.setBrush(DataFill);
    QPainterPath body;
    body.moveTo(r.left(), r.top() + cap / 2);
    body.lineTo(r.left(), r.bottom() - cap / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    body.lineTo(r.right(), r.top() + cap / 2);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

void letter(QPainter& p, const QRectF& r, const QString& text, const QColor& color, bool italic = false)
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setBold(true);
    font.setItalic(italic);
    font.setPixelSize(int(r.height()));
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

void textLines(QPainter& p, double left, double top, double width, int lines, double step = 3.5)
{
    pen(p, Ink, 1.2);
    for (int i = 0; i < lines; ++i) {
        const double w = i == lines - 1 ? width * 0.6 : width;
        p.drawLine(QPointF(left, top + i * step), QPointF(left + w, top + i * step));
    }
}

void picture(QPainter& p, const QRectF& r)
{
    pen(p, Ink, 1.2);
    p.setBrush(QColor(210, 235, 250));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 180, 40));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.28, r.top() + r.height() * 0.3), r.width() * 0.11,
                  r.width() * 0.11);
    p.setBrush(QColor(70, 150, 80));
    QPainterPath hills;
    hills.moveTo(r.left() + 0.6, r.bottom() - 0.6);
    hills.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
    hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.6);
    hills.lineTo(r.right() - 0.6, r.bottom() - 0.6);
    hills.closeSubpath();
    p.drawPath(hills);
}

// Formatted text: lines of several colours and weights.
void richText(QPainter& p, const QRectF& r)
{
    pen(p, Ink, 1.0);
    p.setBrush(Paper);
    p.drawRect(r);
    const double left = r.left() + 2;
    const double width = r.width() - 4;
    p.setPen(QPen(QColor(190, 40, 40), 2.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(left, r.top() + 3), QPointF(left + width * 0.55, r.top() + 3));
    p.setPen(QPen(QColor(40, 90, 180), 1.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(left + width * 0.62, r.top() + 3), QPointF(left + width, r.top() + 3));
    textLines(p, left, r.top() + 7, width, int((r.height() - 8) / 3.5) + 1);
}

void selectArrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(6, 3);
    arrow.lineTo(6, 19);
    arrow.lineTo(10, 15);
    arrow.lineTo(13, 21);
    arrow.lineTo(15.5, 20);
    arrow.lineTo(12.5, 14);
    arrow.lineTo(18, 14);
    arrow.closeSubpath();
    pen(p, Ink, 1.2);
    p.setBrush(Paper);
    p.drawPath(arrow);
}

void drawGlyph(QPainter& p, TDesignState state)
{
    switch (state) {
    case TDesignState::Select:
        selectArrow(p);
        break;
    case TDesignState::Band:
        band(p, QRectF(2, 8, 20, 8));
        break;
    case TDesignState::ChildBand:
        band(p, QRectF(2, 3, 20, 7));
        band(p, QRectF(7, 14, 15, 7), QColor(225, 235, 250));
        pen(p, BandEdge, 1.0);
        p.drawLine(QPointF(4.5, 10), QPointF(4.5, 17.5));
        p.drawLine(QPointF(4.5, 17.5), QPointF(7, 17.5));
        break;
    case TDesignState::SubDetail:
        band(p, QRectF(2, 2, 20, 6));
        band(p, QRectF(2, 10, 20, 12), QColor(235, 242, 252));
        textLines(p, 7, 13.5, 13, 3, 3);
        break;
    case TDesignState::Group:
        band(p, QRectF(2, 2, 20, 5));
        band(p, QRectF(2, 17, 20, 5));
        textLines(p, 7, 10, 13, 2, 3.5);
        break;
    case TDesignState::Label:
        letter(p, QRectF(2, 1, 20, 22), QStringLiteral("A"), Ink);
        break;
    case TDesignState::Memo:
        pen(p, Ink, 1.0);
        p.setBrush(Paper);
        p.drawRect(QRectF(3, 2.5, 18, 19));
        textLines(p, 6, 7, 12, 4);
        break;
    case TDesignState::Image:
        picture(p, QRectF(2.5, 4.5, 19, 15));
        break;
    case TDesignState::Shape:
        pen(p, Ink, 1.2);
        p.setBrush(QColor(250, 210, 120));
        p.drawRect(QRectF(2.5, 2.5, 12, 12));
        p.setBrush(QColor(140, 190, 240));
        p.drawEllipse(QRectF(9, 9, 12.5, 12.5));
        break;
    case TDesignState::SysData: {
        // A clock: date, time and page numbers come from the system.
        pen(p, Ink, 1.3);
        p.setBrush(Paper);
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        pen(p, Ink, 1.8);
        p.drawLine(QPointF(12, 12), QPointF(12, 6));
        p.drawLine(QPointF(12, 12), QPointF(16.5, 14.5));
        break;
    }
    case TDesignState::DBText:
        letter(p, QRectF(1, 1, 14, 16), QStringLiteral("ab"), Ink);
        cylinder(p, QRectF(12, 10, 10, 12));
        break;
    case TDesignState::DBImage:
        picture(p, QRectF(1.5, 2.5, 15, 12));
        cylinder(p, QRectF(12, 10, 10, 12));
        break;
    case TDesignState::Expr:
        letter(p, QRectF(1, 1, 22, 22), QStringLiteral("fx"), QColor(120, 40, 140), true);
        break;
    case TDesignState::RichText:
        richText(p, QRectF(2.5, 2.5, 19, 19));
        break;
    case TDesignState::DBRichText:
        richText(p, QRectF(1.5, 1.5, 15, 15));
        cylinder(p, QRectF(12, 10, 10, 12));
        break;
    }
}

QPixmap render(TDesignState state, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(double(size) / Grid, double(size) / Grid);
    drawGlyph(p, state);
    return pixmap;
}

} // namespace

QIcon ElementIcon(TDesignState state)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(render(state, size));
    return icon;
}

} // namespace qrd
