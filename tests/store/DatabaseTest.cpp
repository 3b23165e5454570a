/*
 * Checks Database and CreateDataBase against a real SQLite file in each plant's Table folder.
 * CreateDataBase makes the folder and the file, opens the file in WAL mode with full sync and
 * creates only the startup tables that are missing, with a key on the history and log tables. The
 * typed writer cuts text to the field size, checks whole numbers against their field range and
 * stores dates, times and bools in fixed forms. Its failures raise EDBEngineError or
 * EConvertError. Further tests cover open faults told apart by result code, transactions,
 * owner-only file permissions, kept insert statements and the busy timeout.
 */
#include "store/Database.h"
#include "Printers.h"
#include "common/Errors.h"
#include "platform/Prompt.h"
#include "store/StoreSetup.h"
#include "support/OutsideConnection.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace scada;

namespace {

QStringList fieldNames(const TableDef &def)
{
    QStringList out;
    for (const FieldDef &f : def.fields)
        out << f.name;
    return out;
}

// A plant folder with a fresh database created by CreateDataBase.
struct Plant {
    TempPlant dir;
    FakePrompt prompt;
    Database db{dir.path()};
    // Every Plant starts with all the startup tables created and empty.
    Plant() { EXPECT_TRUE(CreateDataBase(db, prompt)); }
};

} // namespace

TEST(CreateDataBase, EmptyFolderGetsTheElevenStartupTablesEmptyAndKeyed)
{
    Plant p;
    EXPECT_TRUE(QFileInfo(p.dir.file("Table")).isDir());
    EXPECT_TRUE(QFileInfo(p.dir.file("Table/DuvUrovuDe.sqlite")).isFile());
    EXPECT_TRUE(p.prompt.shown.isEmpty());
    // WAL mode is why -wal and -shm files appear beside the database once it is written to.
    QSqlQuery mode = p.db.exec("PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.value(0).toString(), "wal");
    QSqlQuery sync = p.db.exec("PRAGMA synchronous");
    ASSERT_TRUE(sync.next());
    EXPECT_EQ(sync.value(0).toInt(), 2); // FULL
    // Tables come back in the order of the startup list.
    EXPECT_EQ(p.db.tables(),
              QStringList({"MainTable", "FtuTable", "YcTable", "YxTable", "YmTable", "VarTable", "YcDataTable",
                           "StationYcDataTable", "YxDataTable", "YmDataTable", "CommErrorTable"}));
    // Each created table must match its definition field by field in name, type and size.
    for (const TableDef &def : StartupTables()) {
        SCOPED_TRACE(def.name.toStdString());
        const TableDef got = p.db.layout(def.name);
        EXPECT_EQ(fieldNames(got), fieldNames(def));
        for (int i = 0; i < def.fields.size(); ++i) {
            EXPECT_EQ(got.fields[i].type, def.fields[i].type) << def.fields[i].name.toStdString();
            EXPECT_EQ(got.fields[i].size, def.fields[i].size) << def.fields[i].name.toStdString();
        }
        EXPECT_EQ(got.keyed, def.keyed);
        EXPECT_EQ(p.db.recordCount(def.name), 0);
    }
    // Keyed are exactly the five history/log tables.
    QStringList keyed;
    for (const TableDef &def : StartupTables())
        if (p.db.layout(def.name).keyed)
            keyed << def.name;
    EXPECT_EQ(keyed,
              QStringList({"YcDataTable", "StationYcDataTable", "YxDataTable", "YmDataTable", "CommErrorTable"}));
}

TEST(CreateDataBase, FieldsMatchTheDocumentedLayoutAtKnownPositions)
{
    Plant p;
    struct Case {
        const char *table;
        int position;
        const char *field;
        FieldType type;
        int size;
        int fieldCount;
    } cases[] = {
        {"MainTable", 13, "Remark", FieldType::String, 200, 16}, {"MainTable", 15, "UseModem", FieldType::Bool, 0, 16},
        {"FtuTable", 12, "PassWord", FieldType::String, 10, 13}, {"YcTable", 5, "Property", FieldType::String, 8, 16},
        {"YcTable", 15, "YxYcFlag", FieldType::String, 2, 16},   {"YxTable", 5, "Property", FieldType::String, 12, 19},
        {"YxTable", 17, "SaveDays", FieldType::Int32, 0, 19},    {"YmTable", 8, "Quotiety_B", FieldType::Float, 0, 9},
        {"VarTable", 6, "VarFrom", FieldType::Int32, 0, 7},      {"YcDataTable", 7, "SjType", FieldType::Int16, 0, 9},
        {"YxDataTable", 3, "Point", FieldType::String, 12, 11},  {"YxDataTable", 5, "Shijian", FieldType::Time, 0, 11},
        {"YmDataTable", 9, "BjWoGong", FieldType::Float, 0, 10}, {"CommErrorTable", 3, "Date", FieldType::Date, 0, 5},
    };
    // Positions are 0-based: MainTable has 16 fields, Remark at position 13 is a 200-character
    // string, and UseModem at 15 is a bool.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const TableDef got = p.db.layout(c.table);
        ASSERT_EQ(got.fields.size(), c.fieldCount);
        EXPECT_EQ(got.fields[c.position].name, c.field);
        EXPECT_EQ(got.fields[c.position].type, c.type);
        EXPECT_EQ(got.fields[c.position].size, c.size);
    }
}

TEST(CreateDataBase, ExistingTablesKeepTheirFieldsAndRowsOnlyMissingOnesAreCreated)
{
    TempPlant dir;
    // The Table folder is made first so that the pre-made database can be opened in it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Table"));
    {
        Database pre(dir.path());
        ASSERT_TRUE(pre.open());
        pre.exec("CREATE TABLE MainTable (Station TEXT, Extra TEXT)");
        pre.exec("INSERT INTO MainTable VALUES ('North', 'kept')");
        pre.exec("CREATE TABLE ftutable (FtuName TEXT)"); // other letter case counts as present
        pre.exec("INSERT INTO ftutable VALUES ('Q1')");
    }
    FakePrompt prompt;
    Database db(dir.path());
    ASSERT_TRUE(CreateDataBase(db, prompt));
    // With MainTable and ftutable already there, only 9 of the 11 startup tables are created.
    EXPECT_EQ(db.tables().size(), 11);
    // An existing table keeps its own fields, and no missing fields are added to it.
    EXPECT_EQ(fieldNames(db.layout("MainTable")), QStringList({"Station", "Extra"}));
    const auto main = db.rows("MainTable");
    ASSERT_EQ(main.size(), 1);
    EXPECT_EQ(main[0]["Extra"].toString(), "kept");
    // hasTable matches without regard to case, so "ftutable" is found as FtuTable.
    EXPECT_TRUE(db.hasTable("FtuTable"));
    EXPECT_EQ(db.recordCount("FtuTable"), 1);
    EXPECT_EQ(fieldNames(db.layout("FtuTable")), QStringList({"FtuName"}));
    EXPECT_EQ(db.layout("YxDataTable").fields.size(), 11);

    // A second start changes nothing.
    db.close();
    Database again(dir.path());
    ASSERT_TRUE(CreateDataBase(again, prompt));
    EXPECT_EQ(again.tables().size(), 11);
    EXPECT_EQ(again.recordCount("MainTable"), 1);
}

TEST(CreateDataBase, DirectoryThatCannotBeCreatedRaisesCannotCreate)
{
    for (bool tableIsFile : {true, false}) {
        SCOPED_TRACE(tableIsFile ? "Table is a file" : "plant folder missing");
        TempPlant dir;
        QString plant = dir.path();
        // CreateDataBase does not create the plant folder itself, so a missing plant folder fails
        // just as a Table file in the way does.
        if (tableIsFile)
            dir.write("Table", "not a folder");
        else
            plant = dir.file("gone");
        FakePrompt prompt;
        Database db(plant);
        try {
            CreateDataBase(db, prompt);
            FAIL() << "no exception";
        } catch (const ScadaError &e) {
            // The message names the plant path with "/Table" appended.
            EXPECT_EQ(e.message(), "Cannot create " + plant + "/Table");
        }
        if (tableIsFile) {
            // The file in the way is left untouched.
            EXPECT_EQ(dir.read("Table"), QByteArray("not a folder"));
        }
        EXPECT_FALSE(db.isOpen());
    }
}

// "No BDE,Install it!" is kept for a missing SQLite driver; a file that is
// there but unusable is named with what is wrong and what to do.
TEST(CreateDataBase, UnusableDatabaseFileIsNamedAndNothingIsCreated)
{
    for (bool asFolder : {true, false}) {
        SCOPED_TRACE(asFolder ? "file is a folder" : "file is not a database");
        TempPlant dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("Table"));
        // 4096 bytes of 'x' are not an SQLite file.
        const QByteArray junk(4096, 'x');
        if (asFolder)
            ASSERT_TRUE(QDir(dir.path()).mkpath("Table/DuvUrovuDe.sqlite"));
        else
            dir.write("Table/DuvUrovuDe.sqlite", junk);
        FakePrompt prompt;
        Database db(dir.path());
        EXPECT_FALSE(CreateDataBase(db, prompt));
        ASSERT_EQ(prompt.texts().size(), 1);
        const QString file = QDir::toNativeSeparators(dir.file("Table/DuvUrovuDe.sqlite"));
        // The text is "database damaged: ", the native path, then the reason in parentheses,
        // followed by advice.
        EXPECT_TRUE(prompt.texts().first().startsWith("database damaged: " + file + " ("))
            << prompt.texts().first().toStdString();
        EXPECT_TRUE(prompt.texts().first().endsWith("); restore it from a backup or move it away to start a new one"));
        EXPECT_FALSE(db.isOpen());
        // Nothing is created in a file that cannot be used.
        EXPECT_TRUE(db.tables().isEmpty());
        if (!asFolder) {
            EXPECT_EQ(dir.read("Table/DuvUrovuDe.sqlite"), junk);
        }
    }
}

// Only damage keeps a database out for good: a lock, a full disk or an
// input/output error may pass, and is said as what it is.
TEST(CreateDataBase, ResultCodesTellFaultsThatPassFromDamage)
{
    const struct {
        int code;
        DatabaseFault fault;
        const char *said;
    } cases[] = {
        {5, DatabaseFault::Unavailable, "(locked by another program: "},
        {6, DatabaseFault::Unavailable, "(locked by another program: "},
        {13, DatabaseFault::Unavailable, "(the disk is full: "},
        {10, DatabaseFault::Unavailable, "(input/output error: "},
        {14, DatabaseFault::Unavailable, "(cannot be opened now: "},
        {11, DatabaseFault::Damaged, nullptr},
        {26, DatabaseFault::Damaged, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Codes 5, 6, 10, 13 and 14 count as Unavailable and 11 and 26 as Damaged, so only the
        // last two keep the database out for good.
        EXPECT_EQ(FaultOfResultCode(c.code), c.fault);
        if (c.said) {
            // The phrase for the code appears in parentheses, and the text never says "damaged".
            const QString text = UnavailableDatabaseText("/p/Table/DuvUrovuDe.sqlite", c.code, "reason");
            EXPECT_TRUE(text.contains(c.said)) << text.toStdString();
            EXPECT_FALSE(text.contains("damaged"));
        }
    }
    // A real lock at start: no box, the database closed, the reason given.
    TempPlant dir;
    {
        Database first(dir.path());
        FakePrompt prompt;
        ASSERT_TRUE(CreateDataBase(first, prompt));
    }
    {
        // A separate Qt connection under its own name holds the file.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "lock-holder");
        holder.setDatabaseName(dir.file("Table/DuvUrovuDe.sqlite"));
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        // In exclusive locking mode, a write makes this connection keep its lock until it is
        // closed, so the plant's open meets code 5.
        ASSERT_TRUE(q.exec("PRAGMA locking_mode=EXCLUSIVE"));
        ASSERT_TRUE(q.exec("CREATE TABLE HoldLock (x)"));
    }
    Database db(dir.path());
    // OpenDataBase returns the fault and the text instead of showing a prompt.
    const DatabaseOpening opening = OpenDataBase(db, 100);
    // Closing and removing the holder frees the file, so the second OpenDataBase succeeds.
    QSqlDatabase::database("lock-holder", false).close();
    QSqlDatabase::removeDatabase("lock-holder");
    EXPECT_EQ(opening.fault, DatabaseFault::Unavailable);
    EXPECT_EQ(db.lastResultCode(), 5);
    EXPECT_TRUE(opening.text.contains("(locked by another program: ")) << opening.text.toStdString();
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(OpenDataBase(db, 100).fault == DatabaseFault::None);
}

TEST(DatabaseWriter, TextIsCutToTheFieldSizeAndStoredVerbatim)
{
    Plant p;
    const QString chinese = QString::fromUtf8("\xe5\x8f\x98\xe7\x94\xb5\xe7\xab\x99"); // three characters
    const QString hostile = "x'); DROP TABLE YxTable;--";
    // The table name is accepted with its ".db" suffix.
    p.db.insert("YxDataTable.db",
                {{"Index", 1}, {"Point", "Breaker-North-01"}, {"StateChange", hostile}, {"Station", chinese}});
    const auto rows = p.db.rows("YxDataTable");
    ASSERT_EQ(rows.size(), 1);
    // Point holds 12 characters, so "Breaker-North-01" is cut to "Breaker-Nort".
    EXPECT_EQ(rows[0]["Point"].toString(), "Breaker-Nort"); // 12 characters
    // StateChange holds 15 characters. The SQL-looking text is stored as data and YxTable still
    // exists afterwards.
    EXPECT_EQ(rows[0]["StateChange"].toString(), hostile.left(15));
    EXPECT_EQ(rows[0]["Station"].toString(), chinese);
    EXPECT_TRUE(p.db.hasTable("YxTable"));

    // The WHERE argument is bound, and Property here holds 8 characters, so "ABCDEFGHIJ" becomes
    // "ABCDEFGH".
    p.db.update("YxDataTable", {{"Property", "ABCDEFGHIJ"}}, "\"Index\" = ?", {1});
    EXPECT_EQ(p.db.rows("YxDataTable")[0]["Property"].toString(), "ABCDEFGH");
}

TEST(DatabaseWriter, WholeNumbersOutsideTheirFieldRangeAreDatabaseErrors)
{
    Plant p;
    struct Case {
        const char *field;
        QVariant value;
        bool ok;
    } cases[] = {
        {"Mark", 32767, true},      {"Mark", -32768, true},
        {"Mark", 32768, false},     {"Mark", -32769, false},
        {"Mark", 70000.0, false},   {"Mark", QString("40000"), false},
        {"FtuAddress", 12.4, true}, {"YcNum", qint64(1) << 40, false},
    };
    // Mark is a 16-bit field. -32768 and 32767 are accepted, while one past either end, 70000.0
    // and the text "40000" are refused. FtuAddress takes 12.4 and stores 12, and 2^40 is too large
    // for YcNum, which leaves three rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value.toString().toStdString());
        if (c.ok) {
            EXPECT_NO_THROW(p.db.insert("FtuTable", {{c.field, c.value}}));
        } else {
            EXPECT_THROW(p.db.insert("FtuTable", {{c.field, c.value}}), EDBEngineError);
        }
    }
    EXPECT_EQ(p.db.recordCount("FtuTable"), 3);
    EXPECT_EQ(p.db.rows("FtuTable")[2]["FtuAddress"].toInt(), 12);

    // int32 fields
    EXPECT_NO_THROW(p.db.insert("YxTable", {{"NormalColor", 2147483647LL}}));
    // 2147483648 is one past the 32-bit maximum.
    EXPECT_THROW(p.db.insert("YxTable", {{"NormalColor", 2147483648LL}}), EDBEngineError);
    // The range also holds for writers that bypass the typed writer.
    EXPECT_THROW(p.db.exec("INSERT INTO FtuTable (Mark) VALUES (40000)"), EDBEngineError);
    // Text that is no number, and unknown fields.
    EXPECT_THROW(p.db.insert("FtuTable", {{"Mark", "abc"}}), EConvertError);
    // An unknown field or table is an EDBEngineError, and text that is no number is an
    // EConvertError.
    EXPECT_THROW(p.db.insert("FtuTable", {{"NoSuchField", 1}}), EDBEngineError);
    EXPECT_THROW(p.db.insert("NoSuchTable", {{"Mark", 1}}), EDBEngineError);
    // A failed insert leaves no row behind.
    EXPECT_EQ(p.db.recordCount("FtuTable"), 3);
}

TEST(DatabaseWriter, DatesTimesBoolsAndEmptyValuesAreStoredInTheirTextForms)
{
    Plant p;
    // false is stored as 0, the date as "yyyy-MM-dd" and the time as "hh:mm:ss".
    p.db.insert("YxDataTable",
                {{"Index", 1}, {"Riqi", QDate(2005, 3, 12)}, {"Shijian", QTime(7, 5, 9)}, {"AlarmOn", false}});
    // A date given as ISO text is accepted, a null time stays null, and the empty Level string is
    // stored as NULL.
    p.db.insert("YxDataTable", {{"Index", 2}, {"Riqi", "2005-03-13"}, {"Shijian", QVariant()}, {"Level", ""}});
    QSqlQuery q = p.db.exec("SELECT Riqi, Shijian, AlarmOn, typeof(AlarmOn), typeof(Level) FROM YxDataTable "
                            "ORDER BY \"Index\"");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "2005-03-12");
    EXPECT_EQ(q.value(1).toString(), "07:05:09");
    EXPECT_EQ(q.value(2).toInt(), 0);
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(q.value(3).toString(), "null"); // AlarmOn left empty
    EXPECT_EQ(q.value(4).toString(), "null");

    const auto rows = p.db.rows("YxDataTable");
    EXPECT_EQ(rows[0]["Riqi"].toDate(), QDate(2005, 3, 12));
    EXPECT_EQ(rows[0]["Shijian"].toTime(), QTime(7, 5, 9));
    // Reading back converts each value by its field type, so AlarmOn comes back as a bool.
    EXPECT_EQ(rows[0]["AlarmOn"].typeId(), QMetaType::Bool);
    EXPECT_FALSE(rows[0]["AlarmOn"].toBool());
    EXPECT_TRUE(rows[1]["AlarmOn"].isNull());
    // A date text in any other form is refused with EConvertError.
    EXPECT_THROW(p.db.insert("YxDataTable", {{"Riqi", "12/03/2005"}}), EConvertError);
}

TEST(DatabaseWriter, RowsComeBackInTableOrderAndFilterWithBoundArguments)
{
    Plant p;
    // Rows are inserted as Q3, Q1, Q2, and that order must survive.
    for (const char *name : {"Q3", "Q1", "Q2"})
        p.db.insert("FtuTable", {{"FtuName", name}, {"Station", "S"}});
    QStringList order;
    for (const auto &r : p.db.rows("FtuTable"))
        order << r["FtuName"].toString();
    EXPECT_EQ(order, QStringList({"Q3", "Q1", "Q2"}));
    const auto one = p.db.rows("FtuTable", "FtuName = ?", {"Q1' OR '1'='1"});
    EXPECT_TRUE(one.isEmpty());
    // remove returns the number of rows it deleted.
    EXPECT_EQ(p.db.remove("FtuTable", "FtuName = ?", {"Q1"}), 1);
    EXPECT_EQ(p.db.recordCount("FtuTable"), 2);
}

TEST(DatabaseTransaction, UncommittedWorkIsRolledBackCommittedWorkIsSeenByOthers)
{
    Plant p;
    {
        // A Transaction destroyed without commit rolls back both inserts.
        Transaction t(p.db);
        p.db.insert("YcDataTable", {{"Index", 1}, {"Value", 1.5}});
        p.db.insert("YcDataTable", {{"Index", 2}, {"Value", 2.5}});
    }
    EXPECT_EQ(p.db.recordCount("YcDataTable"), 0);
    EXPECT_FALSE(p.db.inTransaction());
    {
        Transaction t(p.db);
        p.db.insert("YcDataTable", {{"Index", 1}, {"Value", 1.5}});
        // The duplicate key throws, but the transaction still commits the first row.
        EXPECT_THROW(p.db.insert("YcDataTable", {{"Index", 1}, {"Value", 9.0}}), EDBEngineError); // key taken
        t.commit();
    }
    // A second Database on the same folder shows that the commit reached the file.
    Database other(p.dir.path());
    ASSERT_TRUE(other.open());
    const auto rows = other.rows("YcDataTable");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0]["Value"].toDouble(), 1.5);
}

// The plant database holds the units' control passwords: its file and the
// -wal and -shm files SQLite makes beside it are the owner's only, also when
// the process runs with a permissive umask, and an older 0644 file is
// tightened when it is opened.
TEST(CreateDataBase, DatabaseFilesAreOwnerOnly)
{
    // With umask 0022, new files would get group and other read access unless the code tightens
    // them.
    const mode_t oldMask = ::umask(0022);
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing 0644 file" : "new plant");
        TempPlant dir;
        const QString file = dir.file("Table/DuvUrovuDe.sqlite");
        if (existing) {
            ASSERT_TRUE(QDir(dir.path()).mkpath("Table"));
            dir.write("Table/DuvUrovuDe.sqlite", {});
            // The pre-made file is 0644.
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        FakePrompt prompt;
        Database db(dir.path());
        ASSERT_TRUE(CreateDataBase(db, prompt));
        // This write makes SQLite create the -wal and -shm files.
        db.exec("CREATE TABLE probe (x)");
        for (const QString &f : {file, file + "-wal", file + "-shm"}) {
            ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
            // All group and other bits must be clear on each of the three files.
            EXPECT_EQ(QFile::permissions(f) &
                          (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                      QFile::Permissions())
                << f.toStdString();
        }
    }
    ::umask(oldMask);
}

TEST(DatabaseWriter, KeptStatementsFollowTablesThatAreDroppedAndCreatedAgain)
{
    Plant p;
    const QStringList fields = {"Index", "Value"};
    p.db.createTableLike("YcDataTable", "Day1");
    // An empty table gives a maxIndex of 0.
    EXPECT_EQ(p.db.maxIndex("Day1"), 0);
    p.db.insert("Day1", fields, {1, 1.5});
    p.db.insert("Day1.db", fields, {7, 2.5}); // the same statement, by either name
    // The largest Index written is 7.
    EXPECT_EQ(p.db.maxIndex("Day1"), 7);
    EXPECT_FALSE(p.db.lastInsertConflicted());
    // A taken key is told apart from other failures.
    EXPECT_THROW(p.db.insert("Day1", fields, {7, 9.0}), EDBEngineError);
    EXPECT_TRUE(p.db.lastInsertConflicted());
    // An unknown field, an unconvertible value and too few values each fail.
    EXPECT_THROW(p.db.insert("Day1", {"Index", "Nope"}, {8, 1}), EDBEngineError);
    EXPECT_THROW(p.db.insert("Day1", fields, {"x", 1}), EConvertError);
    EXPECT_THROW(p.db.insert("Day1", fields, {8}), EDBEngineError);
    // Gone and back with another layout: the new layout is used.
    const quint64 generation = p.db.schemaGeneration();
    p.db.dropTable("Day1");
    EXPECT_NE(p.db.schemaGeneration(), generation);
    EXPECT_THROW(p.db.insert("Day1", fields, {1, 1.0}), EDBEngineError);
    // The table is recreated with the YxDataTable layout, which has Point but no Value field.
    p.db.createTableLike("YxDataTable", "Day1");
    EXPECT_THROW(p.db.insert("Day1", fields, {1, 1.0}), EDBEngineError); // no Value field now
    p.db.insert("Day1", {"Index", "Point"}, {1, "Breaker"});
    const auto rows = p.db.rows("Day1");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["Point"].toString(), "Breaker");
}

TEST(DatabaseLocks, AWriteWaitsForAnotherProgramsLockAsLongAsTheBusyTimeoutSays)
{
    Plant p;
    p.db.exec("CREATE TABLE Probe(x INTEGER)");
    // A separate connection to the same file takes the write lock with BEGIN EXCLUSIVE.
    test::OutsideConnection other(p.db.filePath(), "busy-other", test::OutsideConnection::ReadWrite);
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    // how long a write waits before it is refused, in ms
    auto refusedAfter = [&] {
        QElapsedTimer t;
        t.start();
        EXPECT_THROW(p.db.exec("INSERT INTO Probe VALUES(1)"), ScadaError);
        return t.elapsed();
    };
    // With a busy timeout of 0, the write is refused in well under a second.
    p.db.setBusyTimeout(0);
    EXPECT_EQ(p.db.busyTimeout(), 0);
    EXPECT_LT(refusedAfter(), 1000);
    // With 2000 ms, the write waits at least 1500 ms before it is refused.
    p.db.setBusyTimeout(2000);
    EXPECT_GE(refusedAfter(), 1500);
    // Once the lock is released, the insert succeeds.
    ASSERT_TRUE(other.run("ROLLBACK"));
    EXPECT_NO_THROW(p.db.exec("INSERT INTO Probe VALUES(1)"));
}
