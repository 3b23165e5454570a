// History queries over a generated month: 30 daily YX tables holding
// 1,000,000 events of 6 units x 20 points, and 30 daily YC tables holding
// 1,000,000 analog samples, in one database file (WAL, synchronous=FULL as
// the station runs it).
//
// BM_EventQuery/<case>: one query into tempyx (one transaction, one
// INSERT ... SELECT per daily table). Cases: 0 unit + point over the month,
// 1 one point of every unit, 2 one day 08:00-17:00, 3 unconditioned (the
// whole million). Targets: below 0.5 s up to 50,000 result rows, below
// 0.1 s for a day, below 2 s for the million.
// BM_AnalogQuery/<case>: the same over the YC tables (0 unit + point,
// 1 one day 08-17, 2 unconditioned).
// BM_ResultPage/<0 first, 1 last>: opening the million-row result in the
// grid's model and reading one page at the top or the bottom; below 50 ms.
// BM_SoeExport: `scadactl soe` over the whole month (the million events as
// CSV into a file); rss_peak_mb is the peak resident size while it runs,
// sqlite3_ratio its time over the sqlite3 program's for the same rows as CSV
// (when sqlite3 is installed). Targets: ratio at most 1.5, below 50 MB.
// BM_PurgeTable: purging one daily table of 33,000 events (a tenth of them
// switched off, the rest renumbered); below 0.5 s a table.
//
// The month is built once per process (one transaction, one prepared
// statement) in a temporary folder; with SCADA_BENCH_MONTH=DIR it is built
// in DIR and kept, and a later run uses it as it is (to time `scadactl soe`
// against sqlite3 by hand).

#include "HistoryCommands.h"
#include "history/HistoryQuery.h"
#include "history/RecordPurge.h"
#include "history/ResultTableModel.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace scada;

namespace {

constexpr int kDays = 30;
constexpr int kRows = 1000000;
constexpr int kUnits = 6;
constexpr int kPoints = 20;
const QDate kFirst(2024, 3, 1);

struct Month {
    QTemporaryDir tmp;
    QDir dir;
    FakePrompt prompt;
    std::unique_ptr<Database> db;

    Month()
    {
        const QString kept = qEnvironmentVariable("SCADA_BENCH_MONTH");
        dir.setPath(kept.isEmpty() ? tmp.path() : kept);
        dir.mkpath(QStringLiteral("."));
        db = std::make_unique<Database>(dir.path());
        if (!kept.isEmpty() && QFileInfo(db->filePath()).isFile()) {
            if (!db->open())
                qFatal("cannot open %s", qPrintable(db->filePath()));
            return;
        }
        CreateDataBase(*db, prompt);
        db->exec("PRAGMA synchronous=OFF");
        db->begin();
        for (int kind : {1, 3}) {
            const int perDay = kRows / kDays + 1;
            int written = 0;
            for (int d = 0; d < kDays; ++d) {
                const QDate day = kFirst.addDays(d);
                const QString table = StripDbSuffix(DailyTableName(kind, day));
                db->createTableLike(DailyTemplateTable(kind), table);
                QSqlQuery q(db->connection());
                q.prepare(
                    kind == 1
                        ? QStringLiteral("INSERT INTO \"%1\" VALUES (?, 'North', ?, ?, ?, ?, 'Normal', "
                                         "?, ?, 30, ?)")
                              .arg(table)
                        : QStringLiteral("INSERT INTO \"%1\" VALUES (?, 'North', ?, ?, ?, ?, ?, ?, NULL)").arg(table));
                const QString riqi = day.toString("yyyy-MM-dd");
                const int n = std::min(perDay, kRows - written);
                for (int i = 0; i < n; ++i) {
                    const int unit = i % kUnits;
                    const int point = (i / kUnits) % kPoints;
                    const int second = int(qint64(i) * 86400 / n);
                    const QString time = QTime(0, 0).addSecs(second).toString("HH:mm:ss");
                    q.addBindValue(i + 1);
                    q.addBindValue(QStringLiteral("U%1").arg(unit + 1));
                    q.addBindValue(QStringLiteral("P%1").arg(point + 1));
                    q.addBindValue(riqi);
                    q.addBindValue(time);
                    if (kind == 1) {
                        q.addBindValue(i % 2 ? QStringLiteral("from On to Off") : QStringLiteral("from Off to On"));
                        q.addBindValue(1 + i % 3);
                        q.addBindValue(i % 10 == 0 ? QVariant(0) : QVariant());
                    } else {
                        q.addBindValue(double(i % 1000) / 10);
                        q.addBindValue(second % 3600 < 300 ? 1 : 0);
                    }
                    q.exec();
                }
                written += n;
            }
        }
        db->commit();
        db->exec("PRAGMA synchronous=FULL");
        DailyTables daily(*db, prompt, clock);
        daily.PrepareHistoryTables();
    }
    SystemClock clock;
};

Month &month()
{
    static Month m;
    return m;
}

EventConditions eventCase(int c, QueryWindow &w)
{
    EventConditions k;
    w = {kFirst, QTime(0, 0), kFirst.addDays(kDays - 1), QTime(23, 59, 59)};
    switch (c) {
    case 0:
        k.unit = true;
        k.unitText = "U3";
        k.point = true;
        k.pointText = "P7";
        break;
    case 1:
        k.point = true;
        k.pointText = "P7";
        break;
    case 2:
        w = {kFirst.addDays(14), QTime(8, 0), kFirst.addDays(14), QTime(17, 0)};
        break;
    default:
        break;
    }
    return k;
}

void BM_EventQuery(benchmark::State &state)
{
    Month &m = month();
    EventQuery q(*m.db);
    q.conditions = eventCase(int(state.range(0)), q.window);
    for (auto _ : state)
        q.RunEventQuery();
    state.counters["rows"] = double(q.query().resultCount());
}
BENCHMARK(BM_EventQuery)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalogQuery(benchmark::State &state)
{
    Month &m = month();
    AnalogQuery q(*m.db);
    q.window = {kFirst, QTime(0, 0), kFirst.addDays(kDays - 1), QTime(23, 59, 59)};
    switch (state.range(0)) {
    case 0:
        q.conditions.unit = true;
        q.conditions.unitText = "U3";
        q.conditions.point = true;
        q.conditions.pointText = "P7";
        break;
    case 1:
        q.window = {kFirst.addDays(14), QTime(8, 0), kFirst.addDays(14), QTime(17, 0)};
        break;
    default:
        break;
    }
    for (auto _ : state)
        q.RunAnalogQuery();
    state.counters["rows"] = double(q.query().resultCount());
}
BENCHMARK(BM_AnalogQuery)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResultPage(benchmark::State &state)
{
    Month &m = month();
    EventQuery q(*m.db);
    q.window = {kFirst, QTime(0, 0), kFirst.addDays(kDays - 1), QTime(23, 59, 59)};
    q.RunEventQuery();
    ResultTableModel model(*m.db, "tempyx");
    for (auto _ : state) {
        model.reload(q.query().lastRowCount());
        const int first = state.range(0) == 0 ? 0 : model.rowCount() - 40;
        for (int r = first; r < first + 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_ResultPage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The peak resident size since the last reset, in MB (Linux).
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void BM_SoeExport(benchmark::State &state)
{
    Month &m = month();
    const QString csv = m.dir.filePath(QStringLiteral("soe.csv"));
    const QStringList args{m.dir.path(), "--from", kFirst.toString("yyyy-MM-dd") + " 00:00:00", "--to",
                           kFirst.addDays(kDays - 1).toString("yyyy-MM-dd") + " 23:59:59"};
    double seconds = 0;
    double peak = 0;
    for (auto _ : state) {
        QFile file(csv);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        QString errors;
        QTextStream err(&errors);
        resetPeakRss();
        QElapsedTimer t;
        t.start();
        if (scada::ctl::RunSoe(args, out, err) != 0)
            state.SkipWithError(qPrintable(errors));
        seconds += double(t.nsecsElapsed()) / 1e9;
        peak = std::max(peak, peakRssMb());
    }
    state.counters["rss_peak_mb"] = peak;
    state.counters["rows"] = double(QFile(csv).size() > 0 ? kRows : 0);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        return;
    QStringList selects;
    for (int d = 0; d < kDays; ++d)
        selects << QStringLiteral("SELECT * FROM \"%1\"").arg(StripDbSuffix(DailyTableName(1, kFirst.addDays(d))));
    QProcess p;
    p.setStandardOutputFile(m.dir.filePath(QStringLiteral("sqlite3.csv")));
    QElapsedTimer t;
    t.start();
    p.start(sqlite3, {"-csv", "-header", m.db->filePath(), selects.join(QStringLiteral(" UNION ALL "))});
    p.waitForFinished(-1);
    const double reference = double(t.nsecsElapsed()) / 1e9;
    state.counters["sqlite3_s"] = reference;
    state.counters["sqlite3_ratio"] = seconds / double(state.iterations()) / reference;
}
BENCHMARK(BM_SoeExport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PurgeTable(benchmark::State &state)
{
    Month &m = month();
    const QString table = StripDbSuffix(DailyTableName(1, kFirst.addDays(3)));
    m.db->exec(QStringLiteral("DROP TABLE IF EXISTS \"pristine\""));
    m.db->exec(QStringLiteral("CREATE TABLE \"pristine\" AS SELECT * FROM \"%1\"").arg(table));
    RecordPurge purge(*m.db);
    qint64 deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.db->exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        m.db->exec(QStringLiteral("INSERT INTO \"%1\" SELECT * FROM \"pristine\"").arg(table));
        state.ResumeTiming();
        deleted = purge.PurgeTable(table, PurgeType::AlarmOff, kFirst.addDays(kDays)).deleted;
    }
    state.counters["deleted"] = double(deleted);
    state.counters["rows"] = double(m.db->recordCount(table) + deleted);
}
BENCHMARK(BM_PurgeTable)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
