/*
 * Implements the instrument controls on one base widget that keeps every setting in a single
 * InstrumentSettings value, paints it with DrawInstrument and lays the comm-lost marking over it.
 * Every setter that alters the look ends in changed(), which hands the repaint to the repaint hook
 * when one is set and calls update() otherwise. Most subclasses differ only in the kind number
 * they pass to the base. The knob adds dragging that moves the position, and the XY plot owns a
 * chart view whose axes follow its points. CreateInstrument maps kinds 0..11 to these classes; its
 * object overload applies the object's settings and then its size.
 */
#include "live/instruments/Instruments.h"

#include "pictures/PictureObjects.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

namespace scada {

// ---- base -------------------------------------------------------------------

TiInstrument::TiInstrument(int kind, QWidget *parent) : QWidget(parent), m_s(InstrumentSettings::ForKind(kind))
{
    setObjectName(InstrumentClassName(kind));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(InstrumentSettings::DefaultSize(kind));
}

// Infinite and NaN positions are dropped, so the stored position is always finite.
void TiInstrument::setPosition(double v)
{
    if (!std::isfinite(v))
        return;
    // An unchanged position returns here, so a refresh that repeats the value neither repaints nor
    // emits positionChanged; a change repaints first and signals after.
    if (v == m_s.Position)
        return;
    m_s.Position = v;
    changed();
    emit positionChanged(v);
}

void TiInstrument::setPositionMin(double v)
{
    if (std::isfinite(v) && v != m_s.PositionMin) {
        m_s.PositionMin = v;
        changed();
    }
}

void TiInstrument::setPositionMax(double v)
{
    if (std::isfinite(v) && v != m_s.PositionMax) {
        m_s.PositionMax = v;
        changed();
    }
}

void TiInstrument::setValue(double v)
{
    if (std::isfinite(v) && v != m_s.Value) {
        m_s.Value = v;
        changed();
    }
}

void TiInstrument::setActive(bool on)
{
    if (on != m_s.Active) {
        m_s.Active = on;
        changed();
    }
}

// These comma-joined setters call changed() even when the value is the same; the precisions are
// clamped, so 12 becomes 10 and -1 becomes 0.
void TiInstrument::setPrecision(int p)
{
    m_s.Precision = std::clamp(p, 0, 10), changed();
}
void TiInstrument::setUnitsText(const QString &t)
{
    m_s.UnitsText = t, changed();
}
void TiInstrument::setBorderStyle(int s)
{
    m_s.BorderStyle = s, changed();
}
void TiInstrument::setTickLabelPrecision(int p)
{
    m_s.TickLabelPrecision = std::clamp(p, 0, 10), changed();
}
void TiInstrument::setPositionDisplayPrecision(int p)
{
    m_s.PositionDisplayPrecision = std::clamp(p, 0, 10), changed();
}
void TiInstrument::setShowPostionDisplay(bool on)
{
    m_s.ShowPostionDisplay = on, changed();
}
void TiInstrument::setSectionCount(int n)
{
    // A negative count is stored as 0.
    m_s.SectionCount = std::max(0, n), changed();
}
void TiInstrument::setSegmentDirection(int d)
{
    m_s.SegmentDirection = d, changed();
}

void TiInstrument::SetLook(const QString &key, const QVariant &value)
{
    // Inserting overwrites any earlier value under the same key.
    m_s.Look.insert(key, value);
    changed();
}

void TiInstrument::ApplySettings(const QVariantMap &s)
{
    // A default QSize is invalid, so the widget keeps its size unless Apply reports one from the
    // settings.
    QSize size;
    m_s.Apply(s, &size);
    if (size.isValid())
        resize(size);
    // The subclass rebuilds its own state, such as the XY plot's points, before the repaint that
    // follows.
    SettingsApplied();
    changed();
}

QVariantMap TiInstrument::Settings() const
{
    // The widget's current size goes into the map, so stored settings carry the size it has now.
    return m_s.ToMap(size());
}

void TiInstrument::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Draw(p, rect());
    // Painted after the instrument so the hatch covers it.
    if (m_commLost)
        PaintCommLost(p, rect());
}

void TiInstrument::setCommLost(bool lost)
{
    if (m_commLost == lost)
        return;
    m_commLost = lost;
    changed();
}

void TiInstrument::setRepaintHook(std::function<void(TiInstrument &)> hook)
{
    m_repaintHook = std::move(hook);
}

// A set hook replaces update() entirely, so the hook must see to the repaint itself.
void TiInstrument::changed()
{
    if (m_repaintHook)
        m_repaintHook(*this);
    else
        update();
}

void PaintCommLost(QPainter &p, const QRect &r)
{
    // save and restore leave the caller's pen and brush as they were.
    p.save();
    p.setBrush(QBrush(QColor(96, 96, 96, 170), Qt::DiagCrossPattern));
    QPen frame(QColor(96, 96, 96), 1, Qt::DashLine);
    p.setPen(frame);
    // Shrinking by one pixel keeps the 1-pixel frame's right and bottom edges inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

void TiInstrument::mousePressEvent(QMouseEvent *e)
{
    // Any button marks the press; mouseReleaseEvent reads this flag.
    m_pressed = true;
    emit mouseDown(e->button(), e->position().toPoint());
}

void TiInstrument::mouseReleaseEvent(QMouseEvent *e)
{
    // The flag is read before it is reset, so clicked needs a left-button release inside the
    // widget after a press on it.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    emit mouseUp(e->button(), e->position().toPoint());
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

// The kind numbers match the cases of CreateInstrument.
TiSwitchRocker::TiSwitchRocker(QWidget *parent) : TiInstrument(0, parent) {}
TiSwitchRotary::TiSwitchRotary(QWidget *parent) : TiInstrument(1, parent) {}
TiAngularLogGauge::TiAngularLogGauge(QWidget *parent) : TiInstrument(2, parent) {}
TiTank::TiTank(QWidget *parent) : TiInstrument(4, parent) {}
TiSevenSegmentAnalog::TiSevenSegmentAnalog(QWidget *parent) : TiInstrument(5, parent) {}
TiOdometer::TiOdometer(QWidget *parent) : TiInstrument(6, parent) {}
TiThermometer::TiThermometer(QWidget *parent) : TiInstrument(7, parent) {}
TiLedBar::TiLedBar(QWidget *parent) : TiInstrument(9, parent) {}
TiLedRound::TiLedRound(QWidget *parent) : TiInstrument(10, parent) {}
TiAnalogDisplay::TiAnalogDisplay(QWidget *parent) : TiInstrument(11, parent) {}

// ---- kind 3: knob ---------------------------------------------------------------

TiKnob::TiKnob(QWidget *parent) : TiInstrument(3, parent) {}

double TiKnob::PositionAt(const QPoint &pos) const
{
    // The position comes from the current settings, the widget size and the point.
    return KnobPositionAt(Current(), size(), pos);
}

void TiKnob::mousePressEvent(QMouseEvent *e)
{
    // Cleared so a press with no drag does not end in positionChangeFinished.
    m_moved = false;
    TiInstrument::mousePressEvent(e);
}

void TiKnob::mouseMoveEvent(QMouseEvent *e)
{
    // Drags count only while the left button is held after a press on this control.
    if (!m_pressed || !(e->buttons() & Qt::LeftButton))
        return;
    m_moved = true;
    // setPosition emits positionChanged on each move that alters the position.
    setPosition(PositionAt(e->position().toPoint()));
    update(); // the operator's hand is shown at once, not with the next repaint of the picture
}

void TiKnob::mouseReleaseEvent(QMouseEvent *e)
{
    // Read before the reset; positionChangeFinished follows the mouseUp and clicked of the base.
    const bool moved = m_moved && e->button() == Qt::LeftButton;
    m_moved = false;
    TiInstrument::mouseReleaseEvent(e);
    if (moved)
        emit positionChangeFinished(Position());
}

// ---- kind 8: XY plot -----------------------------------------------------------

TiXYPlot::TiXYPlot(QWidget *parent) : TiInstrument(8, parent)
{
    // One line series over two axes fixed at 0..100 until points arrive.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *series = new QLineSeries;
    chart->addSeries(series);
    auto *ax = new QValueAxis, *ay = new QValueAxis;
    ax->setRange(0, 100);
    ay->setRange(0, 100);
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    series->attachAxis(ax);
    series->attachAxis(ay);
    auto *view = new QChartView(chart, this);
    view->setObjectName(QStringLiteral("XYPlotChart"));
    view->setRenderHint(QPainter::Antialiasing);
    m_view = view;
    m_series = series;
    // The view covers the whole widget; resizeEvent keeps it so.
    view->setGeometry(rect());
}

void TiXYPlot::resizeEvent(QResizeEvent *e)
{
    TiInstrument::resizeEvent(e);
    if (m_view)
        m_view->setGeometry(rect());
}

void TiXYPlot::AddXY(double x, double y)
{
    // m_series and m_view are only ever set to this series and view, which is what the casts rely
    // on.
    auto *series = static_cast<QLineSeries *>(m_series);
    series->append(x, y);
    auto *chart = static_cast<QChartView *>(m_view)->chart();
    const auto axes = chart->axes();
    double x0 = x, x1 = x, y0 = y, y1 = y;
    // The bounds are taken over every point at each call, so adding a point costs time in
    // proportion to the series length.
    for (const QPointF &pt : series->points()) {
        x0 = std::min(x0, pt.x()), x1 = std::max(x1, pt.x());
        y0 = std::min(y0, pt.y()), y1 = std::max(y1, pt.y());
    }
    for (QAbstractAxis *a : axes) {
        // A zero-width extent is widened by 1: a lone point (5, 3) gives x 5..6 and y 3..4.
        if (a->orientation() == Qt::Horizontal)
            a->setRange(x0, x1 > x0 ? x1 : x0 + 1);
        else
            a->setRange(y0, y1 > y0 ? y1 : y0 + 1);
    }
}

void TiXYPlot::SettingsApplied()
{
    // Cleared first so reapplied settings replace the plotted points rather than adding to them.
    static_cast<QLineSeries *>(m_series)->clear();
    const QVariantList points = Look(QStringLiteral("Points")).toList();
    for (const QVariant &pt : points) {
        const QVariantList xy = pt.toList();
        bool okX = false, okY = false;
        if (xy.size() == 2) {
            const double x = xy[0].toDouble(&okX), y = xy[1].toDouble(&okY);
            if (okX && okY && std::isfinite(x) && std::isfinite(y))
                AddXY(x, y);
        }
    }
}

int TiXYPlot::PointCount() const
{
    return static_cast<QLineSeries *>(m_series)->count();
}

// ---- factory -------------------------------------------------------------------

TiInstrument *CreateInstrument(int kind, QWidget *parent)
{
    switch (kind) {
    case 0:
        return new TiSwitchRocker(parent);
    case 1:
        return new TiSwitchRotary(parent);
    case 2:
        return new TiAngularLogGauge(parent);
    case 3:
        return new TiKnob(parent);
    case 4:
        return new TiTank(parent);
    case 5:
        return new TiSevenSegmentAnalog(parent);
    case 6:
        return new TiOdometer(parent);
    case 7:
        return new TiThermometer(parent);
    case 8:
        return new TiXYPlot(parent);
    case 9:
        return new TiLedBar(parent);
    case 10:
        return new TiLedRound(parent);
    case 11:
        return new TiAnalogDisplay(parent);
    default:
        // Kinds outside 0..11 give no control.
        return nullptr;
    }
}

TiInstrument *CreateInstrument(const TfrIoCompView &obj, QWidget *parent)
{
    TiInstrument *w = CreateInstrument(obj.InstrumentKind, parent);
    if (!w)
        return nullptr;
    // Settings go first, so a positive Width and Height from the object override any size the
    // settings gave.
    w->ApplySettings(obj.Instrument);
    if (obj.Width > 0 && obj.Height > 0)
        w->resize(obj.Width, obj.Height);
    return w;
}

} // namespace scada
