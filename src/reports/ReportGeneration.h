#pragma once
// Generating a report on the UI thread without holding it: the pages are
// laid out a slice at a time, each slice ending after a few milliseconds
// and the next one queued as a zero-time continuation, so the event loop
// (and the polling it drives) goes on between slices; a slice also ends
// after a few pages. No nested event
// loop. cancel() stops before the next slice; the pages made so far stay.

#include "platform/TimerService.h"
#include "reports/ReportEngine.h"

#include <QObject>

#include <memory>

namespace scada {

class ReportGeneration : public QObject {
    Q_OBJECT
public:
    // The slices run as continuations on timers.
    explicit ReportGeneration(TimerService &timers, QObject *parent = nullptr);
    ~ReportGeneration() override;

    // The longest a slice runs before it yields (it always makes one page).
    void setSliceMs(int ms) { m_sliceMs = ms; }
    // The most pages a slice makes.
    void setPagesPerSlice(int pages) { m_pagesPerSlice = std::max(1, pages); }
    // Starts generating (a running generation is cancelled first). The
    // first slice runs from the event loop, not inside start().
    void start(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt);
    void cancel();
    bool isBusy() const { return m_busy; }
    bool wasCancelled() const { return m_cancelled; }
    int pageCount() const; // of the whole report, known from start()
    const QList<ReportPage> &pages() const { return m_pages; }
    // The longest slice so far, in milliseconds.
    qint64 longestSliceMs() const { return m_longestSlice; }

signals:
    void busyChanged(bool busy);
    void progress(int pagesDone, int pageCount);
    void finished(bool cancelled);

private:
    void slice(quint64 run);
    void queueSlice(quint64 run);

    TimerService &m_timers;
    int m_pending = -1; // the queued slice
    std::unique_ptr<ReportGenerator> m_generator;
    QList<ReportPage> m_pages;
    int m_sliceMs = 20;
    int m_pagesPerSlice = 8;
    bool m_busy = false;
    bool m_cancelled = false;
    quint64 m_run = 0; // a continuation of an older run finds it moved on
    qint64 m_longestSlice = 0;
};

} // namespace scada
