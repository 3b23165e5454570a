/*
 * Checks that ReportGeneration builds a report a few pages at a time from the event loop rather
 * than inside start(), that what it builds matches one LayOutReport call on the same layout and
 * data, and that cancel stops a run. A generator can be started again after a cancel. waitFor
 * keeps the event loop turning, so queued slices and signals are delivered.
 */
#include "reports/ReportGeneration.h"

#include "platform/QtTimerService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// One row a page: rows == pages.
ReportLayout tallRows()
{
    ReportLayout l;
    // The band height of 200 is what the one-row-a-page rule rests on. The field at x 0 and the
    // page number at x 60 give each page two texts, in that order.
    ReportBand detail{ReportBand::Detail, 200, {}};
    ReportElement f;
    f.kind = ReportElement::Field;
    f.text = "N";
    f.rect = QRectF(0, 0, 50, 6);
    ReportElement p;
    p.kind = ReportElement::PageNumber;
    p.rect = QRectF(60, 0, 50, 6);
    detail.elements << f << p;
    l.bands << detail;
    return l;
}

ReportData numbers(int rows)
{
    ReportData d;
    d.rowCount = [rows] { return rows; };
    // Row 0 shows "1", so the last of 300 rows shows "300".
    d.value = [](int row, const QString &) { return QString::number(row + 1); };
    return d;
}

template <class F> bool waitFor(F done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(); // one pass: one slice at most
    // done() is checked once more after the deadline, so a condition met on the final pass still
    // counts.
    return done();
}

TEST(ReportGeneration, RunsInSlicesBetweenOtherEventsAndMatchesTheWholeLayout)
{
    const ReportLayout l = tallRows();
    const QDateTime at(QDate(2024, 1, 1), QTime(0, 0));
    QtTimerService timers{nullptr};
    ReportGeneration g{timers};
    // With two pages a slice, 300 pages take 150 slices, which gives the poll timer many chances
    // to fire in between.
    g.setPagesPerSlice(2);
    QSignalSpy done(&g, &ReportGeneration::finished);
    int polls = 0;
    QTimer poll;
    poll.setInterval(0);
    // The zero-interval timer counts ticks only while the run is busy, which proves other events
    // were handled between slices.
    QObject::connect(&poll, &QTimer::timeout, [&] { polls += g.isBusy() ? 1 : 0; });
    poll.start();
    g.start(l, numbers(300), at);
    EXPECT_TRUE(g.isBusy());
    EXPECT_TRUE(g.pages().isEmpty()); // nothing happens inside start()
    // The page count is known at start, before any page exists.
    EXPECT_EQ(g.pageCount(), 300);
    ASSERT_TRUE(waitFor([&] { return !done.isEmpty(); }));
    // The first argument of finished is the cancelled flag, false for a run that completes.
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_GT(polls, 0); // the event loop ran while generating
    const QList<ReportPage> whole = LayOutReport(l, numbers(300), at);
    ASSERT_EQ(g.pages().size(), whole.size());
    for (int i : {0, 150, 299})
        EXPECT_EQ(g.pages()[i].texts(), whole[i].texts());
    EXPECT_EQ(g.pages()[299].texts(), (QStringList{"300", "Page 300 of 300"}));
}

TEST(ReportGeneration, CancelStopsALongReport)
{
    QtTimerService timers{nullptr};
    ReportGeneration g{timers};
    g.setPagesPerSlice(2);
    QSignalSpy done(&g, &ReportGeneration::finished);
    // the operator's cancel arrives between slices, once a few pages are there
    QObject::connect(&g, &ReportGeneration::progress, &g, [&g](int done) {
        // The test expects exactly six pages to remain once this handler cancels.
        if (done >= 6)
            g.cancel();
    });
    g.start(tallRows(), numbers(2000), QDateTime::currentDateTime());
    ASSERT_TRUE(waitFor([&] { return !g.isBusy(); }));
    EXPECT_FALSE(g.isBusy());
    EXPECT_TRUE(g.wasCancelled());
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done.first().first().toBool());
    const qsizetype made = g.pages().size();
    EXPECT_EQ(made, 6);
    QCoreApplication::processEvents(); // a queued slice finds the run cancelled
    QCoreApplication::processEvents();
    EXPECT_EQ(g.pages().size(), made);
    EXPECT_EQ(done.size(), 1);

    // starting again after a cancel makes the whole report
    QObject::disconnect(&g, &ReportGeneration::progress, &g, nullptr);
    g.start(tallRows(), numbers(5), QDateTime::currentDateTime());
    ASSERT_TRUE(waitFor([&] { return !g.isBusy(); }));
    EXPECT_EQ(g.pages().size(), 5);
    EXPECT_FALSE(g.wasCancelled());
}

} // namespace
