// The trend window: the last hour by default, zoom and pan, export.

#include "history/ui/TrendWindow.h"
#include "HistoryPlant.h"
#include "platform/ManualScheduler.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {
// The window reads on its own thread: the buckets of the range on display
// arrive later.
bool loaded(TFormTrend &w)
{
    // Polls until the background read ends, giving up after 10000. A false result lets ASSERT stop
    // the test.
    return waitFor([&] { return !w.reading(); }, 10000);
}
} // namespace

TEST(TrendWindow, LastHourByDefaultZoomPanAndExport)
{
    HistoryPlant p;
    // With now at 00:30 on 2 March, the default range is 23:30 to 00:30, which spans two daily
    // tables.
    const QDateTime now(QDate(2024, 3, 2), QTime(0, 30));
    // The same manual clock serves both constructor arguments, so time moves only through
    // advance().
    ManualScheduler clock(now);
    // yesterday 23:40 to today 00:20, one sample a minute, rising
    for (int m = 0; m <= 40; ++m) {
        const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(23, 40)).addSecs(m * 60);
        p.addSample(m + 1, "North", "U1", "Level", at.date(), at.time().toString("HH:mm:ss"), m);
    }
    TFormTrend w(p.db, clock, clock, {{"U1", "Level", "m"}});
    // Keeps close from deleting a window that lives on the stack.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_TRUE(w.reading()) << "the read runs on the reader's thread";
    ASSERT_TRUE(loaded(w));
    EXPECT_EQ(w.to(), now);
    EXPECT_EQ(w.from(), now.addSecs(-3600));
    ASSERT_EQ(w.series().size(), 1);
    int samples = 0;
    double top = -1;
    for (const TrendBucket &b : w.series()[0]) {
        samples += b.count;
        top = std::max(top, b.max);
    }
    EXPECT_EQ(samples, 41) << "both days' tables";
    EXPECT_EQ(top, 40);

    // zoom in around 00:00 keeps that time under the cursor; pan leaves "now"
    const qint64 midnight = QDateTime(QDate(2024, 3, 2), QTime(0, 0)).toMSecsSinceEpoch();
    // A factor of 0.5 halves the 3600 s range to 1800 s around midnight.
    emit w.plot()->zoomRequested(midnight, 0.5);
    ASSERT_TRUE(loaded(w));
    EXPECT_EQ(w.from().msecsTo(w.to()), 1800 * 1000);
    EXPECT_LT(w.from().toMSecsSinceEpoch(), midnight);
    EXPECT_GT(w.to().toMSecsSinceEpoch(), midnight);
    // After panning back 600 s the range is in the past, so advancing the clock and reloading
    // leaves the end where it was.
    emit w.plot()->panRequested(-600 * 1000);
    const QDateTime panned = w.to();
    clock.advance(60000);
    w.Reload();
    ASSERT_TRUE(loaded(w));
    EXPECT_EQ(w.to(), panned) << "a range in the past does not follow now";

    // read-out at the plot's left edge names the pen
    EXPECT_TRUE(w.plot()->readOut(w.plot()->plotRect().left()).contains("Level="));

    TempPlant out;
    ASSERT_TRUE(w.exportCsv(out.file("t.csv")));
    QFile csv(out.file("t.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.startsWith("Time,Pen,Min,Max,Last\n"));
    EXPECT_TRUE(text.contains(",U1/Level,"));
    ASSERT_TRUE(w.exportPng(out.file("t.png")));
    EXPECT_FALSE(QImage(out.file("t.png")).isNull());
    // Export to a missing folder fails and shows a message in TrendError.
    EXPECT_FALSE(w.exportCsv(out.file("missing/dir/t.csv")));
    EXPECT_FALSE(w.findChild<QLabel *>("TrendError")->text().isEmpty());
}

TEST(TrendWindow, ADayOfTwoPensOnTwoAxes)
{
    HistoryPlant p;
    const QDate day(2024, 3, 1);
    ManualScheduler clock(QDateTime(day.addDays(1), QTime(8, 0)));
    // One transaction around the 2880 inserts.
    p.db.begin();
    for (int m = 0; m < 1440; ++m) {
        const QString at = QTime(0, 0).addSecs(m * 60).toString("HH:mm:ss");
        p.addSample(2 * m + 1, "North", "U1", "Level", day, at, 5 + 3 * std::sin(m / 229.0));
        p.addSample(2 * m + 2, "North", "U1", "Flow", day, at, 120 + m / 12.0);
    }
    p.db.commit();
    TFormTrend w(p.db, clock, clock, {{"U1", "Level", "m"}, {"U1", "Flow", "m3/h"}});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    w.setRange(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)));
    ASSERT_TRUE(loaded(w));
    ASSERT_EQ(w.series().size(), 2);
    for (const auto &pen : w.series()) {
        int samples = 0;
        for (const TrendBucket &b : pen)
            samples += b.count;
        EXPECT_EQ(samples, 1440) << "every sample of the day in some bucket";
    }
    // The last Flow sample is m = 1439, so its value is 120 + 1439/12, about 239.92.
    EXPECT_EQ(w.series()[1].last().last, 120 + 1439 / 12.0);
    // Screenshots are saved only when SCADA_SCREENSHOTS names a folder.
    if (const QString dir = qEnvironmentVariable("SCADA_SCREENSHOTS"); !dir.isEmpty())
        w.grab().save(dir + "/trend-day.png");
}

// A six-minute outage in the record is a gap: no line across it and "no
// data" in the read-out; the cursor reads every pen.
TEST(TrendWindow, AnOutageIsAGapAndTheCursorReadsEveryPen)
{
    HistoryPlant p;
    const QDate day(2024, 3, 1);
    ManualScheduler clock(QDateTime(day, QTime(12, 0)));
    p.db.begin();
    int index = 0;
    for (int m = 0; m <= 40; ++m) {
        // Skipping m = 21 to 25 leaves samples at 10:20 and 10:26, a six-minute hole with 10:23
        // inside it.
        if (m > 20 && m < 26)
            continue; // 10:20 to 10:26: the unit did not answer
        const QString at = QTime(10, 0).addSecs(m * 60).toString("HH:mm:ss");
        p.addSample(++index, "North", "U1", "Level", day, at, m);
        p.addSample(++index, "North", "U1", "Flow", day, at, 100 + m);
    }
    p.db.commit();
    TFormTrend w(p.db, clock, clock, {{"U1", "Level", "m"}, {"U1", "Flow", "m3/h"}});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    w.setRange(QDateTime(day, QTime(10, 0)), QDateTime(day, QTime(10, 40)));
    ASSERT_TRUE(loaded(w));
    TrendPlot *plot = w.plot();
    auto at = [&](int h, int m) { return QDateTime(day, QTime(h, m)).toMSecsSinceEpoch(); };

    EXPECT_TRUE(plot->readOutAt(at(10, 23)).endsWith("Level=no data   Flow=no data"))
        << plot->readOutAt(at(10, 23)).toStdString();
    // At 10:10 the sample has m = 10: Level 10.00 and Flow 100 + 10 = 110.00.
    EXPECT_TRUE(plot->readOutAt(at(10, 10)).endsWith("Level=10.00 m   Flow=110.00 m3/h"))
        << plot->readOutAt(at(10, 10)).toStdString();

    // no pixel of either pen's colour strictly inside the gap
    const QImage img = plot->grab().toImage();
    const QRect r = plot->plotRect();
    int inked = 0;
    // Scans from 2 px after 10:21 to 2 px before 10:26, inside the plot frame, counting pixels
    // that exactly match either pen colour.
    for (int x = plot->xAt(at(10, 21)) + 2; x < plot->xAt(at(10, 26)) - 2; ++x)
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            const QColor c = img.pixelColor(x, y);
            inked += c == TrendPlot::PenColour(0) || c == TrendPlot::PenColour(1);
        }
    EXPECT_EQ(inked, 0);

    // a click places the cursor; the read-out stays on it; the arrows move it
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(plot->xAt(at(10, 30)), r.center().y()));
    ASSERT_TRUE(plot->cursor().has_value());
    auto *readOut = w.findChild<QLabel *>("TrendReadOut");
    EXPECT_TRUE(readOut->text().contains("Level=30.00 m   Flow=130.00 m3/h")) << readOut->text().toStdString();
    QTest::mouseMove(plot, QPoint(plot->xAt(at(10, 5)), r.center().y()));
    EXPECT_TRUE(readOut->text().contains("Level=30.00 m")) << "the read-out rests on the cursor";
    const qint64 before = *plot->cursor();
    // Shift+Right moves the cursor later, and Escape clears it.
    QTest::keyClick(plot, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_GT(*plot->cursor(), before);
    QTest::keyClick(plot, Qt::Key_Escape);
    EXPECT_FALSE(plot->cursor().has_value());
    if (const QString dir = qEnvironmentVariable("SCADA_SCREENSHOTS"); !dir.isEmpty()) {
        plot->setCursorTime(at(10, 30));
        w.grab().save(dir + "/trend-gap-cursor.png");
    }
}

TEST(TrendWindow, PresetRangesBackToLiveAndAnyPointAsAPen)
{
    HistoryPlant p;
    // Both points have 30 samples, one a minute, back to 11:31 on the same day.
    const QDateTime now(QDate(2024, 3, 2), QTime(12, 0));
    ManualScheduler clock(now);
    for (int m = 0; m < 30; ++m) {
        const QDateTime at = now.addSecs(-m * 60);
        p.addSample(2 * m + 1, "North", "U1", "Level", at.date(), at.time().toString("HH:mm:ss"), m);
        p.addSample(2 * m + 2, "North", "U2", "Temp", at.date(), at.time().toString("HH:mm:ss"), 20);
    }
    TFormTrend w(p.db, clock, clock, {{"U1", "Level", "m"}});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    ASSERT_TRUE(loaded(w));
    const struct {
        const char *button;
        qint64 hours;
    } presets[] = {{"TrendRange8h", 8}, {"TrendRange24h", 24}, {"TrendRange7d", 168}, {"TrendRange1h", 1}};
    for (const auto &c : presets) {
        w.findChild<QPushButton *>(c.button)->click();
        EXPECT_EQ(w.to(), now) << c.button;
        EXPECT_EQ(w.from().secsTo(w.to()), c.hours * 3600) << c.button;
        EXPECT_TRUE(w.live());
    }
    w.findChild<QPushButton *>("TrendRange15m")->click();
    EXPECT_EQ(w.from().secsTo(w.to()), 15 * 60);

    // Panning back one hour leaves live. Back to live then ends at the advanced clock's now and
    // keeps the 15-minute span.
    emit w.plot()->panRequested(-3600 * 1000);
    EXPECT_FALSE(w.live());
    clock.advance(120000);
    w.findChild<QPushButton *>("TrendBackToLive")->click();
    EXPECT_TRUE(w.live());
    EXPECT_EQ(w.to(), clock.now());
    EXPECT_EQ(w.from().secsTo(w.to()), 15 * 60);

    // The chooser lists both points. Adding U2/Temp a second time is ignored, so there are two
    // pens.
    w.setAnalogPoints({{"U1", "Level", "m"}, {"U2", "Temp", "C"}});
    auto *choice = w.findChild<QComboBox *>("TrendPointChoice");
    ASSERT_EQ(choice->count(), 2);
    choice->setCurrentIndex(1);
    w.findChild<QPushButton *>("TrendAddPen")->click();
    choice->setCurrentIndex(1);
    w.findChild<QPushButton *>("TrendAddPen")->click(); // shown already
    ASSERT_EQ(w.pens().size(), 2);
    EXPECT_EQ(w.pens()[1].point, "Temp");
    // The new pen gets its own read, so its series fills in after loading.
    ASSERT_TRUE(loaded(w));
    ASSERT_EQ(w.series().size(), 2);
    EXPECT_FALSE(w.series()[1].isEmpty());
    EXPECT_TRUE(w.windowTitle().contains("U2/Temp"));
}
