/*
 * Draws the report page under design and turns mouse and keyboard input into changes to it; the
 * scroll box and the ruler of the designer are here too. Bands, elements, their rectangles and the
 * selection come from the designer object, so the surface itself keeps just the state of the drag
 * in progress. A press picks the kind of drag and records the starting geometry, moves apply the
 * distance from the press point to that geometry, and the release finishes the job and sets the
 * drag back to none. Painting goes from the page through bands and elements to the selection
 * marks, so later steps lie on top.
 */
#include "platform/designer/DesignSurface.h"

#include "platform/designer/QRepDesigner.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace qrd
{

namespace
{

// What a text element shows while it is designed.
QString designText(const TQRPrintable& element, const TRuntimeMessages& messages)
{
    // qobject_cast also accepts subclasses, so the order of these tests matters: the first class
    // that matches decides the text. An element bound to data shows its field name, as no record
    // is read here.
    if (auto* label = qobject_cast<const TQRLabel*>(&element)) return label->Caption();
    if (auto* text = qobject_cast<const TQRDBText*>(&element)) return text->DataField();
    if (auto* expr = qobject_cast<const TQRExpr*>(&element)) return expr->Expression();
    if (auto* sys = qobject_cast<const TQRSysData*>(&element))
        return sys->Text() + messages.Text(SysDataTypeKey(sys->Data()));
    if (auto* memo = qobject_cast<const TQRMemo*>(&element)) return memo->Lines().join(u'\n');
    if (auto* rich = qobject_cast<const TQRDBRichText*>(&element)) return rich->DataField();
    // Raw RTF source would show as markup, so text that begins with the RTF header is replaced by
    // the object's name; plain text shows as it is.
    if (auto* rich = qobject_cast<const TQRRichText*>(&element))
        return rich->Lines().startsWith(QLatin1String("{\\rtf")) ? element.objectName() : rich->Lines();
    if (auto* image = qobject_cast<const TQRDBImage*>(&element)) return image->DataField();
    // Shapes and plain images end here with an empty text; paintElement then draws nothing but
    // their box and frames.
    return QString();
}

// Scales the font with the page but never below one point: 8 points at zoom 10 would be 0.8 and
// becomes 1. Qt rejects point sizes of zero or less, so the floor also keeps the call valid.
QFont zoomed(const TFont& font, int zoom)
{
    QFont qfont = font.ToQFont();
    qfont.setPointSizeF(std::max(1.0, font.PointSizeF() * zoom / 100.0));
    return qfont;
}

} // namespace

TDesignSurface::TDesignSurface(TQRepDesigner& designer, QWidget* parent)
    : QWidget(parent), designer_(designer)
{
    setObjectName(QStringLiteral("DesignSurface"));
    // Without a focus policy the widget would get no key events, and the arrow keys and Delete are
    // handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Move events arrive only while a button is held, so mouseMoveEvent has to deal with drags and
    // not with plain hovering.
    setMouseTracking(false);
    resize(designer.SurfaceSize());
}

QSize TDesignSurface::sizeHint() const
{
    return designer_.SurfaceSize();
}

void TDesignSurface::paintEvent(QPaintEvent*)
{
    TDesignQuickReport* report = designer_.QReport();
    if (!report) return;
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(report->Color()));
    // Elements that sit on a band are painted by paintBand. Those in the report's own list follow
    // once all bands are done, as a band's fill would otherwise cover them.
    for (TQRCustomBand* band : designer_.DesignBands())
        paintBand(painter, *band);
    for (TQRPrintable* element : report->ControlList())
        paintElement(painter, *element);
    // The selection can mix elements and bands: an element gets its eight marks, a band a dashed
    // frame. Being drawn last, the marks stay visible where other elements overlap.
    for (QObject* object : designer_.Selection()) {
        if (auto* element = qobject_cast<TQRPrintable*>(object))
            paintHandles(painter, designer_.ElementRect(element));
        else if (auto* band = qobject_cast<TQRCustomBand*>(object)) {
            painter.setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
            // drawRect with a one pixel pen reaches one pixel past the rectangle's width and
            // height, so the frame is shrunk by one to stay inside the band.
            painter.drawRect(designer_.BandRect(band).adjusted(0, 0, -1, -1));
        }
    }
    if (drag_ == Drag::Rubber) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // paintHandles leaves a black brush on the painter; without this reset the rubber frame
        // would be filled and hide the elements under it.
        painter.setBrush(Qt::NoBrush);
        // The rectangle runs from the press point to the mouse, so a drag up or left gives it a
        // negative size until it is normalized.
        painter.drawRect(rubber_.normalized());
    }
}

void TDesignSurface::paintBand(QPainter& painter, const TQRCustomBand& band)
{
    const QRect box = designer_.BandRect(&band);
    painter.fillRect(box, ToQColor(band.Color()));
    painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    // The name goes under the elements, which are painted after it, although paintBandName already
    // looks for a free corner.
    if (designer_.ShowBandNames) paintBandName(painter, band, box);
    for (TQRPrintable* element : band.ControlList())
        paintElement(painter, *element);
}

void TDesignSurface::paintBandName(QPainter& painter, const TQRCustomBand& band, const QRect& box)
{
    // Small and at the zoom, so that a page zoomed out is not buried under names.
    const int height =
        std::min(designer_.BandNameFont.Height(), BandNameHeight) * designer_.QReport()->Zoom() / 100;
    // Names under four pixels are unreadable and are skipped. With a height of 10, zoom 50 gives 5
    // and is drawn, while zoom 30 gives 3 and is not.
    if (height < 4) return;
    QFont font = designer_.BandNameFont.ToQFont();
    font.setPixelSize(height);
    const QString type = designer_.RuntimeMessages.Text(BandTypeKey(band.BandType()));
    const QString text = band.objectName() + QStringLiteral(" (") + type + QLatin1Char(')');
    // Measured with the scaled font, plus four pixels of width so that the centred text does not
    // touch its neighbours.
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, text) + QSize(4, 0);
    const QRect inner = box.adjusted(0, 0, -1, -1);
    // The first corner no element covers; with every corner taken the name is left out.
    const QRect corners[] = {
        QRect(QPoint(inner.right() - size.width(), inner.bottom() - size.height()), size),
        QRect(QPoint(inner.right() - size.width(), inner.top()), size),
        QRect(QPoint(inner.left(), inner.bottom() - size.height()), size),
        QRect(inner.topLeft(), size),
    };
    for (const QRect& place : corners) {
        // All four places have the same size, so a name that does not fit into the band is given
        // up at the first one that sticks out, without trying the rest.
        if (!box.contains(place)) return;
        // Just the band's own elements are tested. An element from the report's own list may still
        // be painted over the name.
        const bool covered =
            std::any_of(band.ControlList().begin(), band.ControlList().end(),
                        [&](const TQRPrintable* e) { return designer_.ElementRect(e).intersects(place); });
        if (covered) continue;
        painter.setFont(font);
        painter.setPen(ToQColor(designer_.BandNameFont.Color()));
        painter.drawText(place, Qt::AlignCenter, text);
        return;
    }
}

void TDesignSurface::paintElement(QPainter& painter, const TQRPrintable& element)
{
    const QRect box = designer_.ElementRect(&element);
    const int zoom = designer_.QReport()->Zoom();
    painter.save();
    // Long text, an unscaled picture or a wide pen must not spill over neighbouring elements. The
    // clip is undone by the restore at the end, which every branch reaches.
    painter.setClipRect(box);
    if (!element.Transparent()) painter.fillRect(box, ToQColor(element.Color()));
    if (auto* shape = qobject_cast<const TQRShape*>(&element)) {
        // Integer scaling turns a pen of width 1 at zoom 50 into 0, so the width is held at one
        // pixel or more. The frame lines below follow the same rule.
        painter.setPen(QPen(ToQColor(shape->Pen().Color), std::max(1, shape->Pen().Width * zoom / 100),
                            ToQtPenStyle(shape->Pen().Style)));
        painter.setBrush(QBrush(ToQColor(shape->Brush().Color), ToQtBrushStyle(shape->Brush().Style)));
        // Right and bottom lines would fall outside the clip if drawn on the full box, hence the
        // rectangle smaller by one.
        const QRect r = box.adjusted(0, 0, -1, -1);
        switch (shape->Shape()) {
        case qrsRectangle:
            painter.drawRect(r);
            break;
        case qrsCircle:
            painter.drawEllipse(r);
            break;
        case qrsVertLine:
            painter.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
            break;
        case qrsHorLine:
            painter.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            break;
        case qrsTopAndBottom:
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            break;
        case qrsRightAndLeft:
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.drawLine(r.topRight(), r.bottomRight());
            break;
        }
    } else if (auto* image = qobject_cast<const TQRImage*>(&element); image && !image->Picture().Empty()) {
        const QImage& picture = image->Picture().Image();
        if (image->Stretch())
            painter.drawImage(box, picture);
        else {
            // An unstretched picture keeps its own size times the zoom: 200 by 80 at zoom 50
            // becomes 100 by 40. Whatever is larger than the element is cut off by the clip.
            const QSize size = picture.size() * zoom / 100;
            QRect target(box.topLeft(), size);
            if (image->Center()) target.moveCenter(box.center());
            painter.drawImage(target, picture);
        }
    } else {
        // This branch also takes an image element with no picture loaded, and database images,
        // whose field name stands in for the picture.
        const QString text = designText(element, designer_.RuntimeMessages);
        painter.setFont(zoomed(element.Font(), zoom));
        painter.setPen(ToQColor(element.Font().Color()));
        int align = Qt::AlignTop;
        // Read as a Qt property by name, so that no cast to each text class is needed. An element
        // without such a property yields 0 here and not an error.
        const int alignment = element.property("Alignment").toInt();
        align |= alignment == taCenter         ? Qt::AlignHCenter
                 : alignment == taRightJustify ? Qt::AlignRight
                                               : Qt::AlignLeft;
        if (qobject_cast<const TQRMemo*>(&element) || qobject_cast<const TQRCustomRichText*>(&element))
            align |= Qt::TextWordWrap;
        painter.drawText(box, align, text);
        // An image without a picture has little or nothing to show, so a dashed box marks where it
        // is.
        if (qobject_cast<const TQRDBImage*>(&element) || qobject_cast<const TQRImage*>(&element)) {
            painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    // The element's own frame wins: the designer's helper frame is drawn just for elements with no
    // side switched on. Either comes after the content, so that a fill or picture cannot hide it.
    if (element.Frame().AnySide()) {
        const TQRFrame& frame = element.Frame();
        painter.setPen(
            QPen(ToQColor(frame.Color), std::max(1, frame.Width * zoom / 100), ToQtPenStyle(frame.Style)));
        const QRect r = box.adjusted(0, 0, -1, -1);
        if (frame.DrawTop) painter.drawLine(r.topLeft(), r.topRight());
        if (frame.DrawBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
        if (frame.DrawLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
        if (frame.DrawRight) painter.drawLine(r.topRight(), r.bottomRight());
    } else if (designer_.ShowComponentFrames) {
        painter.setPen(
            QPen(ToQColor(designer_.ComponentFrameColor), 1, ToQtPenStyle(designer_.ComponentFrameStyle)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

// Draws a mark on each corner and on the middle of each side, centred on the edge, and leaves out
// the centre of the rectangle. handleAt repeats the same geometry, so a change here must be made
// there too.
void TDesignSurface::paintHandles(QPainter& painter, const QRect& r)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int xs[] = {r.left(), r.center().x(), r.right()};
    const int ys[] = {r.top(), r.center().y(), r.bottom()};
    for (int x : xs)
        for (int y : ys)
            if (x != r.center().x() || y != r.center().y())
                painter.drawRect(x - HandleSize / 2, y - HandleSize / 2, HandleSize, HandleSize);
}

// Returns the edges to be moved by the mark under the point, or 0 when there is none or the
// designer has no selected element to size. Column and row each give a bit that are joined: the
// top left mark is 1 | 2 = 3, the middle of the right side 4 | 0 = 4.
int TDesignSurface::handleAt(const QPoint& point) const
{
    auto* element = qobject_cast<TQRPrintable*>(designer_.GetSelectedElement());
    if (!element) return 0;
    const QRect r = designer_.ElementRect(element);
    const int xs[] = {r.left(), r.center().x(), r.right()};
    const int ys[] = {r.top(), r.center().y(), r.bottom()};
    const int xEdges[] = {1, 0, 4};
    const int yEdges[] = {2, 0, 8};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) continue;
            const QRect handle(xs[i] - HandleSize / 2, ys[j] - HandleSize / 2, HandleSize, HandleSize);
            // On a very small element the marks overlap and the first hit wins, which goes column
            // by column from the left and downwards in each.
            if (handle.contains(point)) return xEdges[i] | yEdges[j];
        }
    return 0;
}

// Records where the selected elements stand before the drag. Moves are worked out from these
// rectangles and finishMove uses them to put an element back, so they must stay unchanged until
// the release. Bands in the selection are passed over.
void TDesignSurface::startMove(const QPoint& point)
{
    drag_ = Drag::Move;
    pressPoint_ = point;
    startRects_.clear();
    for (QObject* object : designer_.Selection())
        if (auto* element = qobject_cast<TQRPrintable*>(object))
            startRects_.push_back(
                {element, QRect(element->Left(), element->Top(), element->Width(), element->Height())});
}

void TDesignSurface::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPoint point = event->position().toPoint();
    // Until the mouse has really moved, a release counts as a click: it moves nothing and keeps
    // the selection made by the press.
    moved_ = false;
    if (event->button() == Qt::RightButton) {
        QObject* object = designer_.ObjectAt(point);
        // A right click on a member of a larger selection keeps that selection; on another object
        // it selects that object first. The properties call comes after, so that it meets the
        // updated selection.
        if (object && !designer_.Selection().contains(object)) designer_.Select(object);
        if (!object) designer_.ClearSelection();
        designer_.EditProperties(object);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // With an element or band type chosen for placing, the press places it and starts no drag.
    if (designer_.DesignState() != TDesignState::Select) {
        designer_.PlaceAt(point);
        return;
    }
    // Marks are tested before elements since they reach past the edge of their element, where
    // another object may lie below.
    if (const int edges = handleAt(point)) {
        drag_ = Drag::Resize;
        edges_ = edges;
        pressPoint_ = point;
        // No null test is needed: handleAt gives a nonzero value only if this same cast succeeded.
        auto* element = qobject_cast<TQRPrintable*>(designer_.GetSelectedElement());
        startRect_ = QRect(element->Left(), element->Top(), element->Width(), element->Height());
        return;
    }
    for (TQRCustomBand* band : designer_.DesignBands()) {
        const QRect box = designer_.BandRect(band);
        // The lower edge of a band can be caught within two pixels either way: for a top of 100
        // and a height of 40 that is y from 138 to 142. This comes before the element test, so an
        // element at the edge does not get the press. A band that may not be changed is skipped.
        if (std::abs(point.y() - (box.top() + box.height())) <= 2 && point.x() >= box.left() &&
            point.x() <= box.right() && !BlockChange(band)) {
            drag_ = Drag::BandHeight;
            dragBand_ = band;
            pressPoint_ = point;
            startHeight_ = band->Height();
            return;
        }
    }
    QObject* object = designer_.ObjectAt(point);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (auto* element = qobject_cast<TQRPrintable*>(object)) {
        // A press on an element that is already selected leaves the selection alone, as otherwise
        // several elements could not be dragged together.
        if (shift)
            designer_.Select(element, true);
        else if (!designer_.Selection().contains(element))
            designer_.Select(element);
        startMove(point);
        return;
    }
    // A band's own area selects it; a drag from there or from the margins frames elements.
    if (object)
        designer_.Select(object, shift);
    else if (!shift)
        designer_.ClearSelection();
    drag_ = Drag::Rubber;
    rubber_ = QRect(point, point);
    pressPoint_ = point;
}

void TDesignSurface::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The distance is taken from the press point and not from the last event, so rounding to the
    // grid does not add up over a long drag.
    const QPoint delta = point - pressPoint_;
    // A shake of one pixel is still a click. Once the drag has begun the limit no longer applies,
    // so an element can be brought back to its exact start.
    if (!moved_ && delta.manhattanLength() < 2) return;
    moved_ = true;
    switch (drag_) {
    case Drag::Move:
        for (auto& [element, start] : startRects_) {
            // The stored pointers turn null if an element is deleted during the drag.
            if (!element || BlockChange(element)) continue;
            designer_.SetElementBounds(element, start.translated(delta), true);
            // Keep the size as it was: only the position goes to the grid.
            element->SetWidth(start.width());
            element->SetHeight(start.height());
        }
        designer_.ShowInfo(designer_.GetSelectedElement());
        break;
    case Drag::Resize: {
        auto* element = qobject_cast<TQRPrintable*>(designer_.GetSelectedElement());
        if (!element || BlockChange(element)) break;
        // Right and bottom are kept as left plus width and top plus height, since QRect::right()
        // is one less: left 10 and width 50 give 60 here, but 59 there.
        int left = startRect_.left(), top = startRect_.top();
        int right = startRect_.left() + startRect_.width(), bottom = startRect_.top() + startRect_.height();
        // The opposite edge stays fixed and limits the moving one. With left 10, right 60 and a
        // minimum width of 8, a pull of 70 to the right stops at 52 and does not turn the element
        // inside out.
        if (edges_ & 1) left = std::min(left + delta.x(), right - designer_.MinElementWidth);
        if (edges_ & 2) top = std::min(top + delta.y(), bottom - designer_.MinElementHeight);
        if (edges_ & 4) right = std::max(right + delta.x(), left + designer_.MinElementWidth);
        if (edges_ & 8) bottom = std::max(bottom + delta.y(), top + designer_.MinElementHeight);
        designer_.SetElementBounds(element, QRect(left, top, right - left, bottom - top), true);
        designer_.ShowInfo(element);
        break;
    }
    case Drag::BandHeight:
        if (dragBand_) {
            dragBand_->SetHeight(std::max(designer_.MinElementHeight, startHeight_ + delta.y()));
            designer_.SetModified(true);
        }
        break;
    case Drag::Rubber:
        rubber_ = QRect(pressPoint_, point);
        break;
    case Drag::None:
        return;
    }
    designer_.RedrawSelection();
}

void TDesignSurface::finishMove()
{
    // An element dropped over another band goes into that band, where it shows; one dropped outside
    // every band goes back where it was.
    bool outside = false;
    // Elements that were deleted, may not be changed, or lie on the report and not on a band stay
    // where the drag left them.
    for (auto& [element, start] : startRects_) {
        if (!element || BlockChange(element) || !element->ParentBand()) continue;
        const QRect box = designer_.ElementRect(element);
        // The centre decides, so an element that hangs over two bands goes to the one holding its
        // middle.
        TQRCustomBand* target = designer_.BandAt(box.center());
        if (!target) {
            // The stored rectangle is relative to the old band, which is still the parent here, so
            // it can be set without conversion.
            element->SetBounds(start.left(), start.top(), start.width(), start.height());
            outside = true;
            continue;
        }
        if (target == element->ParentBand()) continue;
        const QPoint origin = designer_.BandRect(target).topLeft();
        // ElementRect and BandRect are both in surface coordinates, while bounds are relative to
        // the parent. A box at (60, 130) over a band at (40, 100) gets the position (20, 30). The
        // box must be read before SetParent, while it still tells where the element was dropped.
        const QRect inTarget = box.translated(-origin);
        element->SetParent(target);
        element->SetBounds(inTarget.left(), inTarget.top(), inTarget.width(), inTarget.height());
    }
    if (outside) designer_.TellOutsideBands();
}

void TDesignSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // Has to run before startRects_ is cleared below.
    if (drag_ == Drag::Move && moved_) finishMove();
    if (drag_ == Drag::Rubber && moved_) {
        const QRect area = rubber_.normalized();
        QList<QObject*> chosen;
        // With Shift the framed elements are added to the present selection; otherwise they
        // replace it, and an empty frame clears it.
        if (event->modifiers() & Qt::ShiftModifier) chosen = designer_.Selection();
        auto take = [&](TQRPrintable* element) {
            // Touching the frame is enough; an element need not lie wholly inside.
            if (area.intersects(designer_.ElementRect(element)) && !chosen.contains(element))
                chosen << element;
        };
        for (TQRCustomBand* band : designer_.DesignBands())
            for (TQRPrintable* element : band->ControlList())
                take(element);
        for (TQRPrintable* element : designer_.QReport()->ControlList())
            take(element);
        // A Shift press on a band's area passes the band to Select before the frame starts, so
        // bands can be in the list; a framed selection is to hold elements alone.
        chosen.removeIf([](QObject* object) { return qobject_cast<TQRCustomBand*>(object) != nullptr; });
        designer_.SetSelection(chosen);
    } else if (moved_ && drag_ != Drag::None) {
        designer_.ShowInfo(designer_.GetSelectedElement());
        designer_.SetSelection(designer_.Selection());
    }
    drag_ = Drag::None;
    startRects_.clear();
    update();
}

void TDesignSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || designer_.DesignState() != TDesignState::Select) return;
    designer_.EditProperties(designer_.ObjectAt(event->position().toPoint()));
}

void TDesignSurface::keyPressEvent(QKeyEvent* event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -designer_.KeyboardMoveX;
        break;
    case Qt::Key_Right:
        dx = designer_.KeyboardMoveX;
        break;
    case Qt::Key_Up:
        dy = -designer_.KeyboardMoveY;
        break;
    case Qt::Key_Down:
        dy = designer_.KeyboardMoveY;
        break;
    case Qt::Key_Delete:
        designer_.Execute(TDesignCommand::Delete);
        return;
    default:
        // Other keys go on to the base class, which ignores them so that the parent widget can
        // have them.
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift sizes, as the mouse on the bottom right mark would.
    if (event->modifiers() & Qt::ShiftModifier)
        designer_.ResizeSelection(dx, dy);
    else
        designer_.MoveSelection(dx, dy);
}

// ---------------------------------------------------------------------------------------------

TEventScrollbox::TEventScrollbox(QWidget* parent) : QScrollArea(parent)
{
    // Connects signal to signal: the bar's value is passed on unchanged as the position, with no
    // slot between.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TEventScrollbox::ScrollHorz);
}

TRulerPanel::TRulerPanel(QWidget* parent) : QWidget(parent)
{
    setFixedSize(2400, 15);
    setFont(QFont(QStringLiteral("Small Fonts"), 6));
}

void TRulerPanel::SetZoom(int percent)
{
    // A zoom of zero or less would give ticks no distance, and the ruler would be left without
    // any.
    zoom_ = std::max(1, percent);
    update();
}

void TRulerPanel::SetUnit(TQRUnit unit)
{
    unit_ = unit;
    update();
}

void TRulerPanel::SetOrigin(int pixels)
{
    origin_ = pixels;
    update();
}

void TRulerPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 240));
    painter.setPen(Qt::black);
    painter.setFont(font());
    // A tick per millimetre (labels each centimetre), per tenth of an inch, or every 10 pixels.
    double step = 0;
    int labelEvery = 10;
    switch (unit_) {
    case MM:
        step = qr::UnitsToPixels(10) * zoom_ / 100.0;
        break;
    case Inches:
        step = qr::MetricDpi / 10.0 * zoom_ / 100.0;
        break;
    case Pixels:
        step = 10 * zoom_ / 100.0;
        break;
    }
    // Also guards the loops below: with a step of zero neither the thinning nor the drawing of
    // ticks would come to an end.
    if (step <= 0) return;
    // Ticks closer than two pixels are thinned out.
    int stride = 1;
    // Doubling keeps the labels regular, as ticks are still counted from zero: at a step of 0.5
    // the stride is 4, so labels fall on ticks 0, 20, 40 and not on every tenth.
    while (step * stride < 2)
        stride *= 2;
    for (int i = 0;; i += stride) {
        // Each position is rounded from the exact product, not added to the last one, so a step
        // with a fraction does not drift along the ruler.
        const int x = origin_ + int(std::lround(i * step));
        if (x > width()) break;
        const bool label = i % labelEvery == 0;
        painter.drawLine(x, height() - 1, x, height() - (label ? 8 : i % 5 == 0 ? 5 : 3));
        // In pixels a tick stands for 10, so tick 20 is labelled 200; in the other units tick 20
        // is labelled 2. Zero gets its long tick but no number.
        if (label && i > 0)
            painter.drawText(x + 2, 8, QString::number(unit_ == Pixels ? i * 10 : i / labelEvery));
    }
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace qrd
