/*
 * Tests RecordPurge, which is started with a purge type and a date and then stepped until step()
 * returns false, one daily YX table per step. OverSaveDays removes records older than their Days,
 * and AlarmOff removes records whose AlarmOn is false and renumbers the Index of the rest. The
 * tests check the totals, the table contents, the remembered row, a stop on a failing table with
 * no transaction left open, and tables that an unfinished backup still lists.
 */
#include "history/RecordPurge.h"
#include "HistoryPlant.h"
#include "common/Errors.h"

#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// A fixed today lets each record's age be a whole number of days.
const QDate kToday(2024, 3, 31);

QDate kD(int day)
{
    return QDate(2024, 3, day);
}

// step() returns true while work remains, so this runs the purge to its end.
void runAll(RecordPurge &purge, PurgeType type)
{
    purge.start(type, kToday);
    while (purge.step()) {
    }
}

TEST(RecordPurge, OverSaveDaysByWholeDays)
{
    HistoryPlant p;
    const QVariant none;
    // Records go once today minus their day reaches Days. For Days 30: 30 days old goes and 29
    // stays. For Days 0: today goes and tomorrow (-1) stays.
    p.addEvent({1, "N", "U", "P1", kToday.addDays(-30), "08:00:00", "from Off to On", 1, 30, none}); // goes
    p.addEvent({1, "N", "U", "P2", kToday.addDays(-29), "23:59:59", "from Off to On", 1, 30, none}); // stays
    p.addEvent({2, "N", "U", "P3", kToday.addDays(-29), "23:59:59", "from Off to On", 1, 30, none}); // stays
    p.addEvent({1, "N", "U", "P4", kToday, "08:00:00", "from Off to On", 1, 0, none});               // goes
    p.addEvent({1, "N", "U", "P5", kToday.addDays(1), "08:00:00", "from Off to On", 1, 0, none});    // stays
    // An event without Days is kept.
    p.db.insert("YX20240302", {{"Index", 3}, {"Point", "P6"}, {"Riqi", kToday.addDays(-29)}});

    RecordPurge purge(p.db);
    runAll(purge, PurgeType::OverSaveDays);
    EXPECT_TRUE(purge.done());
    // The total counts all six records, including P6, which has no Days.
    EXPECT_EQ(purge.total(), 6);
    EXPECT_EQ(purge.deleted(), 2);
    EXPECT_EQ(p.db.recordCount("YX20240301"), 0);
    EXPECT_EQ(p.indexes("YX20240302"), (QList<int>{1, 2, 3}));
    EXPECT_EQ(p.db.recordCount("YX20240331"), 0);
    EXPECT_EQ(p.db.recordCount("YX20240401"), 1);
    EXPECT_TRUE(p.db.layout("YX20240302").keyed); // the rebuilt table keeps its key
}

TEST(RecordPurge, AlarmOffRenumbersKeptRecordsOfEachTable)
{
    HistoryPlant p;
    const QVariant none;
    // Five records over two days, the second and the fourth switched off.
    p.addEvent({1, "N", "U", "A", kToday.addDays(-1), "08:00:00", "from Off to On", 1, 30, none});
    // AlarmOn false marks a switched-off record (B and D). True and null are kept.
    p.addEvent({2, "N", "U", "B", kToday.addDays(-1), "08:00:01", "from Off to On", 1, 30, false});
    p.addEvent({3, "N", "U", "C", kToday.addDays(-1), "08:00:02", "from Off to On", 1, 30, true});
    p.addEvent({1, "N", "U", "D", kToday, "08:00:00", "from Off to On", 1, 30, false});
    p.addEvent({2, "N", "U", "E", kToday, "08:00:01", "from Off to On", 1, 30, none});

    RecordPurge purge(p.db);
    purge.rememberedRow = 2;
    runAll(purge, PurgeType::AlarmOff);
    EXPECT_EQ(purge.deleted(), 2);
    EXPECT_EQ(p.indexes("YX20240330"), (QList<int>{1, 2}));
    EXPECT_EQ(p.indexes("YX20240331"), (QList<int>{1}));
    EXPECT_EQ(p.keys("YX20240330"), (QStringList{"2024-03-30 08:00:00 N/A", "2024-03-30 08:00:02 N/C"}));
    // Index 2 (B) was deleted: the row lands on C, now the second record.
    EXPECT_EQ(purge.rememberedRow, 2);
}

TEST(RecordPurge, FailingTableRollsBackAndStops)
{
    HistoryPlant p;
    const QVariant none;
    p.addEvent({1, "N", "U", "A", kD(1), "08:00:00", "from Off to On", 1, 30, false});
    // This table lacks the event columns, so the second step throws. The first table's purge stays
    // done and the third table is never reached.
    p.db.exec("CREATE TABLE \"YX20240302\" (\"Index\" INTEGER, \"Station\" TEXT(20))");
    p.addEvent({1, "N", "U", "C", kD(3), "08:00:00", "from Off to On", 1, 30, false});

    RecordPurge purge(p.db);
    purge.start(PurgeType::AlarmOff, kToday);
    EXPECT_TRUE(purge.step());
    EXPECT_THROW(purge.step(), EDBEngineError);
    EXPECT_FALSE(purge.done());
    EXPECT_EQ(p.db.recordCount("YX20240301"), 0);
    EXPECT_EQ(p.db.recordCount("YX20240303"), 1); // not reached
    EXPECT_FALSE(p.db.inTransaction());
}

TEST(RecordPurge, TablesTheBackupStillCopiesAreSkipped)
{
    HistoryPlant p;
    const QVariant none;
    p.addEvent({1, "N", "U", "A", kD(1), "08:00:00", "from Off to On", 1, 30, false});
    p.addEvent({1, "N", "U", "B", kD(2), "08:00:00", "from Off to On", 1, 30, false});
    p.addEvent({1, "N", "U", "C", kD(3), "08:00:00", "from Off to On", 1, 30, false});
    // Only YX20240301 is marked unfinished, so it alone is skipped. The finished YX20240302 is
    // purged like YX20240303.
    p.db.exec("CREATE TABLE \"BackupProgress\" (\"SourceTable\" TEXT(20), \"Finished\" BOOLEAN)");
    p.db.exec("INSERT INTO \"BackupProgress\" VALUES ('YX20240301', 0), ('YX20240302', 1)");

    RecordPurge purge(p.db);
    runAll(purge, PurgeType::AlarmOff);
    EXPECT_EQ(purge.skipped(), QStringList{"YX20240301"});
    EXPECT_EQ(p.db.recordCount("YX20240301"), 1);
    EXPECT_EQ(p.db.recordCount("YX20240302"), 0);
    EXPECT_EQ(p.db.recordCount("YX20240303"), 0);
    EXPECT_EQ(purge.deleted(), 2);
}

} // namespace
