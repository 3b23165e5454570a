// History trends over a month of one analog point: 30 daily YC tables
// holding 2,592,000 samples (one a second), in one database file.
//
// BM_TrendOpen: the whole month reduced to 1,500 pixel columns (min/max per
// bucket in SQL); target below 1 s.
// BM_TrendPanStep: a one-hour view moved on by a tenth of its width, read
// again; target below 50 ms.
//
// BM_TrendOpenOffLoop: the same month read by the trend window's reader on
// its worker thread while the event loop runs a 5 ms tick, as the poll
// would: the time until the buckets arrive (about BM_TrendOpen) and the
// longest wait of a tick ("loop_wait_ms"); target: the loop never waits
// more than 50 ms.
//
// The month is built once per process in a temporary folder.

#include "history/Trend.h"
#include "history/TrendReader.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace scada;

namespace {

constexpr int kDays = 30;
constexpr int kPerDay = 86400;
const QDate kFirst(2024, 3, 1);
const TrendPen kPen{QStringLiteral("U1"), QStringLiteral("Level"), QStringLiteral("m")};

struct Month {
    QTemporaryDir dir;
    FakePrompt prompt;
    std::unique_ptr<Database> db;

    Month()
    {
        db = std::make_unique<Database>(dir.path());
        CreateDataBase(*db, prompt);
        db->exec("PRAGMA synchronous=OFF");
        db->begin();
        for (int d = 0; d < kDays; ++d) {
            const QDate day = kFirst.addDays(d);
            const QString table = StripDbSuffix(DailyTableName(3, day));
            CreateDailyTable(*db, 3, table);
            QSqlQuery q(db->connection());
            q.prepare(
                QStringLiteral("INSERT INTO \"%1\" VALUES (?, 'North', 'U1', 'Level', ?, ?, ?, 0, NULL)").arg(table));
            const QString riqi = day.toString("yyyy-MM-dd");
            for (int i = 0; i < kPerDay; ++i) {
                q.addBindValue(i + 1);
                q.addBindValue(riqi);
                q.addBindValue(QTime(0, 0).addSecs(i).toString("HH:mm:ss"));
                q.addBindValue(50 + 40 * std::sin(i / 3600.0));
                q.exec();
            }
        }
        db->commit();
        db->exec("PRAGMA synchronous=FULL");
    }
};

Month &month()
{
    static Month m;
    return m;
}

void BM_TrendOpen(benchmark::State &state)
{
    Month &m = month();
    qsizetype buckets = 0;
    for (auto _ : state) {
        const auto b = TrendQuery::Read(*m.db, kPen, QDateTime(kFirst, QTime(0, 0)),
                                        QDateTime(kFirst.addDays(kDays - 1), QTime(23, 59, 59)), 1500);
        buckets = b.size();
    }
    state.counters["buckets"] = double(buckets);
    state.counters["rows"] = double(kDays) * kPerDay;
}
BENCHMARK(BM_TrendOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TrendPanStep(benchmark::State &state)
{
    Month &m = month();
    QDateTime from(kFirst.addDays(10), QTime(8, 0));
    for (auto _ : state) {
        from = from.addSecs(360);
        benchmark::DoNotOptimize(TrendQuery::Read(*m.db, kPen, from, from.addSecs(3600), 1500));
    }
}
BENCHMARK(BM_TrendPanStep)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TrendOpenOffLoop(benchmark::State &state)
{
    Month &m = month();
    TrendReader reader(m.db->programDir());
    qint64 worstWait = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] { worstWait = std::max(worstWait, sinceTick.restart() - 5); });
        auto c = QObject::connect(&reader, &TrendReader::done, &loop, &QEventLoop::quit);
        sinceTick.start();
        tick.start();
        reader.read(
            {{kPen}, QDateTime(kFirst, QTime(0, 0)), QDateTime(kFirst.addDays(kDays - 1), QTime(23, 59, 59)), 1500});
        loop.exec();
        QObject::disconnect(c);
    }
    state.counters["loop_wait_ms"] = double(worstWait);
}
BENCHMARK(BM_TrendOpenOffLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
