// Importing an old plant's analog day: a table of 1,000,000 rows (written
// once, before the timed loop, with pxlib's field encoders) into a new
// plant's database, index and all. Target: at least 200,000 rows per second.
#include "../tests/support/ParadoxWriter.h"

#include "legacy/LegacyImport.h"
#include "store/Schema.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

constexpr qint64 kRows = 1000000;

// An old plant folder holding one analog day of kRows samples: 61 units,
// 12 points each, a sample of each point every few seconds.
const QString &oldPlant()
{
    static QTemporaryDir dir;
    static const bool written = [] {
        QDir().mkpath(dir.filePath("Table"));
        const QList<test::PxField> fields = {
            {"Index", pxfLong, 4},       {"Station", pxfAlpha, 20}, {"FtuName", pxfAlpha, 20},
            {"PointName", pxfAlpha, 20}, {"Riqi", pxfDate, 4},      {"Shijian", pxfTime, 4},
            {"Value", pxfNumber, 8},     {"SjType", pxfShort, 2},   {"Flag", pxfShort, 2}};
        return test::WriteParadoxTable(dir.filePath("Table/YC20240315.db"), fields, kRows, [](qint64 i) {
            const int point = int(i % (61 * 12));
            return QVariantList{i + 1,
                                QStringLiteral("Riverside"),
                                QStringLiteral("Unit%1").arg(point / 12 + 1),
                                QStringLiteral("Analog%1").arg(point % 12 + 1),
                                QDate(2024, 3, 15),
                                QTime::fromMSecsSinceStartOfDay(int(i * 86400000LL / kRows)),
                                100.0 + (i % 977) * 0.25,
                                i % 10 == 0 ? 1 : 0,
                                QVariant()};
        });
    }();
    if (!written)
        std::abort();
    return *new QString(dir.path());
}

void BM_ImportAnalogDay(benchmark::State &state)
{
    const QString old = oldPlant();
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir plant;
        state.ResumeTiming();
        const legacy::LegacyImportResult r = legacy::ImportLegacyPlant(old, plant.path());
        if (!r.ok() || r.rows() != kRows) {
            state.SkipWithError("the import failed");
            break;
        }
        rows += r.rows();
        state.PauseTiming();
        plant.remove();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportAnalogDay)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
