// Alarms to acknowledge: built from the recorded events of points with
// AlarmEnabled, acknowledged into AlarmAckTable, rebuilt after a restart.

#include "acquisition/Alarms.h"
#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"
#include "support/FakeStation.h"
#include "support/Plants.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Unit "Pump" (address 1, 20 channels); points 0 and 1 raise alarms.
PointModel alarmModel()
{
    PointModel m = test::OneStationPlant("Works", "COM1");
    TFtuRec u;
    u.stationName = "Works";
    u.name = "Pump";
    u.address = 1;
    u.size = 1;
    u.mark = 1;
    for (int ch = 0; ch < kChannels; ++ch) {
        u.yx[ch].name = QString("Breaker%1").arg(ch);
        u.yx[ch].alarmEnabled = ch < 2;
        u.yx[ch].videoTrigger = uint8_t(ch);
    }
    m.stations[0].units.push_back(u);
    return m;
}

class Alarms : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openDatabase());
        mapPort(1);
        makeRuntime();
        rec = std::make_unique<Recorder>(*rt, *db, prompt, sched, sched);
        rt->InstallPointModel(alarmModel());
        alarms = std::make_unique<AlarmList>(*rt, *db, sched);
        alarms->attach(*rec);
    }
    // A data reply with digital byte 5 (points 0..7).
    void deliver(uint8_t b5)
    {
        Frame f{};
        f[0] = 0xAA;
        f[1] = 1;
        f[2] = 0x09;
        f[5] = b5;
        SealFrame(f);
        rt->HandleDataReply(f.data(), kFrameSize);
        sched.advance(1000);
    }
    static QStringList describe(const QList<AlarmEntry> &list)
    {
        QStringList out;
        for (const AlarmEntry &e : list)
            out << QString("%1 %2 %3%4")
                       .arg(e.point, e.change, e.acknowledged ? "ack" : "new", e.active ? " active" : "");
        return out;
    }
    QList<QVariantMap> acks() { return db->rows(AlarmAckTableDef().name); }

    std::unique_ptr<Recorder> rec;
    std::unique_ptr<AlarmList> alarms;
};

} // namespace

TEST_F(Alarms, OnlyAlarmEnabledPointsAreListedNewestFirst)
{
    deliver(0x05); // points 0 and 2 on: only point 0 is an alarm
    deliver(0x04); // point 0 off
    deliver(0x06); // point 1 on
    EXPECT_EQ(describe(alarms->shown()), (QStringList{"Breaker1 from Off to On new active",
                                                      "Breaker0 from On to Off new", "Breaker0 from Off to On new"}));
    EXPECT_EQ(alarms->unacknowledged(), 3);
    const AlarmEntry newest = alarms->shown().first();
    EXPECT_EQ(newest.eventTable, StripDbSuffix(DailyTableName(1, sched.now().date())));
    EXPECT_EQ(newest.eventIndex, 4) << "the event's own Index in the daily table";
    EXPECT_EQ(newest.unit, "Pump");
    EXPECT_EQ(newest.level, 1);
}

TEST_F(Alarms, AcknowledgingNeedsAUserAndRecordsWhoAndWhen)
{
    deliver(0x01); // point 0 on
    deliver(0x00); // point 0 off
    deliver(0x02); // point 1 on
    ASSERT_EQ(alarms->unacknowledged(), 3);

    // nobody logged in: refused, nothing written
    EXPECT_FALSE(alarms->AcknowledgeAll(QString()));
    EXPECT_FALSE(alarms->lastError().isEmpty());
    EXPECT_EQ(alarms->unacknowledged(), 3);
    EXPECT_FALSE(db->hasTable("AlarmAckTable") && !acks().isEmpty());

    // the selected one only
    const AlarmEntry oldest = alarms->shown().last();
    ASSERT_TRUE(alarms->Acknowledge({{oldest.eventTable, oldest.eventIndex}}, "Operator1"));
    auto rows = acks();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["EventTable"].toString(), oldest.eventTable);
    EXPECT_EQ(rows[0]["EventIndex"].toLongLong(), oldest.eventIndex);
    EXPECT_EQ(rows[0]["User"].toString(), "Operator1");
    EXPECT_EQ(rows[0]["Riqi"].toDate(), sched.now().date());
    EXPECT_EQ(rows[0]["Shijian"].toTime(), sched.now().time());

    // all shown; an acknowledged alarm of a point still on stays listed
    ASSERT_TRUE(alarms->AcknowledgeAll("Operator2"));
    EXPECT_EQ(acks().size(), 3) << "each event acknowledged once";
    EXPECT_EQ(alarms->unacknowledged(), 0);
    EXPECT_EQ(describe(alarms->shown()), QStringList{"Breaker1 from Off to On ack active"});
    EXPECT_TRUE(alarms->AcknowledgeAll("Operator2")) << "nothing left to do is no failure";
    EXPECT_EQ(acks().size(), 3);
}

TEST_F(Alarms, ARestartRebuildsTheListFromTodaysTableAndTheAcknowledgements)
{
    deliver(0x01);
    deliver(0x03);
    const AlarmEntry first = alarms->shown().last();
    ASSERT_TRUE(alarms->Acknowledge({{first.eventTable, first.eventIndex}}, "Operator1"));
    const QStringList before = describe(alarms->shown());

    AlarmList restarted(*rt, *db, sched);
    restarted.Rebuild();
    EXPECT_EQ(describe(restarted.shown()), before);
    EXPECT_EQ(restarted.unacknowledged(), 1);
    EXPECT_EQ(restarted.shown().last().ackUser, "Operator1");
    EXPECT_TRUE(restarted.lastError().isEmpty());
}
