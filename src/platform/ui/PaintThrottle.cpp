#include "platform/ui/PaintThrottle.h"

#include "platform/TimerService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace scada {

PaintThrottle::PaintThrottle(QWidget *window, TimerService &timers, int intervalMs)
    : QObject(window), m_window(window), m_timers(timers), m_interval(intervalMs)
{
    window->installEventFilter(this);
}

// A widget's changes are painted when its window handles the update request
// that Qt posts once for all of them; a request held back keeps them marked
// until it is posted again.
bool PaintThrottle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest)
        return false;
    if (!m_open) {
        m_held = true;
        return true;
    }
    m_open = false;
    if (beforePaint)
        beforePaint();
    m_timers.singleShot(m_interval, [guard = QPointer<PaintThrottle>(this)] {
        if (guard)
            guard->intervalEnded();
    });
    return false;
}

void PaintThrottle::intervalEnded()
{
    m_open = true;
    if (!m_held || !m_window)
        return;
    m_held = false;
    QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

} // namespace scada
