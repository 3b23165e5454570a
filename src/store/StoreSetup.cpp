/*
 * Opens the plant database and creates the start-up tables. A failure is sorted into unavailable
 * or damaged from SQLite's result code, with a message for the user. Daily tables are addressed by
 * a kind from 0 to 3 and a date. Each is named from the kind's prefix and created empty as a copy
 * of that kind's template table. DailyTables remembers which daily tables it has seen and forgets
 * them whenever the database's schema generation moves. It also lists existing daily tables over a
 * date range.
 */
#include "store/StoreSetup.h"

#include "common/Errors.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"

#include <QDir>
#include <QFileInfo>

namespace scada {

namespace {

// Both arrays are indexed by kind and must stay paired: 0 syc/StationYcDataTable, 1
// YX/YxDataTable, 2 YM/YmDataTable, 3 YC/YcDataTable.
const char *const kPrefixes[4] = {"syc", "YX", "YM", "YC"};
const char *const kTemplates[4] = {"StationYcDataTable", "YxDataTable", "YmDataTable", "YcDataTable"};

} // namespace

// true only when OpenDataBase reports no fault; otherwise its text goes to the prompt. A
// ScadaError from creating the folder is not caught here.
bool CreateDataBase(Database &db, Prompt &prompt)
{
    const DatabaseOpening opening = OpenDataBase(db);
    if (opening.fault != DatabaseFault::None)
        prompt.error(opening.text);
    return opening.fault == DatabaseFault::None;
}

// The steps run in order: folder, driver, open, start-up tables. Only the path through
// CreateDatabaseTable returns the opening as constructed; every other path sets a fault.
DatabaseOpening OpenDataBase(Database &db, int busyTimeoutMs)
{
    const QString dir = db.directory();
    const QFileInfo info(dir);
    if (!info.isDir()) {
        // Only the last component is created: a missing plant folder is an error too.
        const QFileInfo parent(info.absolutePath());
        // mkdir runs only when nothing of that name exists and the parent is a folder, so a plain
        // file named "Table" is an error.
        if (info.exists() || !parent.isDir() || !QDir(parent.absoluteFilePath()).mkdir(info.fileName()))
            throw ScadaError(QStringLiteral("Cannot create ") + dir);
    }
    DatabaseOpening opening;
    if (!Database::driverAvailable()) {
        opening.fault = DatabaseFault::NoDriver;
        opening.text = QStringLiteral("No BDE,Install it!");
        return opening;
    }
    QString reason;
    if (!db.open(busyTimeoutMs)) {
        reason = db.lastError();
    } else {
        try {
            CreateDatabaseTable(db);
            return opening;
        } catch (const ScadaError &e) {
            reason = e.message();
            db.close();
        }
    }
    // The fault comes from the result code even when the reason text came from an exception; code
    // 5, say, gives Unavailable and "locked by another program".
    const int code = db.lastResultCode();
    opening.fault = FaultOfResultCode(code);
    opening.text = opening.fault == DatabaseFault::Unavailable ? UnavailableDatabaseText(db.filePath(), code, reason)
                                                               : DamagedDatabaseText(db.filePath(), reason);
    return opening;
}

// Any code not listed, 0 included, counts as Damaged.
DatabaseFault FaultOfResultCode(int sqliteCode)
{
    switch (sqliteCode) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
    case 7:  // SQLITE_NOMEM
    case 8:  // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 13: // SQLITE_FULL
    case 14: // SQLITE_CANTOPEN
    case 15: // SQLITE_PROTOCOL
    case 23: // SQLITE_AUTH
        return DatabaseFault::Unavailable;
    default: // SQLITE_CORRUPT, SQLITE_NOTADB, a folder in the file's place
        return DatabaseFault::Damaged;
    }
}

// Codes without their own text, such as 7, 8 or 14, fall to "cannot be opened now".
QString UnavailableDatabaseText(const QString &file, int sqliteCode, const QString &reason)
{
    QString why;
    switch (sqliteCode) {
    case 5:
    case 6:
        why = QStringLiteral("locked by another program");
        break;
    case 13:
        why = QStringLiteral("the disk is full");
        break;
    case 10:
        why = QStringLiteral("input/output error");
        break;
    default:
        why = QStringLiteral("cannot be opened now");
        break;
    }
    return QStringLiteral("database not available: %1 (%2: %3); trying again every few seconds, recording starts "
                          "when it opens")
        .arg(QDir::toNativeSeparators(file), why, reason.trimmed());
}

bool DatabaseMissingFromUsedPlant(const QString &programDir, const QString &databaseFile)
{
    const QFileInfo file(databaseFile);
    if (file.exists() && (file.isDir() || file.size() > 0))
        return false;
    const QDir plant(programDir);
    return plant.exists(QStringLiteral("Users.paw")) ||
           !plant.entryList({QStringLiteral("*.pic")}, QDir::Files).isEmpty();
}

QString DamagedDatabaseText(const QString &file, const QString &reason)
{
    return QStringLiteral("database damaged: %1 (%2); restore it from a backup or move it away to start a new one")
        .arg(QDir::toNativeSeparators(file), reason.trimmed());
}

// Judged only by the message text, case-insensitively.
bool IsDamagedDatabaseError(const QString &error)
{
    return error.contains(QLatin1String("malformed"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("not a database"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("database corrupt"), Qt::CaseInsensitive);
}

// Only missing tables are created; an existing table is kept as it is and its layout is not
// compared.
void CreateDatabaseTable(Database &db)
{
    for (const TableDef &def : StartupTables())
        if (!db.hasTable(def.name))
            db.createTable(def);
}

void CreateStatisticsTables(Database &db)
{
    for (const TableDef &def : StatisticsTables())
        if (!db.hasTable(def.name))
            db.createTable(def);
}

// false only for a name BackupTableDef does not know; an existing table still gives true.
bool CreateBackupTable(Database &db, const QString &name)
{
    const TableDef def = BackupTableDef(name);
    if (!def.isValid())
        return false;
    if (!db.hasTable(def.name))
        db.createTable(def);
    return true;
}

// Kind 1 on 2024-03-01 gives "YX20240301.db". The suffix is kept here, and Database drops it.
QString DailyTableName(int kind, const QDate &date)
{
    if (kind < 0 || kind > 3 || !date.isValid())
        return {};
    return QString::fromLatin1(kPrefixes[kind]) + QStringLiteral("%1%2%3.db")
                                                      .arg(date.year(), 4, 10, QLatin1Char('0'))
                                                      .arg(date.month(), 2, 10, QLatin1Char('0'))
                                                      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString DailyTemplateTable(int kind)
{
    if (kind < 0 || kind > 3)
        return {};
    return QString::fromLatin1(kTemplates[kind]);
}

DailyTables::DailyTables(Database &db, Prompt &prompt, const Clock &clock) : m_db(db), m_prompt(prompt), m_clock(clock)
{
}

// The flag is set before the callback runs, and the callback is called only when one is set.
void DailyTables::templateMissing(const QString &templateTable)
{
    m_prompt.error(
        QDir::toNativeSeparators(m_db.directory() + QLatin1Char('/') + templateTable + QStringLiteral(".db")) +
        QStringLiteral("is not found!"));
    m_terminateRequested = true;
    if (m_onTerminate)
        m_onTerminate();
}

// The day comes from the injected clock at the moment of the call.
bool DailyTables::EnsureDailyTable(int kind)
{
    if (kind < 0 || kind > 3)
        return false;
    return EnsureDailyTable(kind, m_clock.now().date());
}

// The copy starts empty. createTableLike throws when the template is missing.
void CreateDailyTable(Database &db, int kind, const QString &name)
{
    db.createTableLike(DailyTemplateTable(kind), StripDbSuffix(name));
    CreateDailyIndex(db, kind, name);
}

// Only kind 3 (YC) gets the index, named after the table plus "_Pen". IF NOT EXISTS lets this run
// again on a table that already has it.
void CreateDailyIndex(Database &db, int kind, const QString &name)
{
    const QString table = StripDbSuffix(name);
    // Trends read one point's samples over a time range: an index by point
    // and time, holding the value, spares them a scan of the whole day.
    if (kind == 3)
        db.exec(
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"FtuName\", \"PointName\", \"Shijian\", \"Value\")")
                .arg(QuoteIdentifier(table + QStringLiteral("_Pen")), QuoteIdentifier(table)));
}

bool DailyTables::EnsureDailyTable(int kind, const QDate &day)
{
    if (kind < 0 || kind > 3)
        return false;
    const QString name = DailyTableName(kind, day);
    if (name.isEmpty())
        return false;
    // Set before any check, so currentDailyTable names the requested table even when this call
    // then fails.
    m_current[kind] = name;
    // Any schema change made through db may have dropped tables, so the known set starts over.
    if (m_knownGeneration != m_db.schemaGeneration()) {
        m_known.clear();
        m_knownGeneration = m_db.schemaGeneration();
    }
    // Lower-case keys match the case-insensitive way hasTable compares names.
    const QString key = name.toLower();
    if (m_known.contains(key))
        return true;
    const QString tmpl = DailyTemplateTable(kind);
    if (!m_db.hasTable(tmpl)) {
        templateMissing(tmpl);
        return false;
    }
    if (!m_db.hasTable(name)) {
        CreateDailyTable(m_db, kind, name);
        // Only this table came: what was known before still holds.
        m_knownGeneration = m_db.schemaGeneration();
    }
    m_known.insert(key);
    return true;
}

// Answers from the cache alone: false once the generation has moved, even if the table exists.
bool DailyTables::isKnown(int kind, const QDate &day) const
{
    return m_knownGeneration == m_db.schemaGeneration() && m_known.contains(DailyTableName(kind, day).toLower());
}

QString DailyTables::currentDailyTable(int kind) const
{
    return (kind >= 0 && kind <= 3) ? m_current[kind] : QString();
}

// All four templates are emptied first. The copies are then made in the pair order below, and a
// missing template stops the loop, so later copies are not made.
void DailyTables::PrepareHistoryTables()
{
    // Templates in the order StationYcDataTable, YxDataTable, YmDataTable, YcDataTable.
    for (int kind : {0, 1, 2, 3})
        if (m_db.hasTable(DailyTemplateTable(kind)))
            m_db.emptyTable(DailyTemplateTable(kind));

    static const struct {
        const char *copy;
        int kind;
    } pairs[] = {{"tempSyc", 0}, {"tempyx", 1}, {"tempyc", 3}, {"tempym", 2}};
    for (const auto &p : pairs) {
        const QString tmpl = DailyTemplateTable(p.kind);
        if (!m_db.hasTable(tmpl)) {
            templateMissing(tmpl);
            return;
        }
        if (!m_db.hasTable(QString::fromLatin1(p.copy)))
            m_db.createTableLike(tmpl, QString::fromLatin1(p.copy));
    }
}

// Appends to out without clearing it, in the order tables() lists names. Each table keeps the name
// the database gives it. For kind 1, "yx20240301" matches, while "Yx202403" (too short) and
// "YX20240230" (no such date) are skipped.
void DailyTables::ListDailyTables(int kind, const QDate &first, const QDate &last, QStringList &out) const
{
    if (kind < 0 || kind > 3 || !first.isValid() || !last.isValid())
        return;
    // A daily table is the kind's prefix and the eight digits of a valid date, in any
    // letter case; monthly backups ("Yx202403") and other look-alikes are not days.
    const QString prefix = QString::fromLatin1(kPrefixes[kind]);
    for (const QString &t : m_db.tables()) {
        QString name = t;
        if (name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
            name.chop(3);
        if (name.size() != prefix.size() + 8 || !name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString digits = name.mid(prefix.size());
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!allDigits)
            continue;
        const QDate day = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
        if (day.isValid() && day >= first && day <= last)
            out << t;
    }
}

} // namespace scada
