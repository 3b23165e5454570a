// The picture designer on a 1000-object page: one drag step (50 selected
// objects moved a pixel, the page repainted with every object as the page
// area does), and saving the document with its picture file. Targets: a
// drag step within 16 ms, a save within 100 ms.

#include "designer/DesignerDocument.h"
#include "designer/DesignerEditing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

DesignerDocument thousandObjects()
{
    DesignerDocument doc;
    doc.Page.PaperSize = kUserPaperSize;
    doc.Page.Width = 5000;
    doc.Page.Height = 3500;
    const int codes[] = {gtMemo, gtLine, gtYx, gtNewShape, gtHot};
    for (int i = 0; i < 1000; ++i) {
        auto v = CreateObject(codes[i % 5]);
        v->ObjectName = v->BaseName + QString::number(i + 1);
        v->Left = (i % 40) * 45;
        v->Top = (i / 40) * 48;
        v->Width = 40;
        v->Height = 20;
        v->Lines = {QStringLiteral("%1 kV").arg(i)};
        doc.Objects.push_back(std::move(v));
    }
    return doc;
}

void BM_DragStep50Of1000(benchmark::State &state)
{
    DesignerDocument doc = thousandObjects();
    std::vector<TfrView *> selected;
    for (int i = 0; i < 50; ++i)
        selected.push_back(doc.Objects[size_t(i * 20)].get());
    QImage page(PageToPixels(doc.Page.Width, doc.Page.Height), QImage::Format_RGB32);
    int dx = 1;
    for (auto _ : state) {
        for (TfrView *v : selected)
            v->Left += dx;
        dx = -dx;
        page.fill(Qt::white);
        QPainter p(&page);
        for (const auto &o : doc.Objects) {
            p.save();
            PaintContext ctx(p);
            o->Paint(ctx);
            p.restore();
        }
    }
}
BENCHMARK(BM_DragStep50Of1000)->Unit(benchmark::kMillisecond);

void BM_Save1000(benchmark::State &state)
{
    const DesignerDocument doc = thousandObjects();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bench.pdc"));
    for (auto _ : state)
        SaveDesignerFiles(path, doc, 0xFFFFFF);
}
BENCHMARK(BM_Save1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
