#pragma once
// The designer's drawing of the page: the bands stacked to scale, each
// followed by a bar naming it (dragging the bar changes the band's height),
// the elements drawn as they will print with their content named where it
// comes from the data. Clicks insert (with a palette tool), select, move
// (drag) and resize (drag the bottom-right handle).

#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace scada {

class ReportDesigner;

class ReportDesignCanvas : public QWidget {
public:
    explicit ReportDesignCanvas(ReportDesigner *designer);

    // Pixels per millimetre (the screen's resolution, to scale).
    double scale() const { return m_scale; }
    // The pixel of a point given in mm within a band.
    QPoint pixelAt(int band, const QPointF &mm) const;
    // The band area (without its bar) and the bar below it, in pixels.
    QRectF bandRect(int band) const;
    QRectF barRect(int band) const;
    // The band whose area holds a pixel (-1: none).
    int bandAt(const QPointF &px) const;

    QSize sizeHint() const override;
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    enum Drag { None, Move, Resize, BandHeight };
    QRectF elementRect(int band, int element) const;
    int elementAt(int band, const QPointF &px, bool *onHandle) const;

    ReportDesigner *m_designer;
    double m_scale;
    Drag m_drag = None;
    bool m_dragStarted = false;
    QPointF m_pressPx;
    QRectF m_startRect;
    double m_startHeight = 0;
};

} // namespace scada
