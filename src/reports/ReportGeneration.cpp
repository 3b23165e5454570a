/*
 * Drives a ReportGenerator in slices on the UI thread: start builds it, clears the pages and
 * queues a zero-delay single shot, and each slice appends pages until the end, the page cap or the
 * time budget, emits progress, then finishes or queues again. Every continuation carries the run
 * number, which cancel and start increase, so stale slices return without work.
 */
#include "reports/ReportGeneration.h"

#include <QElapsedTimer>

namespace scada {

ReportGeneration::ReportGeneration(TimerService &timers, QObject *parent) : QObject(parent), m_timers(timers) {}

ReportGeneration::~ReportGeneration()
{
    // A queued slice captures this, so it is cancelled before the object goes.
    if (m_pending >= 0)
        m_timers.cancelSingleShot(m_pending);
}

void ReportGeneration::queueSlice(quint64 run)
{
    m_pending = m_timers.singleShot(0, [this, run] {
        // Cleared first, so a later cancel does not cancel a timer that has already fired.
        m_pending = -1;
        slice(run);
    });
}

void ReportGeneration::start(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt)
{
    cancel();
    QElapsedTimer t;
    t.start();
    m_generator = std::make_unique<ReportGenerator>(layout, data, printedAt);
    // Building the generator counts as the first slice.
    m_longestSlice = t.elapsed();
    m_pages.clear();
    m_cancelled = false;
    m_busy = true;
    emit busyChanged(true);
    const quint64 run = ++m_run;
    queueSlice(run);
}

void ReportGeneration::cancel()
{
    if (!m_busy)
        return;
    ++m_run;
    if (m_pending >= 0) {
        m_timers.cancelSingleShot(m_pending);
        m_pending = -1;
    }
    m_busy = false;
    m_cancelled = true;
    emit busyChanged(false);
    emit finished(true);
}

int ReportGeneration::pageCount() const
{
    return m_generator ? m_generator->pageCount() : 0;
}

void ReportGeneration::slice(quint64 run)
{
    if (run != m_run || !m_busy || !m_generator)
        return;
    QElapsedTimer t;
    t.start();
    int made = 0;
    do {
        m_pages << m_generator->nextPage();
        ++made;
    } while (!m_generator->atEnd() && made < m_pagesPerSlice && t.elapsed() < m_sliceMs);
    m_longestSlice = std::max(m_longestSlice, t.elapsed());
    emit progress(m_generator->pagesDone(), m_generator->pageCount());
    if (run != m_run) // cancelled from a progress handler
        return;
    if (m_generator->atEnd()) {
        m_busy = false;
        emit busyChanged(false);
        emit finished(false);
        return;
    }
    queueSlice(run);
}

} // namespace scada
