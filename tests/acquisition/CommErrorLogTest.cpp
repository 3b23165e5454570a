// The communication error log: one CommErrorTable row per unit that goes
// silent, written through the runtime's supervision.

#include "acquisition/CommErrorLog.h"
#include "acquisition/StationRuntime.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/FakeStation.h"
#include "support/PlantTables.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace scada;

TEST(CommErrorLog, EachOutageOfAUnitIsOneRow)
{
    test::FakeStation station(1, true);
    ASSERT_FALSE(HasFailure());
    Database &db = *station.db;
    StationRuntime &rt = *station.rt;
    ManualScheduler &sched = station.sched;
    FakeBytePort &port = station.port;
    CommErrorLog log(rt, db);

    rt.InstallPointModel(test::OneStationPlant("Works", "COM1", {test::PlantUnit("Intake", 7)}));

    // Silent for ten seconds (several unanswered polls), then answering,
    // then silent again.
    sched.advance(10000);
    port.writes.clear();
    while (port.writes.isEmpty())
        sched.advance(100);
    port.feed(test::DataReply(7));
    sched.advance(10000);

    const QList<QVariantMap> rows = db.rows("CommErrorTable");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("Index").toInt(), 1);
    EXPECT_EQ(rows[1].value("Index").toInt(), 2);
    EXPECT_EQ(rows[0].value("QelName").toString(), "Intake");
    EXPECT_EQ(rows[0].value("QelAddress").toInt(), 7);
    EXPECT_EQ(rows[0].value("Date").toDate(), QDate(2008, 3, 25));
    EXPECT_EQ(rows[0].value("Time").toTime(), QTime(14, 7, 10));
    EXPECT_GT(rows[1].value("Time").toTime(), rows[0].value("Time").toTime());
}

// A lost port leaves a trace: one row per unit the ring polls, at the time
// the outage began, however long it lasts; the units' next replies end it.
TEST(CommErrorLog, LineOutageIsOneRowPerPolledUnit)
{
    test::FakeStation station(1, true);
    ASSERT_FALSE(HasFailure());
    StationRuntime &rt = *station.rt;
    FakeBytePort &port = station.port;
    CommErrorLog log(rt, *station.db);
    rt.InstallPointModel(test::OneStationPlant(
        "Works", "COM1",
        {test::PlantUnit("Intake", 7), test::PlantUnit("Spare", 8, 1, 0), test::PlantUnit("Weir", 9)}));
    station.sched.advance(400);
    port.feed(test::DataReply(uint8_t(port.writes.last()[1])));

    const QDateTime began = station.sched.now();
    port.failOpen = true;
    port.raise(BytePort::LineEvent::DcbError);
    ASSERT_TRUE(rt.link().lineDown());
    station.sched.advance(600000);
    const QList<QVariantMap> rows = station.db->rows("CommErrorTable");
    ASSERT_EQ(rows.size(), 2) << "Spare has no mark and is not polled";
    EXPECT_EQ(rows[0].value("QelName").toString(), "Intake");
    EXPECT_EQ(rows[1].value("QelName").toString(), "Weir");
    for (const QVariantMap &r : rows) {
        EXPECT_EQ(r.value("Date").toDate(), began.date());
        EXPECT_EQ(r.value("Time").toTime().toString("hh:mm:ss"), began.time().toString("hh:mm:ss"));
    }
    EXPECT_EQ(rt.model().stations[0].units[0].fault, "line lost");
    EXPECT_EQ(rt.status().messages().filter("cannot be opened").size(), 1) << "the message list line as before";
}
