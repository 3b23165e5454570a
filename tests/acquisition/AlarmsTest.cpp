// The alarm list: one row per alarm condition built from the recorded
// events of points with AlarmEnabled, acknowledged into AlarmAckTable,
// shelved into AlarmShelfTable, rebuilt after a restart.

#include "acquisition/Alarms.h"
#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "platform/AlarmSound.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"
#include "support/FakeStation.h"
#include "support/Plants.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Unit "Pump" (address 1, 20 channels); points 0 and 1 raise alarms.
PointModel alarmModel()
{
    // The plant's one station gets a single unit at address 1 with mark 1.
    PointModel m = test::OneStationPlant("Works", "COM1");
    TFtuRec u;
    u.stationName = "Works";
    u.name = "Pump";
    u.address = 1;
    u.size = 1;
    u.mark = 1;
    // Only channels 0 and 1 raise alarms. Every channel has sound enabled and uses its own channel
    // number as video trigger.
    for (int ch = 0; ch < kChannels; ++ch) {
        u.yx[ch].name = QString("Breaker%1").arg(ch);
        u.yx[ch].alarmEnabled = ch < 2;
        u.yx[ch].videoTrigger = uint8_t(ch);
        u.yx[ch].soundEnabled = true;
    }
    m.stations[0].units.push_back(u);
    return m;
}

class Alarms : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        // The database opens first. The recorder is built over the runtime before the model is
        // installed, and the alarm list is attached to the recorder so it receives its events,
        // with sched driving its timers.
        ASSERT_TRUE(openDatabase());
        mapPort(1);
        makeRuntime();
        rec = std::make_unique<Recorder>(*rt, *db, prompt, sched, sched);
        rt->InstallPointModel(alarmModel());
        sound.open("/plant/Sound.wav");
        rec->setAlarmSound(&sound);
        alarms = std::make_unique<AlarmList>(*rt, *db, sched);
        alarms->setTimers(&sched);
        alarms->attach(*rec);
    }
    // A data reply with digital byte 5 (points 0..7).
    void deliver(uint8_t b5)
    {
        Frame f{};
        // This is a reply from unit address 1. f[5] carries the digital bits, bit n for point n,
        // so 0x05 turns on points 0 and 2.
        f[0] = 0xAA;
        f[1] = 1;
        f[2] = 0x09;
        f[5] = b5;
        SealFrame(f);
        rt->poll().HandleDataReply(f.data(), kFrameSize);
        // Each delivery moves the clock on one second, so successive events get later times.
        sched.advance(1000);
    }
    // "point state repeats [ack user]" per shown row, newest first.
    static QStringList describe(const QList<AlarmCondition> &list)
    {
        QStringList out;
        // For example, an acknowledged active row reads "Breaker1 active x1 ack Operator2".
        for (const AlarmCondition &c : list)
            out << QString("%1 %2 x%3%4")
                       .arg(c.id.point, c.active ? "active" : "cleared")
                       .arg(c.repeats)
                       .arg(c.acknowledged ? " ack " + c.ackUser : "");
        return out;
    }
    QList<QVariantMap> acks() { return db->rows(AlarmAckTableDef().name); }

    std::unique_ptr<Recorder> rec;
    std::unique_ptr<AlarmList> alarms;
    FakeAlarmSound sound;
};

} // namespace

TEST_F(Alarms, OneRowPerAlarmPointWithItsStateTimesAndRepeats)
{
    const QDateTime firstIn = sched.now();
    deliver(0x05); // points 0 and 2 on: only point 0 is an alarm
    const QDateTime out = sched.now();
    deliver(0x04); // point 0 off
    deliver(0x06); // point 1 on
    EXPECT_EQ(describe(alarms->shown()), (QStringList{"Breaker1 active x1", "Breaker0 cleared x1"}));
    EXPECT_EQ(alarms->unacknowledged(), 2);
    // Breaker0 has two pending events, its rise and its fall, in today's daily table; its rise is
    // Index 1 there.
    const AlarmCondition *b0 = alarms->find({"Pump", "Breaker0"});
    ASSERT_NE(b0, nullptr);
    EXPECT_EQ(b0->timeIn.time().toString("hh:mm:ss"), firstIn.time().toString("hh:mm:ss"));
    EXPECT_EQ(b0->timeOut.time().toString("hh:mm:ss"), out.time().toString("hh:mm:ss"));
    ASSERT_EQ(b0->pending.size(), 2);
    EXPECT_EQ(b0->pending[0].table, StripDbSuffix(DailyTableName(1, sched.now().date())));
    EXPECT_EQ(b0->pending[0].index, 1) << "the event's own Index in the daily table";
    EXPECT_EQ(b0->level, 0);
    EXPECT_EQ(alarms->find({"Pump", "Breaker1"})->level, 1);

    // a storm on one point keeps one row: each event changes it, none
    // resets the list or adds rows
    QSignalSpy resets(alarms.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(alarms.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(alarms.get(), &QAbstractItemModel::dataChanged);
    // 0x03 raises point 0 again while point 1 stays on, and 0x02 drops it. That makes 100 events,
    // each one dataChanged. Repeats go from 1 to 51, one per rise, and pending goes from 2 to 102.
    for (int i = 0; i < 50; ++i) {
        deliver(0x03);
        deliver(0x02);
    }
    EXPECT_EQ(alarms->rowCount(), 2);
    EXPECT_EQ(alarms->find({"Pump", "Breaker0"})->repeats, 51);
    EXPECT_EQ(alarms->find({"Pump", "Breaker0"})->pending.size(), 102);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(changes.size(), 100);
}

TEST_F(Alarms, AcknowledgingNeedsAUserRecordsEachEventAndClearedRowsLeave)
{
    deliver(0x01); // point 0 on
    deliver(0x00); // point 0 off
    deliver(0x02); // point 1 on
    ASSERT_EQ(alarms->unacknowledged(), 2);

    // nobody logged in: refused, nothing written
    EXPECT_FALSE(alarms->AcknowledgeAll(QString()));
    EXPECT_FALSE(alarms->lastError().isEmpty());
    EXPECT_EQ(alarms->unacknowledged(), 2);
    EXPECT_FALSE(db->hasTable("AlarmAckTable") && !acks().isEmpty());

    // the chosen row only: both its events, and the cleared row leaves
    QSignalSpy removed(alarms.get(), &QAbstractItemModel::rowsRemoved);
    // Acknowledging Breaker0 writes one row per pending event, Index 1 and 2. The row is removed
    // because its point is off.
    ASSERT_TRUE(alarms->Acknowledge({{"Pump", "Breaker0"}}, "Operator1"));
    auto rows = acks();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["EventTable"].toString(), StripDbSuffix(DailyTableName(1, sched.now().date())));
    EXPECT_EQ(rows[0]["EventIndex"].toLongLong(), 1);
    EXPECT_EQ(rows[1]["EventIndex"].toLongLong(), 2);
    EXPECT_EQ(rows[0]["User"].toString(), "Operator1");
    EXPECT_EQ(rows[0]["Riqi"].toDate(), sched.now().date());
    EXPECT_EQ(rows[0]["Shijian"].toTime(), sched.now().time());
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(describe(alarms->shown()), QStringList{"Breaker1 active x1"});

    // all shown; an acknowledged row of a point still on stays listed until it clears
    ASSERT_TRUE(alarms->AcknowledgeAll("Operator2"));
    EXPECT_EQ(acks().size(), 3) << "each event acknowledged once";
    EXPECT_EQ(alarms->unacknowledged(), 0);
    EXPECT_EQ(describe(alarms->shown()), QStringList{"Breaker1 active x1 ack Operator2"});
    EXPECT_TRUE(alarms->AcknowledgeAll("Operator2")) << "nothing left to do is no failure";
    EXPECT_EQ(acks().size(), 3);
    // The fall is a new unacknowledged event, so the row loses its ack mark. Acknowledging it then
    // empties the list.
    deliver(0x00); // point 1 off: cleared but not acknowledged, so listed again as such
    EXPECT_EQ(describe(alarms->shown()), QStringList{"Breaker1 cleared x1"});
    ASSERT_TRUE(alarms->AcknowledgeAll("Operator2"));
    EXPECT_EQ(alarms->rowCount(), 0);
}

TEST_F(Alarms, ARestartRebuildsTheListFromTodaysTableTheAcknowledgementsAndTheShelves)
{
    // Point 0 rises, point 1 rises, then point 0 falls, so Breaker0 ends cleared and Breaker1
    // active.
    deliver(0x01);
    deliver(0x03);
    deliver(0x02);
    ASSERT_TRUE(alarms->Acknowledge({{"Pump", "Breaker1"}}, "Operator1"));
    const QStringList before = describe(alarms->shown());
    ASSERT_EQ(before, (QStringList{"Breaker1 active x1 ack Operator1", "Breaker0 cleared x1"}));
    // The duration is in minutes, as the shelf test's 30 giving 1800 seconds shows.
    ASSERT_TRUE(alarms->Shelve({"Pump", "Breaker0"}, 60, "sensor fault", "Manager"));

    // This is a new list over the same runtime and database. Rebuild alone must restore its rows
    // from today's events, the acknowledgements and the shelves.
    AlarmList restarted(*rt, *db, sched);
    restarted.Rebuild();
    EXPECT_TRUE(restarted.lastError().isEmpty()) << restarted.lastError().toStdString();
    EXPECT_EQ(describe(restarted.shown()), QStringList{before[0]});
    EXPECT_EQ(restarted.rowCount(), 2) << "the shelved row is kept, not shown";
    EXPECT_TRUE(restarted.isShelved("Pump", "Breaker0"));
    EXPECT_EQ(restarted.shelfOf({"Pump", "Breaker0"}).reason, "sensor fault");
    EXPECT_EQ(restarted.unacknowledged(), 0);
}

TEST_F(Alarms, AShelvedAlarmIsRecordedButNeitherShownNorSoundedUntilItsTimeRunsOut)
{
    deliver(0x01);
    // The first rise sounded once, before any shelving.
    ASSERT_EQ(sound.plays.size(), 1);
    EXPECT_FALSE(alarms->Shelve({"Pump", "Breaker0"}, 30, "", "Manager")) << "a reason is needed";
    EXPECT_FALSE(alarms->Shelve({"Pump", "Breaker0"}, 30, "flapping", "")) << "a user is needed";
    ASSERT_TRUE(alarms->Shelve({"Pump", "Breaker0"}, 30, "flapping", "Manager"));
    const QList<QVariantMap> shelf = db->rows(AlarmShelfTableDef().name);
    ASSERT_EQ(shelf.size(), 1);
    EXPECT_EQ(shelf[0]["Station"].toString(), "Works");
    EXPECT_EQ(shelf[0]["FtuName"].toString(), "Pump");
    EXPECT_EQ(shelf[0]["Point"].toString(), "Breaker0");
    EXPECT_EQ(shelf[0]["User"].toString(), "Manager");
    EXPECT_EQ(shelf[0]["Reason"].toString(), "flapping");
    // Until is the shelving time plus 30 minutes, stored as text.
    EXPECT_EQ(shelf[0]["Until"].toString(), sched.now().addSecs(1800).toString("yyyy-MM-dd hh:mm:ss"));
    EXPECT_TRUE(alarms->shown().isEmpty());
    EXPECT_EQ(alarms->unacknowledged(), 0);

    // A fall and a rise while shelved add two daily rows, three in all, with no sound.
    deliver(0x00);
    deliver(0x01);
    EXPECT_EQ(sound.plays.size(), 1) << "a shelved point sounds nothing";
    EXPECT_EQ(db->rows(DailyTableName(1, sched.now().date())).size(), 3) << "but its events are recorded";
    EXPECT_TRUE(alarms->shown().isEmpty());

    // Thirty-one minutes pass the 30-minute shelf, so the row reappears with both rises counted
    // and one unacknowledged condition.
    sched.advance(31 * 60 * 1000);
    EXPECT_FALSE(alarms->isShelved("Pump", "Breaker0"));
    EXPECT_EQ(describe(alarms->shown()), QStringList{"Breaker0 active x2"});
    EXPECT_EQ(alarms->unacknowledged(), 1);
    // A fall also sounds once the shelf is over.
    deliver(0x00);
    EXPECT_EQ(sound.plays.size(), 2) << "sounds again once the shelf has ended";
}
