// Batch control: the unit list from the tables, the two batch files, the
// control colours, and the batch command sending every line in turn.

#include "acquisition/GroupControl.h"
#include "acquisition/StationRuntime.h"
#include "common/IniFile.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/FakeStation.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Three units, U0, U1 and U2, at addresses 5, 6 and 7, the addresses the batch lines below encode.
PointModel threeUnits()
{
    PointModel m = test::OneStationPlant("Works", "COM1");
    for (int i = 0; i < 3; ++i)
        m.stations[0].units.push_back(test::PlantUnit(QString("U%1").arg(i), uint8_t(5 + i)));
    return m;
}

} // namespace

TEST(GroupFiles, UnitListFromTheTables)
{
    // BuildQelGroupList reads the FtuTable and YxTable of a fresh plant database.
    TempPlant plant;
    Database db(plant.path());
    ASSERT_TRUE(test::OpenPlantDatabase(db, plant.path()));
    db.insert("FtuTable", {{"Station", "Works"}, {"FtuName", "Pump"}, {"FtuAddress", 5}, {"FtuType", 1}});
    db.insert("FtuTable", {{"Station", "Works"}, {"FtuName", "Feeder"}, {"FtuAddress", 6}, {"FtuType", 0}});
    db.insert("FtuTable", {{"Station", "North"}, {"FtuName", "Twin"}, {"FtuAddress", 7}, {"FtuType", 0}});
    db.insert("FtuTable", {{"Station", "North"}, {"FtuName", "Twin"}, {"FtuAddress", 8}, {"FtuType", 1}});
    // Pump has FtuType 1, so its eight outputs are named from OffIndex 13 to 20.
    for (int off = 1; off <= 20; ++off)
        db.insert("YxTable", {{"FtuName", "Pump"}, {"OffIndex", off}, {"Point", QString("pump%1").arg(off)}});
    // Feeder has FtuType 0 and four outputs, OffIndex 7 to 10.
    for (int off = 7; off <= 9; ++off) // output 3 (OffIndex 10) has no row
        db.insert("YxTable", {{"FtuName", "Feeder"}, {"OffIndex", off}, {"Point", QString("feed%1").arg(off)}});
    // A second row for OffIndex 8 makes that output's name ambiguous.
    db.insert("YxTable", {{"FtuName", "Feeder"}, {"OffIndex", 8}, {"Point", "again"}});

    const QList<QelGroupUnit> units = BuildQelGroupList(db);
    // Every FtuTable row gives a unit, so both Twin rows are listed.
    ASSERT_EQ(units.size(), 4);
    EXPECT_EQ(units[0].name, "Pump");
    EXPECT_EQ(units[0].address, 5);
    EXPECT_EQ(units[0].outputs, 8);
    EXPECT_EQ(units[0].outputNames[0], "pump13");
    EXPECT_EQ(units[0].outputNames[7], "pump20");
    EXPECT_EQ(units[1].outputs, 4);
    EXPECT_EQ(units[1].outputNames[0], "feed7");
    EXPECT_EQ(units[1].outputNames[1], "Not Found") << "two rows";
    EXPECT_EQ(units[1].outputNames[3], "Not Found") << "no row";
    // A name on two rows: no address, no outputs.
    EXPECT_EQ(units[2].address, -1);
    EXPECT_EQ(units[2].outputs, 0);
    // enable starts empty, so a unit built from the tables has no output chosen.
    EXPECT_TRUE(units[0].enable[0].isEmpty());
}

TEST(GroupFiles, PackedLinesAndTheTwoFiles)
{
    // Only "1" sets a bit, while "0" and "" leave it clear. Indexes 0 and 3 of enable give mask 9,
    // and index 0 of state gives mask 1.
    QelGroupUnit eight;
    eight.name = "Pump";
    eight.address = 5;
    eight.outputs = 8;
    eight.checked = true;
    eight.enable = {"1", "0", "", "1"};
    eight.state = {"1", "0", "", "0"};
    EXPECT_EQ(QelListValue(eight), 329985); // 5 * 65536 + 9 * 256 + 1

    // Six entries but four outputs, so both masks are 0x0F: 393216 + 3840 + 15 = 397071.
    QelGroupUnit four;
    four.name = "Feeder";
    four.address = 6;
    four.outputs = 4;
    four.checked = true;
    four.enable = {"1", "1", "1", "1", "1", "1"};
    four.state = {"1", "1", "1", "1", "1", "1"};
    EXPECT_EQ(QelListValue(four), 6 * 65536 + 0x0F * 256 + 0x0F) << "only the unit's outputs count";

    // An unchecked copy, written to the group file but left out of the list file.
    QelGroupUnit unchecked = four;
    unchecked.name = "Spare";
    unchecked.checked = false;

    TempPlant plant;
    // The stale section shows that saving rewrites the whole file.
    plant.write("QelGroup.ini", "[Old]\nStale=1\n");
    ASSERT_TRUE(SaveQelGroup(plant.file("QelGroup.ini"), {eight, unchecked}));
    IniFile ini(plant.file("QelGroup.ini"));
    EXPECT_FALSE(ini.sections().contains("Old"));
    // QelInfo holds the count plus each unit's name, address, output count and checked state.
    // QELnInfo holds each output's enable, state and name, indexed from 0 to outputs minus 1.
    EXPECT_EQ(ini.value("QelInfo", "QelCount"), "2");
    EXPECT_EQ(ini.value("QelInfo", "QEL0Name"), "Pump");
    EXPECT_EQ(ini.value("QelInfo", "QEL0Add"), "5");
    EXPECT_EQ(ini.value("QelInfo", "QEL0Type"), "8");
    EXPECT_EQ(ini.value("QelInfo", "QEL0Status"), "1");
    EXPECT_EQ(ini.value("QelInfo", "QEL1Status"), "0");
    EXPECT_EQ(ini.value("QEL0Info", "Point3Enable"), "1");
    EXPECT_EQ(ini.value("QEL0Info", "Point3Status"), "0");
    EXPECT_TRUE(ini.contains("QEL0Info", "Point7Name"));
    EXPECT_FALSE(ini.contains("QEL1Info", "Point4Name"));

    // Only checked units are written, one decimal value per CRLF line.
    ASSERT_TRUE(SaveQelList(plant.file("QelList.ini"), {eight, unchecked, four}));
    EXPECT_EQ(plant.read("QelList.ini"), "329985\r\n397071\r\n");

    // The packed value splits back into the address in byte 1, the enable mask in byte 3 and the
    // state mask in byte 4, with the switch command 0x13 in byte 2.
    const auto frame = BatchLineFrame("329985");
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)[1], 5);
    EXPECT_EQ((*frame)[2], 0x13);
    EXPECT_EQ((*frame)[3], 9);
    EXPECT_EQ((*frame)[4], 1);
    // A line that is not a decimal number gives no frame.
    EXPECT_FALSE(BatchLineFrame("12a"));
}

TEST(GroupFiles, ControlColours)
{
    TempPlant plant;
    const QString path = plant.file("controlcolor.set");
    // Without a file, both defaults come back: 255 and 65280.
    ControlColours c = LoadControlColours(path);
    EXPECT_EQ(c.on, 255u);
    EXPECT_EQ(c.off, 65280u);
    ASSERT_TRUE(SaveControlColours(path, {0x00123456, 0x00123456}));
    // The file holds the two colours as 32-bit little-endian values, on then off, 8 bytes in all.
    EXPECT_EQ(plant.read("controlcolor.set"), QByteArray::fromHex("5634120056341200"));
    c = LoadControlColours(path);
    EXPECT_EQ(c.on, 0x00123456u);
    EXPECT_EQ(c.off, c.on);
    plant.write("controlcolor.set", "abc");
    EXPECT_EQ(LoadControlColours(path).on, 255u) << "a short file gives the defaults";
}

class Batch : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        makeRuntime();
        rt->InstallPointModel(threeUnits());
        // BatchControl reads its lines from QelList.ini in the plant folder.
        batch = std::make_unique<BatchControl>(*rt, sched, sched, prompt, plant.file("QelList.ini"));
        port.writes.clear();
    }
    // Keeps only frames with command byte 0x13, the switch frames a batch sends.
    QList<QByteArray> switchWrites() const
    {
        QList<QByteArray> out;
        for (const QByteArray &w : port.writes)
            if (uint8_t(w[2]) == 0x13)
                out << w;
        return out;
    }
    std::unique_ptr<BatchControl> batch;
};

TEST_F(Batch, EveryLineReachesItsUnitInTurn)
{
    // 459780 is 7 * 65536 + 4 * 256 + 4, which gives unit 7 with enable 0x04 and state 0x04.
    plant.write("QelList.ini", "329985\r\n397071\r\n459780\r\n");
    QList<std::pair<int, bool>> done;
    QObject::connect(batch.get(), &BatchControl::lineDone, [&](int a, bool ok) { done.append({a, ok}); });
    prompt.queue(PromptAnswer::Yes);
    ASSERT_TRUE(batch->MonitorBatchCtrlCmdExecute());
    EXPECT_EQ(prompt.lastText(), "Are you sure ?");

    // Units 5 and 7 acknowledge; unit 6 stays silent.
    for (int step = 0; step < 400 && batch->running(); ++step) {
        // The loop runs in 100 ms steps for up to 40 s. A switch is acknowledged only while it is
        // pending and was the last frame sent, so no poll is answered by mistake, and unit 6 never
        // gets an acknowledgement.
        sched.advance(100);
        const QList<QByteArray> sw = switchWrites();
        if (!sw.isEmpty() && rt->poll().switchPending() && uint8_t(sw.last()[1]) != 6 &&
            rt->link().lastSent()[2] == 0x13)
            port.feed(test::Ack(uint8_t(sw.last()[1])));
    }
    ASSERT_FALSE(batch->running());
    const QList<QByteArray> sw = switchWrites();
    ASSERT_GE(sw.size(), 3);
    EXPECT_EQ(uint8_t(sw.first()[1]), 5);
    EXPECT_EQ(uint8_t(sw.first()[3]), 9);
    EXPECT_EQ(uint8_t(sw.first()[4]), 1);
    EXPECT_EQ(uint8_t(sw.last()[1]), 7);
    EXPECT_EQ(uint8_t(sw.last()[3]), 0x04);
    EXPECT_EQ(uint8_t(sw.last()[4]), 0x04);
    // Unit 6 failing does not stop the batch: the next line still goes out, and all three units
    // report through lineDone.
    EXPECT_EQ(done, (QList<std::pair<int, bool>>{{5, true}, {6, false}, {7, true}}));
    // The message list, newest first, has one line per unit.
    ASSERT_GE(rt->status().messages().size(), 3);
    EXPECT_TRUE(rt->status().messages()[0].endsWith("U2  Batch control ok"));
    EXPECT_TRUE(rt->status().messages()[1].endsWith("U1  Batch control failed"));
    EXPECT_TRUE(rt->status().messages()[2].endsWith("U0  Batch control ok"));
    // The failed unit also raises the "Control Faild!" prompt.
    EXPECT_TRUE(prompt.saw("Control Faild!"));
}

TEST_F(Batch, NothingIsSentForNoEmptyOrDamagedLists)
{
    // Answering No to the question sends nothing.
    plant.write("QelList.ini", "329985\r\n");
    prompt.queue(PromptAnswer::No);
    EXPECT_FALSE(batch->MonitorBatchCtrlCmdExecute());

    // An empty list is refused even after Yes.
    plant.write("QelList.ini", "");
    prompt.queue(PromptAnswer::Yes);
    EXPECT_FALSE(batch->MonitorBatchCtrlCmdExecute());

    // One bad line rejects the whole list with "Data Error!", including its valid first line.
    plant.write("QelList.ini", "329985\r\nfive\r\n459780\r\n");
    prompt.queue(PromptAnswer::Yes);
    EXPECT_FALSE(batch->MonitorBatchCtrlCmdExecute());
    EXPECT_EQ(prompt.lastText(), "Data Error!");

    // Five seconds later no switch has been sent and none is pending.
    sched.advance(5000);
    EXPECT_TRUE(switchWrites().isEmpty());
    EXPECT_FALSE(rt->poll().switchPending());
}
