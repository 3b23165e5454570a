// Event and analog history recording through the runtime's data-reply path.

#include "acquisition/Recorder.h"
#include "acquisition/RecordJournal.h"
#include "acquisition/StationRuntime.h"
#include "platform/AlarmSound.h"
#include "platform/VideoCaptureLink.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/FakeStation.h"
#include "support/Plants.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Counts StartRecord calls instead of connecting to a capture server, and reports each call as
// sent.
struct CountingVideoLink : VideoCaptureLink {
    bool StartRecord() override
    {
        ++sent;
        return true;
    }
    int sent = 0;
};

// Station "Works": unit "Pump" (address 1, 20 channels, analog channels
// 0..11) and unit "Feeder" (address 2, 10 channels, analog channels 0..9).
PointModel makeModel(int16_t feederMark = 1)
{
    PointModel m = test::OneStationPlant("Works", "COM1");
    TStationRec &st = m.stations[0];
    struct UnitDef {
        const char *name;
        uint8_t address, size;
        int16_t mark;
        int analog;
    };
    // Size 1 makes the 20-channel Pump and size 0 the 10-channel Feeder, as the event counts in
    // the tests show. Only the Feeder's mark can be changed, which turns off its analog rows.
    for (const UnitDef &s : {UnitDef{"Pump", 1, 1, 1, 12}, UnitDef{"Feeder", 2, 0, feederMark, 10}}) {
        TFtuRec u;
        u.stationName = "Works";
        u.name = s.name;
        u.address = s.address;
        u.size = s.size;
        u.mark = s.mark;
        for (int ch = 0; ch < kChannels; ++ch) {
            u.yx[ch].name = QString("Breaker%1").arg(ch);
            u.yx[ch].property = "Feeder";
            u.yx[ch].soundEnabled = true;
            u.yx[ch].keepDays = 30;
            u.yc[ch].name = QString("Volts%1").arg(ch);
            u.yc[ch].coefficientA = 10;
            if (ch < s.analog) {
                u.yc[ch].kind = "Yc";
                // st.units.size() is read before push_back, so it is the position this unit is
                // about to get in ycFlags.
                m.ycFlags[st.units.size()][ch] = true;
            }
        }
        st.units.push_back(u);
    }
    return m;
}

// A data reply of a unit: digital bytes 5, 6, 19 and raw analog channels
// 0.. (channel i travels in byte 18 - i).
Frame reply(uint8_t address, uint8_t b5, uint8_t b6 = 0, uint8_t b19 = 0, QList<uint8_t> analog = {})
{
    // Zero-filled. Bytes 3 and 4 (the analog mask) and the check sum are left for handle() to
    // fill.
    Frame f{};
    f[0] = 0xAA;
    f[1] = address;
    f[2] = 0x09;
    // Only bytes 18 down to 7 carry analog channels, so values past the twelfth are ignored.
    for (int i = 0; i < analog.size() && i < 12; ++i)
        f[18 - i] = analog[i];
    f[5] = b5;
    f[6] = b6;
    f[19] = b19;
    return f;
}

// The database, port, scheduler, prompt and runtime come from the inherited fake station. The
// recorder is built on the runtime and the database, so both have to exist before it is made.
class Recording : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openDatabase());
        mapPort(1);
        makeRuntime();
        rec = std::make_unique<Recorder>(*rt, *db, prompt, sched, sched);
        // The alarm player starts open so that sound requests reach it; a test that wants it
        // closed calls close().
        sound.open("/plant/Sound.wav");
        rec->setAlarmSound(&sound);
        rec->setVideoLink(&video);
    }
    void install(int16_t feederMark = 1) { rt->InstallPointModel(makeModel(feederMark)); }
    // Hands a data reply to the runtime as the frame layer would (checksum
    // over the frame with the unit's analog mask, as the unit sends it).
    void handle(Frame f)
    {
        // unitByAddress gives a negative position for an unknown address, and the mask is then 0.
        const int pos = rt->model().unitByAddress(f[1]);
        const uint32_t mask = pos >= 0 ? AnalogMask(rt->model().ycFlags, pos) : 0;
        f[3] = uint8_t(mask & 0xFF);
        f[4] = uint8_t(mask >> 8);
        // Sealed only after the mask is written, because the check sum covers bytes 3 and 4.
        SealFrame(f);
        rt->poll().HandleDataReply(f.data(), kFrameSize);
    }
    // ... and commits it, as the window does before it shows the reply.
    void deliver(Frame f)
    {
        handle(f);
        // Without this call, a reply that comes inside the commit interval stays waiting; see
        // RepliesWithinTheCommitIntervalAreCommittedTogetherAtItsEnd.
        rec->CommitWaiting();
    }
    // unit is the position in the station's list: 0 is Pump and 1 is Feeder.
    TYxRec &yx(int unit, int point) { return rt->model().station()->units[unit].yx[point]; }
    QList<QVariantMap> events(const QDate &day) { return db->rows(DailyTableName(1, day)); }
    QList<QVariantMap> analog(const QDate &day) { return db->rows(DailyTableName(3, day)); }
    QDate today() const { return sched.now().date(); }

    FakeAlarmSound sound;
    CountingVideoLink video;
    // Held by pointer so that a test can destroy it and build a new recorder over a new database.
    std::unique_ptr<Recorder> rec;
};

} // namespace

TEST_F(Recording, FirstReplyRecordsEveryPointThatIsOnWithAllFields)
{
    install();
    // Longer than 12 characters, and the property longer than 8, so that the row shows both cuts.
    yx(0, 4).name = "VeryLongBreakerName";
    yx(0, 4).property = "MainIncomer";
    yx(0, 4).videoTrigger = 2;
    yx(0, 4).keepDays = 45;
    // 0x10 sets bit 4 of byte 5, which is digital point 4 of unit 1.
    deliver(reply(1, 0x10)); // digital point 4 on

    const auto rows = events(today());
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["Index"].toInt(), 1);
    EXPECT_EQ(r["Station"].toString(), "Works");
    EXPECT_EQ(r["FtuName"].toString(), "Pump");
    EXPECT_EQ(r["Point"].toString(), "VeryLongBrea"); // cut to 12
    EXPECT_EQ(r["Property"].toString(), "MainInco");  // cut to 8
    EXPECT_EQ(r["Riqi"].toDate(), QDate(2008, 3, 25));
    EXPECT_EQ(r["Shijian"].toTime(), QTime(14, 7, 9));
    EXPECT_EQ(r["StateChange"].toString(), "from Off to On");
    EXPECT_EQ(r["Level"].toInt(), 2);
    EXPECT_EQ(r["Days"].toInt(), 45);
    EXPECT_TRUE(r["AlarmOn"].isNull());

    ASSERT_EQ(rt->status().messages().size(), 1);
    // The message line joins its fields with two spaces and keeps the full point name; only the
    // database row cuts it.
    EXPECT_EQ(rt->status().messages()[0], "2008-03-25  14:07:09  Works  Pump  VeryLongBreakerName  from Off to On");

    // The same states again: nothing new; then off: "from On to Off", Index 2.
    deliver(reply(1, 0x10));
    EXPECT_EQ(events(today()).size(), 1);
    // One second later, so the second row's time is 14:07:10.
    sched.advance(1000);
    deliver(reply(1, 0x00));
    const auto after = events(today());
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1]["Index"].toInt(), 2);
    EXPECT_EQ(after[1]["StateChange"].toString(), "from On to Off");
    EXPECT_EQ(after[1]["Shijian"].toTime(), QTime(14, 7, 10));
    EXPECT_EQ(rt->status().messages().size(), 2);
    // Each delivered reply commits, so no transaction is left open.
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(Recording, EveryChannelOfTheUnitSizeIsRecordedWhateverItsAlarmFlags)
{
    install();
    // Alarms are turned off on every point to show that recording does not depend on them.
    for (int i = 0; i < kChannels; ++i)
        yx(0, i).alarmEnabled = false;
    // Byte 5 0xFF gives inputs 0..7, byte 6 0x0F gives 8..11 and byte 19 0xFF gives 12..19: 20
    // events. The Feeder's 6 plus 4 bits give 10 more, for 30.
    deliver(reply(1, 0xFF, 0x0F, 0xFF)); // all 20 inputs of the 20-channel unit
    deliver(reply(2, 0x3F, 0x00, 0x0F)); // all 10 inputs of the 10-channel unit
    const auto rows = events(today());
    ASSERT_EQ(rows.size(), 30);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]["Index"].toInt(), i + 1);
    // Index runs on across both units in a single table: rows 0..19 are the Pump's and row 29 is
    // the Feeder's.
    EXPECT_EQ(rows[19]["Point"].toString(), "Breaker19");
    EXPECT_EQ(rows[29]["FtuName"].toString(), "Feeder");
}

TEST_F(Recording, TwoChangesRecordTwoEventsAndSoundOnlyTheHigherPoint)
{
    install();
    yx(0, 2).soundOnPosition = 1;
    yx(0, 6).soundOnPosition = 7;
    // 0x44 sets bits 2 and 6. The segment is position times 5000 up to the next 5000: position 7
    // gives 35000..40000, so the sound of point 6 is the one played.
    deliver(reply(1, 0x44)); // points 2 and 6 on
    EXPECT_EQ(events(today()).size(), 2);
    EXPECT_EQ(rt->status().messages().size(), 2);
    ASSERT_EQ(sound.plays.size(), 1);
    EXPECT_EQ(sound.plays[0], (FakeAlarmSound::Segment{35000, 40000}));
}

TEST_F(Recording, RepliesWithinTheCommitIntervalAreCommittedTogetherAtItsEnd)
{
    install();
    int announced = 0; // events the alarm list and the gateway heard of
    QObject::connect(rec.get(), &Recorder::eventWritten, [&] { ++announced; });
    // the first reply after a quiet interval is committed at once
    handle(reply(1, 0x01));
    EXPECT_EQ(events(today()).size(), 1);
    EXPECT_EQ(announced, 1);
    // the next ones wait for the end of the interval: shown in the message
    // list, neither committed nor announced yet
    handle(reply(1, 0x03));
    handle(reply(1, 0x07));
    EXPECT_EQ(events(today()).size(), 1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(rt->status().messages().size(), 3);
    EXPECT_TRUE(rec->commitWaiting());
    EXPECT_FALSE(db->inTransaction());
    // Once the full interval has passed, both waiting replies are committed and announced
    // together.
    sched.advance(Recorder::kCommitIntervalMs);
    EXPECT_EQ(events(today()).size(), 3);
    EXPECT_EQ(announced, 3);
    // a window about to paint commits what waits at once
    handle(reply(1, 0x0F));
    EXPECT_EQ(events(today()).size(), 3);
    rec->CommitWaiting();
    EXPECT_EQ(events(today()).size(), 4);
    // after a quiet interval, at once again
    sched.advance(2 * Recorder::kCommitIntervalMs);
    handle(reply(1, 0x1F));
    EXPECT_EQ(events(today()).size(), 5);
    EXPECT_EQ(analog(today()).size(), 0); // no analog point changed
    const auto rows = events(today());
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]["Point"].toString(), QString("Breaker%1").arg(i));
}

TEST_F(Recording, SoundSegmentAndVideoTriggerFollowTheLastChange)
{
    struct Case {
        const char *what;
        uint8_t trigger;
        bool soundEnabled;
        bool playerOpen;
        bool pictureSound;
        QList<FakeAlarmSound::Segment> plays; // on, then off
        int videoSends;                       // over both changes
    };
    // Each case gives the trigger, the point's sound flag, whether the player is open and whether
    // a picture sound is playing, then the expected segments and video sends.
    const QList<Case> cases = {
        {"trigger 1 fires on a change to on only", 1, true, true, false, {{10000, 15000}, {15000, 20000}}, 1},
        {"trigger 2 fires on a change to off only", 2, true, true, false, {{10000, 15000}, {15000, 20000}}, 1},
        {"trigger 0 never fires", 0, true, true, false, {{10000, 15000}, {15000, 20000}}, 0},
        {"sound disabled: nothing", 1, false, true, false, {}, 0},
        {"player closed: nothing", 1, true, false, false, {}, 0},
        {"picture sound playing: nothing", 1, true, true, true, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Installing the model again resets the point states, so in every case 0x08 turns Feeder
        // point 3 on and 0x00 turns it off again.
        install();
        sound.plays.clear();
        video.sent = 0;
        if (c.playerOpen)
            sound.open("/plant/Sound.wav");
        else
            sound.close();
        rec->pictureSoundPlaying = [&] { return c.pictureSound; };
        TYxRec &p = yx(1, 3);
        p.soundOnPosition = 2;
        p.soundOffPosition = 3;
        p.soundEnabled = c.soundEnabled;
        p.videoTrigger = c.trigger;
        deliver(reply(2, 0x08));
        deliver(reply(2, 0x00));
        // Position 2 gives 10000..15000 for the change to on, and position 3 gives 15000..20000
        // for the change to off.
        EXPECT_EQ(sound.plays, c.plays);
        EXPECT_EQ(video.sent, c.videoSends);
    }
}

TEST_F(Recording, ASoundErrorStopsThePlayerAndTheRecordsStay)
{
    install();
    // The fake throws when it plays: the recorder stops the player once and still keeps the event
    // row.
    sound.throwOnPlay = true;
    deliver(reply(1, 0x01));
    EXPECT_EQ(sound.stops, 1);
    EXPECT_EQ(events(today()).size(), 1);
}

TEST_F(Recording, NotifiesInstrumentsOfEveryChangedPoint)
{
    install();
    QList<QList<int>> seen;
    // The tuple is station, unit position and point; Feeder is unit 1 of station 0.
    rec->notifyEventInstruments = [&](int s, int u, int p) { seen.append({s, u, p}); };
    // 0x21 sets bits 0 and 5.
    deliver(reply(2, 0x21)); // 10-channel unit: points 0 and 5
    EXPECT_EQ(seen, (QList<QList<int>>{{0, 1, 0}, {0, 1, 5}}));
}

TEST_F(Recording, AnalogRowsForChangedYcValuesOfMarkedUnitsOnly)
{
    // Feeder with mark 0: its analog values change but write no rows.
    install(/*feederMark=*/0);
    // Pump: channels 0 and 1 non-zero; Feeder (mark 0) changes too.
    deliver(reply(1, 0, 0, 0, {100, 20}));
    deliver(reply(2, 0, 0, 0, {50, 0, 0, 0, 0, 0, 0, 0, 77}));
    auto rows = analog(today());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["Index"].toInt(), 1);
    EXPECT_EQ(rows[0]["Station"].toString(), "Works");
    EXPECT_EQ(rows[0]["FtuName"].toString(), "Pump");
    EXPECT_EQ(rows[0]["PointName"].toString(), "Volts0");
    EXPECT_DOUBLE_EQ(rows[0]["Value"].toDouble(), 100.0);
    EXPECT_EQ(rows[0]["SjType"].toInt(), 1);
    EXPECT_EQ(rows[0]["Riqi"].toDate(), QDate(2008, 3, 25));
    EXPECT_EQ(rows[0]["Shijian"].toTime(), QTime(14, 7, 9));
    EXPECT_TRUE(rows[0]["Flag"].isNull());
    EXPECT_EQ(rows[1]["PointName"].toString(), "Volts1");

    // Unchanged values write nothing; a changed one writes one row.
    deliver(reply(1, 0, 0, 0, {100, 20}));
    EXPECT_EQ(analog(today()).size(), 2);
    deliver(reply(1, 0, 0, 0, {100, 21}));
    rows = analog(today());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2]["Index"].toInt(), 3);
    EXPECT_DOUBLE_EQ(rows[2]["Value"].toDouble(), 21.0);
}

TEST_F(Recording, AnalogPointsBeyondTheUnitsRecordedRangeAreNeverWritten)
{
    install();
    // 10-channel Feeder: points 0..6 are recorded, point 8 only decoded.
    deliver(reply(2, 0, 0, 0, {0, 0, 0, 0, 0, 0, 9, 0, 33}));
    const auto rows = analog(today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["PointName"].toString(), "Volts6");
    EXPECT_DOUBLE_EQ(rt->model().station()->units[1].yc[8].value, 33.0);
}

TEST_F(Recording, Timer2RecordsEverySecondTickWithTheMinutesType)
{
    install();
    sched.setDateTime(QDateTime(QDate(2008, 3, 25), QTime(15, 3, 0)));
    sched.start("Timer2");
    // The value is set straight in the model, with no reply, and Timer2 records from there.
    rt->model().station()->units[0].yc[0].value = 12.5;
    sched.advance(1000);
    EXPECT_FALSE(db->hasTable(DailyTableName(3, today()))); // first tick: nothing
    sched.advance(1000);
    auto rows = analog(today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["SjType"].toInt(), 1); // minute 3
    rt->model().station()->units[0].yc[0].value = 13.5;
    sched.setDateTime(QDateTime(QDate(2008, 3, 25), QTime(15, 5, 0)));
    // Two seconds give two ticks, and only one of them records.
    sched.advance(2000);
    rows = analog(today());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]["SjType"].toInt(), 0); // minute 5
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(Recording, AnEventJustAfterMidnightGoesToTheNewDaysTable)
{
    install();
    // Two seconds after 23:59:59 is 00:00:01 on the 26th, so the second change falls into a new
    // day's table.
    sched.setDateTime(QDateTime(QDate(2008, 3, 25), QTime(23, 59, 59)));
    deliver(reply(1, 0x01));
    sched.advance(2000); // 00:00:01 on the 26th
    deliver(reply(1, 0x00));
    const auto before = events(QDate(2008, 3, 25));
    const auto after = events(QDate(2008, 3, 26));
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(before[0]["StateChange"].toString(), "from Off to On");
    EXPECT_EQ(after[0]["StateChange"].toString(), "from On to Off");
    // Index starts again at 1 in the new day's table.
    EXPECT_EQ(after[0]["Index"].toInt(), 1);
    EXPECT_EQ(after[0]["Riqi"].toDate(), QDate(2008, 3, 26));
    EXPECT_EQ(after[0]["Shijian"].toTime(), QTime(0, 0, 1));
    EXPECT_EQ(rec->dailyTables().currentDailyTable(1), "YX20080326.db");
}

TEST_F(Recording, ATakenIndexIsNotReusedAndNoRecordIsRefused)
{
    install();
    deliver(reply(1, 0x01));
    deliver(reply(1, 0x03));
    deliver(reply(1, 0x07)); // Index 1, 2, 3
    // The table keeps Index 2 and 3. The count plus one would be 3, which is taken, so the new row
    // gets 4, one above the highest.
    db->remove(DailyTableName(1, today()), "\"Index\" = ?", {1});
    deliver(reply(1, 0x0F)); // count + 1 = 3 is taken
    const auto rows = events(today());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.back()["Index"].toInt(), 4);
    EXPECT_EQ(rows.back()["Point"].toString(), "Breaker3");
}

TEST_F(Recording, AfterALoadTheFirstReplyComparesWithTheLastRecordedStates)
{
    // Recorded before the start: Breaker0 on (two days ago), Breaker1 on then
    // off, Breaker4 on, and another station's Breaker2 on.
    const QDate before = today().addDays(-2), yesterday = today().addDays(-1);
    // Appends a row with the next Index after the table's highest, in the day's table, which it
    // first makes sure exists.
    auto event = [&](const QDate &day, const QString &station, const QString &unit, const QString &point, bool on) {
        ASSERT_TRUE(rec->dailyTables().EnsureDailyTable(1, day));
        const QString table = DailyTableName(1, day);
        db->insert(table, {{"Index", db->maxIndex(table) + 1},
                           {"Station", station},
                           {"FtuName", unit},
                           {"Point", point},
                           {"StateChange", Recorder::ChangeText(on)}});
    };
    event(before, "Works", "Pump", "Breaker0", true);
    event(before, "Works", "Pump", "Breaker1", false);
    event(yesterday, "Works", "Pump", "Breaker1", true);
    event(yesterday, "Works", "Pump", "Breaker1", false);
    event(yesterday, "Works", "Pump", "Breaker4", true);
    event(yesterday, "Other", "Pump", "Breaker2", true);
    // Breaker3 was last recorded on behind 31 newer daily tables: too far
    // back to be looked up, so its state counts as unrecorded.
    for (int d = 3; d <= 31; ++d)
        ASSERT_TRUE(rec->dailyTables().EnsureDailyTable(1, today().addDays(-d)));
    event(today().addDays(-40), "Works", "Pump", "Breaker3", true);

    install();
    // Against the stored states: Breaker0 is already on, so nothing. Breaker1 was last off, so on.
    // Breaker2 was only recorded for "Other", and Breaker3 is too far back, so both count as off,
    // so on. Breaker4 was last on, so off.
    deliver(reply(1, 0x0F, 0, 0, {5})); // Breaker0..3 on, Breaker4 off
    QStringList recorded;
    for (const QVariantMap &r : events(today()))
        recorded << r["Point"].toString() + " " + r["StateChange"].toString();
    EXPECT_EQ(recorded, QStringList({"Breaker1 from Off to On", "Breaker2 from Off to On", "Breaker3 from Off to On",
                                     "Breaker4 from On to Off"}));

    // A start again with the same states records no event; analog values
    // are history and recorded again.
    install();
    deliver(reply(1, 0x0F, 0, 0, {5}));
    EXPECT_EQ(events(today()).size(), 4);
    EXPECT_EQ(analog(today()).size(), 2);
    EXPECT_EQ(rt->status().messages().size(), 0); // the load cleared the list, nothing new since
}

TEST_F(Recording, AMissingTemplateRecordsNothingAndAsksToEnd)
{
    install();
    bool ended = false;
    rec->dailyTables().setTerminateHandler([&] { ended = true; });
    // Without the YxDataTable template no daily table can be made.
    db->dropTable("YxDataTable");
    deliver(reply(1, 0x01));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(prompt.lastText().endsWith("is not found!"));
    EXPECT_FALSE(db->hasTable(DailyTableName(1, today())));
    EXPECT_EQ(rt->status().messages().size(), 1); // the line is still shown
    EXPECT_FALSE(db->inTransaction());
}

// ------------------------------------------------------------- sound file --

TEST(AlarmSoundFile, FoundInProgramThenSystemFolderElseReported)
{
    TempPlant plant, system;
    FakeAlarmSound sound;
    FakePrompt prompt;
    // Neither folder has one.
    EXPECT_FALSE(PrepareAlarmSound(sound, plant.path(), prompt, system.path()));
    EXPECT_EQ(prompt.texts(), QStringList{"Not find sound.wav file!"});
    EXPECT_FALSE(sound.isOpen());

    system.write("sound.WAV", "RIFF");
    // The system folder's file is found with its name in other letter case; the plant folder's
    // file, once it exists, comes first.
    EXPECT_EQ(FindAlarmSoundFile(plant.path(), system.path()), system.file("sound.WAV"));
    plant.write("Sound.wav", "RIFF");
    EXPECT_EQ(FindAlarmSoundFile(plant.path(), system.path()), plant.file("Sound.wav"));

    prompt.clear();
    sound.output = false; // no audio output: not opened, no message
    EXPECT_FALSE(PrepareAlarmSound(sound, plant.path(), prompt, system.path()));
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_FALSE(sound.isOpen());
    sound.output = true;
    EXPECT_TRUE(PrepareAlarmSound(sound, plant.path(), prompt, system.path()));
    EXPECT_EQ(sound.fileName(), plant.file("Sound.wav"));
}

TEST(AlarmSoundFile, ClearAlarmAsksAndStopsOnYesOnly)
{
    FakeAlarmSound sound;
    FakePrompt prompt;
    // A closed player asks nothing.
    MonitorClearAlarmCmdExecute(prompt, sound); // closed player: no question
    EXPECT_TRUE(prompt.texts().isEmpty());
    sound.open("Sound.wav");
    sound.play(0, 5000);
    // A No answer leaves the sound playing; only Yes stops it.
    prompt.queue(PromptAnswer::No);
    MonitorClearAlarmCmdExecute(prompt, sound);
    EXPECT_TRUE(sound.isPlaying());
    prompt.queue(PromptAnswer::Yes);
    MonitorClearAlarmCmdExecute(prompt, sound);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(prompt.texts(), (QStringList{"Clear the alarm?", "Clear the alarm?"}));
}

// ------------------------------------------------------------ video link --

TEST(VideoCapture, SendsOneStartRecordLineToTheServerAndNothingWithoutOne)
{
    // A unique server name, so runs at the same time do not meet each other's server.
    const QString name = "video-capture-" + QUuid::createUuid().toString(QUuid::Id128);
    VideoCaptureLink link(name);
    // Nobody listens yet: false, with no error raised.
    EXPECT_FALSE(link.StartRecord()); // no server: nothing, no error

    QLocalServer server;
    ASSERT_TRUE(server.listen(name));
    QByteArray got;
    // Data may already be there when the connection is taken, or come later, so both the first
    // read and readyRead append.
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, [&got, s] { got += s->readAll(); });
            got += s->readAll();
        }
    });
    EXPECT_TRUE(link.StartRecord());
    // Events are processed for up to 5 s until the newline arrives.
    QDeadlineTimer deadline(5000);
    while (!got.contains('\n') && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(got, "Start Record\n");
}

TEST_F(Recording, AnEventLineIsAddedAtTheTopUpTo1000LinesThenTheListIsCleared)
{
    struct Case {
        int held;
        int after;
        int clears;
        uint8_t b5;
        const char *line;
    };
    // (The second start compares with the first one's record: Breaker0 goes off.)
    for (const Case &c :
         {Case{1000, 1001, 0, 0x01, "Breaker0  from Off to On"}, Case{1001, 1, 1, 0x00, "Breaker0  from On to Off"}}) {
        SCOPED_TRACE(c.held);
        install();
        for (int i = 0; i < c.held; ++i)
            rt->status().InsertMessage(QString("line %1").arg(i));
        ASSERT_EQ(rt->status().messages().size(), c.held);
        int clears = 0;
        // The connection is kept so that it can be dropped before the next case installs again.
        auto conn = QObject::connect(rt.get(), &StationRuntime::messagesCleared, [&] { ++clears; });
        deliver(reply(1, c.b5));
        QObject::disconnect(conn);
        EXPECT_EQ(rt->status().messages().size(), c.after);
        EXPECT_EQ(clears, c.clears);
        EXPECT_TRUE(rt->status().messages().front().endsWith(c.line));
    }
}

// ------------------------------------------------------- database faults --

namespace {

// Another program's connection to the plant's database.
class OtherProgram {
public:
    // A second, separately named SQLite connection to the same file, so the lock it takes acts on
    // the recorder's writes as another process would.
    explicit OtherProgram(const QString &file)
    {
        m_db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        m_db.setDatabaseName(file);
        m_db.open();
    }
    ~OtherProgram()
    {
        m_db.close();
        // The handle is released before removeDatabase, since Qt warns when a connection being
        // removed is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool run(const QString &sql) { return QSqlQuery(m_db).exec(sql); }

private:
    QString m_name = "other-" + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase m_db;
};

} // namespace

// Drives replies through the fake line instead of straight into the runtime. With the Feeder's
// mark 0 only the Pump is polled, and SetUp waits for the first request so that every test starts
// with one outstanding.
class RecordingFaults : public Recording {
protected:
    void SetUp() override
    {
        Recording::SetUp();
        QObject::connect(rec.get(), &Recorder::recordFailed, [this](const QString &t) { failures << t; });
        QObject::connect(rec.get(), &Recorder::recordingResumed, [this] { ++resumed; });
        install(/*feederMark=*/0); // Pump alone is polled
        ASSERT_TRUE(nextRequest());
    }
    // Waits (in virtual time) for the next request on the line.
    bool nextRequest()
    {
        // Up to 2 s of virtual time in 50 ms steps. takeWritten empties what was written, so each
        // call sees only a new request.
        for (int waited = 0; waited < 2000; waited += 50) {
            sched.advance(50);
            if (!port.takeWritten().isEmpty())
                return true;
        }
        return false;
    }
    // The unit answers the outstanding request through the line; the next
    // request must follow. false when it does not.
    bool pollAndReply(uint8_t b5, QList<uint8_t> analog)
    {
        Frame f = reply(1, b5, 0, 0, analog);
        const uint32_t mask = AnalogMask(rt->model().ycFlags, 0);
        f[3] = uint8_t(mask & 0xFF);
        f[4] = uint8_t(mask >> 8);
        SealFrame(f);
        // Kept to the second, to compare with each analog row's Shijian.
        const QTime t = sched.now().time();
        replyTimes << QTime(t.hour(), t.minute(), t.second());
        port.feed(toBytes(f));
        // Committed at once, as the window does, so rows are written straight away unless writing
        // is failing.
        rec->CommitWaiting();
        return nextRequest();
    }
    // Every event line of the message list has its record, in the table of
    // its own day, with its own time, and the records are numbered 1.. in
    // the order of the lines.
    void expectEveryShownEventRecorded()
    {
        QMap<QDate, QList<QStringList>> shown; // per day, oldest first
        // New lines go to the top, so walking backwards gives the oldest first, the order the
        // Index follows.
        for (auto it = rt->status().messages().crbegin(); it != rt->status().messages().crend(); ++it) {
            const QStringList f = it->split("  ");
            // An event line splits into date, time, station, unit, point and change; failure and
            // resume notices do not match and are skipped.
            if (f.size() == 6 && f[5].startsWith("from "))
                shown[QDate::fromString(f[0], "yyyy-MM-dd")].append(f);
        }
        ASSERT_FALSE(shown.isEmpty());
        for (auto day = shown.cbegin(); day != shown.cend(); ++day) {
            SCOPED_TRACE(day.key().toString().toStdString());
            const auto rows = events(day.key());
            ASSERT_EQ(rows.size(), day->size());
            for (int i = 0; i < rows.size(); ++i) {
                const QStringList &f = day.value()[i];
                EXPECT_EQ(rows[i]["Index"].toInt(), i + 1);
                EXPECT_EQ(rows[i]["Riqi"].toDate(), day.key());
                EXPECT_EQ(rows[i]["Shijian"].toTime(), QTime::fromString(f[1], "hh:mm:ss"));
                EXPECT_EQ(rows[i]["Point"].toString(), f[4]);
                EXPECT_EQ(rows[i]["StateChange"].toString(), f[5]);
            }
        }
    }
    int linesStartingAfterTime(const QString &text) const
    {
        int n = 0;
        for (const QString &l : rt->status().messages())
            n += l.mid(22).startsWith(text) ? 1 : 0;
        return n;
    }

    QStringList failures;
    int resumed = 0;
    QList<QTime> replyTimes;
};

TEST_F(RecordingFaults, ALockedDatabaseNeitherStopsThePollNorLosesARecord)
{
    OtherProgram other(db->filePath());
    ASSERT_TRUE(pollAndReply(0x01, {10}));
    // The other connection's exclusive transaction keeps the recorder from writing until ROLLBACK.
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    // While it holds the lock, every reply is taken and the next request follows.
    const uint8_t states[] = {0x03, 0x02, 0x06, 0x0E, 0x0F};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pollAndReply(states[i], {uint8_t(20 + i)})) << "no request after reply " << i;
    EXPECT_TRUE(rec->failing());
    EXPECT_GT(rec->keptRecords(), 0);
    ASSERT_EQ(failures.size(), 1); // reported once, not once a reply
    EXPECT_EQ(linesStartingAfterTime("Records not written, kept to write later: "), 1);
    EXPECT_TRUE(prompt.shown.isEmpty()); // no box waits for anybody
    // Only the first reply's event, written before the lock.
    EXPECT_EQ(events(today()).size(), 1);

    ASSERT_TRUE(other.run("ROLLBACK"));
    ASSERT_TRUE(pollAndReply(0x0F, {26}));
    EXPECT_FALSE(rec->failing());
    EXPECT_EQ(rec->keptRecords(), 0);
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(linesStartingAfterTime("Records written again"), 1);
    expectEveryShownEventRecorded();
    // One analog row per reply, each with its own reply time, in order.
    const auto rows = analog(today());
    // One row for the reply before the lock, five during it and one after it: 10, 20..24 and 26,
    // so row 5 holds 24.
    ASSERT_EQ(rows.size(), 7);
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["Index"].toInt(), i + 1);
        EXPECT_EQ(rows[i]["Shijian"].toTime(), replyTimes[i]);
    }
    EXPECT_DOUBLE_EQ(rows[5]["Value"].toDouble(), 24.0);
    // The connection's busy timeout is back at 5000 after the waits under the lock.
    EXPECT_EQ(db->busyTimeout(), 5000); // the connection's own wait is given back
}

TEST_F(RecordingFaults, AFullDatabaseKeepsTheRecordsOfEveryDayUntilItHasRoomAgain)
{
    ASSERT_TRUE(pollAndReply(0x01, {10}));
    QSqlQuery pages = db->exec("PRAGMA page_count");
    ASSERT_TRUE(pages.next());
    // Capping max_page_count at the current count makes any growth fail as a full database.
    db->exec(QString("PRAGMA max_page_count = %1").arg(pages.value(0).toInt()));
    // Replies until the file is full, then on across midnight.
    uint8_t b5 = 0x01;
    for (int i = 0; i < 40 && !rec->failing(); ++i)
        ASSERT_TRUE(pollAndReply(b5 ^= 0xFF, {uint8_t(i)}));
    ASSERT_TRUE(rec->failing());
    // The clock jumps to just before midnight, so the kept records span two days' tables.
    sched.setDateTime(QDateTime(QDate(2008, 3, 25), QTime(23, 59, 58)));
    ASSERT_TRUE(pollAndReply(b5 ^= 0x0F, {100}));
    sched.setDateTime(QDateTime(QDate(2008, 3, 26), QTime(0, 0, 1)));
    ASSERT_TRUE(pollAndReply(b5 ^= 0xF0, {101}));
    EXPECT_TRUE(rec->failing());
    EXPECT_EQ(failures.size(), 1);

    db->exec("PRAGMA max_page_count = 1000000");
    ASSERT_TRUE(pollAndReply(b5 ^= 0x03, {102}));
    EXPECT_FALSE(rec->failing());
    EXPECT_EQ(rec->keptRecords(), 0);
    expectEveryShownEventRecorded();
    const auto late = analog(QDate(2008, 3, 25)).back();
    EXPECT_DOUBLE_EQ(late["Value"].toDouble(), 100.0);
    EXPECT_EQ(late["Shijian"].toTime(), QTime(23, 59, 58));
    const auto next = analog(QDate(2008, 3, 26));
    // The 26th gets the reply at 00:00:01 (101) and the one that resumes writing (102).
    ASSERT_EQ(next.size(), 2);
    EXPECT_EQ(next[0]["Index"].toInt(), 1);
    EXPECT_DOUBLE_EQ(next[1]["Value"].toDouble(), 102.0);
}

TEST_F(RecordingFaults, KeptRecordsBeyondTheLimitDropTheOldestWithOneMessage)
{
    // The first limit is for events and the second for analog rows, as the messages in this and
    // the next test show.
    rec->setKeptLimits(10, 10);
    OtherProgram other(db->filePath());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    // 0xFF from all off turns on inputs 0..7, which is 8 events. No analog values change.
    ASSERT_TRUE(pollAndReply(0xFF, {})); // 8 events
    // 16 kept against a limit of 10 drops the six oldest ons, 0..5.
    ASSERT_TRUE(pollAndReply(0x00, {})); // 8 more: 6 dropped
    // Four ons make 14 and drop the offs of 0 and 1: offs of 2..7 then ons of 0..3 remain.
    ASSERT_TRUE(pollAndReply(0x0F, {})); // 4 more: 10 dropped
    EXPECT_EQ(rec->keptRecords(), 10);
    EXPECT_EQ(rec->droppedRecords(), 10);
    EXPECT_EQ(linesStartingAfterTime("More than 10 events wait to be written: the oldest are dropped"), 1);
    EXPECT_EQ(failures.size(), 2); // the failure and the overflow, each once

    ASSERT_TRUE(other.run("ROLLBACK"));
    // With the lock gone, closing writes what was kept.
    rec->CloseTables();
    const auto rows = events(today());
    ASSERT_EQ(rows.size(), 10);
    // The newest ten: points 2..7 going off, then 0..3 going on.
    EXPECT_EQ(rows[0]["Point"].toString(), "Breaker2");
    EXPECT_EQ(rows[0]["StateChange"].toString(), "from On to Off");
    EXPECT_EQ(rows[9]["Point"].toString(), "Breaker3");
    EXPECT_EQ(rows[9]["StateChange"].toString(), "from Off to On");
    EXPECT_EQ(rows[9]["Index"].toInt(), 10);
}

TEST_F(RecordingFaults, AnalogRowsNeverPushAnEventOut)
{
    rec->setKeptLimits(10, 3);
    OtherProgram other(db->filePath());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(pollAndReply(0xFF, {1})); // 8 events
    for (int i = 2; i < 30; ++i)
        ASSERT_TRUE(pollAndReply(0xFF, {uint8_t(i)})); // analog rows only
    EXPECT_EQ(rec->keptEvents(), 8);
    EXPECT_EQ(rec->keptRecords(), 8 + 3);
    EXPECT_EQ(linesStartingAfterTime("More than 3 analog rows wait to be written: the oldest are dropped"), 1);

    ASSERT_TRUE(other.run("ROLLBACK"));
    rec->CloseTables();
    EXPECT_EQ(events(today()).size(), 8);
    const auto rows = analog(today());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_DOUBLE_EQ(rows.back()["Value"].toDouble(), 29.0);
}

TEST_F(RecordingFaults, RecordsRefusedAtTheEndGoToTheJournalAndTheNextStartWritesThem)
{
    ASSERT_TRUE(pollAndReply(0x01, {10}));
    QSqlQuery pages = db->exec("PRAGMA page_count");
    ASSERT_TRUE(pages.next());
    db->exec(QString("PRAGMA max_page_count = %1").arg(pages.value(0).toInt()));
    uint8_t b5 = 0x01;
    for (int i = 0; i < 40 && !rec->failing(); ++i)
        ASSERT_TRUE(pollAndReply(b5 ^= 0xFF, {uint8_t(i)}));
    // Three more replies while full, so both events and analog rows are kept.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pollAndReply(b5 ^= 0x0F, {uint8_t(50 + i)}));
    ASSERT_TRUE(rec->failing());

    // The end: the disk stays full for the whole bounded retry.
    QElapsedTimer took;
    took.start();
    // The retry is bounded by the 300 ms given: at least that long, and well under 3 s.
    rec->CloseTables(300);
    EXPECT_GE(took.elapsed(), 300);
    EXPECT_LT(took.elapsed(), 3000);
    const int events = rec->keptEvents();
    const int analogRows = rec->keptRecords() - events;
    ASSERT_GT(events, 0);
    ASSERT_GT(analogRows, 0);
    // The kept records go to a journal file in the plant folder, and the counts written come back.
    const Recorder::JournalCount kept = rec->WriteJournal();
    EXPECT_TRUE(kept.error.isEmpty()) << kept.error.toStdString();
    EXPECT_EQ(kept.events, events);
    EXPECT_EQ(kept.analog, analogRows);
    const QString journal = rec->journalPath();
    EXPECT_EQ(QFileInfo(journal).path(), plant.path());
    ASSERT_TRUE(QFileInfo::exists(journal));
    // The recorder was built over *db, so it is destroyed first.
    rec.reset();
    db.reset();

    // The next start, with room again, before any poll.
    db = std::make_unique<Database>(plant.path());
    ASSERT_TRUE(db->open());
    rec = std::make_unique<Recorder>(*rt, *db, prompt, sched, sched);
    const Recorder::Replay replay = rec->ReplayJournal();
    EXPECT_TRUE(replay.damage.isEmpty()) << replay.damage.toStdString();
    EXPECT_EQ(replay.events, events);
    EXPECT_EQ(replay.analog, analogRows);
    EXPECT_EQ(replay.pending, 0);
    // A journal that was fully written is removed, so it cannot be written a second time.
    EXPECT_FALSE(QFileInfo::exists(journal)); // not written twice
    expectEveryShownEventRecorded();
    const auto rows = analog(today());
    // 52 is the last of the three values 50..52 kept at the end.
    EXPECT_DOUBLE_EQ(rows.back()["Value"].toDouble(), 52.0);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]["Index"].toInt(), i + 1);
}

TEST_F(RecordingFaults, ADamagedJournalIsSetAsideAndWhatCameBeforeTheDamageIsWritten)
{
    // a is an event record (kind 1) and b an analog record (kind 3), the same kinds that
    // DailyTableName uses for its tables.
    JournalRecord a;
    a.kind = 1;
    a.day = today();
    a.time = QTime(9, 0, 1);
    a.station = "Works";
    a.unit = "Pump";
    a.point = "Breaker0";
    a.change = Recorder::ChangeText(true);
    JournalRecord b = a;
    b.kind = 3;
    b.point = "Flow";
    b.value = 12.5;
    const QByteArray good = EncodeJournal({&a, &b});
    const QByteArray one = EncodeJournal({&a});
    // Flips the lowest bit of the last byte, so the check sum no longer matches.
    QByteArray badSum = good;
    badSum[badSum.size() - 1] = char(badSum.back() ^ 0x01);
    // A valid one-record journal followed by a record header whose length runs beyond the end of
    // the file.
    QByteArray hugeLength = one + QByteArray("\xff\xff\xff\x7f\0\0\0\0", 8);
    struct Case {
        const char *name;
        QByteArray bytes;
        int written; // events + analog rows
        bool damaged;
    } cases[] = {
        {"sound", good, 2, false},
        {"header only", EncodeJournal({}), 0, false},
        {"empty file", QByteArray(), 0, true},
        {"not a journal", QByteArray("SQLite format 3\0garbage"), 0, true},
        {"cut inside the second record", good.left(good.size() - 5), 1, true},
        {"wrong check sum", badSum, 1, true},
        {"length beyond the file", hugeLength, 1, true},
    };
    int expectedEvents = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString journal = rec->journalPath();
        // Each case writes its bytes as the plant's journal before replaying it.
        plant.write("Records.journal", c.bytes);
        sched.advance(1000); // a new name for each damaged file
        const Recorder::Replay replay = rec->ReplayJournal();
        EXPECT_EQ(replay.events + replay.analog, c.written);
        EXPECT_EQ(!replay.damage.isEmpty(), c.damaged) << replay.damage.toStdString();
        EXPECT_FALSE(QFileInfo::exists(journal));
        if (c.damaged) {
            ASSERT_FALSE(replay.setAside.isEmpty());
            QFile aside(replay.setAside);
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), c.bytes); // kept as it was
        }
        // Only a case that writes anything includes event a, which adds one row to today's table;
        // b counts in written but is an analog row.
        expectedEvents += c.written > 0 ? 1 : 0;
        EXPECT_EQ(events(today()).size(), expectedEvents);
    }
}
