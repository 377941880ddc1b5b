/*
 * Paints icons and backgrounds with QPainter on pixmaps made at each call, with no cache. Icono
 * prepares a transparent square and hands it to dibujar, which picks the drawing by Glifo and
 * builds it from shared shapes such as hoja, letra and carpeta. Those helpers change the painter's
 * pen and brush and do not restore them, so code that draws after one sets what it needs. Later
 * strokes cover earlier ones, which makes the drawing order part of each picture.
 */
#include "common/Iconos.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace iconos
{

namespace
{

// The drawings use fixed coordinates meant for this side, so changing it alone enlarges or crops
// the canvas without scaling the picture.
constexpr int kLado = 32;

// A sheet with its top right corner cut from (20, 3) to (26, 9). It leaves the grey line pen and
// the sheet's brush set.
void hoja(QPainter& p, const QColor& color)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(color);
    QPainterPath path;
    path.moveTo(7, 3);
    path.lineTo(20, 3);
    path.lineTo(26, 9);
    path.lineTo(26, 29);
    path.lineTo(7, 29);
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(QPen(QColor(120, 120, 120), 1.2));
    // Four text lines, at y 12, 16, 20 and 24, which stay inside the sheet's bottom edge at 29.
    for (int y = 12; y <= 24; y += 4)
        p.drawLine(10, y, 23, y);
}

void letra(QPainter& p, const QString& text, const QColor& fondo)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 4, 4);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    // One character gets 19 pixels; a longer text drops to 13 to fit the 26-pixel plate.
    f.setPixelSize(text.size() > 1 ? 13 : 19);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, text);
}

// A plus sign centred on (23, 24) with arms of 5, drawn after hoja so that it lies over the
// sheet's lower right corner.
void mas(QPainter& p, const QColor& color)
{
    p.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(23, 19), QPointF(23, 29));
    p.drawLine(QPointF(18, 24), QPointF(28, 24));
}

// The outline starts with a tab at y 8 that slopes down to the body's top edge at y 11. The
// default fill is the same yellow that colorNivel gives to level 0.
void carpeta(QPainter& p, const QColor& relleno = QColor(240, 200, 80))
{
    p.setPen(QPen(QColor(120, 90, 20), 1.5));
    p.setBrush(relleno);
    QPainterPath path;
    path.moveTo(3, 8);
    path.lineTo(12, 8);
    path.lineTo(15, 11);
    path.lineTo(29, 11);
    path.lineTo(29, 27);
    path.lineTo(3, 27);
    path.closeSubpath();
    p.drawPath(path);
}

// A column of the data dictionary: a cell with its caption line; the chosen one is lit.
void campo(QPainter& p, bool elegido)
{
    p.setPen(QPen(QColor(50, 70, 110), 1.5));
    p.setBrush(elegido ? QColor(255, 215, 90) : QColor(245, 248, 255));
    p.drawRect(QRectF(4, 8, 24, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 110, 190));
    // A blue strip inside the cell's left edge; the caption line starts to its right, at x 14.
    p.drawRect(QRectF(5, 9, 6, 14));
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.drawLine(QPointF(14, 16), QPointF(25, 16));
}

// Each level of the dictionary tree has its own folder colour.
QColor colorNivel(Glifo glifo)
{
    // The index is the distance from CarpetaNivel0, so CarpetaNivel2 takes entry 2, the green
    // (130, 195, 100). The levels must stay consecutive in Glifo, a new level needs a colour here,
    // and no other glyph may be passed, since the index is not checked.
    static const QColor colores[] = {{240, 200, 80},  {240, 150, 70},  {130, 195, 100},
                                     {110, 165, 230}, {185, 140, 215}, {180, 180, 180}};
    return colores[static_cast<int>(glifo) - static_cast<int>(Glifo::CarpetaNivel0)];
}

// Draws one glyph on a 32 by 32 area. The switch has no default, so a Glifo added without a case
// would leave the icon transparent.
void dibujar(QPainter& p, Glifo glifo)
{
    switch (glifo) {
    case Glifo::ReporteNuevo:
        hoja(p, Qt::white);
        mas(p, QColor(30, 140, 40));
        break;
    case Glifo::Reporte:
        hoja(p, QColor(250, 250, 235));
        break;
    case Glifo::MaestroMenu:
        p.setPen(QPen(QColor(40, 70, 140), 2));
        // The trunk of a small tree; its branches leave at y 10, 18 and 26, and the boxes start 3
        // higher so that each is centred on its branch.
        p.drawLine(8, 6, 8, 26);
        for (int y : {10, 18, 26})
            p.drawLine(8, y, 16, y);
        p.setBrush(QColor(90, 140, 220));
        for (int y : {10, 18, 26})
            p.drawRect(16, y - 3, 12, 6);
        // The root box comes last, to cover the top of the trunk.
        p.drawRect(4, 2, 8, 6);
        break;
    case Glifo::Diseno:
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(250, 230, 150));
        p.drawRect(3, 20, 26, 8);
        // Ruler marks of alternating length: x 10, 18 and 26 leave remainder 2 and reach y 25,
        // while 6, 14 and 22 stop at 23.
        for (int x = 6; x < 28; x += 4)
            p.drawLine(x, 20, x, x % 8 == 2 ? 25 : 23);
        p.setBrush(QColor(60, 120, 200));
        // The slanted bar is painted after the ruler, so it hides the marks it crosses.
        p.drawPolygon(QPolygonF({QPointF(10, 17), QPointF(24, 3), QPointF(28, 7), QPointF(14, 21)}));
        break;
    case Glifo::AbrirDiseno:
    case Glifo::Carpeta:
        carpeta(p);
        break;
    case Glifo::Grafica:
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(4, 28, 29, 28);
        p.setBrush(QColor(220, 70, 60));
        // In all three bars y plus height is 28, the base line; a change to one bar's height needs
        // the opposite change to its y.
        p.drawRect(7, 16, 5, 12);
        p.setBrush(QColor(60, 150, 70));
        p.drawRect(14, 8, 5, 20);
        p.setBrush(QColor(60, 110, 200));
        p.drawRect(21, 12, 5, 16);
        break;
    case Glifo::Word:
        letra(p, QStringLiteral("W"), QColor(40, 80, 170));
        break;
    case Glifo::Excel:
        letra(p, QStringLiteral("X"), QColor(30, 120, 60));
        break;
    case Glifo::ExcelFilas:
        letra(p, QStringLiteral("X"), QColor(30, 120, 60));
        p.setPen(QPen(Qt::white, 2));
        // The white line near the plate's lower edge is what tells this icon from the plain Excel
        // one.
        p.drawLine(6, 26, 26, 26);
        break;
    case Glifo::Asistente:
        p.setPen(QPen(QColor(110, 60, 20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(6, 27, 20, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 190, 30));
        p.drawEllipse(QPointF(23, 9), 6, 6);
        break;
    case Glifo::GenerarReporte:
        hoja(p, Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 120, 30));
        // A disc of radius 7 with a white one of radius 3 on the same centre makes a ring over the
        // sheet.
        p.drawEllipse(QPointF(22, 23), 7, 7);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(22, 23), 3, 3);
        break;
    case Glifo::Ayuda:
        letra(p, QStringLiteral("?"), QColor(50, 110, 190));
        break;
    case Glifo::Qbe:
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(90, 160, 230));
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(29, 5), QPointF(19, 17), QPointF(19, 28),
                                 QPointF(13, 24), QPointF(13, 17)}));
        break;
    case Glifo::NuevoSql:
        hoja(p, Qt::white);
        mas(p, QColor(30, 140, 40));
        break;
    case Glifo::EjecutarSql:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 150, 50));
        p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(27, 16), QPointF(8, 28)}));
        break;
    case Glifo::Notas:
    case Glifo::NotasConAlertas:
        p.setPen(QPen(QColor(120, 110, 40), 1.5));
        p.setBrush(QColor(255, 240, 120));
        p.drawRect(5, 5, 22, 22);
        p.setPen(QPen(QColor(150, 140, 60), 1.2));
        for (int y = 11; y <= 21; y += 5)
            p.drawLine(9, y, 23, y);
        // Both note glyphs share the yellow sheet; the alert one adds a red dot over its top right
        // corner.
        if (glifo == Glifo::NotasConAlertas) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 30, 30));
            p.drawEllipse(QPointF(24, 8), 6, 6);
        }
        break;
    case Glifo::Campo:
    case Glifo::CampoElegido:
        campo(p, glifo == Glifo::CampoElegido);
        break;
    case Glifo::CarpetaNivel0:
    case Glifo::CarpetaNivel1:
    case Glifo::CarpetaNivel2:
    case Glifo::CarpetaNivel3:
    case Glifo::CarpetaNivel4:
    case Glifo::CarpetaNivel5:
        carpeta(p, colorNivel(glifo));
        break;
    }
}

} // namespace

QIcon Icono(Glifo glifo)
{
    QPixmap pixmap(kLado, kLado);
    // A new QPixmap has undefined contents, so without this fill stray pixels could show around
    // the drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    dibujar(p, glifo);
    return QIcon(pixmap);
}

QPixmap Logo(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from corner to corner, so its slant follows the proportions asked for.
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(20, 60, 130));
    g.setColorAt(1, QColor(40, 120, 190));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, width, height), 6, 6);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setItalic(true);
    // The height alone sets the letter size: 40 gives 20 pixels. A width too small for the word
    // does not shrink it.
    f.setPixelSize(height / 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, QStringLiteral("NUVREL"));
    return pixmap;
}

// Paints a vertical gradient, faint slanted bands and two centred titles. The titles have fixed
// sizes and offsets from the top, so only the background adapts to the height.
QPixmap FondoIngreso(int width, int height)
{
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(18, 48, 104));
    g.setColorAt(1, QColor(52, 118, 178));
    // This covers the whole pixmap, which is why no transparent fill comes before it.
    p.fillRect(pixmap.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 40), 18));
    // Each band climbs to the right by the full height, so the first must start that far left of
    // the edge. With a height of 200 it runs from (-200, 200) to (0, 0); starting at 0 would leave
    // the upper left bare.
    for (int i = -height; i < width; i += 60)
        p.drawLine(i, height, i + height, 0);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setItalic(true);
    f.setPixelSize(34);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 18, width, 50), Qt::AlignHCenter, QStringLiteral("NUVREL"));
    f.setPixelSize(14);
    f.setItalic(false);
    p.setFont(f);
    p.drawText(QRectF(0, 62, width, 24), Qt::AlignHCenter, QStringLiteral("Generador de Reportes"));
    return pixmap;
}

// Sets the looks alone: the button's text and its click handler stay as they were. The pointer
// must not be null.
void PVestirBotonQbe(QToolButton* boton)
{
    boton->setIcon(Icono(Glifo::Qbe));
    boton->setToolTip(QStringLiteral("Query by Example"));
    boton->setStatusTip(QStringLiteral("Query by Example"));
    boton->setAutoRaise(true);
}

} // namespace iconos
