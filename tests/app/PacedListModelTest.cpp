// The message list as the window shows it: lines that come within an
// interval are shown together at its end; a clear is shown at once.
#include "platform/ui/PacedListModel.h"
#include "platform/ui/CachedTextDelegate.h"

#include "acquisition/StationStatus.h"
#include "platform/ManualScheduler.h"

#include <QCoreApplication>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

using namespace scada;

namespace {
QStringList rows(const QAbstractItemModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, 0).data().toString();
    return out;
}
// The largest difference of one colour channel of one pixel (255 for
// images of different sizes).
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}
} // namespace

TEST(PacedListModel, LinesWithinAnIntervalAreShownTogetherAtItsEnd)
{
    ManualScheduler timers;
    MessageListModel source;
    PacedListModel shown(source, timers, 200);
    int inserts = 0;
    QObject::connect(&shown, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });

    source.prepend("a"); // the first after a quiet interval: at once
    EXPECT_EQ(rows(shown), QStringList{"a"});
    source.prepend("b");
    source.prepend("c");
    EXPECT_EQ(rows(shown), QStringList{"a"});
    EXPECT_EQ(shown.waiting(), 2);
    timers.advance(200);
    EXPECT_EQ(rows(shown), QStringList({"c", "b", "a"}));
    EXPECT_EQ(inserts, 2);
    // the colours come from the source, row for row
    source.prepend("2008-03-25  14:07:09  Works  Pump  P1  from Off to On");
    EXPECT_EQ(shown.index(0, 0).data().toString(), "c");
    EXPECT_EQ(shown.index(0, 0).data(Qt::ForegroundRole), source.index(1, 0).data(Qt::ForegroundRole));
    timers.advance(200);
    EXPECT_EQ(shown.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    // a clear is shown at once, with whatever waited
    source.prepend("d");
    source.clear();
    EXPECT_EQ(shown.rowCount(), 0);
    EXPECT_EQ(shown.waiting(), 0);
    source.prepend("e");
    timers.advance(200);
    EXPECT_EQ(rows(shown), QStringList{"e"});
    // quiet for an interval: the next line is shown at once again
    timers.advance(1000);
    source.prepend("f");
    EXPECT_EQ(rows(shown), QStringList({"f", "e"}));
}

TEST(CachedTextDelegate, PaintsRowsAsTheStyleDoesAndKeepsLinesBounded)
{
    MessageListModel source;
    for (int i = 0; i < 3000; ++i)
        source.prepend(QString("line %1").arg(i));
    source.prepend("2008-03-25  14:07:09  Works  Pump  P1  from Off to On");
    source.prepend(QString("a line longer than the view is wide, cut at its right end ").repeated(4));
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&source);
    view.resize(300, 200);
    view.setCurrentIndex(source.index(3, 0));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto paint = [&] {
        QCoreApplication::processEvents();
        return view.viewport()->grab().toImage();
    };
    const QImage byStyle = paint();
    auto *delegate = new CachedTextDelegate(&view);
    view.setItemDelegate(delegate);
    // the same picture, up to the smoothing of the glyphs' edges
    EXPECT_LE(largestDifference(paint(), byStyle), 40);
    // scrolled through every row: the lines kept stay bounded
    for (int r = 0; r < source.rowCount(); r += 10) {
        view.scrollTo(source.index(r, 0));
        paint();
    }
    EXPECT_GT(delegate->kept(), 0);
    EXPECT_LE(delegate->kept(), CachedTextDelegate::kMaxKept);
}
