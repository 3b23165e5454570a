/*
 * Tests the event and analog history queries against a temporary plant database. Each run reads
 * the daily tables in a window and writes the matching rows to a working table, tempyx for events
 * and tempyc for analog, which the tests read back in row order. The tests check the event case
 * table after start-up preparation, the SQL text and bound arguments from the builders, switching
 * alarms off in both the result and the day's table, paging in the result model, and command-line
 * runs that write nothing. AnalogPlant seeds seven samples over three days so that window edges
 * and conditions can be checked.
 */
#include "history/HistoryQuery.h"
#include "EventCases.h"
#include "history/ResultTableModel.h"
#include "platform/TimerService.h"

#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// CaseTime turns each case string into a date-time, and the window takes the start and end as
// separate date and time pairs.
QueryWindow windowOf(const QString &from, const QString &to)
{
    const QDateTime a = CaseTime(from), b = CaseTime(to);
    return {a.date(), a.time(), b.date(), b.time()};
}

TEST(EventQuery, CaseTable)
{
    HistoryPlant p;
    FillCaseEvents(p);
    // The copy made by the start-up preparation is keyed: the query replaces it.
    SystemClock clock;
    DailyTables daily(p.db, p.prompt, clock);
    daily.PrepareHistoryTables();
    // The preparation leaves tempyx keyed, so the unkeyed check after the loop shows that the
    // queries replaced it.
    ASSERT_TRUE(p.db.layout("tempyx").keyed);

    for (const EventCase &c : EventCaseTable()) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh query, and each run rewrites tempyx, so keys() returns only that
        // case's rows.
        EventQuery q(p.db);
        q.conditions = CaseConditions(c);
        q.window = windowOf(c.from, c.to);
        QStringList failed;
        // Collects the names of tables that failed, so a wrong failure count prints which tables
        // they were.
        q.onTableFailed = [&](const QString &t, const QString &) { failed << t; };
        q.RunEventQuery();
        EXPECT_EQ(p.keys("tempyx"), c.expected);
        EXPECT_EQ(failed.size(), c.failures) << failed.join(',').toStdString();
    }
    EXPECT_FALSE(p.db.layout("tempyx").keyed);
    // The recorder's writes are synced in full again after a query.
    QSqlQuery sync = p.db.exec("PRAGMA synchronous");
    ASSERT_TRUE(sync.next());
    // In SQLite, synchronous 2 is FULL.
    EXPECT_EQ(sync.value(0).toInt(), 2);
}

TEST(EventQuery, SqlFragmentsKeepTheirOrderWithPlaceholders)
{
    EventConditions c;
    c.unit = true; // "All": adds nothing, the next fragment opens with Where
    c.point = true;
    c.pointText = "P1";
    c.level = true;
    c.levelText = "2";
    // The level text "2" is bound as the integer 2, and the unit condition adds no fragment.
    HistorySql s = BuildEventSql("YX20240301", c);
    EXPECT_EQ(s.text, "Select * from \"YX20240301\" Where  Point  = ? And  Level  = ?");
    EXPECT_EQ(s.args, (QVariantList{"P1", 2}));

    EventConditions d;
    d.station = true;
    d.stationText = "North";
    d.stateChange = true;
    d.stateIndex = 1;
    // The ".db" suffix is dropped from the quoted table name, and state index 1 binds the text
    // "from On to Off".
    s = BuildEventSql("YX20240301.db", d);
    EXPECT_EQ(s.text, "Select * from \"YX20240301\" Where  Station  = ? And  StateChange  = ?");
    EXPECT_EQ(s.args, (QVariantList{"North", "from On to Off"}));
    EXPECT_TRUE(s.valid);
}

TEST(EventQuery, ResultKeepsEveryFieldAndAForeignCopyIsReplaced)
{
    HistoryPlant p;
    p.addEvent({7, "North", "U1", "P1", kD1, "08:00:00", "from Off to On", 3, 10, false});
    // A working copy of some other layout.
    p.db.exec("CREATE TABLE tempyx (a INTEGER)");
    EventQuery q(p.db);
    q.window = {kD1, QTime(0, 0), kD1, QTime(23, 59, 59)};
    q.RunEventQuery();
    const auto rows = p.db.rows("tempyx");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["Index"].toInt(), 7);
    EXPECT_EQ(rows[0]["Days"].toInt(), 10);
    EXPECT_EQ(rows[0]["Property"].toString(), "Normal");
    EXPECT_EQ(rows[0]["AlarmOn"], QVariant(false));
}

TEST(EventQuery, SwitchOffUpdatesResultAndTheDaysEvent)
{
    HistoryPlant p;
    const QVariant none;
    p.addEvent({1, "North", "U1", "P1", kD1, "08:00:00", "from Off to On", 1, 30, none});
    p.addEvent({2, "North", "U1", "P2", kD1, "08:00:00", "from Off to On", 1, 30, none});
    p.addEvent({1, "North", "U1", "P1", kD2, "08:00:00", "from Off to On", 1, 30, none});
    EventQuery q(p.db);
    q.window = {kD1, QTime(0, 0), kD2, QTime(23, 59, 59)};
    q.RunEventQuery();
    // Row order is 1 March Index 1, 1 March Index 2, then 2 March Index 1, so result row 3 is the
    // second day's event.
    ASSERT_EQ(p.db.recordCount("tempyx"), 3);

    EXPECT_FALSE(EventAlarmIsOff(p.db, 3));
    EXPECT_EQ(SwitchEventAlarmOff(p.db, 3), AlarmOffResult::Switched); // 2 March, Index 1
    EXPECT_TRUE(EventAlarmIsOff(p.db, 3));
    EXPECT_EQ(SwitchEventAlarmOff(p.db, 3), AlarmOffResult::AlreadyOff);
    EXPECT_EQ(p.db.rows("YX20240302")[0]["AlarmOn"], QVariant(false));
    // The other day's event with the same Index is untouched.
    EXPECT_TRUE(p.db.rows("YX20240301")[0]["AlarmOn"].isNull());
    // No result row 99 exists.
    EXPECT_EQ(SwitchEventAlarmOff(p.db, 99), AlarmOffResult::NotFound);

    // An event whose day table is gone: only the result row changes.
    p.db.dropTable("YX20240301");
    // Result row 1 is the 1 March event; its day table is gone, yet the call still reports
    // Switched and sets the flag in the result.
    EXPECT_EQ(SwitchEventAlarmOff(p.db, 1), AlarmOffResult::Switched);
    EXPECT_TRUE(EventAlarmIsOff(p.db, 1));
}

TEST(EventQuery, ResultModelPagesWithAndWithoutGaps)
{
    HistoryPlant p;
    for (int i = 1; i <= 600; ++i)
        p.addEvent({i, "N", "U", QString("P%1").arg(i), kD1, "08:00:00", "from Off to On", 1, 30, QVariant()});
    EventQuery q(p.db);
    q.window = {kD1, QTime(0, 0), kD1, QTime(23, 59, 59)};
    q.RunEventQuery();
    // The query's row count goes to the model so that it does not have to count the rows.
    EXPECT_EQ(q.query().lastRowCount(), 600);
    ResultTableModel m(p.db, "tempyx", q.query().lastRowCount());
    ASSERT_EQ(m.rowCount(), 600);
    EXPECT_EQ(m.index(599, 3).data().toString(), "P600");
    EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), "Point");
    // Rows gone from the middle: rows are found by position, not by rowid.
    p.db.exec("DELETE FROM tempyx WHERE \"Index\" IN (2, 300)");
    // Deleting Index 2 and 300 leaves 598 rows. P1 is at 0, P3 to P299 fill positions 1 to 297, so
    // P301 is at 298 and P600 is at 597.
    m.reload(598);
    ASSERT_EQ(m.rowCount(), 598);
    EXPECT_EQ(m.index(1, 3).data().toString(), "P3");
    EXPECT_EQ(m.index(597, 3).data().toString(), "P600");
    m.reload(); // counted
    EXPECT_EQ(m.rowCount(), 598);
    EXPECT_EQ(m.index(298, 3).data().toString(), "P301");
}

TEST(EventQuery, CommandLineCopyIsTemporary)
{
    HistoryPlant p;
    FillCaseEvents(p);
    // The true flag gives a command-line run: it counts the six kD1 events without leaving a
    // tempyx in the file.
    EventQuery q(p.db, true);
    q.window = {kD1, QTime(0, 0), kD1, QTime(23, 59, 59)};
    q.RunEventQuery();
    EXPECT_EQ(q.query().resultCount(), 6);
    EXPECT_FALSE(p.db.hasTable("tempyx")); // nothing written to the plant's file
}

// ----------------------------------------------------------------- analog --

struct AnalogPlant : HistoryPlant {
    // The kD1 samples sit on the edges of the test windows (00:00:00, 00:59:59, 07:59:59,
    // 08:00:00), and the kD3 samples straddle 17:00:00.
    AnalogPlant()
    {
        addSample(1, "North", "U1", "Ia", kD1, "00:00:00", 1.0);
        addSample(2, "North", "U1", "Ia", kD1, "00:59:59", 2.0);
        addSample(3, "North", "U1", "Ia", kD1, "07:59:59", 3.0);
        addSample(4, "North", "U1", "Ia", kD1, "08:00:00", 4.0);
        addSample(1, "South", "U2", "Ub", kD2, "20:00:00", 5.0);
        addSample(1, "North", "U1", "Ib", kD3, "17:00:00", 6.0);
        addSample(2, "North", "U1", "Ia", kD3, "17:00:01", 7.0);
    }
    // Analog rows keep the point in PointName. The failed list builds up over every run on the
    // same plant.
    QStringList run(const AnalogConditions &c, const QueryWindow &w)
    {
        AnalogQuery q(db);
        q.conditions = c;
        q.window = w;
        q.onTableFailed = [this](const QString &t, const QString &) { failed << t; };
        q.RunAnalogQuery();
        return keys("tempyc", "PointName");
    }
    QStringList failed;
};

TEST(AnalogQuery, Windows)
{
    AnalogPlant p;
    // The report window's default: the first hour of the day from 00:00:01.
    EXPECT_EQ(p.run({}, {kD1, QTime(0, 0, 1), kD1, QTime(0, 59, 59)}), QStringList{"2024-03-01 00:59:59 North/Ia"});
    // Both ends count: 08:00:00 and 17:00:00 are in, 07:59:59 and 17:00:01 are out, and the whole
    // middle day is read.
    EXPECT_EQ(
        p.run({}, {kD1, QTime(8, 0), kD3, QTime(17, 0)}),
        (QStringList{"2024-03-01 08:00:00 North/Ia", "2024-03-02 20:00:00 South/Ub", "2024-03-03 17:00:00 North/Ib"}));
    EXPECT_TRUE(p.failed.isEmpty());
}

TEST(AnalogQuery, Conditions)
{
    AnalogPlant p;
    const QueryWindow all{kD1, QTime(0, 0), kD3, QTime(23, 59, 59)};
    AnalogConditions c;
    c.station = true; // ticked with an empty text: compares with an empty station
    EXPECT_TRUE(p.run(c, all).isEmpty());
    c.stationText = "North";
    c.unit = true;
    // "All" adds no FtuName fragment, as the SQL text below shows.
    c.unitText = "All";
    c.point = true;
    c.pointText = "Ib";
    EXPECT_EQ(p.run(c, all), QStringList{"2024-03-03 17:00:00 North/Ib"});
    // Unlike the event SQL, the analog text has two spaces before Where.
    EXPECT_EQ(BuildAnalogSql("YC20240301", c).text,
              "Select * from \"YC20240301\"  Where  Station  = ? And  PointName  = ?");

    AnalogConditions u;
    u.unit = true;
    u.unitText = "U2";
    EXPECT_EQ(BuildAnalogSql("YC20240301", u).text, "Select * from \"YC20240301\"  Where  FtuName  = ?");
    EXPECT_EQ(p.run(u, all), QStringList{"2024-03-02 20:00:00 South/Ub"});
    EXPECT_FALSE(p.db.layout("tempyc").keyed);
}

} // namespace
