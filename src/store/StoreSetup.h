#pragma once
// Making sure the plant's database exists at start-up, and the tables that
// are created per day or as working copies of the history templates.

#include "store/Database.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <functional>

namespace scada {

class Prompt;
class Clock;

// Creates the database directory (only its last component) when missing and
// opens the database. A directory that cannot be created throws ScadaError
// with the text "Cannot create " + directory. A database file that cannot
// be opened (not a database, damaged, a folder in its place) shows
// DamagedDatabaseText, leaves the file as it is, creates nothing and returns
// false; without the SQLite driver the text is "No BDE,Install it!". The
// start goes on. Otherwise runs CreateDatabaseTable and returns true. (An
// unavailable database, OpenDataBase below, is shown by its own text.)
bool CreateDataBase(Database &db, Prompt &prompt);

// Why a database cannot be used at start. Unavailable: locked by another
// program, a full disk, an input/output error, a file that cannot be
// opened now (SQLite result codes other than damage); it may pass, so the
// station tries again. Damaged: SQLITE_CORRUPT or SQLITE_NOTADB, or a folder
// in the file's place; it does not pass by itself.
enum class DatabaseFault { None, Unavailable, Damaged, NoDriver };
struct DatabaseOpening {
    DatabaseFault fault = DatabaseFault::None;
    QString text; // the message for the operator; empty for None
};
// Opens the database and creates its missing start-up tables without any
// box (busyTimeoutMs: how long to wait for another program's lock). On a
// fault the database is left closed and the file as it is.
DatabaseOpening OpenDataBase(Database &db, int busyTimeoutMs = 5000);
// Unavailable for the result codes that may pass, Damaged for the others.
DatabaseFault FaultOfResultCode(int sqliteCode);
// The message of an unavailable database: the file and the reason.
QString UnavailableDatabaseText(const QString &file, int sqliteCode, const QString &reason);

// True when the database file is missing or empty although the plant has
// been in use (it has pictures or a user file): then it is not made anew
// without asking.
bool DatabaseMissingFromUsedPlant(const QString &programDir, const QString &databaseFile);
// The one message of a database the station cannot use: the file, what is
// wrong, and what to do.
QString DamagedDatabaseText(const QString &file, const QString &reason);
// True for the errors of a database file that is damaged or not a database.
bool IsDamagedDatabaseError(const QString &error);

// Creates every start-up table that is missing (names compared without
// regard to case). Existing tables are never altered.
void CreateDatabaseTable(Database &db);

// Creates the statistics working tables (QelInfo, PointInfo, PointTemp)
// that are missing.
void CreateStatisticsTables(Database &db);

// Creates a backup table with the layout its name selects (see
// BackupTableDef) when it is missing. Returns false when the name selects
// no layout.
bool CreateBackupTable(Database &db, const QString &name);

// Kind prefix + yyyymmdd + ".db" for kind 0 "syc", 1 "YX", 2 "YM", 3 "YC";
// an empty text for any other kind or an invalid date.
QString DailyTableName(int kind, const QDate &date);

// Template table of a daily kind ("StationYcDataTable", "YxDataTable",
// "YmDataTable", "YcDataTable"); empty outside 0..3.
QString DailyTemplateTable(int kind);

// Daily tables, working copies and range listing over one database.
// Creates a daily table of a kind (0..3) with its template's layout; the
// analog history tables also get their index by point and time.
void CreateDailyTable(Database &db, int kind, const QString &name);
// That index alone (nothing for the other kinds): a table filled in bulk
// gets it after its rows, which builds it in one sorted pass.
void CreateDailyIndex(Database &db, int kind, const QString &name);

class DailyTables {
public:
    DailyTables(Database &db, Prompt &prompt, const Clock &clock);

    // Makes sure today's table of the kind exists (an empty table with its
    // template's layout) and records its name as the kind's current daily
    // table. A missing template shows "<path>is not found!", requests the
    // application to terminate and returns false; so does a kind outside 0..3
    // (without a message). Otherwise true.
    bool EnsureDailyTable(int kind);
    // The same for the table of any day (recorded as the kind's current
    // table: the one last used). Tables known to exist are remembered (until the
    // database's schema generation moves), so a table is looked up once a
    // day, not once a record.
    bool EnsureDailyTable(int kind, const QDate &day);
    // true when the day's table of the kind is known to exist without a lookup.
    bool isKnown(int kind, const QDate &day) const;
    // The recorded current daily table name of a kind (with ".db"), empty
    // until EnsureDailyTable ran for it.
    QString currentDailyTable(int kind) const;

    // Empties the four templates and creates the missing working copies
    // tempSyc, tempyx, tempyc and tempym with their templates' layouts;
    // existing copies are kept as they are.
    void PrepareHistoryTables();

    // Appends to out the tables (names as stored, without ".db") whose
    // upper-cased name with ".db" lies between the upper-cased daily names of
    // first and last, in the database's table order.
    void ListDailyTables(int kind, const QDate &first, const QDate &last, QStringList &out) const;

    // Called when a missing template makes the application end; the
    // application wires this to quitting.
    void setTerminateHandler(std::function<void()> handler) { m_onTerminate = std::move(handler); }
    bool terminateRequested() const { return m_terminateRequested; }

private:
    void templateMissing(const QString &templateTable);

    Database &m_db;
    Prompt &m_prompt;
    const Clock &m_clock;
    QString m_current[4];
    QSet<QString> m_known; // daily tables known to exist (lower case)
    quint64 m_knownGeneration = 0;
    std::function<void()> m_onTerminate;
    bool m_terminateRequested = false;
};

} // namespace scada
