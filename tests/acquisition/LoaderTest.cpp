/*
 * Checks how StationRuntime::LoadPointModel builds the point model from database rows seeded by
 * the fixture. Only the first station row is loaded, and its units take their analog, digital and
 * meter rows in table order. Units past 61 are left out with one message. Blocks.inf in the plant
 * directory gives one block list per unit; these lists can be saved, reloaded and cleared, and a
 * damaged file drops only the lists. A station's type and fourth column decide whether polling
 * waits for Timer4's cycle or steps every 400 ms.
 */
#include "acquisition/StationRuntime.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/StoreSetup.h"
#include "support/FakeStation.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// The fixture has no fields of its own: db, rt, sched, port, plant and prompt used by the tests
// all come from FakeStation.
class Loader : public ::testing::Test, protected test::FakeStation {
protected:
    // A failed open stops the test with the database's own error text before any runtime is made.
    void SetUp() override
    {
        ASSERT_TRUE(openDatabase()) << db->lastError().toStdString();
        makeRuntime();
    }
    // With the defaults, the station is type 0. The last test shows that a type-0 station polls on
    // the plain 400 ms step.
    void station(const QString &name, int saveTime = 300, int type = 0, int voltage = 0)
    {
        test::InsertStation(*db, name, saveTime, type, voltage);
    }
    // A unit with its point rows; analog channel ch is "Yc" unless listed in yxChannels.
    void unit(const QString &st, const QString &name, int address, int type, int rows, QList<int> yxChannels = {})
    {
        test::InsertUnit(*db, st, name, address, type, 1, {{"PhoneCode", "555"}, {"PassWord", "pw"}});
        // Each channel adds a YcTable row and a YxTable row with the same point name. Channel ch
        // gets OffIndex ch+1 and Quotiety_A equal to ch, and digital rows from channel 12 up have
        // ControlEnabled set.
        for (int ch = 0; ch < rows; ++ch) {
            const QString point = QString("%1-%2").arg(name).arg(ch);
            test::InsertPoint(
                *db, "YcTable", st, name, point,
                {{"OffIndex", ch + 1}, {"Quotiety_A", ch}, {"YxYcFlag", yxChannels.contains(ch) ? "Yx" : "Yc"}});
            test::InsertPoint(
                *db, "YxTable", st, name, point,
                {{"OffIndex", ch + 1}, {"ControlEnabled", ch >= 12}, {"AlarmLevel", 2}, {"YxYcFlag", "Yx"}});
        }
        // Each unit gets five meter rows, named name-m0 to name-m4.
        for (int k = 0; k < 5; ++k)
            db->insert("YmTable", {{"Station", st}, {"FtuName", name}, {"Point", QString("%1-m%2").arg(name).arg(k)}});
    }
};

} // namespace

TEST_F(Loader, LoadsTheFirstStationAndWalksPointRowsByPosition)
{
    // This station's save time is 0, yet the test expects the model's saveTime to be 5.
    station("North", 0);
    // South is inserted only to show that stations after the first row are not loaded.
    station("South");
    // Address 300 is expected to load as 44 (300 - 256). Type 5 gives a unit of size 5, which
    // takes only 10 rows.
    unit("North", "U1", 300, 5, 10, {3});
    // This type-1 unit takes 20 rows. Only channel 15 is a Yx row, so its mask is 0xFFFFF with bit
    // 15 cleared, which is 0xF7FFF.
    unit("North", "U2", 2, 1, 20, {15});
    unit("South", "S1", 9, 1, 20);
    rt->LoadPointModel();

    const PointModel &m = rt->model();
    EXPECT_EQ(m.stationCount, 1);
    ASSERT_EQ(m.stations.size(), 1u);
    EXPECT_EQ(m.stations[0].name, "North");
    EXPECT_EQ(m.saveTime, 5);
    ASSERT_EQ(m.stations[0].units.size(), 2u);
    EXPECT_EQ(m.stations[0].unitCount, 2);

    const TFtuRec &u1 = m.stations[0].units[0];
    EXPECT_EQ(u1.address, 44);
    EXPECT_EQ(u1.size, 5);
    EXPECT_EQ(u1.name, "U1");
    EXPECT_EQ(u1.stationName, "North");
    EXPECT_EQ(u1.phone, "555");
    EXPECT_EQ(u1.password, "pw");
    EXPECT_EQ(u1.yc[9].name, "U1-9");
    EXPECT_TRUE(u1.yc[10].name.isEmpty()) << "a 10-channel unit takes 10 rows";
    EXPECT_TRUE(m.ycFlags[0][0]);
    EXPECT_FALSE(m.ycFlags[0][3]) << "an analog row marked Yx is not an analog channel";
    EXPECT_EQ(u1.yx[9].name, "U1-9");
    EXPECT_EQ(u1.ym[4].name, "U1-m4");

    const TFtuRec &u2 = m.stations[0].units[1];
    EXPECT_EQ(u2.yc[0].name, "U2-0");
    EXPECT_EQ(u2.yc[19].name, "U2-19");
    EXPECT_DOUBLE_EQ(u2.yc[7].coefficientA, 7.0);
    EXPECT_TRUE(m.ycFlags[1][19]);
    EXPECT_FALSE(m.ycFlags[1][15]);
    EXPECT_EQ(AnalogMask(m.ycFlags, 1), 0xFFFFFu & ~(1u << 15));
    EXPECT_TRUE(u2.yx[12].controlEnabled);
    // The digital row's AlarmLevel of 2 comes back as videoTrigger.
    EXPECT_EQ(u2.yx[0].videoTrigger, 2);
    EXPECT_EQ(u2.ym[0].name, "U2-m0");
    // Loading a station also opens its port.
    EXPECT_TRUE(rt->link().portResult());
}

TEST_F(Loader, ShortPointTablesRepeatTheLastRow)
{
    station("North");
    unit("North", "U1", 1, 0, 10);
    // U2 gets a unit row but no point rows.
    db->insert("FtuTable", {{"Station", "North"}, {"FtuName", "U2"}, {"Mark", 1}, {"FtuAddress", 2}, {"FtuType", 0}});
    rt->LoadPointModel();
    const TFtuRec &u2 = rt->model().stations[0].units[1];
    // With no rows left for U2, every slot repeats U1's last row, U1-9, and U2 even takes that
    // row's unit name.
    EXPECT_EQ(u2.yc[0].name, "U1-9");
    EXPECT_EQ(u2.yc[9].name, "U1-9");
    EXPECT_EQ(u2.name, "U1");
}

TEST_F(Loader, EmptyMainTableLoadsNothing)
{
    rt->LoadPointModel();
    EXPECT_EQ(rt->model().stationCount, 0);
    EXPECT_TRUE(rt->model().stations.empty());
    // With no station the port is not opened, and nothing is written even after 2000 ms.
    EXPECT_FALSE(rt->link().portResult());
    sched.advance(2000);
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(Loader, UnitsBeyondSixtyOneAreLeftOutWithAMessage)
{
    station("Big");
    // 63 units, Q0 to Q62, all in one station.
    for (int i = 0; i < 63; ++i)
        db->insert(
            "FtuTable",
            {{"Station", "Big"}, {"FtuName", QString("Q%1").arg(i)}, {"Mark", 1}, {"FtuAddress", i}, {"FtuType", 0}});
    rt->LoadPointModel();
    // Only positions 0 to 60 are kept. The single message names both units left out.
    EXPECT_EQ(rt->model().stations[0].units.size(), 61u);
    ASSERT_EQ(rt->status().messages().size(), 1);
    EXPECT_TRUE(rt->status().messages()[0].contains("Q61, Q62")) << rt->status().messages()[0].toStdString();
}

TEST_F(Loader, BlocksFileMissingPresentAndSaved)
{
    station("North");
    unit("North", "U1", 1, 0, 10);
    unit("North", "U2", 2, 0, 10);
    rt->LoadPointModel();
    // Without Blocks.inf, each unit still gets one empty list.
    ASSERT_EQ(rt->model().blocks.size(), 2u);
    EXPECT_TRUE(rt->model().blocks[0].empty());

    // The layout, as the asserts bear out, is a list count, then for each list a block count
    // followed by blocks of type, position, a 4-byte float time unit and a 4-byte little-endian
    // parameter. Here list 0 is empty and list 1 holds type 14 with parameter 100 (0x64).
    plant.write("Blocks.inf", QByteArray::fromHex("02"
                                                  "00"
                                                  "01"
                                                  "0E05"
                                                  "00000000"
                                                  "64000000"));
    rt->LoadPointModel();
    ASSERT_EQ(rt->model().blocks.size(), 2u);
    EXPECT_TRUE(rt->model().blocks[0].empty());
    ASSERT_EQ(rt->model().blocks[1].size(), 1u);
    EXPECT_EQ(rt->model().blocks[1][0].type, 14);
    EXPECT_EQ(rt->model().blocks[1][0].parameter, 100);

    // Only list 0 is changed. The save-and-load round trip must return it and keep list 1 as it
    // was read from the file.
    rt->model().blocks[0].push_back(TBlockRec{7, 2, 4.0f, 1500});
    rt->SaveBlocks();
    rt->LoadBlocks();
    ASSERT_EQ(rt->model().blocks[0].size(), 1u);
    EXPECT_EQ(rt->model().blocks[0][0].parameter, 1500);
    EXPECT_EQ(rt->model().blocks[1][0].type, 14);

    // Clearing empties every list but keeps one list per unit.
    rt->ClearBlocks();
    EXPECT_EQ(rt->model().blocks.size(), 2u);
    EXPECT_TRUE(rt->model().blocks[1].empty());
}

// A damaged block file holds only the block lists: the units are loaded
// and polled without them, and one message names the file and the fault.
TEST_F(Loader, DamagedBlocksFileLeavesOutOnlyTheBlockLists)
{
    mapPort(1);
    station("North");
    unit("North", "U1", 1, 0, 10);
    // The bytes announce two lists but end inside the first block of the second list.
    plant.write("Blocks.inf", QByteArray::fromHex("02000105")); // cut short
    // The read error must be caught inside LoadPointModel so the units still load.
    ASSERT_NO_THROW(rt->LoadPointModel());
    ASSERT_EQ(rt->model().stations[0].units.size(), 1u);
    ASSERT_EQ(rt->model().blocks.size(), 1u);
    EXPECT_TRUE(rt->model().blocks[0].empty());
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_TRUE(prompt.texts()[0].contains("Blocks.inf cannot be read (Stream read error)"))
        << prompt.texts()[0].toStdString();
    EXPECT_TRUE(rt->status().messages().first().contains("Blocks.inf"))
        << rt->status().messages().first().toStdString();
    // After 400 ms the first poll goes out. A third byte of 0x09 marks a poll frame.
    sched.advance(400);
    ASSERT_FALSE(port.writes.isEmpty()) << "polling goes on";
    EXPECT_EQ(uint8_t(port.writes.first()[2]), 0x09);
}

TEST_F(Loader, DirectStationWithCycleWaitsForTheTimer)
{
    // Type 1 together with 1500 in the fourth argument sets Timer4 to 1500 ms and makes polling
    // wait for it.
    station("North", 300, 1, 1500);
    unit("North", "U1", 1, 0, 10);
    rt->LoadPointModel();
    EXPECT_TRUE(rt->poll().waitForTimer());
    EXPECT_EQ(sched.interval("Timer4"), 1500);
    EXPECT_TRUE(sched.isActive("Timer4"));

    // Reloaded without the cycle option: back to the 400 ms step.
    db->update("MainTable", {{"Type", 0}});
    rt->LoadPointModel();
    EXPECT_FALSE(rt->poll().waitForTimer());
    EXPECT_EQ(sched.interval("Timer4"), 400);
}
