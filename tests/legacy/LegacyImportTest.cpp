// scadactl import-legacy over an old plant folder written by the tests:
// what it prints, the tables and values it brings over, the files it copies
// and leaves, damaged tables, a plant that already holds a database, and an
// import that was killed.
#include "OldPlant.h"

#include "ImportCommands.h"
#include "legacy/LegacyImport.h"
#include "store/Database.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// Result of one run of the import command: its exit status, -1 until the command has run, and
// everything it wrote to each stream.
struct Outcome {
    int status = -1;
    QString out, err;
};

// Runs the import-legacy command inside the test process on the two folders and captures both
// streams into the Outcome.
Outcome importLegacy(const QString &oldDir, const QString &newDir)
{
    Outcome r;
    QTextStream out(&r.out), err(&r.err);
    r.status = ctl::RunImportLegacy({oldDir, newDir}, out, err);
    // QTextStream buffers its output; without these flushes the last lines could be missing from
    // the strings compared below.
    out.flush();
    err.flush();
    return r;
}

// Gives an empty array when the file cannot be opened, so comparing a missing copy with a
// non-empty original fails instead of erroring.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the first column of every row the query returns, in the order it returns them.
QVariantList column(Database &db, const QString &sql)
{
    QVariantList out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out << q.value(0);
    return out;
}

} // namespace

TEST(LegacyImport, BringsAnOldPlantOver)
{
    TempPlant old, plant;
    WriteOldPlant(old);
    WriteOldTable(old, "Table/tempyx.db", StationTable("YxDataTable"), {{{"Index", 1}}});
    WriteOldTable(old, "Table/QelInfo.db", *FindTableDef("QelInfo"), {});
    // The explicit length of 10 keeps the embedded zero byte, so the byte-for-byte check below
    // also covers binary content.
    old.write("Main.pic", QByteArray("\x01\x02\x00picture", 10));
    old.write("TreeView", "GroupState\r\n");
    old.write("Users.paw", "users");
    // The original is readable by others; the copy is expected below to have lost every group and
    // other bit.
    QFile::setPermissions(old.file("Users.paw"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    old.write("Blocks.inf", "blocks");
    QDir().mkpath(old.file("Sound"));
    old.write("Sound/bell.wav", "RIFF");
    old.write("Table/YxTable.PX", "index");
    // Executables and a library that the import must leave behind.
    for (const char *program : {"scada.exe", "MSCOMM32.OCX", "Sound/helper.dll"})
        old.write(program, "MZ");

    const QString newDir = plant.file("new"); // created by the import
    const Outcome r = importLegacy(old.path(), newDir);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // One line per imported table with its row count. From WriteOldPlant: FtuTable 2 units,
    // YcTable and YxTable 20 + 10 = 30 channels, YmTable 5 pulse points per unit = 10, the analog
    // day 48 samples, the event day 3, the month 2. The 13 tables sum to 1 + 2 + 30 + 30 + 10 + 48
    // + 3 + 2 = 126; tempyx.db is a working table and appears nowhere.
    EXPECT_EQ(r.out, "MainTable 1\nFtuTable 2\nYcTable 30\nYxTable 30\nYmTable 10\nVarTable 0\nYcDataTable 0\n"
                     "StationYcDataTable 0\nYxDataTable 0\nYmDataTable 0\nYC20050312 48\nYX20050312 3\n"
                     "Yx200502 2\nIMPORTED 13 tables, 126 rows\n");
    // QelInfo.db matches no station table, so it is only warned about and the status stays 0.
    EXPECT_EQ(r.err, "scadactl: QelInfo.db: not a table of the station; skipped\n");

    // Files byte for byte, the old program's executables left behind, the user file private.
    for (const char *f : {"Main.pic", "TreeView", "Users.paw", "Blocks.inf", "Sound/bell.wav", "Table/YxTable.PX"})
        EXPECT_EQ(readFile(newDir + "/" + f), old.read(f)) << f;
    // The Paradox tables go into the database, so neither the lower-case ftutable.db nor the day
    // file is copied as a file.
    for (const char *f : {"scada.exe", "MSCOMM32.OCX", "Sound/helper.dll", "Table/ftutable.db", "Table/YX20050312.db"})
        EXPECT_FALSE(QFileInfo::exists(newDir + "/" + f)) << f;
    const QFile::Permissions mode = QFile::permissions(newDir + "/Users.paw");
    EXPECT_TRUE(mode.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(mode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // The database is built under this name while the import runs; after a successful run it must
    // be gone.
    EXPECT_FALSE(QFileInfo::exists(newDir + "/Table/DuvUrovuDe.sqlite.import"));

    Database db(newDir);
    ASSERT_TRUE(db.open());
    // The unit name was written in code page 936 and must come back as the same text.
    EXPECT_EQ(column(db, "SELECT FtuName FROM FtuTable"),
              (QVariantList{QString::fromUtf8("1#进线"), QStringLiteral("Feeder")}));
    // Describe was written blank and lands as NULL; PassWord keeps its leading zeros as text, and
    // the logical Enabled becomes 1.
    EXPECT_EQ(column(db, "SELECT typeof(Describe) || ',' || FtuAddress || ',' || Enabled || ',' || PassWord "
                         "FROM FtuTable"),
              (QVariantList{"null,1,1,0001", "null,2,1,0001"}));
    // Dates and times as the recorder writes them, logicals 0/1, blanks NULL,
    // a field the old table lacks (Flag is in it, but blank) NULL.
    EXPECT_EQ(column(db, "SELECT Riqi || ' ' || Shijian || ' ' || Property || ' ' || ifnull(AlarmOn, 'NULL') "
                         "FROM YX20050312 ORDER BY \"Index\""),
              (QVariantList{QString::fromUtf8("2005-03-12 08:30:00 开关 NULL"),
                            QString::fromUtf8("2005-03-12 08:30:01 开关 NULL"),
                            QString::fromUtf8("2005-03-12 08:30:02 开关 0")}));
    // Index 1 is sample i = 0 (value 100, even, SjType 1) and index 48 is i = 47 (value 147, odd,
    // SjType 0); Flag was never given a value, so it is NULL.
    EXPECT_EQ(
        column(db, "SELECT Value || ' ' || SjType || ' ' || typeof(Flag) FROM YC20050312 WHERE \"Index\" IN (1, 48)"),
        (QVariantList{"100.0 1 null", "147.0 0 null"}));
    // The analog day has the index the recorder gives it.
    EXPECT_EQ(column(db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='YC20050312'"),
              QVariantList{1});
}

TEST(LegacyImport, ADamagedTableIsReportedAndTheOthersAreImported)
{
    TempPlant old, plant;
    WriteOldPlant(old);
    // A truncated day, a table with a field type the old tables never use, and
    // a unit address that does not fit the station's field.
    const QByteArray day = old.read("Table/yx20050312.db");
    // Cutting the last 100 bytes leaves a data block short, which the error names as a block.
    old.write("Table/yx20050312.db", day.left(day.size() - 100));
    // A field of type pxfBytes makes the reader refuse this whole table.
    ASSERT_TRUE(WriteParadoxTable(old.file("Table/YM20050312.db"), {{"Index", pxfLong, 4}, {"Raw", pxfBytes, 4}}, 1,
                                  [](qint64) { return QVariantList{1}; }));
    // Extra has no column in the station's CommErrorTable; it is dropped with a warning while the
    // row itself is imported.
    ASSERT_TRUE(WriteParadoxTable(
        old.file("Table/CommErrorTable.db"),
        {{"Index", pxfLong, 4}, {"QelName", pxfAlpha, 20}, {"QelAddress", pxfLong, 4}, {"Extra", pxfShort, 2}},
        {{1, "Feeder", 2, 7}}, 0, true));
    TableDef wide = StationTable("YmTable");
    // Replaces the ten-row YmTable of WriteOldPlant with a single row.
    WriteOldTable(old, "Table/YmTable.db", wide, {{{"Index", 1}, {"OffIndex", 1}, {"Point", "P"}, {"Quotiety", 2.5}}});
    QList<QByteArray> names;
    QList<PxField> ftuFields;
    // Every FtuTable field keeps its station type except FtuAddress, which becomes a four-byte
    // Long so that 70000 can be stored in it.
    for (const FieldDef &f : StationTable("FtuTable").fields)
        ftuFields << (f.name == "FtuAddress" ? PxField{"FtuAddress", pxfLong, 4} : PxFieldOf(f, names));
    ASSERT_TRUE(WriteParadoxTable(old.file("Table/FtuTable.db"), ftuFields, {{"S", "Big", QVariant(), 1, 70000}}));
    // Without this a case-sensitive file system would hold two FtuTable files.
    QFile::remove(old.file("Table/ftutable.db")); // one FtuTable: the one above

    const Outcome r = importLegacy(old.path(), plant.path());
    // A table that fails makes the status 1, yet the other tables are still imported.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("scadactl: yx20050312.db: block ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("scadactl: YM20050312.db: field 2 has the type 0x18")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("scadactl: FtuTable.db: record 1, field FtuAddress (Long): ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("scadactl: CommErrorTable.db: field Extra has no place in CommErrorTable; left out\n"))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("FtuTable")) << r.out.toStdString();
    // Against the full import, FtuTable (2 rows) and the event day (3 rows) fail, YmTable drops
    // from 10 rows to 1 and CommErrorTable adds 1. That gives 13 − 2 + 1 = 12 tables and 126 − 2 −
    // 3 − 9 + 1 = 113 rows; YM20050312 counts nowhere.
    EXPECT_TRUE(r.out.contains("\nCommErrorTable 1\nYC20050312 48\nYx200502 2\nIMPORTED 12 tables, 113 rows\n"))
        << r.out.toStdString();

    Database db(plant.path());
    ASSERT_TRUE(db.open());
    // The failed FtuTable leaves the table the new database starts with, which holds no rows.
    EXPECT_TRUE(db.hasTable("FtuTable")); // the new plant's own, empty
    EXPECT_EQ(db.recordCount("FtuTable"), 0);
    EXPECT_FALSE(db.hasTable("YX20050312"));
    // Date has no field in the old table, so it is NULL.
    EXPECT_EQ(column(db, "SELECT QelName || ' ' || QelAddress || ' ' || typeof(Date) FROM CommErrorTable"),
              QVariantList{"Feeder 2 null"});
}

TEST(LegacyImport, APlantWithADatabaseIsRefusedAndLeftAlone)
{
    TempPlant old, plant;
    WriteOldPlant(old);
    old.write("Main.pic", "new picture");
    QDir().mkpath(plant.file("Table"));
    plant.write("Table/DuvUrovuDe.sqlite", "the plant's own");
    const Outcome r = importLegacy(old.path(), plant.path());
    // Refused before any work: nothing on the output stream, the plant's file untouched, no
    // picture copied and no other file in Table.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("scadactl: ") && r.err.contains("the plant already holds a database"))
        << r.err.toStdString();
    EXPECT_EQ(plant.read("Table/DuvUrovuDe.sqlite"), "the plant's own");
    EXPECT_FALSE(QFileInfo::exists(plant.file("Main.pic")));
    EXPECT_EQ(QDir(plant.file("Table")).entryList(QDir::Files).size(), 1);
}

TEST(LegacyImport, AKilledImportLeavesNoDatabaseAndARerunStartsOver)
{
    TempPlant old, plant;
    WriteOldPlant(old);
    // A day large enough that the import is still running when it is killed.
    TableDef day = StationTable("YcDataTable");
    QList<QByteArray> names;
    QList<PxField> fields;
    for (const FieldDef &f : day.fields)
        fields << PxFieldOf(f, names);
    // 600000 rows make the import run long enough to be killed partway. The time is i mod 86400
    // seconds past midnight, so i = 86400 is again 00:00:00.
    ASSERT_TRUE(WriteParadoxTable(old.file("Table/YC20050313.db"), fields, 600000, [](qint64 i) {
        return QVariantList{i + 1,
                            "Riverside",
                            "Feeder",
                            "Analog1",
                            QDate(2005, 3, 13),
                            QTime::fromMSecsSinceStartOfDay(int(i % 86400) * 1000),
                            double(i),
                            0};
    }));
    QProcess ctl;
    // Runs the real scadactl binary in its own process, since only a separate process can be
    // killed in the middle of an import.
    ctl.start(QStringLiteral(SCADA_BUILD_DIR) + "/tools/scadactl/scadactl",
              {"import-legacy", old.path(), plant.path()});
    ASSERT_TRUE(ctl.waitForStarted(5000));
    const QString building = plant.file("Table/DuvUrovuDe.sqlite.import");
    // Waits up to 60 seconds until the building file passes a megabyte or the process has ended,
    // whichever comes first.
    ASSERT_TRUE(
        waitFor([&] { return QFileInfo(building).size() > 1000000 || ctl.state() == QProcess::NotRunning; }, 60000));
    // If the import finished first the kill below would prove nothing, so the test stops here.
    ASSERT_EQ(ctl.state(), QProcess::Running) << "the import ended before it could be killed";
    ctl.kill();
    ASSERT_TRUE(ctl.waitForFinished(10000));
    // A killed import must not leave the final database name behind, or the rerun would be refused
    // as a plant that already holds a database.
    EXPECT_FALSE(QFileInfo::exists(plant.file("Table/DuvUrovuDe.sqlite")));

    const Outcome r = importLegacy(old.path(), plant.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\nYC20050313 600000\n")) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(building));
    Database db(plant.path());
    ASSERT_TRUE(db.open());
    EXPECT_EQ(db.recordCount("YC20050313"), 600000);
    // The rerun imports everything again, the unit table included.
    EXPECT_EQ(db.recordCount("FtuTable"), 2);
}

TEST(LegacyImport, TablesLandUnderTheStationsNames)
{
    using legacy::LegacyTarget;
    // Each file name with the kind and the table name the station gives it; the Other and Working
    // cases here have no table name.
    const struct {
        const char *file;
        LegacyTarget::Kind kind;
        const char *table;
    } cases[] = {
        {"ftutable.db", LegacyTarget::Startup, "FtuTable"},
        {"YCTABLE.DB", LegacyTarget::Startup, "YcTable"},
        {"yx20050312.db", LegacyTarget::Daily, "YX20050312"},
        {"Syc20050312.db", LegacyTarget::Daily, "syc20050312"},
        {"yc20051231.db", LegacyTarget::Daily, "YC20051231"},
        {"YC20050230.db", LegacyTarget::Other, ""}, // no such day
        {"yc200503.db", LegacyTarget::Monthly, "Yc200503"},
        {"YX200513.db", LegacyTarget::Other, ""},
        {"alarmacktable.db", LegacyTarget::Extra, "AlarmAckTable"},
        {"tempyx.db", LegacyTarget::Working, ""},
        {"QueryYxTemp.db", LegacyTarget::Other, ""},
    };
    for (const auto &c : cases) {
        // The case of the file name does not matter: YCTABLE.DB and ftutable.db both map to the
        // station's spelling. Syc maps to lower-case syc, YC20050230 is no calendar day and
        // YX200513 no month, so both are Other.
        const LegacyTarget t = legacy::TargetOfLegacyTable(QString::fromLatin1(c.file));
        EXPECT_EQ(t.kind, c.kind) << c.file;
        EXPECT_EQ(t.table, QString::fromLatin1(c.table)) << c.file;
    }
}
