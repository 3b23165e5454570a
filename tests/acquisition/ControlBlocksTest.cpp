// Reading a unit's block program, its analysis, and single block re-reads,
// over the fake port.

#include "acquisition/BlockProgram.h"
#include "acquisition/RemoteControl.h"
#include "acquisition/StationRuntime.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/FakeStation.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Builds the plant for these tests: one station on COM1 holding the unit "Pump" at address 3, with
// a stored block list for group 0 that a program read must either replace or keep.
PointModel blockPlant()
{
    PointModel m = test::OneStationPlant("Works", "COM1", {test::PlantUnit("Pump", 3, 1)});
    // Each TBlockRec is given as type, record position, time unit and parameter. The failed-read
    // test relies on the second entry being type 16 at position 1.
    m.blocks = {{TBlockRec{7, 0, 4, 50}, TBlockRec{16, 1, 0, 0}, TBlockRec{14, 3, 0, 10}, TBlockRec{17, 4, 0, 80}}};
    return m;
}

// A record of the unit at address 3.
Frame rec(uint8_t type, std::initializer_list<std::pair<int, uint8_t>> bytes = {}, int position = 0)
{
    // The unit address is always 3 and position picks the record slot, so the same helper forms
    // the replies for whole-program and single block reads.
    return test::RecordFrame(3, position, type, bytes);
}

// Reads the 16-bit record address sent big-endian in bytes 23 and 24. A record's address is its
// position times 20 plus 32, so position 0 is 32 and position 127 is 2572.
int recordAddress(const QByteArray &w)
{
    return (uint8_t(w[23]) << 8) | uint8_t(w[24]);
}

// Creates the runtime, installs the plant, then builds a RemoteControl and a BlockProgram on top
// of it; the program takes the control, so the control must exist first.
class Blocks : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        makeRuntime();
        rt->InstallPointModel(blockPlant());
        ctl = std::make_unique<RemoteControl>(*rt, sched, sched, prompt);
        prog = std::make_unique<BlockProgram>(*rt, *ctl, sched, prompt, plant.path());
        // Drops whatever setup sent, so each test counts only its own frames.
        port.writes.clear();
    }
    // Group 0 of the running model, where both program reads and single block reads store their
    // result.
    TBlocks &blocks() { return rt->model().blocks[0]; }

    std::unique_ptr<RemoteControl> ctl;
    std::unique_ptr<BlockProgram> prog;
};

} // namespace

TEST(BlockAnalysis, RecordsBecomeBlocks)
{
    // Time Clock blocks span every later record of their group.
    const auto clock = AnalyzeRecords({rec(16, {{8, 5}}), rec(16, {{8, 5}}), rec(1, {{8, 0}})});
    // The second type-16 record has the same byte 8 (5) as the first and joins it, so the AND
    // record at position 2 becomes block number 2.
    ASSERT_EQ(clock.size(), 2u);
    EXPECT_EQ(clock[0].type, 16);
    EXPECT_EQ(clock[0].position, 0);
    EXPECT_EQ(clock[1].number, 2);
    EXPECT_EQ(clock[1].position, 2);
    EXPECT_EQ(BlockTypeName(clock[1].type), "AND");

    const auto r =
        AnalyzeRecords({rec(8, {{9, 2}, {10, 0x01}, {11, 0x30}}), rec(14, {{9, 0x00}, {10, 0x12}, {11, 0x34}}),
                        rec(17, {{9, 4}, {10, 0x33}, {11, 0x45}}), rec(42, {{9, 1}, {11, 0x07}})});
    // Type 8 takes its time unit from byte 9 and a BCD parameter from bytes 10 and 11, so 0x01
    // 0x30 gives 130. The counter reads all three bytes as BCD, so 00 12 34 gives 1234. The
    // comparator ignores byte 9 and keeps byte 11 raw, so 0x45 gives 69.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].timeUnit, 2);
    EXPECT_EQ(r[0].parameter, 130);
    EXPECT_EQ(r[1].timeUnit, 0);
    EXPECT_EQ(r[1].parameter, 1234);
    EXPECT_EQ(r[2].timeUnit, 0);
    EXPECT_EQ(r[2].parameter, 0x45) << "the comparator threshold byte as it is";
    EXPECT_EQ(r[3].parameter, 7);
    EXPECT_EQ(BlockListLine(TAnalyzeResult{3, 0, 14, 0, 0}), "B3 [Up counter]");
    EXPECT_EQ(BlockListLine(r[3]), "B4 []") << "unknown types have an empty name";
    EXPECT_EQ(BlockTypeName(10), "Step On/ Step Off Relays");
    EXPECT_EQ(BlockTypeName(0), "");

    // Timer parameters show in hundredths (130 gives 1.3), followed by " H", " M" or " S" for time
    // units 1, 2 and 4 and by nothing for 3. Counters show as they are, and comparators show in
    // tenths with " V" (45 gives 4.5).
    struct Shown {
        TBlockRec block;
        double value;
        const char *units;
    } shown[] = {{{8, 0, 2, 130}, 1.3, " M"}, {{7, 0, 1, 250}, 2.5, " H"},  {{7, 0, 4, 5}, 0.05, " S"},
                 {{7, 0, 3, 5}, 0.05, ""},    {{14, 0, 0, 1234}, 1234, ""}, {{17, 0, 0, 45}, 4.5, " V"}};
    for (const Shown &s : shown) {
        const BlockDisplay d = BlockDisplayValue(s.block);
        EXPECT_DOUBLE_EQ(d.value, s.value);
        EXPECT_EQ(d.units, s.units);
    }
}

TEST_F(Blocks, WholeProgramReadStopsAtTheEndRecord)
{
    QStringList lines;
    int readUnit = -1;
    int progressMax = 0, progressPos = -1;
    QObject::connect(prog.get(), &BlockProgram::programRead, [&](int unit, const QStringList &l) {
        lines = l;
        readUnit = unit;
    });
    QObject::connect(prog.get(), &BlockProgram::progressChanged, [&](int p, int m) {
        progressPos = p;
        progressMax = m;
    });
    // Reads group 0 of the unit at address 3; the runtime leaves polling at once.
    prog->ReadProgram(3, 0);
    EXPECT_EQ(rt->mode(), StationRuntime::ModeProgramRead);
    // One read is queued per record slot, positions 0 to 127, yet only the access request goes out
    // before the unit acknowledges it.
    ASSERT_EQ(prog->readQueue().size(), 128);
    EXPECT_EQ(recordAddress(toBytes(prog->readQueue().last())), 128 * 20 + 12);
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], toBytes(BuildProgramAccessFrame(3, true)));

    port.feed(test::Ack(3));
    EXPECT_EQ(rt->status().panelText(1), "read ok!");
    // Bytes 9 to 11 give time unit 4 and the BCD parameter 0x0050, that is 50, as checked below.
    port.feed(toBytes(rec(7, {{9, 4}, {10, 0x00}, {11, 0x50}}, 0)));
    port.feed(toBytes(rec(16, {{8, 2}}, 1)));
    // The 0xFF record ends the program, so progress jumps to the full queue and no slot after
    // position 2 is read.
    port.feed(toBytes(rec(0xFF, {}, 2)));
    EXPECT_EQ(progressPos, 128);
    EXPECT_EQ(progressMax, 128);

    QList<int> readAddresses;
    for (const QByteArray &w : std::as_const(port.writes))
        if (uint8_t(w[2]) == 0x0E)
            readAddresses << recordAddress(w);
    // Three reads were sent, for positions 0 to 2. The end record itself becomes neither a block
    // nor a list line.
    EXPECT_EQ(readAddresses, (QList<int>{32, 52, 72}));
    EXPECT_EQ(readUnit, 0);
    EXPECT_EQ(lines, (QStringList{"B1 [On Delay]", "B2 [Time Clock]"}));
    ASSERT_EQ(blocks().size(), 2u);
    EXPECT_EQ(blocks()[0].type, 7);
    EXPECT_FLOAT_EQ(blocks()[0].timeUnit, 4);
    EXPECT_EQ(blocks()[0].parameter, 50);
    EXPECT_EQ(blocks()[1].position, 1);

    // debug.txt holds one line per received record: its position, then its bytes in hex.
    const QList<QByteArray> debug = plant.read("debug.txt").split('\n');
    ASSERT_GE(debug.size(), 2);
    EXPECT_TRUE(debug[0].startsWith("0 : AA 03 0E 00 07 00 00 00 00 04 00 50")) << debug[0].toStdString();
    EXPECT_TRUE(debug[1].startsWith("1 : AA 03 0E 00 10")) << debug[1].toStdString();

    // The access is released afterwards; its acknowledgement sends nothing.
    port.writes.clear();
    // The release goes out from the event loop, not straight from the end record's handler.
    QCoreApplication::processEvents();
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], toBytes(BuildProgramAccessFrame(3, false)));
    port.feed(test::Ack(3));
    EXPECT_EQ(port.writes.size(), 1);
    EXPECT_EQ(rt->mode(), StationRuntime::ModeProgramRead) << "until the editor resumes acquisition";
    sched.advance(10000);
    EXPECT_EQ(port.writes.size(), 1) << "no supervision resends after the release";
}

TEST_F(Blocks, UnansweredReleaseIsNoReadError)
{
    int failed = 0;
    QObject::connect(prog.get(), &BlockProgram::readFailed, [&] { ++failed; });
    prog->ReadProgram(3, 0);
    port.feed(test::Ack(3));
    port.feed(toBytes(rec(1, {}, 0)));
    port.feed(toBytes(rec(0xFF, {}, 1)));
    QCoreApplication::processEvents(); // the release goes out and stays unanswered
    sched.advance(60000);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(prompt.saw("Read block error!"));
    EXPECT_EQ(blocks().size(), 1u);
}

TEST_F(Blocks, ProgramWithoutEndRecordEndsAfterTheQueue)
{
    // With no 0xFF record, every queued slot is read and each of the 128 records becomes a block.
    prog->ReadProgram(3, 0);
    port.feed(test::Ack(3));
    for (int i = 0; i < 128; ++i)
        port.feed(toBytes(rec(1, {}, i)));
    EXPECT_EQ(blocks().size(), 128u);
    EXPECT_EQ(prog->records().size(), 128);
}

TEST_F(Blocks, SilentUnitEndsTheReadWithAnErrorAndKeepsTheBlockList)
{
    // A copy of the stored list, kept to show that a read cut short does not replace it.
    const TBlocks before = blocks();
    int failed = 0;
    QObject::connect(prog.get(), &BlockProgram::readFailed, [&] { ++failed; });
    prog->ReadProgram(3, 0);
    port.feed(test::Ack(3));
    port.feed(toBytes(rec(7, {}, 0)));
    // The unit stays silent after the first record, and a minute of scheduler time runs out the
    // read's wait.
    sched.advance(60000);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(prompt.texts(), QStringList{"Read block error!"});
    ASSERT_EQ(blocks().size(), before.size());
    EXPECT_EQ(blocks()[1].type, 16);
    EXPECT_FALSE(prog->reading());
}

TEST_F(Blocks, SingleBlockReadUpdatesSavesAndShows)
{
    // Declining the question sends nothing and leaves the polling timer Timer4 running.
    prompt.queue(PromptAnswer::No);
    EXPECT_FALSE(prog->ReadSingleBlock(EncodeReference(0, 0, 2)));
    EXPECT_EQ(prompt.lastText(), "Are you sure read block ?");
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_TRUE(sched.isActive("Timer4"));

    QList<std::tuple<int, double, QString>> shown;
    QObject::connect(prog.get(), &BlockProgram::blockValueShown, [&](int ref, double v, const QString &u) {
        shown.append({ref, v, u});
    });
    prompt.queue(PromptAnswer::Yes);
    // Reference (0,0,2) is the third block, the up counter stored at record position 3.
    ASSERT_TRUE(prog->ReadSingleBlock(EncodeReference(0, 0, 2)));
    EXPECT_EQ(rt->mode(), StationRuntime::ModeSingleBlockRead);
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], toBytes(BuildReadRecordFrame(3, 3, 3))) << "the counter's record position";
    // The reply's type replaces the stored type, and bytes 9 to 11 are read as BCD, so 00 12 34
    // gives 1234.
    port.feed(toBytes(rec(15, {{9, 0x00}, {10, 0x12}, {11, 0x34}}, 3)));
    EXPECT_EQ(blocks()[2].type, 15);
    EXPECT_EQ(blocks()[2].parameter, 1234);
    EXPECT_EQ(rt->status().panelText(1), " read !");
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], std::make_tuple(EncodeReference(0, 0, 2), 1234.0, QString()));
    // The updated list is saved to Blocks.inf in the plant folder and decodes back with the new
    // parameter.
    ASSERT_TRUE(QFile::exists(plant.file("Blocks.inf")));
    EXPECT_EQ(DecodeBlocksFile(plant.read("Blocks.inf"))[0][2].parameter, 1234);
    sched.advance(500);
    EXPECT_TRUE(sched.isActive("Timer4")) << "the supervision resumes polling";

    // The comparator takes byte 10 when byte 5 marks it, else byte 11.
    prompt.queue(PromptAnswer::Yes);
    ASSERT_TRUE(prog->ReadSingleBlock(EncodeReference(0, 0, 3)));
    // Byte 5 is 0xFF, so the threshold is byte 10 (66), shown in tenths as 6.6 with " V".
    port.feed(toBytes(rec(17, {{5, 0xFF}, {10, 66}, {11, 77}}, 4)));
    EXPECT_EQ(blocks()[3].parameter, 66);
    EXPECT_EQ(shown.last(), std::make_tuple(EncodeReference(0, 0, 3), 6.6, QString(" V")));
}
