/*
 * Checks ConfigStore, which edits a plant's stations, units and points in the database tables and
 * keeps the Blocks.inf block lists and picture files in step with them. Each test builds a
 * ConfigPlant and compares dumps of all tables before and after a change. This shows that refused
 * or failed changes leave every table, and the block file, as they were. Point rows are numbered
 * by position, so adding and deleting units renumbers them. The command-line tool is checked to go
 * through the same rules and messages.
 */
#include "config/ConfigStore.h"
#include "ConfigCommands.h"
#include "DemoPlant.h"
#include "acquisition/PointModelLoader.h"
#include "config/TableDump.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureObjects.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/TempDir.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// A throwaway plant. Members are built in declaration order: the folder, then the database on it,
// then the store on both. The constructor then makes the Table folder and the tables. station()
// and unit() add rows through the store, the code under test.
struct ConfigPlant {
    TempPlant dir;
    FakePrompt prompt;
    Database db{dir.path()};
    ConfigStore store{db, dir.path()};
    ConfigPlant()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Table"));
        EXPECT_TRUE(CreateDataBase(db, prompt));
    }
    void station(const QString &name = QStringLiteral("North"))
    {
        StationFields f;
        f.name = name;
        store.saveStation(f, true);
    }
    void unit(const QString &name, int address, int type, const QString &station = QStringLiteral("North"))
    {
        UnitFields f;
        f.station = station;
        f.name = name;
        f.address = address;
        f.type = type;
        store.addUnit(f);
    }
    // Renders one table as CSV through DumpTableCsv, in the format checked in
    // ConfigDump.CsvFormat.
    QString dump(const QString &table) const
    {
        QString s;
        QTextStream out(&s);
        DumpTableCsv(db, table, out);
        out.flush();
        return s;
    }
    // All five tables in one string, so a single comparison shows that nothing changed anywhere.
    QString dumpAll() const
    {
        QString s;
        for (const char *t : {"MainTable", "FtuTable", "YcTable", "YxTable", "YmTable"})
            s += dump(QLatin1String(t));
        return s;
    }
    QStringList column(const QString &table, const char *field) const
    {
        QStringList out;
        for (const QVariantMap &r : db.rows(table))
            out << r.value(QLatin1String(field)).toString();
        return out;
    }
};

// Index values as strings, both ends included: numbers(1, 3) gives "1", "2", "3".
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// A block list holding one block of the given type, so lists can be told apart after a delete.
TBlocks oneBlock(uint8_t type)
{
    TBlockRec b;
    b.type = type;
    return {b};
}

} // namespace

TEST(ConfigUnits, AddCreatesPointRowsAndDeleteRenumbersAndMovesBlockLists)
{
    ConfigPlant p;
    p.station();
    p.unit(QStringLiteral("A"), 1, 1);
    p.unit(QStringLiteral("B"), 2, 0);
    p.unit(QStringLiteral("C"), 3, 1);

    const QList<QVariantMap> yc = p.db.rows(QStringLiteral("YcTable"));
    // Type 1 units get twenty analog rows and the type 0 unit ten: A fills Index 1 to 20, B starts
    // at 21, and C ends the 20 + 10 + 20 = 50 rows.
    ASSERT_EQ(yc.size(), 50);
    EXPECT_EQ(yc[20].value("Index").toInt(), 21); // B's first row follows A's twenty
    EXPECT_EQ(yc[20].value("OffIndex").toInt(), 1);
    EXPECT_EQ(yc[20].value("Point").toString(), "Analog1");
    EXPECT_EQ(yc[20].value("Quotiety").toDouble(), 2.0);
    EXPECT_EQ(yc[20].value("HeGeUpLimit").toDouble(), 1000.0);
    EXPECT_EQ(yc[20].value("YxYcFlag").toString(), "Yx");
    // New rows leave Property null, not an empty string.
    EXPECT_TRUE(yc[20].value("Property").isNull());
    const QList<QVariantMap> yx = p.db.rows(QStringLiteral("YxTable"));
    ASSERT_EQ(yx.size(), 50);
    // Row 49 is the last digital row, C's twentieth point.
    EXPECT_EQ(yx[49].value("Point").toString(), "Digital20");
    EXPECT_EQ(yx[49].value("AlarmColor").toInt(), 255);
    EXPECT_EQ(yx[49].value("NormalColor").toInt(), 65280);
    EXPECT_EQ(yx[49].value("SaveDays").toInt(), 30);
    EXPECT_TRUE(yx[49].value("AlarmEnabled").toBool());
    EXPECT_TRUE(yx[49].value("AlarmKind").isNull());
    // Pulse names number from 1 within a unit, so rows 5 to 9 begin again at Pulse1.
    EXPECT_EQ(p.column("YmTable", "Point").mid(5, 5), (QStringList{"Pulse1", "Pulse2", "Pulse3", "Pulse4", "Pulse5"}));
    // Row 1 is unit B; the test expects these defaults for a new unit, including password 4826.
    const QVariantMap ftu = p.db.rows(QStringLiteral("FtuTable"))[1];
    EXPECT_EQ(ftu.value("FtuType").toInt(), 0);
    EXPECT_EQ(ftu.value("Mark").toInt(), 1);
    EXPECT_EQ(ftu.value("PassWord").toString(), "4826");
    EXPECT_EQ(ftu.value("YcNum").toInt(), 0);
    EXPECT_TRUE(ftu.value("Enabled").toBool());

    // each new unit got an empty list; give them distinct programs
    ASSERT_EQ(LoadBlocksFile(p.dir.path(), 3).size(), 3u);
    // Types 1, 2 and 3 mark the lists of A, B and C.
    SaveBlocksFile(p.dir.path(), {oneBlock(1), oneBlock(2), oneBlock(3)});

    // Deleting B closes the gap: analog and digital Index run 1 to 40, and pulse Index runs 1 to
    // 10.
    p.store.deleteUnit(QStringLiteral("B"));
    EXPECT_EQ(p.column("YcTable", "Index"), numbers(1, 40));
    EXPECT_EQ(p.column("YxTable", "Index"), numbers(1, 40));
    EXPECT_EQ(p.column("YmTable", "Index"), numbers(1, 10));
    EXPECT_FALSE(p.column("YxTable", "FtuName").contains("B"));
    EXPECT_EQ(p.column("FtuTable", "FtuName"), (QStringList{"A", "C"}));

    const PointModel m = LoadPointModelFrom(p.db, p.dir.path());
    // B's list is removed and C's moves up, so the second list is the type 3 one.
    ASSERT_EQ(m.blocks.size(), 2u);
    EXPECT_EQ(m.blocks[0][0].type, 1);
    EXPECT_EQ(m.blocks[1][0].type, 3);
    EXPECT_EQ(m.station()->units[1].name, "C");
    EXPECT_EQ(m.station()->units[1].yx[19].name, "Digital20");
}

// A damaged block file is named and left as it is: adding or deleting a
// unit, which rewrites it, is refused before any table changes.
TEST(ConfigUnits, ADamagedBlockFileRefusesUnitChangesAndIsLeftAlone)
{
    ConfigPlant p;
    p.station();
    p.unit(QStringLiteral("A"), 1, 0);
    const QByteArray damaged("\x05\x00\x00", 3);
    p.dir.write(QStringLiteral("Blocks.inf"), damaged);
    // Dump taken before the attempts; each attempt is compared against it.
    const QString before = p.dumpAll();
    UnitFields f;
    f.station = QStringLiteral("North");
    f.name = QStringLiteral("B");
    f.address = 2;
    // Both changes rewrite Blocks.inf, so both must be refused with a ConfigRefusal before any row
    // is touched.
    const std::function<void()> changes[] = {[&] { p.store.addUnit(f); },
                                             [&] { p.store.deleteUnit(QStringLiteral("A")); }};
    for (const auto &change : changes) {
        try {
            change();
            ADD_FAILURE() << "the change went through";
        } catch (const ConfigRefusal &r) {
            // The message starts with the file's native path followed by " cannot be read (", and
            // says the file is left alone.
            EXPECT_TRUE(r.message().startsWith(QDir::toNativeSeparators(p.dir.file(QStringLiteral("Blocks.inf"))) +
                                               QStringLiteral(" cannot be read (")))
                << r.message().toStdString();
            EXPECT_TRUE(r.message().contains(QStringLiteral("the file is left as it is")));
        }
        EXPECT_EQ(p.dumpAll(), before);
        // The damaged bytes are still on disk, unchanged.
        EXPECT_EQ(p.dir.read(QStringLiteral("Blocks.inf")), damaged);
    }
}

TEST(ConfigUnits, AFailedWriteChangesNoTable)
{
    ConfigPlant p;
    p.station();
    p.unit(QStringLiteral("A"), 1, 0);
    // A known block list, so it can be compared after the failed changes.
    SaveBlocksFile(p.dir.path(), {oneBlock(7)});
    const QString before = p.dumpAll();
    const QByteArray blocksBefore = p.dir.read(QStringLiteral("Blocks.inf"));

    // the 15th digital row of a new unit fails
    p.db.exec(QStringLiteral("CREATE TRIGGER failYx BEFORE INSERT ON YxTable WHEN NEW.\"Index\" = 15 "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    UnitFields f;
    f.station = QStringLiteral("North");
    f.name = QStringLiteral("B");
    f.address = 2;
    f.type = 1;
    EXPECT_THROW(p.store.addUnit(f), EDBEngineError);
    // The rows B did insert are gone again and Blocks.inf is unchanged, so nothing of the failed
    // add is kept.
    EXPECT_EQ(p.dumpAll(), before);
    EXPECT_EQ(p.dir.read(QStringLiteral("Blocks.inf")), blocksBefore);

    // a delete that fails half-way
    p.db.exec(QStringLiteral("CREATE TRIGGER failFtu BEFORE DELETE ON FtuTable "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The FtuTable delete is refused. Whatever the unit delete removed before that is back, as the
    // dump shows.
    EXPECT_THROW(p.store.deleteUnit(QStringLiteral("A")), EDBEngineError);
    EXPECT_EQ(p.dumpAll(), before);
    EXPECT_EQ(p.dir.read(QStringLiteral("Blocks.inf")), blocksBefore);
    // deleteStation runs into the same trigger and also changes nothing.
    EXPECT_THROW(p.store.deleteStation(QStringLiteral("North")), EDBEngineError);
    EXPECT_EQ(p.dumpAll(), before);

    // the partner of an analog save cannot be written
    p.db.exec(QStringLiteral("CREATE TRIGGER failPartner BEFORE UPDATE ON YxTable "
                             "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    AnalogFields a{"Flow", "P", "m3", "0", "1000", "100", "1", "0"};
    // YxTable updates are refused, so saving analog point 3 fails with PartnerWriteError. Saving
    // it also writes digital row 3, and YcTable keeps its old row.
    EXPECT_THROW(p.store.saveAnalogPoint(3, a), PartnerWriteError);
    EXPECT_EQ(p.dumpAll(), before);
}

TEST(ConfigUnits, NamesAddressesAndPasswords)
{
    ConfigPlant p;
    p.station(QStringLiteral("Pump \"A\""));
    p.unit(QStringLiteral("O'Neil"), 10, 0, QStringLiteral("Pump \"A\""));
    // a unit of another plant's station with an address beyond one byte
    p.db.insert(QStringLiteral("FtuTable"), {{"Station", "Other"}, {"FtuName", "Far"}, {"FtuAddress", 300}});

    // Each case adds a unit to the quoted station and holds the expected refusal. Names match
    // ignoring case and surrounding spaces, and a name of spaces counts as empty. Addresses run 0
    // to 254 and are compared on their low byte across all stations, so Far at 300 blocks 44,
    // since 300 & 0xFF = 44.
    struct NameCase {
        const char *name;
        int address;
        const char *refusal; // empty: accepted
    } cases[] = {
        {"o'neil", 11, "This QEL is exist ,Please input another !"},
        {" O'NEIL ", 11, "This QEL is exist ,Please input another !"},
        {"   ", 11, "QEL Name is Empty,Please input it !"},
        {"Next", 10, "This QEL Address is exist ,Please input another !"},
        {"Next", 44, "This QEL Address is exist ,Please input another !"}, // 300 & 0xFF
        {"Next", 255, "QEL Address must be 0 to 254"},
        {"Next", 254, ""},
    };
    for (const NameCase &c : cases) {
        UnitFields f;
        f.station = QStringLiteral("Pump \"A\"");
        f.name = QLatin1String(c.name);
        f.address = c.address;
        QString refusal;
        try {
            p.store.addUnit(f);
        } catch (const ConfigRefusal &e) {
            refusal = e.message();
        }
        // The last case is accepted, so a unit "Next" at address 254 exists for what follows.
        EXPECT_EQ(refusal, QLatin1String(c.refusal)) << c.name << " " << c.address;
    }
    // a modify keeps its own address but may not take another's
    UnitFields m;
    m.address = 10;
    // Keeping its own address 10 is allowed; 254 belongs to Next and is refused.
    EXPECT_NO_THROW(p.store.modifyUnit(QStringLiteral("O'Neil"), m));
    m.address = 254;
    EXPECT_THROW(p.store.modifyUnit(QStringLiteral("O'Neil"), m), ConfigRefusal);

    // Typed passwords are trimmed, padded with leading zeros to four digits and cut to ten: " 12 "
    // becomes "0012", and an empty one becomes "0000".
    struct PasswordCase {
        const char *typed;
        const char *stored;
    } passwords[] = {{"", "0000"}, {" 12 ", "0012"}, {"4826", "4826"}, {"123456789012", "1234567890"}};
    for (const PasswordCase &c : passwords)
        EXPECT_EQ(StoredPassword(QLatin1String(c.typed)), QLatin1String(c.stored)) << c.typed;

    // deleting by a name with a quote touches that unit only
    p.store.deleteUnit(QStringLiteral("O'Neil"));
    // Far was inserted directly with no point rows, so the ten analog rows left are Next's,
    // renumbered 1 to 10.
    EXPECT_EQ(p.column("FtuTable", "FtuName"), (QStringList{"Far", "Next"}));
    EXPECT_EQ(p.db.recordCount(QStringLiteral("YcTable")), 10);
    EXPECT_EQ(p.column("YcTable", "Index"), numbers(1, 10));
}

TEST(ConfigStations, SaveRulesAndExactDelete)
{
    ConfigPlant p;
    StationFields f;
    f.name = QStringLiteral("Pump \"A\"");
    f.portNumber = 3;
    f.useModem = true;
    f.allTime = true;
    f.delayTime = 60;
    f.customCycle = false;
    f.cycleTime = 900;
    p.store.saveStation(f, true);
    const QVariantMap row = p.db.rows(QStringLiteral("MainTable")).front();
    // portNumber 3 is stored as "COM3" with CommNo 2, one less. With a modem, Type is 1 and
    // Voltage takes delayTime, 60.
    EXPECT_EQ(row.value("QuDong").toString(), "COM3");
    EXPECT_EQ(row.value("CommNo").toInt(), 2);
    EXPECT_EQ(row.value("Type").toInt(), 1);
    EXPECT_EQ(row.value("Voltage").toInt(), 60); // from the modem group

    f.useModem = false;
    // Saving under the old name updates the row: without a modem, Type is 0 and Voltage takes
    // cycleTime, 900.
    p.store.saveStation(f, false, QStringLiteral("Pump \"A\""));
    EXPECT_EQ(p.db.rows(QStringLiteral("MainTable")).front().value("Voltage").toInt(), 900);
    EXPECT_EQ(p.db.rows(QStringLiteral("MainTable")).front().value("Type").toInt(), 0);

    // Three names are refused: one equal apart from case and spaces, an empty one, and, with one
    // station already present, even a new one. The table keeps one row.
    for (const char *name : {" pump \"a\" ", "", "Other"}) {
        StationFields again;
        again.name = QLatin1String(name);
        EXPECT_THROW(p.store.saveStation(again, true), ConfigRefusal) << name;
    }
    EXPECT_EQ(p.db.recordCount(QStringLiteral("MainTable")), 1);

    p.unit(QStringLiteral("U1"), 1, 0, QStringLiteral("Pump \"A\""));
    p.db.insert(QStringLiteral("YcTable"), {{"Index", 11}, {"Station", "pump \"a\""}, {"FtuName", "X"}});
    // The delete removes the station, its units and their block lists. The stray row stays, and
    // its Index 11 becomes 1 once U1's ten rows are gone.
    p.store.deleteStation(QStringLiteral("Pump \"A\""));
    EXPECT_EQ(p.db.recordCount(QStringLiteral("MainTable")), 0);
    EXPECT_EQ(p.db.recordCount(QStringLiteral("FtuTable")), 0);
    EXPECT_EQ(p.column("YcTable", "Station"), QStringList{"pump \"a\""}); // other letter case stays
    EXPECT_EQ(p.column("YcTable", "Index"), QStringList{"1"});
    EXPECT_TRUE(LoadBlocksFile(p.dir.path(), 0).empty());
}

TEST(ConfigPoints, HighLimitQuotietyAndConversions)
{
    struct Case {
        const char *limit;
        const char *quotiety; // nullptr: refused / unchanged
        bool valid;
    } cases[] = {{"1000", "100", true},    {"5", "0.5", true},         {"200", "20", true},
                 {"56789", "5678", true},  {"123456", nullptr, false}, {"0", nullptr, true},
                 {"12.5", nullptr, false}, {"-3", nullptr, false},     {"", nullptr, false}};
    // Valid limits give a tenth as text: 1000 gives 100, 5 gives 0.5 and 56789 gives 5678. 0 is
    // valid but gives no quotiety; 123456, 12.5, -3 and empty text are invalid.
    for (const Case &c : cases) {
        const auto q = QuotietyFromHighLimit(QLatin1String(c.limit));
        EXPECT_EQ(q.has_value(), c.quotiety != nullptr) << c.limit;
        if (q && c.quotiety) {
            EXPECT_EQ(*q, QLatin1String(c.quotiety)) << c.limit;
        }
        EXPECT_EQ(ValidHighLimit(QLatin1String(c.limit)), c.valid) << c.limit;
    }
}

TEST(ConfigPoints, SavesWriteThePartnerAndCheckNames)
{
    ConfigPlant p;
    p.station();
    p.unit(QStringLiteral("A"), 1, 0);
    p.unit(QStringLiteral("B"), 2, 0);

    AnalogFields a{"Flow", "Pressure9", "m3/h", "1.5", "1000", "100", "2", "-1"};
    p.store.saveAnalogPoint(3, a);
    QVariantMap yc = p.db.rows(QStringLiteral("YcTable"), QStringLiteral("\"Index\" = 3")).front();
    EXPECT_EQ(yc.value("Point").toString(), "Flow");
    // Property keeps only its first eight characters, so "Pressure9" is stored as "Pressure".
    EXPECT_EQ(yc.value("Property").toString(), "Pressure"); // 8 characters
    EXPECT_EQ(yc.value("AlarmUpLimit").toDouble(), 1000.0);
    EXPECT_EQ(yc.value("Quotiety").toDouble(), 100.0);
    EXPECT_EQ(yc.value("Quotiety_B").toDouble(), -1.0);
    EXPECT_EQ(yc.value("YxYcFlag").toString(), "Yc");
    // The digital row with the same Index is written as the analog point's partner, flagged "Yc".
    QVariantMap yx = p.db.rows(QStringLiteral("YxTable"), QStringLiteral("\"Index\" = 3")).front();
    EXPECT_EQ(yx.value("Point").toString(), "Flow");
    EXPECT_EQ(yx.value("Property").toString(), "Pressure");
    EXPECT_EQ(yx.value("YxYcFlag").toString(), "Yc");

    // its own name again, and a name used only in another unit, are accepted
    EXPECT_NO_THROW(p.store.saveAnalogPoint(3, a));
    // A's points are Index 1 to 10 and B's 11 to 20, so 13 is in another unit and the name may
    // repeat there.
    EXPECT_NO_THROW(p.store.saveAnalogPoint(13, a)); // "Flow" is unit A's; 13 is unit B's
    a.point = QStringLiteral(" FLOW ");
    // " FLOW " matches "Flow" at index 3 in the same unit, ignoring case and spaces.
    EXPECT_THROW(p.store.saveAnalogPoint(4, a), ConfigRefusal);

    // a conversion error writes nothing
    const QString before = p.dumpAll();
    // Each of these throws EConvertError before any write: text that is not a number, a six-digit
    // high limit, and an empty field.
    for (AnalogFields bad :
         {AnalogFields{"X", "", "", "abc", "10", "1", "1", "0"},
          AnalogFields{"X", "", "", "0", "123456", "1", "1", "0"}, AnalogFields{"X", "", "", "0", "10", "", "1", "0"}})
        EXPECT_THROW(p.store.saveAnalogPoint(5, bad), EConvertError);
    EXPECT_EQ(p.dumpAll(), before);

    DigitalFields d;
    d.point = QStringLiteral("Breaker");
    d.alarmKind = 2;
    d.touchKind = 1;
    d.normalColor = 0x123456;
    // A digital save writes its partner too: YcTable row 3 takes the name and the flag "Yx".
    p.store.saveDigitalPoint(3, d);
    yx = p.db.rows(QStringLiteral("YxTable"), QStringLiteral("\"Index\" = 3")).front();
    EXPECT_EQ(yx.value("Point").toString(), "Breaker");
    EXPECT_EQ(yx.value("AlarmKind").toInt(), 2);
    EXPECT_EQ(yx.value("TouchKind").toInt(), 1);
    EXPECT_EQ(yx.value("NormalColor").toInt(), 0x123456);
    EXPECT_EQ(yx.value("YxYcFlag").toString(), "Yx");
    yc = p.db.rows(QStringLiteral("YcTable"), QStringLiteral("\"Index\" = 3")).front();
    EXPECT_EQ(yc.value("Point").toString(), "Breaker");
    EXPECT_EQ(yc.value("YxYcFlag").toString(), "Yx");
    // "digital4" matches unit A's default point Digital4, ignoring case.
    d.point = QStringLiteral("digital4");
    EXPECT_THROW(p.store.saveDigitalPoint(3, d), ConfigRefusal);
}

TEST(ConfigPictures, WarningNamesPicturesBoundToThisOrALaterUnit)
{
    ConfigPlant p;
    p.station();
    p.unit(QStringLiteral("A"), 1, 0);
    p.unit(QStringLiteral("B"), 2, 0);
    p.unit(QStringLiteral("C"), 3, 0);
    // Writes a picture file holding one object of the given type, bound to the given unit number.
    auto picture = [&](const char *file, uint8_t type, int unit) {
        PictureDocument doc;
        std::unique_ptr<TfrView> o = CreateObject(type);
        o->BindUnit = uint16_t(unit);
        doc.Objects.push_back(std::move(o));
        WritePictureFile(p.dir.file(QLatin1String(file)), doc);
    };
    picture("Zeta.pic", gtYx, 3);  // a later unit
    picture("Main.pic", gtFtu, 2); // this unit
    picture("Alpha.pic", gtYx, 1); // an earlier unit
    picture("Line.pic", 4, 3);     // a line shows no point
    // Only pictures with a point object bound to unit 2 (B) or later are listed, sorted by name.
    // Alpha binds unit 1, and Line.pic's object shows no point.
    EXPECT_EQ(p.store.picturesBoundFrom(QStringLiteral("B")), (QStringList{"Main.pic", "Zeta.pic"}));
    EXPECT_EQ(p.store.pictureWarning(QStringLiteral("B")),
              "Pictures bound by position to this or a later QEL: Main.pic, Zeta.pic");
    // An unknown unit gives no warning at all.
    EXPECT_EQ(p.store.pictureWarning(QStringLiteral("Nobody")), QString());
}

TEST(ConfigDump, CsvFormat)
{
    ConfigPlant p;
    p.db.insert(QStringLiteral("MainTable"), {{"Station", "Pump \"A\", east"}, {"UseModem", true}, {"Capacity", 2.0}});
    p.db.insert(QStringLiteral("MainTable"), {{"Station", "two\nlines"}, {"Capacity", 0.1}, {"SaveTime", 300}});
    const QStringList lines = p.dump(QStringLiteral("MainTable")).split('\n');
    EXPECT_EQ(lines[0], "Station,StationNo,QuDong,Company,Type,CommNo,Voltage,Capacity,Riqi,Principal,Address,"
                        "PostalCode,PhoneCode,Remark,SaveTime,UseModem");
    // Fields holding a comma, quote or line break are quoted, with inner quotes doubled. 2.0
    // prints as 2, true as 1, and a null as nothing.
    EXPECT_EQ(lines[1], "\"Pump \"\"A\"\", east\",,,,,,,2,,,,,,,,1");
    EXPECT_EQ(lines[2], "\"two");
    EXPECT_EQ(lines[3], "lines\",,,,,,,0.1,,,,,,,300,");
}

TEST(ConfigCommand, UnitAddDeleteAndDumpThroughTheSameRules)
{
    ConfigPlant p;
    p.station();
    auto run = [&](const QStringList &args, QString *out = nullptr, QString *err = nullptr) {
        QString o, e;
        QTextStream os(&o), es(&e);
        // The plant folder is always the first argument; the return value is the exit code.
        const int rc = ctl::RunConfig(QStringList{p.dir.path()} + args, os, es);
        os.flush();
        es.flush();
        if (out)
            *out = o;
        if (err)
            *err = e;
        return rc;
    };
    QString out, err;
    // The last value is stored as "0012", padded as StoredPassword does. Success prints nothing on
    // either stream.
    EXPECT_EQ(run({"unit", "add", "A", "1", "20", " 12 "}, &out, &err), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(run({"unit", "add", "B", "2", "10"}), 0);
    // Refusals exit with 1 and print the ConfigRefusal message on err. A non-numeric address also
    // gives 1, while a third value of 30 gives 2.
    EXPECT_EQ(run({"unit", "add", "a", "3", "10"}, &out, &err), 1);
    EXPECT_EQ(err, "This QEL is exist ,Please input another !\n");
    EXPECT_EQ(run({"unit", "add", "C", "2", "10"}, &out, &err), 1);
    EXPECT_EQ(err, "This QEL Address is exist ,Please input another !\n");
    EXPECT_EQ(run({"unit", "add", "C", "x", "10"}), 1);
    EXPECT_EQ(run({"unit", "add", "C", "3", "30"}), 2);

    EXPECT_EQ(run({"dump", "FtuTable"}, &out), 0);
    // A's FtuTable row ends in the padded password.
    EXPECT_TRUE(out.contains("North,A,,1,1,1,0,0,0,0,1,,0012\n")) << out.toStdString();
    EXPECT_EQ(run({"dump", "NoSuchTable"}, &out, &err), 1);

    PictureDocument doc;
    std::unique_ptr<TfrView> o = CreateObject(gtYx);
    o->BindUnit = 2;
    doc.Objects.push_back(std::move(o));
    WritePictureFile(p.dir.file("Main.pic"), doc);
    // Main.pic binds unit 2, which is at or after A, so the delete prints the picture warning on
    // err but still succeeds.
    EXPECT_EQ(run({"unit", "delete", "A"}, &out, &err), 0);
    EXPECT_EQ(err, "Pictures bound by position to this or a later QEL: Main.pic\n");
    EXPECT_EQ(p.column("FtuTable", "FtuName"), QStringList{"B"});
    // B's ten analog rows are renumbered 1 to 10.
    EXPECT_EQ(p.column("YcTable", "Index"), numbers(1, 10));
}

TEST(ConfigPictures, DemoPlantWarningNamesExactlyTheAffectedPictures)
{
    TempPlant dir;
    ASSERT_TRUE(scadactl::WriteDemoPlant(dir.path()).ok);
    Database db(dir.path());
    ASSERT_TRUE(db.open());
    ConfigStore store(db, dir.path());
    QStringList units;
    // Unit names in table order, which is the position that pictures bind to.
    for (const QVariantMap &r : db.rows(QStringLiteral("FtuTable")))
        units << r.value("FtuName").toString();
    ASSERT_GE(units.size(), 6);
    // Main binds units 1-6, Pumps units 1-3, Reservoir unit 4
    const QString head = QStringLiteral("Pictures bound by position to this or a later QEL: ");
    // units[0] is bound by all three pictures, units[3] (unit 4) by Main and Reservoir, and
    // units[4] (unit 5) by Main only.
    EXPECT_EQ(store.pictureWarning(units[0]), head + "Main.pic, Pumps.pic, Reservoir.pic");
    EXPECT_EQ(store.pictureWarning(units[3]), head + "Main.pic, Reservoir.pic");
    EXPECT_EQ(store.pictureWarning(units[4]), head + "Main.pic");
    // A seventh unit, if the demo plant has one, is bound by no picture.
    if (units.size() > 6)
        EXPECT_EQ(store.pictureWarning(units[6]), QString());
}
