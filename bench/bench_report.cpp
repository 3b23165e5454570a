// Report generation over a 10,000-row table: the point list layout of the
// examples over a YcTable of 10,000 points in a temporary database.
//
// BM_ReportSlices: the whole report generated in slices through the event
// loop, as the browser generates it. Counters: pages, pages per second and
// the longest slice in ms (target below 50 ms, so polling goes on).
// BM_ReportData: reading and sorting the 10,000 rows (the part before the
// first slice).

#include "platform/Prompt.h"
#include "platform/QtTimerService.h"
#include "reports/BuiltInReports.h"
#include "reports/ReportGeneration.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace scada;

namespace {

constexpr int kRows = 10000;

struct Plant {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    Plant()
    {
        db = std::make_unique<Database>(dir.path());
        FakePrompt prompt;
        CreateDataBase(*db, prompt);
        Transaction tx(*db);
        const QStringList fields{"Index", "OffIndex", "Station", "FtuName", "Point", "Quotiety", "Quotiety_A", "Unit"};
        for (int i = 1; i <= kRows; ++i)
            db->insert(QStringLiteral("YcTable"), fields,
                       {i, (i - 1) % 20 + 1, QStringLiteral("Riverside"), QStringLiteral("Unit%1").arg((i - 1) / 20),
                        QStringLiteral("Point%1").arg(i), 1.0 + i % 7, double(i % 13), QStringLiteral("kV")});
        tx.commit();
    }
};

Plant &plant()
{
    static Plant p;
    return p;
}

void BM_ReportData(benchmark::State &state)
{
    const ReportLayout l = ReportExample(15); // grouped and sorted
    int rows = 0;
    for (auto _ : state)
        rows = LoadReportData(*plant().db, l.data).rowCount();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReportData)->Unit(benchmark::kMillisecond);

void BM_ReportSlices(benchmark::State &state)
{
    const ReportLayout l = ReportExample(int(state.range(0)));
    const ReportData data = LoadReportData(*plant().db, l.data);
    int pages = 0;
    qint64 longest = 0;
    double seconds = 0;
    for (auto _ : state) {
        QtTimerService timers{nullptr};
        ReportGeneration g{timers};
        QElapsedTimer t;
        t.start();
        g.start(l, data, QDateTime::currentDateTime());
        while (g.isBusy())
            QCoreApplication::processEvents();
        seconds += t.nsecsElapsed() / 1e9;
        pages = int(g.pages().size());
        longest = std::max(longest, g.longestSliceMs());
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = seconds > 0 ? pages * double(state.iterations()) / seconds : 0;
    state.counters["longest_slice_ms"] = double(longest);
}
BENCHMARK(BM_ReportSlices)->Arg(2)->Arg(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
