/*
 * Tests the qelsim simulator in-process. A SimPlant parsed from JSON feeds a QelSimulator, which
 * is driven three ways: respond() turns one request's bytes into a list of timed chunks, receive()
 * rebuilds frames from arbitrary batches and emits frameReceived, and command() applies
 * control-channel text and answers "ok" or an error line. Replies are checked byte by byte, with
 * scada::FrameChecksum over a 26-byte reply matching byte 25. Generator positions and toggles
 * advance per reply inside one simulator, and each test builds its own, so no state crosses tests.
 */
#include "QelSimulator.h"
#include "SimLine.h"

#include <QFile>
#include <QTemporaryDir>

#include "acquisition/Frames.h"

#include <gtest/gtest.h>

using namespace qelsim;

namespace {

// One unit at address 3. Analog channel 0 is fixed at 200 and channel 1 ramps 10, 20, 30, then
// back to 10. Bit 1 of byte 5 flips every second reply, and the program has two records, of types
// 7 and 14.
SimPlant onePlant()
{
    SimPlant p;
    QString error;
    const bool ok = SimPlant::fromJson(R"({"replyDelayMs": 7, "units": [
        {"address": 3, "size": 1, "analogMask": 4095,
         "analog": [200, {"ramp": [10, 30, 10]}], "byte5": 129, "byte6": 15, "outputs": 1,
         "toggles": [{"byte": 5, "bit": 1, "every": 2}],
         "program": [{"type": 7, "data": [0, 0, 0, 0, 4, 1, 80]}, {"type": 14, "data": [0,0,0,0,0,1,0]}]}]})",
                                       &p, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return p;
}

// Requests reach the simulator as line bytes, the same form the station writes.
QByteArray req(const scada::Frame &f)
{
    return scada::toBytes(f);
}

} // namespace

TEST(QelSim, DataReplyCarriesMaskInputsAnalogAndAValidChecksum)
{
    QelSimulator sim(onePlant());
    // A read-data request yields one chunk, delayed by the plant's replyDelayMs of 7.
    const QList<Chunk> c = sim.respond(req(scada::BuildReadDataFrame(3)));
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].delayMs, 7);
    const QByteArray r = c[0].bytes;
    ASSERT_EQ(r.size(), 26);
    // 4095 appears little-endian as ff 0f, followed by byte5 0x81 and byte6 0x0f. Channel 0 lands
    // in byte 18, channel 1 in byte 17, and outputs in byte 19.
    EXPECT_EQ(r.left(7).toHex(' '), QByteArray("aa 03 09 ff 0f 81 0f"));
    EXPECT_EQ(uint8_t(r[18]), 200);
    EXPECT_EQ(uint8_t(r[17]), 10);
    EXPECT_EQ(uint8_t(r[19]), 1);
    EXPECT_EQ(uint8_t(r[25]), scada::FrameChecksum(reinterpret_cast<const uint8_t *>(r.constData())));

    // Generators advance and toggles flip per reply.
    const QByteArray r2 = sim.respond(req(scada::BuildReadDataFrame(3)))[0].bytes;
    EXPECT_EQ(uint8_t(r2[17]), 20);
    // The toggle has two replies to wait: replies 1 and 2 carry 0x81, and reply 3 carries 0x81 |
    // 0x02 = 0x83.
    EXPECT_EQ(uint8_t(r2[5]), 0x81);
    const QByteArray r3 = sim.respond(req(scada::BuildReadDataFrame(3)))[0].bytes;
    EXPECT_EQ(uint8_t(r3[17]), 30);
    EXPECT_EQ(uint8_t(r3[5]), 0x83);
    EXPECT_EQ(uint8_t(sim.respond(req(scada::BuildReadDataFrame(3)))[0].bytes[17]), 10);
}

TEST(QelSim, EveryReplyModeChangesAllTwelveChannelsAndTheBitEachReply)
{
    SimPlant p = onePlant();
    QString error;
    for (const char *bad : {"5", "7:1", "5:8", "x:y"})
        EXPECT_FALSE(p.changeEveryReply(bad, &error)) << bad;
    // "6:3" flips bit 3 of byte 6 on every reply, so consecutive replies differ there by 1 << 3 =
    // 0x08.
    ASSERT_TRUE(p.changeEveryReply("6:3", &error)) << error.toStdString();
    QelSimulator sim(p);
    QByteArray previous = sim.respond(req(scada::BuildReadDataFrame(3)))[0].bytes;
    for (int n = 0; n < 300; ++n) { // past the ramps' wrap
        const QByteArray r = sim.respond(req(scada::BuildReadDataFrame(3)))[0].bytes;
        // Bytes 7..18 are the twelve analog channels, and each one must change from one reply to
        // the next.
        for (int i = 7; i <= 18; ++i)
            ASSERT_NE(r[i], previous[i]) << "reply " << n << " byte " << i;
        ASSERT_EQ(uint8_t(r[6]) ^ uint8_t(previous[6]), 0x08) << "reply " << n;
        previous = r;
    }
}

TEST(QelSim, CommandsOtherThanReadData)
{
    QelSimulator sim(onePlant());
    // Switch output bit 2 on: acknowledged, outputs changed under the mask only.
    QList<Chunk> c = sim.respond(req(scada::BuildSwitchFrame(3, 0x05, 0x04)));
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(uint8_t(c[0].bytes[2]), 0xFD);
    // Only the masked bits take the new value: outputs (1 & ~0x05) | (0x04 & 0x05) = 0x04, so bit
    // 0 is cleared and bit 2 is set.
    EXPECT_EQ(sim.plant().units[0].outputs, 0x04);

    // Clock to all units: no reply.
    EXPECT_TRUE(sim.respond(req(scada::BuildSetClockFrame(QDateTime(QDate(2008, 3, 25), QTime(14, 7, 9))))).isEmpty());
    // The clock frame goes to all units, so it gets no reply but still sets every unit's clock.
    EXPECT_EQ(sim.plant().units[0].clock, QDateTime(QDate(2008, 3, 25), QTime(14, 7, 9)));

    EXPECT_EQ(uint8_t(sim.respond(req(scada::BuildProgramAccessFrame(3, true)))[0].bytes[2]), 0xFD);
    EXPECT_TRUE(sim.plant().units[0].programAccess);

    // Records: 0 and 1 are the program, 2 is its end.
    QByteArray rec = sim.respond(req(scada::BuildReadRecordFrame(3, 0)))[0].bytes;
    EXPECT_EQ(uint8_t(rec[2]), 0x0E);
    EXPECT_EQ(uint8_t(rec[4]), 7);
    EXPECT_EQ(uint8_t(rec[11]), 80);
    EXPECT_EQ(rec.mid(23, 2).toHex(), QByteArray("0020"));
    // Reading past the last program record gives an end record with 0xFF as its type byte.
    EXPECT_EQ(uint8_t(sim.respond(req(scada::BuildReadRecordFrame(3, 2)))[0].bytes[4]), 0xFF);

    // Write record 0 with a new set value, then read it back.
    scada::Frame w = scada::frameFrom(rec);
    w[11] = 0x42;
    w = scada::BuildWriteRecordFrame(w, 0);
    EXPECT_EQ(uint8_t(sim.respond(req(w))[0].bytes[2]), 0xFD);
    rec = sim.respond(req(scada::BuildReadRecordFrame(3, 0)))[0].bytes;
    EXPECT_EQ(uint8_t(rec[11]), 0x42);

    // Unknown address, damaged request, silent unit: no answer.
    EXPECT_TRUE(sim.respond(req(scada::BuildReadDataFrame(4))).isEmpty());
    QByteArray bad = req(scada::BuildReadDataFrame(3));
    // A wrong checksum makes the request unheard, so there is no reply.
    bad[25] = char(bad[25] + 1);
    EXPECT_TRUE(sim.respond(bad).isEmpty());
    // A silenced unit still receives requests but stays silent.
    EXPECT_EQ(sim.command("silence 3 on"), "ok");
    EXPECT_TRUE(sim.respond(req(scada::BuildReadDataFrame(3))).isEmpty());
}

TEST(QelSim, MisbehaviourNoiseSplitAndBadChecksum)
{
    QelSimulator sim(onePlant());
    // The noise bytes are hex and are sent as a chunk of their own before the reply.
    EXPECT_EQ(sim.command("noise 3 41 54"), "ok");
    EXPECT_EQ(sim.command("split 3 on"), "ok");
    QList<Chunk> c = sim.respond(req(scada::BuildReadDataFrame(3)));
    // With split on, the 26 reply bytes arrive as 10, 10 and 6, each later than the one before.
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0].bytes, QByteArray("AT"));
    EXPECT_EQ(c[1].bytes.size(), 10);
    EXPECT_EQ(c[2].bytes.size(), 10);
    EXPECT_EQ(c[3].bytes.size(), 6);
    EXPECT_LT(c[0].delayMs, c[1].delayMs);
    EXPECT_LT(c[1].delayMs, c[2].delayMs);
    EXPECT_LT(c[2].delayMs, c[3].delayMs);

    // Noise in the reply's own write: ahead of it, inside it, behind it.
    EXPECT_EQ(sim.command("split 3 off"), "ok");
    const QByteArray noise = QByteArray::fromHex("AA5572");
    const QList<QPair<QString, int>> placed = {{"same", 0}, {"inside", 13}, {"after", 26}};
    // The three noise bytes sit at offset 0, 13 or 26 of a single 29-byte write. Removing them
    // leaves an intact reply with a valid checksum.
    for (const auto &[word, at] : placed) {
        SCOPED_TRACE(word.toStdString());
        ASSERT_EQ(sim.command("noise 3 " + word + " AA 55 72"), "ok");
        c = sim.respond(req(scada::BuildReadDataFrame(3)));
        ASSERT_EQ(c.size(), 1);
        ASSERT_EQ(c[0].bytes.size(), 29);
        EXPECT_EQ(c[0].bytes.mid(at, 3), noise);
        const QByteArray reply = QByteArray(c[0].bytes).remove(at, 3);
        EXPECT_EQ(uint8_t(reply[0]), 0xAA);
        EXPECT_EQ(uint8_t(reply[25]), scada::FrameChecksum(reinterpret_cast<const uint8_t *>(reply.constData())));
    }
    // A position word without hex bytes is refused.
    EXPECT_EQ(sim.command("noise 3 inside"), "error: noise needs hex bytes");

    EXPECT_EQ(sim.command("noise 3 off"), "ok");
    EXPECT_EQ(sim.command("badsum 3 on"), "ok");
    // With badsum on, only byte 25 is spoiled, and the frame otherwise stays a full reply.
    const QByteArray r = sim.respond(req(scada::BuildReadDataFrame(3)))[0].bytes;
    EXPECT_NE(uint8_t(r[25]), scada::FrameChecksum(reinterpret_cast<const uint8_t *>(r.constData())));
}

TEST(QelSim, ReceiveAssemblesFramesFromAnyBatching)
{
    QelSimulator sim(onePlant());
    QList<QByteArray> frames;
    QObject::connect(&sim, &QelSimulator::frameReceived, [&](const QByteArray &f) { frames << f; });
    const QByteArray poll = req(scada::BuildReadDataFrame(3));
    // Bytes ahead of a frame start, such as a modem escape and hang-up, are skipped. The first
    // poll is split after 5 bytes, and the second batch both completes it and carries a whole
    // second poll.
    sim.receive(QByteArray("+++ATH0\r") + poll.left(5));
    sim.receive(poll.mid(5) + poll);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0], poll);
    EXPECT_EQ(frames[1], poll);
}

TEST(QelSim, ControlChannelAndPlantErrors)
{
    QelSimulator sim(onePlant());
    const std::pair<const char *, const char *> cases[] = {
        {"input 3 5 1 1", "ok"},
        {"input 3 7 1 0", "error: input ADDR 5|6|19 BIT 0|1"},
        {"analog 3 11 99", "ok"},
        {"analog 3 12 1", "error: analog ADDR 0..11 0..255"},
        {"silence 9 on", "error: no unit with address 9"},
        {"silence 3 maybe", "error: on or off"},
        {"delay 25", "ok"},
        {"frobnicate", "error: unknown or incomplete command"},
    };
    // Each command answers in one line, either "ok" or "error: " with the expected form.
    for (auto [cmd, expected] : cases)
        EXPECT_EQ(sim.command(cmd), expected) << cmd;
    // "input 3 5 1 1" set bit 1 of byte 5 on the initial 0x81, giving 0x83.
    EXPECT_EQ(sim.plant().units[0].byte5, 0x83);
    EXPECT_EQ(sim.plant().units[0].analog[11].valueAt(0), 99);
    EXPECT_EQ(sim.plant().replyDelayMs, 25);

    SimPlant p;
    QString error;
    EXPECT_FALSE(SimPlant::fromJson("{", &p, &error));
    // A duplicate address is named in the error text.
    EXPECT_FALSE(SimPlant::fromJson(R"({"units":[{"address":1},{"address":1}]})", &p, &error));
    EXPECT_EQ(error, "unit address 1 used twice");
    EXPECT_FALSE(SimPlant::fromJson(R"({"units":[{"size":1}]})", &p, &error));
    // Each of these is refused: malformed JSON, a unit without an address, and an unknown
    // generator kind.
    EXPECT_FALSE(SimPlant::fromJson(R"({"units":[{"address":1,"analog":[{"saw":[1]}]}]})", &p, &error));
}

TEST(QelSim, ComPortsEntryIsWrittenBesideOtherLines)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("ComPorts.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Other]\nCOM1=keep\n[Ports]\nCOM2=/dev/ttyUSB0\ncom1=/dev/old\n");
    f.close();
    QString error;
    // The [Other] section's COM1 stays untouched, and COM2 is kept. The lowercase com1 entry is
    // gone, with COM1 and then COM3 following COM2 in [Ports].
    ASSERT_TRUE(SimLine::writeComPorts(dir.path(), 1, "/dev/pts/7", &error));
    ASSERT_TRUE(SimLine::writeComPorts(dir.path(), 3, "/dev/pts/8", &error));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("[Other]\nCOM1=keep\n[Ports]\nCOM2=/dev/ttyUSB0\nCOM1=/dev/pts/7\nCOM3=/dev/pts/8\n"));
}

TEST(QelSim, ExamplePlantParses)
{
    QFile f(QStringLiteral(SCADA_SOURCE_DIR) + "/tools/qelsim/plant-example.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    SimPlant p;
    QString error;
    ASSERT_TRUE(SimPlant::fromJson(f.readAll(), &p, &error)) << error.toStdString();
    // The shipped example plant must keep parsing, with its three units.
    EXPECT_EQ(p.units.size(), 3);
}
