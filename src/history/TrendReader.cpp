#include "history/TrendReader.h"

#include "common/Errors.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace scada {

// What the reader and its thread share: the answer's receiver, cleared
// (under the lock) when the reader goes.
struct TrendReader::Shared {
    QMutex lock;
    QPointer<TrendReader> receiver;
    std::atomic<bool> cancelled{false};
    QThread *thread = nullptr;
    QObject *worker = nullptr; // lives in thread
};

namespace {
// Reader threads told to end: the application waits for them as it goes
// (a read in progress is cancelled between pens), so that no thread still
// closes its connection while the program's statics are torn down. Touched
// on the main thread only.
QList<QPointer<QThread>> &endingThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

void waitForEndingThreads()
{
    for (const QPointer<QThread> &t : std::as_const(endingThreads()))
        if (t)
            t->wait(QDeadlineTimer(10000));
    endingThreads().clear();
}

// The thread's own connection, made at its first request and closed when
// the thread ends.
class TrendWorker : public QObject {
public:
    explicit TrendWorker(QString programDir) : m_programDir(std::move(programDir)) {}
    ~TrendWorker() override = default;

    QList<QList<TrendBucket>> read(const TrendReader::Request &r, QString &error, const std::atomic<bool> &cancelled)
    {
        QList<QList<TrendBucket>> series;
        try {
            if (!m_db) {
                m_db = std::make_unique<Database>(m_programDir);
                if (!m_db->openReadOnly()) {
                    error = m_db->lastError();
                    m_db.reset();
                    return {};
                }
            }
            for (const TrendPen &p : r.pens) {
                if (cancelled)
                    return {};
                series.append(TrendQuery::Read(*m_db, p, r.from, r.to, r.buckets));
            }
        } catch (const ScadaError &e) {
            error = e.message();
            return {};
        }
        return series;
    }

private:
    QString m_programDir;
    std::unique_ptr<Database> m_db;
};
} // namespace

TrendReader::TrendReader(const QString &programDir, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
    static const bool waitAtExit = (qAddPostRoutine(waitForEndingThreads), true);
    Q_UNUSED(waitAtExit);
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("TrendReader"));
    auto *worker = new TrendWorker(programDir);
    worker->moveToThread(thread);
    m_shared->thread = thread;
    m_shared->worker = worker;
    // The worker and its connection go in their own thread as it ends; the
    // thread object goes afterwards on the thread that made it.
    connect(
        thread, &QThread::finished, worker, [worker] { delete worker; }, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

TrendReader::~TrendReader()
{
    {
        QMutexLocker hold(&m_shared->lock);
        m_shared->receiver = nullptr;
    }
    m_shared->cancelled = true;
    m_shared->thread->quit();
    endingThreads().removeAll(nullptr);
    endingThreads().append(m_shared->thread);
}

void TrendReader::read(const Request &request)
{
    m_busy = true;
    m_waiting = request;
    if (!m_reading)
        startNext();
}

void TrendReader::startNext()
{
    if (!m_waiting)
        return;
    const Request r = *m_waiting;
    m_waiting.reset();
    m_reading = true;
    std::shared_ptr<Shared> shared = m_shared;
    auto *worker = static_cast<TrendWorker *>(shared->worker);
    QMetaObject::invokeMethod(
        worker,
        [worker, shared, r] {
            QString error;
            const QList<QList<TrendBucket>> series = worker->read(r, error, shared->cancelled);
            QMutexLocker hold(&shared->lock);
            if (TrendReader *receiver = shared->receiver)
                QMetaObject::invokeMethod(
                    receiver, [receiver, r, series, error] { receiver->answered(r, series, error); },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TrendReader::answered(const Request &request, const QList<QList<TrendBucket>> &series, const QString &error)
{
    m_reading = false;
    m_busy = bool(m_waiting);
    // shown at once, while a newer request (the window panned on) is read
    if (m_waiting)
        startNext();
    emit done(request, series, error);
}

} // namespace scada
