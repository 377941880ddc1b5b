#pragma once
// The widgets of the designer: the design surface (the report page at its zoom with its bands and
// elements), the scroll box that raises its horizontal scrolling, and the ruler.

#include "platform/report/QuickRpt.h"

#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

namespace qrd
{

class TQRepDesigner;

class TDesignSurface : public QWidget
{
    Q_OBJECT
public:
    TDesignSurface(TQRepDesigner& designer, QWidget* parent);
    QSize sizeHint() const override;
    // Size of the selection marks, pixels.
    static constexpr int HandleSize = 5;
    // The largest height of the band names, pixels at zoom 100.
    static constexpr int BandNameHeight = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber };
    // The edges a handle moves: bits 1 left, 2 top, 4 right, 8 bottom.
    int handleAt(const QPoint& point) const;
    void paintBand(QPainter& painter, const TQRCustomBand& band);
    void paintBandName(QPainter& painter, const TQRCustomBand& band, const QRect& box);
    void paintElement(QPainter& painter, const TQRPrintable& element);
    void paintHandles(QPainter& painter, const QRect& rect);
    void startMove(const QPoint& point);
    void finishMove();

    TQRepDesigner& designer_;
    Drag drag_ = Drag::None;
    QPoint pressPoint_;
    int edges_ = 0;
    QRect startRect_;
    QPointer<TQRCustomBand> dragBand_;
    int startHeight_ = 0;
    std::vector<std::pair<QPointer<TQRPrintable>, QRect>> startRects_;
    QRect rubber_;
    bool moved_ = false;
};

// A scroll box that tells when it scrolls sideways.
class TEventScrollbox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TEventScrollbox(QWidget* parent = nullptr);
signals:
    void ScrollHorz(int position);
};

// The ruler above the design area, in the report's units, at its zoom.
class TRulerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TRulerPanel(QWidget* parent = nullptr);
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    void SetUnit(TQRUnit unit);
    TQRUnit Unit() const { return unit_; }
    // Where the paper's left edge is, pixels from the ruler's left.
    void SetOrigin(int pixels);
    QSize sizeHint() const override { return QSize(2400, 15); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int zoom_ = 100;
    TQRUnit unit_ = MM;
    int origin_ = 0;
};

} // namespace qrd
