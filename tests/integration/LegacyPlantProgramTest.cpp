// An old plant moved over and run: scadactl import-legacy brings a folder of
// Paradox tables (written by the tests with pxlib) and plant files into a new
// plant; scadactl lists its units and the imported day's history; the
// station program then polls the imported units, played by qelsim on a pty.
#include "legacy/OldPlant.h"
#include "support/OutsideConnection.h"
#include "support/Programs.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace scada::test;

namespace {

// An old plant folder made by WriteOldPlant, plus a few non-table files and a picture, is turned
// into a new plant with scadactl import-legacy. Its units, events and analog samples are then
// checked through scadactl. Next, the scada program runs from the new plant folder against qelsim
// on a pty. The plant's SQLite database is read until both imported units have rows in today's YX
// and YC tables. Output holds one scadactl run; status keeps -1 when the run does not finish.
struct Output {
    int status = -1;
    QString out, err;
};

Output scadactl(const QStringList &args)
{
    QProcess p;
    p.start(kBuildDir + "/tools/scadactl/scadactl", args);
    Output o;
    // After 60 s without finishing, the run returns status -1 with empty out and err, so each
    // status assertion fails rather than waiting longer.
    if (!p.waitForFinished(60000))
        return o;
    o.status = p.exitCode();
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

} // namespace

TEST(LegacyPlantProgram, AnImportedPlantShowsItsHistoryAndIsPolled)
{
    TempPlant old;
    WriteOldPlant(old);
    // A sound file, a TreeView grouping and an executable sit beside the tables, yet the expected
    // summary still counts 13 tables and 126 rows.
    old.write("Sound.wav", QByteArray("RIFF"));
    old.write("TreeView", "GroupState\r\n\tRiverside\r\n\t\tPicture\r\n");
    old.write("Scada.exe", "MZ");
    // Main.pic is created with scadactl pic new, so the old folder also holds a picture file.
    ASSERT_EQ(scadactl({"pic", "new", old.file("Main.pic")}).status, 0);

    TempPlant plant;
    const Output imported = scadactl({"import-legacy", old.path(), plant.path()});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.endsWith("IMPORTED 13 tables, 126 rows\n")) << imported.out.toStdString();

    const Output units = scadactl({"config", plant.path(), "dump", "FtuTable"});
    ASSERT_EQ(units.status, 0) << units.err.toStdString();
    EXPECT_TRUE(units.out.contains(QString::fromUtf8("Riverside,1#进线,"))) << units.out.toStdString();
    EXPECT_TRUE(units.out.contains("Riverside,Feeder,")) << units.out.toStdString();

    const QStringList day = {"--from", "2005-03-12 00:00:00", "--to", "2005-03-12 23:59:59"};
    const Output events = scadactl(QStringList{"soe", plant.path()} + day);
    ASSERT_EQ(events.status, 0) << events.err.toStdString();
    // One header line plus three events. These are the same three rows that YX20050312 must still
    // hold at the end.
    EXPECT_EQ(events.out.count('\n'), 1 + 3) << events.out.toStdString();
    EXPECT_TRUE(events.out.contains(QString::fromUtf8("2005-03-12,08:30:02,"))) << events.out.toStdString();
    const Output samples = scadactl(QStringList{"yc", plant.path()} + day + QStringList{"--point", "Analog1"});
    ASSERT_EQ(samples.status, 0) << samples.err.toStdString();
    // One header line plus 48 samples of Analog1 over the imported day.
    EXPECT_EQ(samples.out.count('\n'), 1 + 48) << samples.out.toStdString();

    // The imported units on the line: addresses 1 (20 channels) and 2 (10).
    plant.write("qelsim-plant.json", R"({"replyDelayMs": 10, "units": [
        {"address": 1, "size": 1, "analogMask": 15, "analog": [120, 121, 122, 123], "byte5": 129},
        {"address": 2, "size": 0, "analogMask": 15, "analog": [40, 41, 42, 43], "byte5": 17}]})");
    ChildProcess sim, station;
    ASSERT_NO_FATAL_FAILURE(StartQelsim(sim.p, {"--pty", "--plant", plant.file("qelsim-plant.json"), "--comports",
                                                plant.path(), "--com", "1", "--log", plant.file("qelsim.log")}));
    // The built program is copied into the plant folder with its own permissions so that it can be
    // run there. It runs with the plant as its working directory, and the Qt offscreen platform
    // lets it run without a display.
    ASSERT_TRUE(QFile::copy(kBuildDir + "/src/app/scada", plant.file("scada")));
    QFile::setPermissions(plant.file("scada"), QFile::permissions(kBuildDir + "/src/app/scada"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    station.p.setProcessEnvironment(env);
    station.p.setWorkingDirectory(plant.path());
    station.p.start(plant.file("scada"), {});
    ASSERT_TRUE(station.p.waitForStarted(10000));

    // Records go into per-day tables named YX or YC followed by yyyyMMdd.
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    OutsideConnection reader(plant.file("Table/DuvUrovuDe.sqlite"), "legacy-plant-reader", OutsideConnection::ReadOnly);
    ASSERT_TRUE(waitFor(
        [&] {
            return reader.rows("SELECT count(DISTINCT FtuName) FROM YX" + today).value(0).value(0).toInt() >= 2 &&
                   reader.rows("SELECT count(DISTINCT FtuName) FROM YC" + today).value(0).value(0).toInt() >= 2;
        },
        30000))
        << "the station did not record the imported units; qelsim log:\n"
        << plant.read("qelsim.log").right(2000).toStdString();
    const auto names = reader.rows("SELECT DISTINCT FtuName FROM YC" + today + " ORDER BY FtuName");
    // Rows sorted by name show exactly the two imported units, under the names the import gave
    // them.
    EXPECT_EQ(names, (QList<QStringList>{{QString::fromUtf8("1#进线")}, {"Feeder"}}));
    // The imported history is still there beside today's.
    EXPECT_EQ(reader.rows("SELECT count(*) FROM YX20050312").value(0).value(0), "3");
}
