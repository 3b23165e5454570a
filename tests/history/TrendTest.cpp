// Trends: min/max/last per bucket over the daily YC tables, across days.

#include "history/Trend.h"
#include "HistoryPlant.h"

#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

// Tables made by the recorder carry an index by point and time; older and
// copied tables do not. The buckets are the same either way.
class Trend : public ::testing::TestWithParam<bool> {};

TEST_P(Trend, BucketsReduceSamplesAcrossDaysAndSkipOtherPointsAndMissingDays)
{
    HistoryPlant p;
    p.recorderYcTables = GetParam();
    const QDate d1(2024, 3, 1), d2 = d1.addDays(1), d4 = d1.addDays(3);
    int i = 0;
    // day 1, 23:00-23:59: two buckets of the range below
    p.addSample(++i, "North", "U1", "Level", d1, "23:00:00", 5);
    p.addSample(++i, "North", "U1", "Level", d1, "23:10:00", 9);
    p.addSample(++i, "North", "U1", "Level", d1, "23:20:00", 7);
    p.addSample(++i, "North", "U1", "Other", d1, "23:20:00", 100); // another point
    p.addSample(++i, "North", "U2", "Level", d1, "23:25:00", 100); // another unit
    p.addSample(++i, "North", "U1", "Level", d1, "23:45:00", 1);
    // day 2, 00:15: the range's second half continues over midnight
    p.addSample(3, "North", "U1", "Level", d2, "00:15:00", 3);
    p.addSample(4, "North", "U1", "Level", d2, "01:30:00", 50); // after the range
    // recorded after a clock was set back: earlier, so not the bucket's last
    p.addSample(5, "North", "U1", "Level", d2, "00:05:00", 4);
    // a second record of the same second: the later record is the last
    p.addSample(6, "North", "U1", "Level", d2, "00:15:00", 3.5);
    // day 3 has no table; day 4 lies outside

    const TrendPen pen{"U1", "Level", "m"};
    const QDateTime from(d1, QTime(23, 0)), to(d2, QTime(1, 0));
    const auto b = TrendQuery::Read(p.db, pen, from, to, 2); // 23:00-00:00, 00:00-01:00
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].startMs, from.toMSecsSinceEpoch());
    EXPECT_EQ(b[0].count, 4);
    EXPECT_EQ(b[0].min, 1);
    EXPECT_EQ(b[0].max, 9);
    EXPECT_EQ(b[0].last, 1);
    EXPECT_EQ(b[0].lastMs, QDateTime(d1, QTime(23, 45)).toMSecsSinceEpoch());
    EXPECT_EQ(b[1].startMs, QDateTime(d2, QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(b[1].count, 3);
    EXPECT_EQ(b[1].min, 3);
    EXPECT_EQ(b[1].max, 4);
    EXPECT_EQ(b[1].last, 3.5);
    EXPECT_EQ(b[1].lastMs, QDateTime(d2, QTime(0, 15)).toMSecsSinceEpoch());

    // a range over days without tables, and nonsense ranges, give nothing
    EXPECT_TRUE(TrendQuery::Read(p.db, pen, QDateTime(d4, QTime(0, 0)), QDateTime(d4, QTime(5, 0)), 10).isEmpty());
    EXPECT_TRUE(TrendQuery::Read(p.db, pen, to, from, 10).isEmpty());
    EXPECT_TRUE(TrendQuery::Read(p.db, pen, from, to, 0).isEmpty());

    // many buckets: every sample in the range in its own column
    const auto fine = TrendQuery::Read(p.db, pen, from, to, 1200);
    ASSERT_EQ(fine.size(), 6);
    EXPECT_EQ(fine.last().max, 3.5);
    EXPECT_EQ(fine.last().last, 3.5);

    // CSV export in time order with a header
    const QString csv = TrendQuery::ToCsv({pen}, {b});
    EXPECT_TRUE(csv.startsWith("Time,Pen,Min,Max,Last\n"));
    EXPECT_TRUE(csv.contains("2024-03-01 23:00:00.000,U1/Level,1,9,1\n")) << csv.toStdString();
    EXPECT_EQ(csv.count('\n'), 3);
}

INSTANTIATE_TEST_SUITE_P(Tables, Trend, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Indexed" : "Bare"; });

TEST(TrendGaps, ValueAtHoldsTheLastValueUpToTheExpectedInterval)
{
    auto bucket = [](qint64 start, qint64 last, double value) {
        TrendBucket b;
        b.startMs = start;
        b.lastMs = last;
        b.last = value;
        b.count = 1;
        return b;
    };
    const QList<TrendBucket> series = {bucket(0, 50, 1), bucket(100, 150, 2), bucket(1000, 1000, 3)};
    const struct {
        qint64 t;
        std::optional<double> value;
    } cases[] = {{-1, std::nullopt},  {50, 1}, {99, 1}, {120, 2}, {199, 2}, {450, std::nullopt}, {1000, 3}, {1300, 3},
                 {1301, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(TrendQuery::ValueAt(series, c.t, 100, 300), c.value) << c.t;
    EXPECT_FALSE(TrendQuery::IsGap(series[0], series[1], 300));
    EXPECT_TRUE(TrendQuery::IsGap(series[1], series[2], 300));
    EXPECT_EQ(TrendQuery::ValueAt({}, 0, 100, 300), std::nullopt);
}
