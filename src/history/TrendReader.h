#pragma once
// Reading trends off the event loop: one worker thread per reader, with its
// own read-only connection to the plant's database, opened in that thread
// and used by it alone. The window asks for a range and gets the buckets
// back through done() on its own thread; a request made while one is being
// read replaces any request still waiting, so panning never queues up work.
// Destroying the reader never waits for a read in progress: the thread
// ends on its own after it, and its answer goes nowhere.

#include "history/Trend.h"

#include <QObject>

#include <memory>

namespace scada {

class TrendReader : public QObject {
    Q_OBJECT
public:
    struct Request {
        QList<TrendPen> pens;
        QDateTime from, to;
        int buckets = 0;
    };

    // programDir: the plant folder (the database is programDir/Table/...).
    explicit TrendReader(const QString &programDir, QObject *parent = nullptr);
    ~TrendReader() override;

    void read(const Request &request);
    // A request is being read or waits.
    bool busy() const { return m_busy; }

signals:
    // The buckets of the request's pens (in its order), or why they could
    // not be read (error not empty, series empty).
    void done(const scada::TrendReader::Request &request, const QList<QList<scada::TrendBucket>> &series,
              const QString &error);

private:
    struct Shared;
    void answered(const Request &request, const QList<QList<TrendBucket>> &series, const QString &error);
    void startNext();

    std::shared_ptr<Shared> m_shared;
    bool m_busy = false;
    bool m_reading = false;
    std::optional<Request> m_waiting;
};

} // namespace scada
