/*
 * Draws the icons of the designer in code, from lines, boxes and letters, so no image files are
 * loaded. Each public function hands a small callback to iconOf, which runs it once per icon size
 * on a painter scaled to a common grid; the callback leads to a switch that picks the drawing for
 * the value. The drawings are put together from shared helpers that set pen and brush on the
 * painter and leave them set, so the order of calls decides both what covers what and which pen a
 * later line gets. Icons are built anew at every call, and since they use QPixmap, a
 * QGuiApplication must exist first.
 */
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

// These colours carry meaning across the glyphs: blue stands for bands, yellow for data. The
// alignment pictures borrow both fills just to tell their boxes apart.
const QColor Ink(50, 50, 60);
const QColor Paper(255, 255, 255);
const QColor BandFill(200, 220, 245);
const QColor BandEdge(70, 110, 170);
const QColor DataFill(240, 200, 90);
const QColor DataEdge(150, 110, 20);

// Widths are in grid units and grow with the icon: 1.2 is 0.8 pixels at size 16 and 2.4 at size
// 48. The brush is left as it was, so a caller that draws a closed shape sets it separately.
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
    // The tab is painted over the left end of the strip, so it has to come after the fill.
    p.setBrush(BandEdge);
    p.drawRect(QRectF(r.left(), r.top(), 3, r.height()));
}

// The database cylinder that marks an element fed by a data field.
void cylinder(QPainter& p, const QRectF& r)
{
    // The height of the ellipses that form the lid and the rounded bottom. For a cylinder 12 high
    // it is 3, so the straight sides begin 1.5 below the top and end 1.5 above the bottom.
    const double cap = r.height() / 4;
    pen(p, DataEdge, 1.0);
    p.setBrush(DataFill);
    QPainterPath body;
    body.moveTo(r.left(), r.top() + cap / 2);
    body.lineTo(r.left(), r.bottom() - cap / 2);
    // Qt counts angles anticlockwise from three o'clock, so starting at 180 and sweeping 180 runs
    // from the left end through the lowest point to the right end.
    body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    body.lineTo(r.right(), r.top() + cap / 2);
    body.closeSubpath();
    p.drawPath(body);
    // Drawn after the body, as the lid covers the straight line with which the path closes at the
    // top.
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

// Fits one or two letters to the rectangle by using its height as the pixel size, counted in grid
// units and so scaled with the icon. The caller's pen is replaced. If the font family is not
// installed, Qt picks another one.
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

// Stands for a paragraph: the last line has 60 percent of the width. Four lines from y 7 with the
// default step lie at 7, 10.5, 14 and 17.5, and with a width of 12 the last is 7.2 long. A single
// line counts as the last and is short too.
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
    // Both radii come from the width, so the sun stays round in a picture that is wider than high.
    p.drawEllipse(QPointF(r.right() - r.width() * 0.28, r.top() + r.height() * 0.3), r.width() * 0.11,
                  r.width() * 0.11);
    p.setBrush(QColor(70, 150, 80));
    QPainterPath hills;
    // The inset of 0.6 is half the frame's pen width, so the hills end at the inner side of the
    // frame and do not paint over it.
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
    // Flat caps keep the gap between the two coloured strokes open. On the larger glyph it is 7
    // percent of 15, about 1 unit, and round caps would add 1.2 on one side and 0.6 on the other.
    p.setPen(QPen(QColor(190, 40, 40), 2.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(left, r.top() + 3), QPointF(left + width * 0.55, r.top() + 3));
    p.setPen(QPen(QColor(40, 90, 180), 1.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(left + width * 0.62, r.top() + 3), QPointF(left + width, r.top() + 3));
    // Takes as many lines as fit below the heading: a height of 19 gives 11 / 3.5 = 3 and one
    // more, so 4, the last lying 17.5 below the top. A height of 15 gives 3.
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

// Gives each design state its picture. There is no default case, so a state added to the enum
// without a case here leaves the icon fully transparent, though many compilers warn about it.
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
        // The second strip is set in and paler, and an angled line joins it to the first. The line
        // starts under the tab of the upper strip and ends at 17.5, half way down the lower one.
        band(p, QRectF(2, 3, 20, 7));
        band(p, QRectF(7, 14, 15, 7), QColor(225, 235, 250));
        pen(p, BandEdge, 1.0);
        p.drawLine(QPointF(4.5, 10), QPointF(4.5, 17.5));
        p.drawLine(QPointF(4.5, 17.5), QPointF(7, 17.5));
        break;
    case TDesignState::SubDetail:
        band(p, QRectF(2, 2, 20, 6));
        // The taller strip has to hold three lines of text at 13.5, 16.5 and 19.5, hence the
        // closer step of 3.
        band(p, QRectF(2, 10, 20, 12), QColor(235, 242, 252));
        textLines(p, 7, 13.5, 13, 3, 3);
        break;
    case TDesignState::Group:
        // Two strips with lines between them: what belongs to the group lies between its head and
        // its foot.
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
        // The square is drawn first, so the circle covers its lower right corner.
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
        // The cylinder has the same place and size in all glyphs of data-bound elements. It is
        // drawn last and overlaps the main figure, which is made smaller than in the unbound glyph
        // to leave room.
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

// ---------------------------------------------------------------------------------------------
// The tool bar's pictures

const QColor Accent(40, 110, 200);
// Marks the part of a picture that tells what the command does: guides, gap marks, or the box that
// changes its place in the stack.
const QColor Marked(230, 120, 30);

// A sheet of paper with its corner turned.
void sheet(QPainter& p, const QRectF& r, const QColor& fill = Paper)
{
    // The turned corner takes 30 percent of the width, so a sheet 12 wide has a fold of 3.6. The
    // outline cuts the corner off and the two lines after it draw the flap.
    const double fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    pen(p, Ink, 1.1);
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void box(QPainter& p, const QRectF& r, const QColor& fill)
{
    // Replaces the caller's pen, so lines in another colour must be drawn before the box or need
    // their pen set again after it.
    pen(p, Ink, 1.0);
    p.setBrush(fill);
    p.drawRect(r);
}

// A guide line and bars standing on it: the edge or centre the elements are aligned to.
void aligned(QPainter& p, bool vertical, double guide, bool centred, bool far)
{
    // The guide is drawn first and the bars lie over it, so it shows mainly above, between and
    // below them.
    pen(p, Marked, 1.6);
    if (vertical)
        p.drawLine(QPointF(guide, 2), QPointF(guide, 22));
    else
        p.drawLine(QPointF(2, guide), QPointF(22, guide));
    const double lengths[] = {14, 9};
    for (int i = 0; i < 2; ++i) {
        const double along = 5 + i * 9, length = lengths[i];
        // Works out where a bar starts so that its near edge, its centre or its far edge meets the
        // guide; centred takes precedence over far. With the guide at 21 and far set, the bars of
        // 14 and 9 start at 7 and 12; centred on 12 they start at 5 and 7.5.
        const double from = centred ? guide - length / 2 : far ? guide - length : guide;
        box(p, vertical ? QRectF(from, along, length, 6) : QRectF(along, from, 6, length),
            i == 0 ? BandFill : DataFill);
    }
}

// Three boxes with equal gaps and the arrows between them.
void spaced(QPainter& p, bool horizontal)
{
    for (int i = 0; i < 3; ++i) {
        // Boxes 5 wide at 2, 10 and 18 leave gaps of 3 between them.
        const double at = 2 + i * 8;
        box(p, horizontal ? QRectF(at, 8, 5, 8) : QRectF(8, at, 8, 5), BandFill);
    }
    pen(p, Marked, 1.2);
    for (int i = 0; i < 2; ++i) {
        // The middle of each gap: 8.5 lies between 7 and 10, and 16.5 between 15 and 18. The short
        // marks sit beside the row of boxes and not in it.
        const double mid = 8.5 + i * 8;
        if (horizontal)
            p.drawLine(QPointF(mid - 1.2, 19.5), QPointF(mid + 1.2, 19.5));
        else
            p.drawLine(QPointF(19.5, mid - 1.2), QPointF(19.5, mid + 1.2));
    }
}

// A band with a box in its middle and the arrows of the way it was centred.
void inBand(QPainter& p, bool horizontal)
{
    band(p, QRectF(2, 5, 20, 14), QColor(235, 242, 252));
    box(p, QRectF(9, 9, 7, 6), DataFill);
    pen(p, Marked, 1.4);
    if (horizontal) {
        p.drawLine(QPointF(5, 12), QPointF(8, 12));
        p.drawLine(QPointF(17, 12), QPointF(20.5, 12));
    } else {
        // The upright marks begin outside the band, which is just 14 high, as there is too little
        // room between its edges and the box.
        p.drawLine(QPointF(12.5, 1), QPointF(12.5, 8.5));
        p.drawLine(QPointF(12.5, 15.5), QPointF(12.5, 23));
    }
}

// Gives each command of the tool bar its picture, mostly by calling a helper with other
// parameters. As in drawGlyph, a command without a case leaves an empty icon.
void drawCommand(QPainter& p, TDesignCommand command)
{
    switch (command) {
    case TDesignCommand::Cut:
        pen(p, Ink, 1.4);
        p.drawLine(QPointF(8, 3), QPointF(15, 15));
        p.drawLine(QPointF(16, 3), QPointF(9, 15));
        pen(p, QColor(190, 40, 40), 1.6);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 15, 6, 6));
        p.drawEllipse(QRectF(14, 15, 6, 6));
        break;
    case TDesignCommand::Copy:
        sheet(p, QRectF(3, 2, 12, 15), QColor(235, 240, 248));
        sheet(p, QRectF(9, 7, 12, 15));
        break;
    case TDesignCommand::Paste:
        box(p, QRectF(3, 4, 14, 18), QColor(200, 160, 100));
        box(p, QRectF(7, 2, 6, 4), QColor(150, 150, 160));
        // The sheet is drawn last, so it lies over the board and hides its lower right part.
        sheet(p, QRectF(10, 9, 11, 13));
        break;
    case TDesignCommand::Delete:
        pen(p, QColor(190, 40, 40), 2.4);
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
        break;
    case TDesignCommand::SendToBack:
        // Both stacking commands use the same two places, and the later box covers the earlier
        // one. Here the marked box comes first and ends up behind; for BringToFront it comes
        // second and lies in front.
        box(p, QRectF(3, 3, 12, 12), Marked);
        box(p, QRectF(9, 9, 12, 12), BandFill);
        break;
    case TDesignCommand::BringToFront:
        box(p, QRectF(3, 3, 12, 12), BandFill);
        box(p, QRectF(9, 9, 12, 12), Marked);
        break;
    case TDesignCommand::AlignLeft:
        // The first flag gives the direction of the guide, not that of the movement: left, right
        // and horizontal centring use an upright guide, as the elements move sideways to meet it.
        aligned(p, true, 3, false, false);
        break;
    case TDesignCommand::AlignRight:
        aligned(p, true, 21, false, true);
        break;
    case TDesignCommand::AlignTop:
        aligned(p, false, 3, false, false);
        break;
    case TDesignCommand::AlignBottom:
        aligned(p, false, 21, false, true);
        break;
    case TDesignCommand::CenterHorizontally:
        aligned(p, true, 12, true, false);
        break;
    case TDesignCommand::CenterVertically:
        aligned(p, false, 12, true, false);
        break;
    case TDesignCommand::BandCenterHorizontally:
        inBand(p, true);
        break;
    case TDesignCommand::BandCenterVertically:
        inBand(p, false);
        break;
    case TDesignCommand::SpaceHorizontally:
        spaced(p, true);
        break;
    case TDesignCommand::SpaceVertically:
        spaced(p, false);
        break;
    }
}

void magnifier(QPainter& p, const QPointF& centre, double radius)
{
    pen(p, Ink, 1.6);
    // The glass is partly see-through, so the sheet drawn before it still shows.
    p.setBrush(QColor(210, 235, 250, 200));
    p.drawEllipse(centre, radius, radius);
    pen(p, Ink, 2.6);
    // The handle starts at 0.7 of the radius both ways, which is the rim at 45 degrees. With the
    // centre at 14 and a radius of 4.5 it ends at 21.2, still inside the grid.
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.6, radius * 1.6));
}

void gear(QPainter& p, const QPointF& centre, double radius)
{
    pen(p, Ink, 1.0);
    p.setBrush(QColor(150, 155, 170));
    for (int i = 0; i < 8; ++i) {
        // Each tooth is drawn upright at the top of a coordinate system turned about the centre.
        // Without save and restore the shifts and turns would add up from tooth to tooth.
        p.save();
        p.translate(centre);
        p.rotate(i * 45);
        p.drawRect(QRectF(-1.2, -radius - 1.5, 2.4, 3));
        p.restore();
    }
    // A tooth reaches 1.5 to either side of the rim. The disc has to follow the teeth, as it hides
    // their inner halves.
    p.drawEllipse(centre, radius, radius);
    p.setBrush(Paper);
    p.drawEllipse(centre, radius * 0.4, radius * 0.4);
}

// Gives the file and output buttons their pictures, sharing the sheet, box and line helpers with
// the other glyphs. Shapes are listed from back to front.
void drawTool(QPainter& p, TToolGlyph tool)
{
    switch (tool) {
    case TToolGlyph::New:
        sheet(p, QRectF(4, 2, 14, 19));
        pen(p, QColor(60, 150, 70), 2.4);
        p.drawLine(QPointF(17, 14), QPointF(17, 22));
        p.drawLine(QPointF(13, 18), QPointF(21, 18));
        break;
    case TToolGlyph::Open: {
        pen(p, DataEdge, 1.2);
        p.setBrush(DataFill);
        QPainterPath back;
        back.moveTo(2, 6);
        back.lineTo(8, 6);
        back.lineTo(10, 8);
        back.lineTo(19, 8);
        back.lineTo(19, 20);
        back.lineTo(2, 20);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(250, 220, 130));
        // The front flap leans to the right and shares its lower edge with the back from x 2 to
        // 19, so the folder looks open.
        QPainterPath front;
        front.moveTo(5, 11);
        front.lineTo(22.5, 11);
        front.lineTo(19, 20);
        front.lineTo(2, 20);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case TToolGlyph::Save:
        box(p, QRectF(3, 3, 18, 18), Accent);
        box(p, QRectF(7, 3, 10, 7), Paper);
        box(p, QRectF(6, 13, 12, 8), QColor(225, 230, 240));
        break;
    case TToolGlyph::Preview:
        sheet(p, QRectF(3, 2, 14, 19));
        textLines(p, 6, 9, 8, 3);
        magnifier(p, QPointF(14, 14), 4.5);
        break;
    case TToolGlyph::Print:
        box(p, QRectF(6, 2, 12, 7), Paper);
        // The body covers the lower edge of the paper going in, and the next sheet covers part of
        // the body, so the paper seems to pass through.
        box(p, QRectF(2, 8, 20, 9), QColor(150, 155, 170));
        box(p, QRectF(6, 14, 12, 8), Paper);
        textLines(p, 8, 17, 8, 2, 2.5);
        break;
    case TToolGlyph::ExportSettings:
        sheet(p, QRectF(3, 2, 14, 19));
        textLines(p, 6, 9, 8, 2);
        gear(p, QPointF(16, 16), 4.5);
        break;
    case TToolGlyph::Exit: {
        box(p, QRectF(3, 2, 11, 20), QColor(170, 120, 70));
        p.setBrush(Ink);
        // The knob takes its outline from the pen that box left behind, so this must come before
        // the red pen is set.
        p.drawEllipse(QPointF(11.5, 12), 0.9, 0.9);
        pen(p, QColor(190, 40, 40), 2.2);
        p.drawLine(QPointF(12, 12), QPointF(22, 12));
        p.drawLine(QPointF(22, 12), QPointF(18.5, 8.5));
        p.drawLine(QPointF(22, 12), QPointF(18.5, 15.5));
        break;
    }
    }
}

// Runs the same drawing for each size, so the callback must not depend on having been called
// before. Drawing every size afresh keeps lines sharper than shrinking one large picture would;
// QIcon chooses among them when it is shown.
template <class Draw> QIcon iconOf(Draw draw)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined content, so it is cleared before anything is painted on it.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // From here on the drawing code works in grid units. The conversion to double matters: 16
        // / 24 in integers would be 0, where the right factor is about 0.67.
        p.scale(double(size) / Grid, double(size) / Grid);
        draw(p);
        // The painter has to let go of the pixmap before the icon takes it; a pixmap should not be
        // copied while it is being painted on.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon ElementIcon(TDesignState state)
{
    // The callback runs and is finished before iconOf returns, so nothing of it outlives the call;
    // the other two functions work the same way.
    return iconOf([state](QPainter& p) { drawGlyph(p, state); });
}

QIcon CommandIcon(TDesignCommand command)
{
    return iconOf([command](QPainter& p) { drawCommand(p, command); });
}

QIcon ToolIcon(TToolGlyph tool)
{
    return iconOf([tool](QPainter& p) { drawTool(p, tool); });
}

} // namespace qrd
