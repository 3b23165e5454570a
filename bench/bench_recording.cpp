// Recording cost of a 20-channel unit that changes every input and every
// analog channel on every reply: 20 event records and 12 analog rows, with
// their message lines, written in one transaction per reply on a real
// database file (WAL).
//
// BM_RecordReplyFull: the recorder alone with synchronous=FULL, wall time
// per reply; the table_rows argument pre-fills today's tables, as late in a
// busy day. The time should not grow with the rows already there.
// BM_RecordReplyNormal: the same with synchronous=NORMAL (no fsync at
// commit): the CPU column is the work the code itself does per reply.
// BM_CommitFloor: one tiny row per transaction with synchronous=FULL: the
// cost of the commit's fsync alone, below which no reply can be recorded.
// BM_MasterWorkPerReply: the whole master path per reply (bytes in, frame
// assembly, checksum, decoding, recording with synchronous=NORMAL, next
// request out); the CPU column is the station's work per exchange.
// wire_ratio is the time per reply divided by the 54 ms that one
// request/reply pair takes on the wire at 9600 baud (below 1 keeps up).
//
// A pre-filled database is built once per process and size (one
// transaction, one prepared statement, no journal) and copied for each
// benchmark that needs it.

#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

using namespace scada;

namespace {

constexpr double kWireSeconds = 0.054;

PointModel twentyChannelPlant()
{
    PointModel m;
    m.stationCount = 1;
    m.stations.resize(1);
    m.stations[0].name = "Bench";
    m.stations[0].portName = "COM1";
    TFtuRec u;
    u.stationName = "Bench";
    u.name = "Q1";
    u.address = 1;
    u.mark = 1;
    u.size = 1;
    for (int ch = 0; ch < kChannels; ++ch) {
        u.yx[ch].name = QString("Input%1").arg(ch);
        u.yx[ch].soundEnabled = true;
        u.yc[ch].name = QString("Analog%1").arg(ch);
        if (ch < 12) {
            u.yc[ch].kind = "Yc";
            u.yc[ch].coefficientA = 2.0;
            m.ycFlags[0][ch] = true;
        }
    }
    m.stations[0].units.push_back(u);
    return m;
}

QByteArray replyFrame(bool on)
{
    Frame f{};
    f[0] = 0xAA;
    f[1] = 1;
    f[2] = 0x09;
    f[3] = 0xFF;
    f[4] = 0x0F;
    f[5] = on ? 0xFF : 0;
    f[6] = on ? 0x0F : 0;
    f[19] = on ? 0xFF : 0;
    for (int i = 0; i < 12; ++i)
        f[18 - i] = uint8_t(on ? 100 + i : 50 + i);
    SealFrame(f);
    return toBytes(f);
}

QString benchRoot()
{
    static QTemporaryDir root(QDir::currentPath() + "/bench-recording-XXXXXX");
    return root.path();
}

// A database file with the start-up tables and `rows` rows in each of
// today's YX and YC tables; built once per size.
QString prefilledFile(int rows)
{
    static std::map<int, QString> built;
    auto it = built.find(rows);
    if (it != built.end())
        return it->second;
    const QString dir = benchRoot() + QString("/template-%1").arg(rows);
    QDir(dir).mkpath("Table");
    ManualScheduler clock;
    FakePrompt prompt;
    {
        Database db(dir);
        db.open();
        CreateDatabaseTable(db);
        DailyTables daily(db, prompt, clock);
        daily.EnsureDailyTable(1);
        daily.EnsureDailyTable(3);
    }
    if (rows > 0) {
        const QDate day = clock.now().date();
        const QString yx = DailyTableName(1, day).chopped(3);
        const QString yc = DailyTableName(3, day).chopped(3);
        const QString name = QString("bench-fill-%1").arg(rows);
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", name);
            raw.setDatabaseName(dir + "/Table/DuvUrovuDe.sqlite");
            raw.open();
            QSqlQuery q(raw);
            q.exec("PRAGMA journal_mode=OFF");
            q.exec("PRAGMA synchronous=OFF");
            raw.transaction();
            QSqlQuery ex(raw), ey(raw);
            ex.prepare(QString("INSERT INTO \"%1\" (\"Index\", Station, FtuName, Point, Riqi, Shijian, Property, "
                               "StateChange, Level, Days) VALUES (?, 'Bench', ?, ?, ?, ?, 'Feeder', ?, 0, 30)")
                           .arg(yx));
            ey.prepare(QString("INSERT INTO \"%1\" (\"Index\", Station, FtuName, PointName, Riqi, Shijian, Value, "
                               "SjType) VALUES (?, 'Bench', ?, ?, ?, ?, ?, 1)")
                           .arg(yc));
            const QString riqi = day.toString("yyyy-MM-dd");
            for (int i = 1; i <= rows; ++i) {
                const QString unit = QString("Q%1").arg(i % 61 + 1);
                const QString time = QTime(0, 0).addSecs(i % 86400).toString("HH:mm:ss");
                ex.addBindValue(i);
                ex.addBindValue(unit);
                ex.addBindValue(QString("Input%1").arg(i % 20));
                ex.addBindValue(riqi);
                ex.addBindValue(time);
                ex.addBindValue(i % 2 ? QString("from Off to On") : QString("from On to Off"));
                ey.addBindValue(i);
                ey.addBindValue(unit);
                ey.addBindValue(QString("Analog%1").arg(i % 12));
                ey.addBindValue(riqi);
                ey.addBindValue(time);
                ey.addBindValue(double(i % 1000) / 4);
                if (!ex.exec() || !ey.exec()) {
                    qFatal("prefill: %s", qPrintable(ex.lastError().text() + ey.lastError().text()));
                }
            }
            raw.commit();
            ex = QSqlQuery();
            ey = QSqlQuery();
            q = QSqlQuery();
            raw.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    return built[rows] = dir + "/Table/DuvUrovuDe.sqlite";
}

struct Plant {
    QString path;
    ManualScheduler sched;
    FakeBytePort port;
    FakePrompt prompt;
    std::unique_ptr<Database> db;
    std::unique_ptr<StationRuntime> rt;
    std::unique_ptr<Recorder> rec;

    explicit Plant(int prefill)
    {
        static int counter = 0;
        path = benchRoot() + QString("/plant-%1").arg(++counter);
        QDir(path).mkpath("Table");
        QFile::copy(prefilledFile(prefill), path + "/Table/DuvUrovuDe.sqlite");
        db = std::make_unique<Database>(path);
        db->open();
        rt = std::make_unique<StationRuntime>(path, db.get(), &port, &sched, &sched, &prompt);
        rec = std::make_unique<Recorder>(*rt, *db, prompt, sched, sched);
        rt->InstallPointModel(twentyChannelPlant());
    }
    qint64 records() const
    {
        return db->recordCount(DailyTableName(1, sched.now().date())) +
               db->recordCount(DailyTableName(3, sched.now().date()));
    }
    void synchronous(const char *mode) { db->exec(QString("PRAGMA synchronous=%1").arg(mode)); }
};

// One plant per benchmark and size, kept while the benchmarks run (the
// benchmark runs its function several times while it settles the iteration
// count) and closed before the application object goes.
std::map<std::pair<std::string, int>, std::unique_ptr<Plant>> &plants()
{
    static std::map<std::pair<std::string, int>, std::unique_ptr<Plant>> all;
    return all;
}

Plant &plant(const char *bench, int prefill)
{
    auto &p = plants()[{bench, prefill}];
    if (!p)
        p = std::make_unique<Plant>(prefill);
    return *p;
}

void wireRatio(benchmark::State &state)
{
    state.counters["wire_ratio"] =
        benchmark::Counter(kWireSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void recordReplies(benchmark::State &state, Plant &p)
{
    TFtuRec &u = p.rt->model().station()->units[0];
    auto reply = [&] {
        // Alternate from the unit's present state so that every reply changes all.
        const bool on = !u.yx[0].previous;
        for (int ch = 0; ch < kChannels; ++ch)
            u.yx[ch].state = on;
        for (int ch = 0; ch < 12; ++ch)
            u.yc[ch].value = on ? 100 + ch : 50 + ch;
        p.rec->RecordDigitalChanges(0, 0, "12:00:00");
        p.rec->RecordAnalogHistory(1);
        p.rec->CommitWaiting(); // a commit per reply: the recorder's worst case
    };
    // Not timed: the first reply after the load compares with the states
    // the prefilled table recorded last, so it records fewer than 32.
    reply();
    const qint64 before = p.records();
    long n = 0;
    for (auto _ : state) {
        reply();
        ++n;
    }
    const qint64 written = p.records() - before;
    if (written != n * 32)
        state.SkipWithError("not every record was written");
    state.SetItemsProcessed(written);
    wireRatio(state);
}

void BM_RecordReplyFull(benchmark::State &state)
{
    Plant &p = plant("full", int(state.range(0)));
    p.synchronous("FULL");
    recordReplies(state, p);
}
BENCHMARK(BM_RecordReplyFull)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgNames({"table_rows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true); // the fsync varies: compare medians

void BM_RecordReplyNormal(benchmark::State &state)
{
    Plant &p = plant("normal", int(state.range(0)));
    p.synchronous("NORMAL");
    recordReplies(state, p);
}
BENCHMARK(BM_RecordReplyNormal)->Arg(0)->Arg(1000000)->ArgNames({"table_rows"})->Unit(benchmark::kMicrosecond);

void BM_CommitFloor(benchmark::State &state)
{
    Plant &p = plant("floor", 0);
    p.synchronous("FULL");
    p.db->exec("CREATE TABLE IF NOT EXISTS Floor (n INTEGER)");
    long n = 0;
    for (auto _ : state) {
        p.db->begin();
        p.db->exec("INSERT INTO Floor (n) VALUES (?)", {qlonglong(++n)});
        p.db->commit();
    }
}
BENCHMARK(BM_CommitFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MasterWorkPerReply(benchmark::State &state)
{
    Plant &p = plant("master", int(state.range(0)));
    p.synchronous("NORMAL");
    p.sched.advance(400); // first poll out
    TFtuRec &u = p.rt->model().station()->units[0];
    const QByteArray replies[2] = {replyFrame(true), replyFrame(false)};
    // Not timed: the first reply after the load compares with the states
    // the prefilled table recorded last.
    p.port.feed(replies[u.yx[0].previous ? 1 : 0]);
    p.rec->CommitWaiting();
    const qint64 before = p.records();
    const quint32 framesBefore = p.rt->poll().framesCount();
    long n = 0;
    for (auto _ : state) {
        p.port.feed(replies[u.yx[0].previous ? 1 : 0]);
        p.rec->CommitWaiting(); // a commit per reply: the recorder's worst case
        ++n;
        if (p.port.writes.size() > 4096)
            p.port.writes.clear();
    }
    const qint64 written = p.records() - before;
    if (written != n * 32 || p.rt->poll().framesCount() - framesBefore != quint32(n))
        state.SkipWithError("not every reply was recorded");
    state.SetItemsProcessed(n);
    wireRatio(state);
}
BENCHMARK(BM_MasterWorkPerReply)->Arg(0)->Arg(1000000)->ArgNames({"table_rows"})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plants().clear();
    return 0;
}
