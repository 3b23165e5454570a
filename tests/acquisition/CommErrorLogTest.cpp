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
