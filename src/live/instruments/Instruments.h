#pragma once
// The instrument controls of picture instrument objects: switches, gauges,
// a knob, displays and LEDs. Their look and settings are
// pictures/InstrumentDrawing (shared with the picture painting); the
// controls add the live position, the mouse and the XY plot's chart.
//
// ApplySettings/Settings move the settings between the instrument object's
// settings block and the control.

#include "pictures/InstrumentDrawing.h"

#include <QWidget>
#include <functional>

class QPainter;

namespace scada {

class TfrIoCompView;

class TiInstrument : public QWidget {
    Q_OBJECT
public:
    TiInstrument(int kind, QWidget *parent = nullptr);

    int Kind() const { return m_s.Kind; }

    int Tag() const { return m_s.Tag; }
    void setTag(int t) { m_s.Tag = t; }
    double Position() const { return m_s.Position; }
    // Sets the position (a value outside the range shows at its end);
    // emits positionChanged when it changes.
    void setPosition(double v);
    double PositionMin() const { return m_s.PositionMin; }
    void setPositionMin(double v);
    double PositionMax() const { return m_s.PositionMax; }
    void setPositionMax(double v);
    double Value() const { return m_s.Value; }
    void setValue(double v);
    bool Active() const { return m_s.Active; }
    void setActive(bool on);
    int Precision() const { return m_s.Precision; }
    void setPrecision(int p);
    QString UnitsText() const { return m_s.UnitsText; }
    void setUnitsText(const QString &t);
    int BorderStyle() const { return m_s.BorderStyle; }
    void setBorderStyle(int s);
    int TickLabelPrecision() const { return m_s.TickLabelPrecision; }
    void setTickLabelPrecision(int p);
    int PositionDisplayPrecision() const { return m_s.PositionDisplayPrecision; }
    void setPositionDisplayPrecision(int p);
    bool ShowPostionDisplay() const { return m_s.ShowPostionDisplay; }
    void setShowPostionDisplay(bool on);
    int SectionCount() const { return m_s.SectionCount; }
    void setSectionCount(int n);
    int SegmentDirection() const { return m_s.SegmentDirection; }
    void setSegmentDirection(int d);
    double SectionEnd1() const { return m_s.SectionEnd1; }
    void setSectionEnd1(double v) { m_s.SectionEnd1 = v; }
    double SectionEnd2() const { return m_s.SectionEnd2; }
    void setSectionEnd2(double v) { m_s.SectionEnd2 = v; }
    // OPC items bound to the control; this system has no OPC client, so it
    // stays 0 unless a stored setting says otherwise.
    int OPCItemCount() const { return m_s.OPCItemCount; }
    void setOPCItemCount(int n) { m_s.OPCItemCount = n; }

    // The text a digital display shows: the value with Precision decimals.
    QString ValueText() const { return m_s.ValueText(); }

    // Appearance values: colours ("...Color" keys, 0x00BBGGRR numbers),
    // texts and fonts; missing keys give the control's defaults.
    QColor LookColor(const QString &key, const QColor &fallback) const { return m_s.LookColor(key, fallback); }
    QString LookText(const QString &key, const QString &fallback) const { return m_s.LookText(key, fallback); }
    QVariant Look(const QString &key) const { return m_s.Look.value(key); }
    void SetLook(const QString &key, const QVariant &value);

    // Takes over stored settings (unknown keys are kept for Settings()).
    void ApplySettings(const QVariantMap &settings);
    // The settings to store: every property and appearance value.
    QVariantMap Settings() const;

    // Every setting as it stands.
    const InstrumentSettings &Current() const { return m_s; }
    // Paints the control into r of any painter.
    void Draw(QPainter &p, const QRect &r) const { DrawInstrument(p, m_s, r); }
    // The unit behind the control does not answer: its value is the last
    // one received, and the control is painted with the "comm lost" marking.
    void setCommLost(bool lost);
    bool CommLost() const { return m_commLost; }
    // Where the control's repaints after a change go: unset, it repaints at
    // the next turn of the event loop; the live picture sets it to paint the
    // changes of many replies together.
    void setRepaintHook(std::function<void(TiInstrument &)> hook);

signals:
    void clicked();
    void mouseDown(Qt::MouseButton button, const QPoint &pos);
    void mouseUp(Qt::MouseButton button, const QPoint &pos);
    void positionChanged(double position);
    // The operator let go of the control after moving it.
    void positionChangeFinished(double position);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    // Called at the end of ApplySettings.
    virtual void SettingsApplied() {}
    // The look changed: repaints, through the hook when there is one.
    void changed();
    bool m_pressed = false;

private:
    InstrumentSettings m_s;
    bool m_commLost = false;
    std::function<void(TiInstrument &)> m_repaintHook;
};

// The marking of a value whose unit does not answer ("comm lost"): a grey
// cross hatch over the object and a dashed grey frame, the same on the
// picture and on the controls.
void PaintCommLost(QPainter &p, const QRect &r);

// Kind 0: a rocker that shows on (Active) or off. A click only reports
// itself: the rocker follows its point through the refresh.
class TiSwitchRocker : public TiInstrument {
    Q_OBJECT
public:
    explicit TiSwitchRocker(QWidget *parent = nullptr);
};

// Kind 1: a rotary switch with PositionMax + 1 positions (0 = first).
class TiSwitchRotary : public TiInstrument {
    Q_OBJECT
public:
    explicit TiSwitchRotary(QWidget *parent = nullptr);
};

// Kind 2: a gauge over a logarithmic scale with decade ticks and labels.
class TiAngularLogGauge : public TiInstrument {
    Q_OBJECT
public:
    explicit TiAngularLogGauge(QWidget *parent = nullptr);
};

// Kind 3: a knob turned with the mouse, with an optional position display.
class TiKnob : public TiInstrument {
    Q_OBJECT
public:
    explicit TiKnob(QWidget *parent = nullptr);
    // The position a press or drag at pos selects.
    double PositionAt(const QPoint &pos) const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_moved = false;
};

class TiTank : public TiInstrument {
    Q_OBJECT
public:
    explicit TiTank(QWidget *parent = nullptr);
};

class TiSevenSegmentAnalog : public TiInstrument {
    Q_OBJECT
public:
    explicit TiSevenSegmentAnalog(QWidget *parent = nullptr);
};

class TiOdometer : public TiInstrument {
    Q_OBJECT
public:
    explicit TiOdometer(QWidget *parent = nullptr);
};

class TiThermometer : public TiInstrument {
    Q_OBJECT
public:
    explicit TiThermometer(QWidget *parent = nullptr);
};

// Kind 8: an XY plot on a chart; AddXY appends a point. Stored points
// (setting "Points": a list of [x, y] pairs) are plotted when it loads.
class TiXYPlot : public TiInstrument {
    Q_OBJECT
public:
    explicit TiXYPlot(QWidget *parent = nullptr);
    void AddXY(double x, double y);
    int PointCount() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void SettingsApplied() override;

private:
    QWidget *m_view = nullptr; // the chart view
    void *m_series = nullptr;  // its line series
};

// Kind 9: a bar of LED segments lit in proportion to Position / PositionMax.
class TiLedBar : public TiInstrument {
    Q_OBJECT
public:
    explicit TiLedBar(QWidget *parent = nullptr);
    int SegmentCount() const { return Current().SegmentCount(); }
    int LitSegments() const { return Current().LitSegments(); }
};

class TiLedRound : public TiInstrument {
    Q_OBJECT
public:
    explicit TiLedRound(QWidget *parent = nullptr);
};

// Kind 11: a framed digital display of Value with Precision decimals and
// UnitsText.
class TiAnalogDisplay : public TiInstrument {
    Q_OBJECT
public:
    explicit TiAnalogDisplay(QWidget *parent = nullptr);
};

// The control of an instrument kind (nullptr for a kind outside 0..11).
TiInstrument *CreateInstrument(int kind, QWidget *parent = nullptr);
// The control of an instrument object: its kind with the object's settings
// and size.
TiInstrument *CreateInstrument(const TfrIoCompView &obj, QWidget *parent = nullptr);

} // namespace scada
