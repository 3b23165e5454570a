// The symbol library's previews: filling the "Jar" category (45 symbols)
// from their files, as the select dialog does when the category is chosen.
// Target: at most 300 ms for the whole category.
#include "config/SymbolLibrary.h"
#include "config/ui/SymbolSelectDialog.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

void BM_JarPreviews(benchmark::State &state)
{
    QTemporaryDir dir;
    WriteSymbolLibrary(dir.filePath(QStringLiteral("WmfFiles")));
    FakePrompt prompt;
    TFormWmfSelect dlg(dir.path(), prompt);
    for (auto _ : state) {
        dlg.selectCategory(7);
        benchmark::DoNotOptimize(dlg.Icons->count());
    }
    if (dlg.Icons->count() != 45)
        state.SkipWithError("the Jar category did not fill");
}
BENCHMARK(BM_JarPreviews)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
