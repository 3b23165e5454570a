// Operator commands over the fake port: output switching with its password
// and retries, knob parameter writes, the clock of all units.

#include "acquisition/RemoteControl.h"
#include "acquisition/StationRuntime.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/FakeStation.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Unit 0: 20 channels at address 3; unit 1: 10 channels at address 4.
PointModel controlPlant()
{
    // Two units share password 4826: Pump at address 3 with 20 channels and Feeder at address 4
    // with 10.
    PointModel m = test::OneStationPlant("Works", "COM1");
    TStationRec &st = m.stations[0];
    for (int i = 0; i < 2; ++i) {
        TFtuRec u = test::PlantUnit(i == 0 ? "Pump" : "Feeder", uint8_t(3 + i), i == 0 ? 1 : 0);
        u.password = "4826";
        for (int p = 0; p < 20; ++p) {
            u.yx[size_t(p)].name = QString("P%1").arg(p);
            // Outputs start at point 12 on Pump and at point 6 on Feeder. Point 2 is also enabled
            // on both, to give a control point below the first output.
            u.yx[size_t(p)].controlEnabled = p >= (i == 0 ? 12 : 6) || p == 2;
        }
        st.units.push_back(u);
    }
    // Two groups of blocks, one per unit; group 1 stays empty.
    m.blocks.resize(2);
    // Pump: on-delay timer, up counter, comparator, a gate; the timer at
    // record 0 spans nothing, the counter sits at record 2.
    m.blocks[0] = {TBlockRec{7, 0, 4, 50}, TBlockRec{14, 2, 0, 10}, TBlockRec{17, 3, 0, 80}, TBlockRec{1, 4, 0, 0}};
    return m;
}

class Control : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        makeRuntime();
        rt->InstallPointModel(controlPlant());
        ctl = std::make_unique<RemoteControl>(*rt, sched, sched, prompt);
        // Each password request is recorded, and passwordOk decides whether the dialog ends with
        // OK or closes without it.
        ctl->setPasswordDialog([this](const PasswordRequest &r) {
            asked.append(r);
            return passwordOk;
        });
        port.writes.clear();
    }
    TFtuRec &unit(int i) { return rt->model().stations[0].units[size_t(i)]; }
    // Counts sent frames that equal bytes exactly, which measures the resends of one frame.
    int count(const QByteArray &bytes) const { return int(std::count(port.writes.begin(), port.writes.end(), bytes)); }

    std::unique_ptr<RemoteControl> ctl;
    QList<PasswordRequest> asked;
    bool passwordOk = true;
};

} // namespace

TEST(ControlFrames, SwitchAsksForTheOppositeOfTheCurrentState)
{
    struct Case {
        uint8_t size;
        int point;
        bool on;
        uint8_t b3, b4;
    } cases[] = {
        {1, 14, false, 0x04, 0x04}, // 20 channels: outputs from point 12
        {0, 9, true, 0x08, 0x00},   // 10 channels: outputs from point 6
        {1, 12, true, 0x01, 0x00},  {1, 19, false, 0x80, 0x80}, {0, 6, false, 0x01, 0x01},
    };
    // Byte 3 is the output's bit, counted from the first output. Byte 4 sets that bit only when
    // the point is off now. Point 19 is bit 7 (0x80) and, being off, also sets 0x80 in byte 4;
    // point 9 on ten channels is 0x08 and, being on, leaves byte 4 at 0.
    for (const Case &c : cases) {
        TFtuRec u;
        u.address = 7;
        u.size = c.size;
        u.yx[size_t(c.point)].state = c.on;
        const auto f = BuildControlFrame(u, c.point);
        ASSERT_TRUE(f) << c.point;
        EXPECT_EQ((*f)[1], 7);
        EXPECT_EQ((*f)[2], 0x13);
        EXPECT_EQ((*f)[3], c.b3) << c.point;
        EXPECT_EQ((*f)[4], c.b4) << c.point;
        // Byte 25 carries the frame checksum.
        EXPECT_EQ((*f)[25], FrameChecksum(*f));
    }
    // Points that are not outputs have no bit in the frame.
    TFtuRec ten;
    // Ten-channel units have outputs 6 to 9 only, and twenty-channel units 12 to 19.
    ten.size = 0;
    EXPECT_FALSE(BuildControlFrame(ten, 5));
    EXPECT_FALSE(BuildControlFrame(ten, 10));
    TFtuRec twenty;
    twenty.size = 1;
    EXPECT_FALSE(BuildControlFrame(twenty, 11));
    EXPECT_FALSE(BuildControlFrame(twenty, 20));
}

TEST(ControlPassword, ThreeWrongPasswordsExhaustTheDialog)
{
    FakePrompt prompt;
    PasswordCheck check("4826");
    // Each wrong try is reported. The second also warns that one try is left, and the third
    // exhausts the check, which lets the dialog close.
    check.reset();
    EXPECT_EQ(check.submit("1111", prompt), PasswordCheck::Result::Invalid);
    EXPECT_FALSE(check.mayClose());
    // The trailing space is not trimmed, so this try fails.
    EXPECT_EQ(check.submit("4826 ", prompt), PasswordCheck::Result::Invalid);
    EXPECT_EQ(check.submit("", prompt), PasswordCheck::Result::Exhausted);
    EXPECT_TRUE(check.mayClose());
    EXPECT_EQ(prompt.texts(), (QStringList{"Password is invalid !", "Password is invalid !", "You have only once !",
                                           "Password is invalid !", "You have no chance !"}));

    // Exact and case-sensitive; a fresh show resets the count.
    FakePrompt p2;
    PasswordCheck word("Abc");
    EXPECT_EQ(word.submit("abc", p2), PasswordCheck::Result::Invalid);
    // reset starts the count again from zero.
    word.reset();
    EXPECT_EQ(word.attempts(), 0);
    EXPECT_EQ(word.submit("Abc", p2), PasswordCheck::Result::Accepted);
    EXPECT_TRUE(word.mayClose());
}

TEST_F(Control, RockerSwitchIsQueuedBehindThePollAndAcknowledged)
{
    // The first poll goes to Feeder at address 4, because the unit cursor moves before each poll.
    sched.advance(400); // the poll of Feeder (cursor advances first)
    ASSERT_EQ(port.writes.size(), 1);
    port.writes.clear();

    // The rocker's Active value becomes the point's state: on -> asks for off.
    ASSERT_TRUE(ctl->iSwitchKindClick(EncodeReference(0, 0, 14), InstrumentKind::Rocker, true));
    // The request carries the point, the unit, the stored password and the state taken from the
    // rocker.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].pointName, "P14");
    EXPECT_EQ(asked[0].unitName, "Pump");
    EXPECT_EQ(asked[0].password, "4826");
    EXPECT_TRUE(asked[0].state);
    EXPECT_EQ(rt->mode(), StationRuntime::ModeSwitchPending);
    EXPECT_EQ(rt->status().panelText(1), "Control Send ..");
    EXPECT_TRUE(port.writes.isEmpty()) << "queued, not sent";

    // Only the end of the poll in flight lets the queued switch go out.
    port.feed(toBytes(test::DataReplyFrame(4))); // the running poll completes
    ASSERT_EQ(port.writes.size(), 1);
    const Frame sent = frameFrom(port.writes[0]);
    EXPECT_EQ(sent[1], 3);
    EXPECT_EQ(sent[2], 0x13);
    // P14 is bit 2 counted from output 12, giving mask 0x04. The point is on, so state 0x00 asks
    // for off.
    EXPECT_EQ(sent[3], 0x04);
    EXPECT_EQ(sent[4], 0x00);
    // Once the switch is sent, the mode is Polling again while the acknowledgement is awaited.
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);

    port.feed(toBytes(test::AckFrame(3)));
    EXPECT_EQ(rt->status().panelText(1), "control ok!");
    EXPECT_FALSE(rt->poll().switchPending());
    EXPECT_TRUE(sched.isActive("Timer4"));
    EXPECT_FALSE(prompt.saw("Control Faild!"));
    // The operator's command ends with a line in the message list, once.
    ASSERT_FALSE(rt->status().messages().isEmpty());
    EXPECT_TRUE(rt->status().messages().first().endsWith("  " + unit(0).name + "  P14  control ok!"))
        << rt->status().messages().first().toStdString();
    // A repeated acknowledgement adds no second line.
    port.feed(toBytes(test::AckFrame(3)));
    EXPECT_EQ(rt->status().messages().filter("control ok!").size(), 1);
}

TEST_F(Control, RefusedCommandsSendNothing)
{
    // Not enabled for control, and enabled but below the first output.
    unit(0).yx[13].controlEnabled = false;
    // Point 13 loses its enable flag, and point 2 is enabled but below output 12, so both get the
    // same refusal.
    EXPECT_FALSE(ctl->iSwitchKindClick(EncodeReference(0, 0, 13), InstrumentKind::Rotary, false));
    EXPECT_FALSE(ctl->iSwitchKindClick(EncodeReference(0, 0, 2), InstrumentKind::Rotary, false));
    EXPECT_EQ(prompt.texts(), (QStringList{"Not a control point", "Not a control point"}));
    // Another instrument kind, a reference beyond the units.
    EXPECT_FALSE(ctl->iSwitchKindClick(EncodeReference(0, 0, 14), InstrumentKind::Knob, false));
    EXPECT_FALSE(ctl->iSwitchKindClick(EncodeReference(0, 5, 14), InstrumentKind::Rotary, false));
    EXPECT_TRUE(asked.isEmpty());

    // The password dialog closed without OK (three wrong passwords).
    passwordOk = false;
    // After a dialog closed without OK, nothing is queued and polling goes on with no switch frame
    // in the next five seconds.
    EXPECT_FALSE(ctl->ControlPointClick(0, 1, 9));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
    EXPECT_FALSE(rt->poll().switchPending());
    sched.advance(5000);
    for (const QByteArray &w : std::as_const(port.writes))
        EXPECT_NE(uint8_t(w[2]), 0x13);
}

TEST_F(Control, PopUpControlSwitchesToTheOppositeState)
{
    // Feeder point 9 is on: bit 3 counted from output 6 gives mask 0x08, and state 0x00 turns it
    // off.
    unit(1).yx[9].state = true;
    ASSERT_TRUE(ctl->ControlPointClick(0, 1, 9));
    EXPECT_EQ(rt->poll().switchFrame()[1], 4);
    EXPECT_EQ(rt->poll().switchFrame()[3], 0x08);
    EXPECT_EQ(rt->poll().switchFrame()[4], 0x00);
}

TEST_F(Control, UnacknowledgedSwitchIsResentThenReportedAndPollingResumes)
{
    // The switch for Pump P14 is queued and never acknowledged.
    ASSERT_TRUE(ctl->ControlPointClick(0, 0, 14));
    const QByteArray sw = toBytes(rt->poll().switchFrame());
    int failures = 0;
    QObject::connect(rt.get(), &StationRuntime::controlFailed, [&] { ++failures; });
    QStringList panels;
    // Collects the retry texts of panel 1, one per send.
    QObject::connect(rt.get(), &StationRuntime::statusTextChanged, [&](int p, const QString &t) {
        if (p == 1 && t.startsWith("Control Send times"))
            panels << t;
    });
    // 30 s of scheduler time covers every resend and the failure.
    sched.advance(30000);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(prompt.saw("Control Faild!"));
    EXPECT_EQ(count(sw), panels.size()) << "one send per counted retry";
    EXPECT_GE(count(sw), 10);
    // The last retry text carries the total number of sends.
    EXPECT_EQ(panels.last(), QString("Control Send times[%1]").arg(count(sw)));
    EXPECT_FALSE(rt->poll().switchPending());
    // Polls of Feeder (address 4) appear again after the failure.
    EXPECT_GT(count(toBytes(BuildReadDataFrame(4))), 0) << "polling resumed";
    EXPECT_EQ(rt->status().messages().filter("  P14  Control Faild!").size(), 1);
}

TEST_F(Control, SwitchHeldFlagFollowsTheMouse)
{
    // Reference (0,1,7) is Feeder, so only its flag changes.
    ctl->iSwitchKindMouseDown(EncodeReference(0, 1, 7));
    EXPECT_TRUE(unit(1).switchHeld);
    EXPECT_FALSE(unit(0).switchHeld);
    ctl->iSwitchKindMouseUp(EncodeReference(0, 1, 7));
    EXPECT_FALSE(unit(1).switchHeld);
    ctl->iSwitchKindMouseDown(EncodeReference(0, 9, 7)); // no such unit: no effect, no crash
}

TEST(ControlKnob, ValuesAndRecordBytesByBlockType)
{
    struct Case {
        int type;
        double position;
        int32_t value;
    } cases[] = {
        {7, 12.345, 1234},    {12, 0.125, 12}, {11, 0.135, 14}, // halves to even
        {14, 123456, 123456}, {15, 2.5, 2},    {17, 9.96, 100}, {17, 10.5, 100}, {17, 4.25, 42},
    };
    // Types 7, 11 and 12 scale by 100, types 14 and 15 keep the value, and type 17 scales by 10.
    // Halves go to the even neighbour (12.5 gives 12, 13.5 gives 14, 42.5 gives 42), and 10.5 (105
    // tenths) gives 100, as 9.96 does.
    for (const Case &c : cases)
        EXPECT_EQ(KnobValueFor(c.type, c.position), c.value) << c.type << " " << c.position;
    // Type 1 takes no knob value.
    EXPECT_FALSE(KnobValueFor(1, 3.0));

    Frame r = test::RecordFrame(3, 0, 7);
    // Timer values go to bytes 10 and 11 as BCD, so 1234 becomes 12 34.
    PutTimerValue(r, 1234);
    EXPECT_EQ(r[10], 0x12);
    EXPECT_EQ(r[11], 0x34);
    // Counter values fill bytes 9 to 11, so 123456 becomes 12 34 56.
    PutCounterValue(r, 123456);
    EXPECT_EQ(r[9], 0x12);
    EXPECT_EQ(r[10], 0x34);
    EXPECT_EQ(r[11], 0x56);

    // With byte 5 at 0xFF and byte 7 at 0x01, the threshold goes to byte 10 and byte 11 is
    // cleared. With byte 5 at 0x02 and byte 7 at 0x00, it goes to byte 11. Byte 7 at 0x03, or a
    // record of another type, takes none.
    Frame c10 = test::RecordFrame(3, 0, 17, {{5, 0xFF}, {7, 0x01}});
    ASSERT_TRUE(PutComparatorValue(c10, 100));
    EXPECT_EQ(c10[10], 100);
    EXPECT_EQ(c10[11], 0);
    Frame c11 = test::RecordFrame(3, 0, 17, {{5, 0x02}, {7, 0x00}});
    ASSERT_TRUE(PutComparatorValue(c11, 55));
    EXPECT_EQ(c11[11], 55);
    Frame none = test::RecordFrame(3, 0, 17, {{5, 0x02}, {7, 0x03}});
    EXPECT_FALSE(PutComparatorValue(none, 55));
    Frame notComparator = test::RecordFrame(3, 0, 7);
    EXPECT_FALSE(PutComparatorValue(notComparator, 55));

    // Decimals follow the display: none for counters, one for comparators, two for type 8.
    EXPECT_EQ(KnobDecimals(14), 0);
    EXPECT_EQ(KnobDecimals(17), 1);
    EXPECT_EQ(KnobDecimals(8), 2);
    // A comparator parameter of 80 tenths puts the knob at 8.0 on a scale up to 10.
    const KnobSetup cmp = KnobSetupFor(TBlockRec{17, 0, 0, 80});
    EXPECT_DOUBLE_EQ(cmp.maximum, 10);
    EXPECT_DOUBLE_EQ(cmp.position, 8.0);
}

TEST_F(Control, KnobWriteReadsModifiesAndWritesTheRecord)
{
    // Records the position where the knob was pressed, which a cancel returns to.
    ctl->iKnob1MouseDown(0.5);
    // Reference (0,0,1) is the counter, so it shows no decimals.
    const auto shown = ctl->iIoCompKnobPositionChange(EncodeReference(0, 0, 1), 1234.0);
    EXPECT_EQ(shown.decimals, 0);
    EXPECT_EQ(shown.text, "1234");

    prompt.queue(PromptAnswer::Yes);
    ASSERT_TRUE(ctl->iIoCompKnobPositionChangeFinished(EncodeReference(0, 0, 1), 123456));
    // the question as it was, then the point and the new value
    EXPECT_EQ(prompt.lastText(), "Are you sure ?\nPump, block 2: set to 123456");
    EXPECT_EQ(rt->mode(), StationRuntime::ModeParamWrite);
    // The model takes the new value before the unit has confirmed it.
    EXPECT_EQ(rt->model().blocks[0][1].parameter, 123456);
    // The counter's record is read at its stored position 2: 2 * 20 + 32 = 72.
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], toBytes(BuildReadRecordFrame(3, 2, 2)));

    // Only bytes 9 to 11 of the reply record change; byte 15 (0x77) shows the rest is sent back
    // unchanged.
    port.feed(toBytes(test::RecordFrame(3, 2, 14, {{9, 0x00}, {10, 0x00}, {11, 0x10}, {15, 0x77}})));
    ASSERT_EQ(port.writes.size(), 2);
    const Frame w = frameFrom(port.writes[1]);
    // Command 0x0D writes the record at address 72 (position 2), keeping block type 14 in byte 4.
    EXPECT_EQ(w[2], 0x0D);
    EXPECT_EQ(w[4], 14);
    EXPECT_EQ(w[9], 0x12);
    EXPECT_EQ(w[10], 0x34);
    EXPECT_EQ(w[11], 0x56);
    EXPECT_EQ(w[15], 0x77) << "the rest of the record is kept";
    EXPECT_EQ(w[23], 0);
    EXPECT_EQ(w[24], 72);
    EXPECT_EQ(w[25], FrameChecksum(w));

    // The reply to a repeated read arriving after the write is no answer to it.
    port.feed(toBytes(test::RecordFrame(3, 2, 14)));
    EXPECT_EQ(port.writes.size(), 2);
    EXPECT_TRUE(rt->status().messages().isEmpty());
    EXPECT_EQ(rt->mode(), StationRuntime::ModeParamWrite);

    // The acknowledgement ends the write; its message and prompt appear once events are processed.
    port.feed(toBytes(test::AckFrame(3)));
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
    EXPECT_TRUE(sched.isActive("Timer4"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rt->status().messages().value(0), "set data ok");
    EXPECT_EQ(prompt.lastText(), "set data ok");
}

TEST_F(Control, KnobWriteRefusedOrCancelled)
{
    // Refused by the unit.
    prompt.queue(PromptAnswer::Yes);
    // 12.345 on a timer becomes 1234, so after the read the write carries BCD 12 34 in bytes 10
    // and 11.
    ASSERT_TRUE(ctl->ApplyKnobValue(EncodeReference(0, 0, 0), 12.345));
    port.feed(toBytes(test::RecordFrame(3, 0, 7, {{9, 4}})));
    const Frame w = frameFrom(port.writes.last());
    EXPECT_EQ(w[10], 0x12);
    EXPECT_EQ(w[11], 0x34);
    // An acknowledgement with 0xFE in byte 2, resealed so its checksum holds, counts as a refusal.
    Frame refused = test::AckFrame(3);
    refused[2] = 0xFE;
    SealFrame(refused);
    port.feed(toBytes(refused));
    QCoreApplication::processEvents();
    EXPECT_EQ(rt->status().messages().value(0), "set data error");
    EXPECT_FALSE(prompt.saw("set data ok"));
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);

    // Cancelled: nothing sent, the knob goes back, polling resumes.
    port.writes.clear();
    ctl->iKnob1MouseDown(0.5);
    int hidden = 0;
    QObject::connect(ctl.get(), &RemoteControl::knobDisplayHidden, [&] { ++hidden; });
    // With no Yes queued, the write is declined. The knob goes back to the pressed position 0.5,
    // and the block keeps the 1234 stored by the first write.
    EXPECT_FALSE(ctl->iIoCompKnobPositionChangeFinished(EncodeReference(0, 0, 0), 3.0));
    EXPECT_DOUBLE_EQ(ctl->knobDownPosition(), 0.5);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(rt->model().blocks[0][0].parameter, 1234);
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_TRUE(sched.isActive("Timer4"));
}

TEST_F(Control, ComparatorWithoutThresholdByteWritesNothing)
{
    prompt.queue(PromptAnswer::Yes);
    // 9.96 gives 100 tenths. The model's parameter stays 80, but its time unit reads 1 afterwards.
    ASSERT_TRUE(ctl->ApplyKnobValue(EncodeReference(0, 0, 2), 9.96));
    EXPECT_EQ(ctl->valueToWrite(), 100);
    EXPECT_EQ(rt->model().blocks[0][2].parameter, 80) << "the comparator's parameter is not changed";
    EXPECT_FLOAT_EQ(rt->model().blocks[0][2].timeUnit, 1);
    // Byte 5 at 0x02 with byte 7 at 0x03 gives no threshold byte, so no write is made and the
    // runtime returns to polling with Timer6 off.
    port.feed(toBytes(test::RecordFrame(3, 3, 17, {{5, 0x02}, {7, 0x03}})));
    EXPECT_EQ(port.writes.size(), 1) << "only the read";
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
    EXPECT_FALSE(sched.isActive("Timer6"));
    EXPECT_TRUE(sched.isActive("Timer4"));
}

TEST_F(Control, UnansweredParameterReadGivesUpAndStrayRecordsAreNotWritten)
{
    prompt.queue(PromptAnswer::Yes);
    // 1.0 on the timer gives 100 to write, shown in the question as 1.00.
    ASSERT_TRUE(ctl->ApplyKnobValue(EncodeReference(0, 0, 0), 1.0));
    const QByteArray read = port.writes[0];
    // The read of record 0 is never answered. After the send and eleven resends, the write is
    // dropped without a message.
    sched.advance(30000);
    EXPECT_EQ(count(read), 12);
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
    EXPECT_TRUE(prompt.texts() == QStringList{"Are you sure ?\nPump, block 1: set to 1.00"}) << "no message";

    // A record of another block arriving while polling is not written back.
    port.writes.clear();
    // A record at position 3, fed straight to the poll handler, does not match the confirmed
    // block.
    rt->poll().HandleDataReply(test::RecordFrame(3, 3, 7).data(), 26);
    for (const QByteArray &w : std::as_const(port.writes))
        EXPECT_NE(uint8_t(w[2]), 0x0D);
    // The late record of the confirmed block is.
    rt->poll().HandleDataReply(test::RecordFrame(3, 0, 7).data(), 26);
    auto write =
        std::find_if(port.writes.begin(), port.writes.end(), [](const QByteArray &w) { return uint8_t(w[2]) == 0x0D; });
    ASSERT_NE(write, port.writes.end());
    EXPECT_EQ(uint8_t((*write)[10]), 0x01);
}

TEST_F(Control, SetClockOfAllUnits)
{
    // Answering No sends nothing.
    prompt.queue(PromptAnswer::No);
    EXPECT_FALSE(ctl->SysSetTimeCmdExecute());
    EXPECT_EQ(prompt.lastText(), "Set all QEL time?");
    EXPECT_TRUE(port.writes.isEmpty());

    prompt.queue(PromptAnswer::Yes);
    ASSERT_TRUE(ctl->SysSetTimeCmdExecute());
    ASSERT_EQ(port.writes.size(), 1);
    const Frame f = frameFrom(port.writes[0]);
    // Address 0xFF sends a single frame to every unit, with command 0x07.
    EXPECT_EQ(f[1], 0xFF);
    EXPECT_EQ(f[2], 0x07);
    // The scheduler's clock: Tuesday 2008-03-25 14:07:09.
    EXPECT_EQ(port.writes[0].mid(3, 7), QByteArray::fromHex("09071425030208"));
    // Half a second later, polling runs again.
    sched.advance(500);
    EXPECT_TRUE(sched.isActive("Timer4"));
}

TEST_F(Control, SwitchIgnoredByAUnitThatAnswersItsPollsIsResentThenGivenUp)
{
    // Lets the first poll go out before the switch is queued.
    sched.advance(400);
    ASSERT_TRUE(ctl->ControlPointClick(0, 0, 14));
    const QByteArray sw = toBytes(rt->poll().switchFrame());
    int failures = 0;
    QObject::connect(rt.get(), &StationRuntime::controlFailed, [&] { ++failures; });
    // Every poll is answered at once; the switch never is.
    int answered = 0;
    // In 100 ms steps for up to a minute, each poll frame (command 0x09) gets a data reply
    // whenever one is awaited, until controlFailed fires.
    for (int step = 0; step < 600 && failures == 0; ++step) {
        if (!port.writes.isEmpty() && uint8_t(port.writes.last()[2]) == 0x09 && rt->poll().awaitingReply()) {
            port.feed(toBytes(test::DataReplyFrame(uint8_t(port.writes.last()[1]))));
            ++answered;
        }
        sched.advance(100);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(prompt.saw("Control Faild!"));
    EXPECT_EQ(count(sw), 12) << "the send and eleven resends";
    EXPECT_FALSE(rt->poll().switchPending());
    const int polls = answered;
    // Twenty more steps of answered polls show that polling continues and the switch is not sent
    // again.
    for (int step = 0; step < 20; ++step) {
        if (uint8_t(port.writes.last()[2]) == 0x09 && rt->poll().awaitingReply()) {
            port.feed(toBytes(test::DataReplyFrame(uint8_t(port.writes.last()[1]))));
            ++answered;
        }
        sched.advance(100);
    }
    EXPECT_GT(answered, polls) << "polling goes on";
    EXPECT_EQ(count(sw), 12);
}
