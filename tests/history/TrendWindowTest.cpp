// The trend window: the last hour by default, zoom and pan, export.

#include "history/ui/TrendWindow.h"
#include "HistoryPlant.h"
#include "platform/ManualScheduler.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

TEST(TrendWindow, LastHourByDefaultZoomPanAndExport)
{
    HistoryPlant p;
    const QDateTime now(QDate(2024, 3, 2), QTime(0, 30));
    ManualScheduler clock(now);
    // yesterday 23:40 to today 00:20, one sample a minute, rising
    for (int m = 0; m <= 40; ++m) {
        const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(23, 40)).addSecs(m * 60);
        p.addSample(m + 1, "North", "U1", "Level", at.date(), at.time().toString("HH:mm:ss"), m);
    }
    TFormTrend w(p.db, clock, {{"U1", "Level", "m"}});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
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
    emit w.plot()->zoomRequested(midnight, 0.5);
    EXPECT_EQ(w.from().msecsTo(w.to()), 1800 * 1000);
    EXPECT_LT(w.from().toMSecsSinceEpoch(), midnight);
    EXPECT_GT(w.to().toMSecsSinceEpoch(), midnight);
    emit w.plot()->panRequested(-600 * 1000);
    const QDateTime panned = w.to();
    clock.advance(60000);
    w.Reload();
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
    EXPECT_FALSE(w.exportCsv(out.file("missing/dir/t.csv")));
    EXPECT_FALSE(w.findChild<QLabel *>("TrendError")->text().isEmpty());
}

TEST(TrendWindow, ADayOfTwoPensOnTwoAxes)
{
    HistoryPlant p;
    const QDate day(2024, 3, 1);
    ManualScheduler clock(QDateTime(day.addDays(1), QTime(8, 0)));
    p.db.begin();
    for (int m = 0; m < 1440; ++m) {
        const QString at = QTime(0, 0).addSecs(m * 60).toString("HH:mm:ss");
        p.addSample(2 * m + 1, "North", "U1", "Level", day, at, 5 + 3 * std::sin(m / 229.0));
        p.addSample(2 * m + 2, "North", "U1", "Flow", day, at, 120 + m / 12.0);
    }
    p.db.commit();
    TFormTrend w(p.db, clock, {{"U1", "Level", "m"}, {"U1", "Flow", "m3/h"}});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    w.setRange(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)));
    ASSERT_EQ(w.series().size(), 2);
    for (const auto &pen : w.series()) {
        int samples = 0;
        for (const TrendBucket &b : pen)
            samples += b.count;
        EXPECT_EQ(samples, 1440) << "every sample of the day in some bucket";
    }
    EXPECT_EQ(w.series()[1].last().last, 120 + 1439 / 12.0);
    if (const QString dir = qEnvironmentVariable("SCADA_SCREENSHOTS"); !dir.isEmpty())
        w.grab().save(dir + "/trend-day.png");
}
