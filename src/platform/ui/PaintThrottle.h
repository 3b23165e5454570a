#pragma once
// Paints a window at most once per interval: the first change after a quiet
// interval is painted at once, the changes that follow within the interval
// are painted together at its end. What changes between two paints (a list
// row, a status text, a scroll bar) is painted once, as it is then; nothing
// but the painting waits.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace scada {

class TimerService;

class PaintThrottle : public QObject {
public:
    // Follows window (a top-level widget) until either is destroyed.
    PaintThrottle(QWidget *window, TimerService &timers, int intervalMs);

    // Paints held back until the end of the interval.
    bool Holding() const { return m_held; }
    // Called before each paint that goes through.
    std::function<void()> beforePaint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void intervalEnded();
    QPointer<QWidget> m_window;
    TimerService &m_timers;
    int m_interval;
    bool m_open = true; // the next paint goes through
    bool m_held = false;
};

} // namespace scada
