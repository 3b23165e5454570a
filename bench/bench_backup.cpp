// The monthly history backup on a real database file (WAL, synchronous=FULL):
// one 2000-row analog chunk, a one-million-row catch-up of last month at the
// pace of the 100 ms tick, and a one-million-row month file.
//
// Targets: chunk median <= 20 ms and p99 <= 100 ms; catch-up <= 120 s of tick
// time with no tick over 100 ms; month file <= 60 s.
#include "history/Backup.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace scada;

namespace {

const QDateTime kMarch5 = QDateTime(QDate(2024, 3, 5), QTime(12, 0, 30));

// Fills the daily YC tables of February 2024 with rows in total.
bool seedFebruary(Database &db, qint64 rows)
{
    const int days = 29;
    for (int d = 1; d <= days; ++d) {
        const QDate day(2024, 2, d);
        const QString table = QStringLiteral("YC") + day.toString("yyyyMMdd");
        db.createTableLike("YcDataTable", table);
        const qint64 n = rows / days + (d <= rows % days ? 1 : 0);
        db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ?) "
                               "INSERT INTO %1 SELECT i, 'Works', 'Pump', 'Ch' || (i % 12), ?, "
                               "printf('%02d:%02d:%02d', (i / 3600) % 24, (i / 60) % 60, i % 60), i * 0.5, 0, i % 300 "
                               "FROM c")
                    .arg(QuoteIdentifier(table)),
                {n, day.toString(Qt::ISODate)});
    }
    return true;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Plant {
    QTemporaryDir dir;
    FakePrompt prompt;
    Database db{dir.path()};
    bool ok = false;
    Plant()
    {
        QDir(dir.path()).mkpath("Table");
        ok = CreateDataBase(db, prompt);
    }
};

} // namespace

// One chunk of ChunkRows analog rows, each chunk timed on its own.
static void BM_BackupYcChunk(benchmark::State &state)
{
    Plant p;
    if (!p.ok) {
        state.SkipWithError("database not created");
        return;
    }
    const qint64 chunks = 200;
    seedFebruary(p.db, chunks * MonthlyBackup::ChunkRows);
    ManualScheduler sched(kMarch5);
    MonthlyBackup backup(p.db, sched, p.dir.path(), &sched);
    std::vector<double> ms;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        if (!backup.step()) {
            state.PauseTiming();
            backup.cancel();
            backup.startMonth(2024, 2);
            state.ResumeTiming();
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1.0);
}
BENCHMARK(BM_BackupYcChunk)->Iterations(150)->Unit(benchmark::kMillisecond);

// A million rows of last month caught up tick by tick, month file included.
static void BM_BackupCatchUpMillion(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Plant p;
        if (!p.ok) {
            state.SkipWithError("database not created");
            return;
        }
        seedFebruary(p.db, 1000000);
        ManualScheduler sched(kMarch5);
        state.ResumeTiming();
        MonthlyBackup backup(p.db, sched, p.dir.path(), &sched);
        qint64 ticks = 0;
        double maxTick = 0, work = 0;
        QElapsedTimer t;
        while (backup.running() && ticks < 100000) {
            t.start();
            sched.advance(100);
            const double ms = t.nsecsElapsed() / 1e6;
            maxTick = std::max(maxTick, ms);
            work += ms;
            ++ticks;
        }
        // At tick pace a tick takes its 100 ms, or longer when its work does.
        state.counters["tick_pace_s"] = ticks * 0.1 + std::max(0.0, work / 1000 - ticks * 0.1);
        state.counters["ticks"] = double(ticks);
        state.counters["max_tick_ms"] = maxTick;
        state.counters["work_s"] = work / 1000;
        state.counters["yc_rows"] = double(p.db.recordCount("Yc202402"));
        state.counters["month_file"] = QFile::exists(p.dir.filePath(MonthFileName(2024, 2))) ? 1 : 0;
    }
}
BENCHMARK(BM_BackupCatchUpMillion)->Iterations(1)->Unit(benchmark::kSecond);

// The month file of a finished month of a million rows.
static void BM_BackupMonthFileMillion(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Plant p;
        if (!p.ok) {
            state.SkipWithError("database not created");
            return;
        }
        seedFebruary(p.db, 1000000);
        ManualScheduler sched(kMarch5);
        MonthlyBackup backup(p.db, sched, p.dir.path(), &sched);
        backup.runToEnd();
        QFile::remove(p.dir.filePath(MonthFileName(2024, 2)));
        backup.startMonth(2024, 2);
        state.ResumeTiming();
        backup.runToEnd();
        state.PauseTiming();
        state.counters["month_file"] = QFile::exists(p.dir.filePath(MonthFileName(2024, 2))) ? 1 : 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupMonthFileMillion)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
