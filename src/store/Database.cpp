// Over 600 lines: the one typed writer and reader of every table (layouts, conversions, kept statements).
#include "store/Database.h"

#include "common/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace scada {

namespace {

// Gives each Database its own connection name, so several instances in one process never share a
// named Qt connection; the counter is atomic, so instances made on different threads still get
// distinct numbers.
std::atomic<int> g_connectionCounter{0};

// Dates and times are stored as text in these forms: toStorage writes them and fromStorage parses
// them back with the same patterns, so rows already written depend on them staying as they are.
const char *kDateFormat = "yyyy-MM-dd";
const char *kTimeFormat = "HH:mm:ss";

// Text form of a value, used only in error messages.
QString shown(const QVariant &v)
{
    return v.toString();
}

// A missing or null QVariant counts as empty, and toStorage and fromStorage both turn it into a
// null value. An empty string is not empty here; each field type decides what blank text means.
bool isEmptyValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return false;
}

// Only real numeric types count, so a numeric string goes through the text-parsing paths instead.
// Bool is not listed, which lets callers handle it on its own.
bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Converts a value for an integer field limited to lo..hi. It returns a qint64, or a null QVariant
// for blank text. It throws EDBEngineError when the value is out of range and EConvertError when
// it is not an integer. Example for Int16: 32767.4 rounds to 32767, while 32767.6 is above hi +
// 0.5 and is refused before any rounding.
QVariant toWhole(const FieldDef &f, const QVariant &v, qint64 lo, qint64 hi)
{
    qint64 n = 0;
    if (v.typeId() == QMetaType::Bool) {
        n = v.toBool() ? 1 : 0;
    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // The half-unit margin lets values that round into range pass; the finite check keeps NaN
        // and infinity away from qRound64.
        if (!std::isfinite(d) || d < double(lo) - 0.5 || d > double(hi) + 0.5)
            throw EDBEngineError(QStringLiteral("Field '%1': value %2 is out of range (%3 to %4)")
                                     .arg(f.name, shown(v))
                                     .arg(lo)
                                     .arg(hi));
        n = qRound64(d);
    } else if (v.typeId() == QMetaType::ULongLong) {
        const quint64 u = v.toULongLong();
        if (u > quint64(hi))
            throw EDBEngineError(QStringLiteral("Field '%1': value %2 is out of range (%3 to %4)")
                                     .arg(f.name, shown(v))
                                     .arg(lo)
                                     .arg(hi));
        n = qint64(u);
    } else if (isNumberType(v)) {
        // The remaining integer types go through toLongLong; the shared range check below decides
        // whether the value fits.
        n = v.toLongLong();
    } else if (v.canConvert<QString>()) {
        // Text is trimmed and parsed as a base-10 whole number, so "12.0" and "0x10" both end in
        // EConvertError.
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        bool ok = false;
        n = s.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    } else {
        throw EConvertError(QStringLiteral("Field '%1': value is not a valid integer value").arg(f.name));
    }
    // Final check for every path; for example, an Int holding 40000 fails here for an Int16 field.
    if (n < lo || n > hi)
        throw EDBEngineError(
            QStringLiteral("Field '%1': value %2 is out of range (%3 to %4)").arg(f.name).arg(n).arg(lo).arg(hi));
    return n;
}

// Storage form of a value that has no typed field: dates and times become text in the shared
// formats, booleans become 1 or 0, and anything else goes to the driver as given. exec() also
// passes every bound argument through this.
QVariant untypedStorage(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(kDateFormat);
    case QMetaType::QTime:
        return value.toTime().toString(kTimeFormat);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

} // namespace

namespace {
// Reduces a native error code to SQLite's primary result code, the low byte of an extended code
// (2067 & 0xFF gives 19). A code that is not a number gives 0.
int resultCode(const QSqlError &err)
{
    bool ok = false;
    const int code = err.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xFF : 0;
}
} // namespace

// Stores the result code in m_lastCode before throwing, so a caller that catches EDBEngineError
// can still read it. This function never returns.
void Database::failed(const QString &what, const QSqlError &err) const
{
    m_lastCode = resultCode(err);
    throw EDBEngineError(what + QStringLiteral(": ") + err.text());
}

// Database file name used when the caller gives none; like any file name, it is placed in the
// Table folder under programDir.
Database::Database(const QString &programDir) : Database(programDir, QStringLiteral("DuvUrovuDe.sqlite")) {}

// Only registers a named QSQLITE connection; nothing is opened until open() or openReadOnly().
// m_dir is the cleaned programDir plus "/Table".
Database::Database(const QString &programDir, const QString &fileName)
    : m_programDir(QDir::cleanPath(programDir)), m_dir(QDir::cleanPath(programDir) + QStringLiteral("/Table")),
      m_connection(QStringLiteral("scada.store.%1").arg(++g_connectionCounter)), m_fileName(fileName)
{
    // When the driver is missing, the registered connection is invalid; open() reports that case
    // instead of the constructor throwing.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
}

// Closing first rolls back an unfinished transaction and drops the kept statements while the
// connection still exists.
Database::~Database()
{
    close();
    QSqlDatabase::removeDatabase(m_connection);
}

// Reaches the raw sqlite3 handle behind the Qt driver for calls Qt does not offer. It returns null
// when the database is closed or when the driver's handle is not a sqlite3*, so callers must check
// the result.
sqlite3 *Database::sqliteHandle() const
{
    const QSqlDatabase db = connection();
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The handle QVariant holds the pointer itself and constData points at it, which is why there
    // is one dereference.
    return *static_cast<sqlite3 *const *>(h.constData());
}

// The path is not checked here: open() creates the file, while openReadOnly() requires it to
// exist.
QString Database::filePath() const
{
    return m_dir + QLatin1Char('/') + m_fileName;
}

QSqlDatabase Database::connection() const
{
    // Passing false looks up the registered connection without opening it.
    return QSqlDatabase::database(m_connection, false);
}

bool Database::driverAvailable()
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

namespace {
// A new file is created empty with owner-only read and write before SQLite sees it. For an
// existing file, the file and any -wal and -shm files beside it are set to owner-only. NewOnly
// means a file that appears in the meantime is never overwritten.
void makePrivate(const QString &file)
{
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            f.setPermissions(ownerOnly);
        return;
    }
    for (const QString &path : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        if (QFileInfo(path).isFile())
            QFile::setPermissions(path, ownerOnly);
    }
}
} // namespace

// Opens or creates the database for writing, switches it to WAL with full sync, and checks that
// the file really is a database. On failure it returns false with m_lastError and m_lastCode set
// instead of throwing. When the database is already open it returns true at once.
bool Database::open(int busyTimeoutMs)
{
    if (isOpen())
        return true;
    QSqlDatabase db = connection();
    if (!db.isValid()) {
        m_lastError = QStringLiteral("The SQLite driver is not available");
        return false;
    }
    m_lastCode = 0;
    // Checked before makePrivate so that a directory at the path is reported rather than opened.
    if (QFileInfo(filePath()).isDir()) {
        m_lastError = filePath() + QStringLiteral(" is a directory");
        return false;
    }
    // The plant's data (the units' control passwords among them) is the
    // owner's only: the file is made 0600 before SQLite opens it, and SQLite
    // gives its -wal and -shm files the mode of the database file.
    makePrivate(filePath());
    db.setDatabaseName(filePath());
    // Set as a connection option so the timeout already applies to the first statements below.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        m_lastError = db.lastError().text();
        m_lastCode = resultCode(db.lastError());
        return false;
    }
    // A file that is not a database opens lazily; the first statements tell.
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next();
    ok = ok && q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // Reading sqlite_master makes SQLite read the file header, so a file that is not a database
    // fails here rather than on later use.
    ok = ok && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next();
    if (!ok) {
        m_lastError = q.lastError().text();
        m_lastCode = resultCode(q.lastError());
        // The query must let go of its statement before close(), or the connection would still be
        // in use.
        q = QSqlQuery();
        db.close();
        return false;
    }
    m_lastError.clear();
    // Records the timeout that the connection option set, so setBusyTimeout below calls SQLite
    // only when 5000 differs from it.
    m_busyTimeout = busyTimeoutMs;
    // A reopened file may hold another schema, so layouts and statements cached earlier are
    // dropped.
    schemaChanged();
    setBusyTimeout(5000);
    return true;
}

// Opens only an existing file, without write access, WAL or permission changes; a missing file
// fails rather than being created. Unlike open(), this does not update m_lastCode.
bool Database::openReadOnly()
{
    if (isOpen())
        return true;
    QSqlDatabase db = connection();
    if (!db.isValid() || !QFileInfo(filePath()).isFile()) {
        m_lastError = db.isValid() ? filePath() + QStringLiteral(" is missing")
                                   : QStringLiteral("The SQLite driver is not available");
        return false;
    }
    db.setDatabaseName(filePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY"));
    QSqlQuery q(db);
    // Same header check as in open(): counting sqlite_master fails on a file that is not a
    // database.
    if (!db.open() || !(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next())) {
        // When the open itself failed, the reason is in the connection's error; otherwise it is in
        // the query's.
        m_lastError = db.isOpen() ? q.lastError().text() : db.lastError().text();
        q = QSqlQuery();
        db.close();
        return false;
    }
    m_lastError.clear();
    schemaChanged();
    return true;
}

bool Database::isOpen() const
{
    // Follows the Qt connection, so it is false after a failed open as well as after close().
    return connection().isOpen();
}

void Database::close()
{
    // Kept statements are dropped before the close so that none still holds the connection; an
    // active transaction is rolled back, never committed.
    schemaChanged();
    QSqlDatabase db = connection();
    if (db.isOpen()) {
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    m_inTransaction = false;
}

// Prepares the SQL anew on every call. Arguments bind in order to the "?" marks after passing
// through untypedStorage, so a QDate is sent as "yyyy-MM-dd" text. Throws EDBEngineError, with
// m_lastCode set, when the database is closed, the SQL is bad or execution fails.
QSqlQuery Database::exec(const QString &sql, const QVariantList &args) const
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw EDBEngineError(QStringLiteral("The database is not open: ") + filePath());
    QSqlQuery q(db);
    // Rows are read once, in order: none is cached in the query, so a long
    // result costs no memory beyond the row at hand.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        failed(sql, q.lastError());
    for (const QVariant &a : args)
        q.addBindValue(untypedStorage(a));
    if (!q.exec())
        failed(sql, q.lastError());
    return q;
}

QStringList Database::tables() const
{
    QStringList out;
    if (!isOpen())
        return out;
    // User tables in creation order; the backslash escape makes the underscore literal instead of
    // a LIKE wildcard, so only SQLite's own sqlite_ tables are left out.
    QSqlQuery q = exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool Database::hasTable(const QString &name) const
{
    if (!isOpen() || name.isEmpty())
        return false;
    // The match ignores case and the ".db" suffix is stripped first, so "YCTable.db" and "yctable"
    // find the same table.
    QSqlQuery q = exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"),
                       {StripDbSuffix(name)});
    return q.next();
}

void Database::createTable(const TableDef &def, const QString &asName)
{
    exec(CreateTableSql(def, asName));
    // Drops the caches so the next layout lookup sees the new table.
    schemaChanged();
}

// Copies only the column definitions, by reusing the stored CREATE text from its first "(" onward;
// no rows are copied. Example: with newName "X.db", this runs CREATE TABLE with the quoted name X
// followed by the source's column list.
void Database::createTableLike(const QString &source, const QString &newName)
{
    QSqlQuery q = exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"),
                       {StripDbSuffix(source)});
    if (!q.next())
        throw EDBEngineError(QStringLiteral("Table does not exist: ") + StripDbSuffix(source));
    const QString sql = q.value(0).toString();
    const qsizetype paren = sql.indexOf(QLatin1Char('('));
    if (paren < 0)
        throw EDBEngineError(QStringLiteral("Cannot read the layout of ") + source);
    // Releases the read of sqlite_master before the CREATE runs on the same connection.
    q = QSqlQuery();
    exec(QStringLiteral("CREATE TABLE ") + QuoteIdentifier(StripDbSuffix(newName)) + QLatin1Char(' ') + sql.mid(paren));
    schemaChanged();
}

void Database::dropTable(const QString &name)
{
    // Kept statements hold the table's schema: let them go first.
    schemaChanged();
    exec(QStringLiteral("DROP TABLE ") + QuoteIdentifier(StripDbSuffix(name)));
    // Cleared again after the drop, so nothing cached still describes the dropped table.
    schemaChanged();
}

void Database::invalidateLayouts() const
{
    schemaChanged();
}

// The one place that drops cached layouts, prepared inserts and kept statements;
// m_schemaGeneration counts each such reset.
void Database::schemaChanged() const
{
    m_layouts.clear();
    m_inserts.clear();
    m_statements.clear();
    ++m_schemaGeneration;
}

// Prepares each SQL text once and keeps it until the next schemaChanged(), so a returned reference
// is valid only until then. Callers run it and then finish() it so that it can be used again.
QSqlQuery &Database::cachedStatement(const QString &sql) const
{
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd())
        return **it;
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw EDBEngineError(QStringLiteral("The database is not open: ") + filePath());
    // The shared_ptr keeps each QSqlQuery at a fixed address while the hash grows, so references
    // returned earlier stay valid.
    auto q = std::make_shared<QSqlQuery>(db);
    if (!q->prepare(sql))
        failed(sql, q->lastError());
    return **m_statements.insert(sql, q);
}

void Database::setBusyTimeout(int ms)
{
    // Does nothing when the value is unchanged. Otherwise it throws EDBEngineError when the
    // database is closed or SQLite refuses the value.
    if (ms == m_busyTimeout)
        return;
    // Straight on the connection: the recorder changes it around every commit.
    sqlite3 *handle = sqliteHandle();
    // sqlite3_busy_timeout sets how long SQLite retries a locked database before giving up with
    // SQLITE_BUSY.
    if (!handle || sqlite3_busy_timeout(handle, ms) != SQLITE_OK)
        failed(QStringLiteral("busy timeout"),
               QSqlError(QString(), handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("not open"),
                         QSqlError::ConnectionError));
    m_busyTimeout = ms;
}

void Database::emptyTable(const QString &name)
{
    // remove() without a WHERE deletes every row; the table itself stays.
    remove(name);
}

// Builds a TableDef from column names and declared types in column order. keyed becomes true only
// when a primary-key column is named Index, in any letter case. The result is empty when the
// database is closed or the table is absent.
TableDef Database::layout(const QString &name) const
{
    TableDef def;
    if (!isOpen())
        return def;
    const QString table = StripDbSuffix(name);
    QSqlQuery q = exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table});
    while (q.next()) {
        def.fields << FieldFromSql(q.value(0).toString(), q.value(1).toString());
        if (q.value(2).toInt() > 0 && q.value(0).toString().compare("Index", Qt::CaseInsensitive) == 0)
            def.keyed = true;
    }
    if (!def.fields.isEmpty()) {
        // The name as stored.
        QSqlQuery n = exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"), {table});
        // sqlite_master keeps the name as it was created, so asking for "yctable" yields the
        // stored spelling, which later SQL then uses.
        def.name = n.next() ? n.value(0).toString() : table;
    }
    return def;
}

// Layouts are cached under the lower-case name without ".db". An unknown table throws instead of
// caching an empty layout, and the returned reference lasts until the next schemaChanged().
const TableDef &Database::cachedLayout(const QString &table) const
{
    const QString key = StripDbSuffix(table).toLower();
    auto it = m_layouts.constFind(key);
    if (it != m_layouts.constEnd())
        return *it;
    TableDef def = layout(table);
    if (!def.isValid())
        throw EDBEngineError(QStringLiteral("Table does not exist: ") + StripDbSuffix(table));
    return *m_layouts.insert(key, def);
}

// Converts a value into what is written for field f, according to the field's type; a null or
// invalid value gives NULL. Text that does not parse raises EConvertError, and an integer out of
// range raises EDBEngineError.
QVariant Database::toStorage(const FieldDef &f, const QVariant &value)
{
    if (isEmptyValue(value))
        return QVariant();
    switch (f.type) {
    case FieldType::String: {
        QString s = value.typeId() == QMetaType::QDate   ? value.toDate().toString(kDateFormat)
                    : value.typeId() == QMetaType::QTime ? value.toTime().toString(kTimeFormat)
                                                         : value.toString();
        // A size of 0 means no limit; with a size of 4, "ABCDEF" is stored as "ABCD" without any
        // error.
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return s;
    }
    case FieldType::Int16:
        return toWhole(f, value, -32768, 32767);
    case FieldType::Int32:
        return toWhole(f, value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case FieldType::Float: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? 1.0 : 0.0;
        if (isNumberType(value))
            return value.toDouble();
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return d;
    }
    case FieldType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else {
            const QString s = value.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            d = QDate::fromString(s, kDateFormat);
            if (!d.isValid())
                throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
        }
        // On the text path d is always valid; a null QDate passed in directly ends up as NULL.
        return d.isValid() ? QVariant(d.toString(kDateFormat)) : QVariant();
    }
    case FieldType::Time: {
        QTime t;
        if (value.typeId() == QMetaType::QTime)
            t = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            t = value.toDateTime().time();
        else {
            const QString s = value.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            // Three forms are accepted, "08:05:00", "8:05:00" and "8:05", and all are written back
            // as HH:mm:ss, so "8:05" is stored as "08:05:00".
            t = QTime::fromString(s, kTimeFormat);
            if (!t.isValid())
                t = QTime::fromString(s, QStringLiteral("H:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(s, QStringLiteral("H:mm"));
            if (!t.isValid())
                throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
        }
        return t.isValid() ? QVariant(t.toString(kTimeFormat)) : QVariant();
    }
    case FieldType::Bool: {
        if (value.typeId() == QMetaType::Bool || isNumberType(value))
            return value.toBool() ? 1 : 0;
        // Words are compared without regard to case, so "Yes" gives 1 while "on" throws.
        const QString s = value.toString().trimmed().toLower();
        if (s.isEmpty())
            return QVariant();
        if (s == "true" || s == "1" || s == "yes")
            return 1;
        if (s == "false" || s == "0" || s == "no")
            return 0;
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
    }
    case FieldType::Untyped:
        break;
    }
    // Untyped fields, and any type not handled above, use the generic storage form.
    return untypedStorage(value);
}

// Reverses toStorage when reading. Text that does not parse as a date or time is returned
// unchanged rather than failing, so rows written by other means can still be read.
QVariant Database::fromStorage(const FieldDef &f, const QVariant &value)
{
    if (isEmptyValue(value))
        return QVariant();
    switch (f.type) {
    case FieldType::String:
        return value.toString();
    case FieldType::Int16:
    case FieldType::Int32:
        return value.toInt();
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Date: {
        const QDate d = QDate::fromString(value.toString(), kDateFormat);
        return d.isValid() ? QVariant(d) : value;
    }
    case FieldType::Time: {
        const QTime t = QTime::fromString(value.toString(), kTimeFormat);
        return t.isValid() ? QVariant(t) : value;
    }
    case FieldType::Bool:
        // Any nonzero stored integer reads as true.
        return value.toLongLong() != 0;
    case FieldType::Untyped:
        break;
    }
    return value;
}

qint64 Database::insert(const QString &table, const QVariantMap &values)
{
    // A QVariantMap's keys() and values() come in the same key order, so each field stays paired
    // with its value.
    return insert(table, values.keys(), values.values());
}

// Keeps one prepared INSERT per table and ordered field list, so repeated inserts with the same
// fields reuse one statement. In the key, the lower-case table name and the field names are joined
// with 0x1F; field names keep their case, so different spellings prepare separate statements.
Database::CachedInsert &Database::cachedInsert(const QString &table, const QStringList &fields)
{
    QString key = StripDbSuffix(table).toLower();
    key += QChar(0x1F);
    key += fields.join(QChar(0x1F));
    auto it = m_inserts.constFind(key);
    if (it != m_inserts.constEnd())
        return **it;
    const TableDef def = cachedLayout(table);
    auto entry = std::make_shared<CachedInsert>();
    QStringList cols;
    QStringList marks;
    for (const QString &name : fields) {
        const int i = def.fieldIndex(name);
        // An unknown field throws before anything is prepared or cached.
        if (i < 0)
            throw EDBEngineError(QStringLiteral("Field '%1' not found in table %2").arg(name, def.name));
        cols << QuoteIdentifier(def.fields[i].name);
        marks << QStringLiteral("?");
        entry->fields << def.fields[i];
    }
    // With no fields, the row gets every column's default value.
    const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(def.name))
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(QuoteIdentifier(def.name), cols.join(", "), marks.join(", "));
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw EDBEngineError(QStringLiteral("The database is not open: ") + filePath());
    entry->query = QSqlQuery(db);
    if (!entry->query.prepare(sql))
        failed(sql, entry->query.lastError());
    return **m_inserts.insert(key, entry);
}

// Inserts one row, pairing values with fields by position, and returns its lastInsertId. When the
// failure is a constraint violation it sets m_insertConflict, so callers can tell a duplicate key
// apart from other errors.
qint64 Database::insert(const QString &table, const QStringList &fields, const QVariantList &values)
{
    if (fields.size() != values.size())
        throw EDBEngineError(QStringLiteral("%1 values for %2 fields of table %3")
                                 .arg(values.size())
                                 .arg(fields.size())
                                 .arg(StripDbSuffix(table)));
    m_insertConflict = false;
    CachedInsert &ins = cachedInsert(table, fields);
    // Converted before anything is bound: a value that does not fit leaves
    // the statement as it was.
    QVariantList args;
    args.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        args << toStorage(ins.fields[i], values[i]);
    for (qsizetype i = 0; i < args.size(); ++i)
        ins.query.bindValue(int(i), args[i]);
    if (!ins.query.exec()) {
        const QSqlError err = ins.query.lastError();
        // finish() resets the kept statement so it can run again on the next insert, even after a
        // failure.
        ins.query.finish();
        // SQLITE_CONSTRAINT, plain or extended (PRIMARYKEY 1555, UNIQUE 2067).
        m_insertConflict = (err.nativeErrorCode().toInt() & 0xFF) == 19;
        failed(ins.query.lastQuery(), err);
    }
    // Read before finish(), which would otherwise reset the statement whose id is wanted.
    const qint64 id = ins.query.lastInsertId().toLongLong();
    ins.query.finish();
    return id;
}

// Builds "UPDATE t SET a = ?, ..." from values converted per field, then appends the where text as
// written. whereArgs bind after the SET values: values {Name: "A"} with where "Index = ?" and
// whereArgs {5} bind "A" and then 5. Returns the number of rows changed; empty values return 0,
// but an unknown table still throws.
int Database::update(const QString &table, const QVariantMap &values, const QString &where,
                     const QVariantList &whereArgs)
{
    const TableDef &def = cachedLayout(table);
    if (values.isEmpty())
        return 0;
    QStringList sets;
    QVariantList args;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int i = def.fieldIndex(it.key());
        if (i < 0)
            throw EDBEngineError(QStringLiteral("Field '%1' not found in table %2").arg(it.key(), def.name));
        sets << QuoteIdentifier(def.fields[i].name) + QStringLiteral(" = ?");
        args << toStorage(def.fields[i], it.value());
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(QuoteIdentifier(def.name), sets.join(", "));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QSqlQuery q = exec(sql, args + whereArgs);
    return q.numRowsAffected();
}

// An empty where deletes every row; returns how many rows were deleted.
int Database::remove(const QString &table, const QString &where, const QVariantList &whereArgs)
{
    const TableDef &def = cachedLayout(table);
    QString sql = QStringLiteral("DELETE FROM %1").arg(QuoteIdentifier(def.name));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QSqlQuery q = exec(sql, whereArgs);
    return q.numRowsAffected();
}

qint64 Database::recordCount(const QString &table) const
{
    // An unknown table throws rather than counting 0.
    const TableDef &def = cachedLayout(table);
    QSqlQuery q = exec(QStringLiteral("SELECT count(*) FROM %1").arg(QuoteIdentifier(def.name)));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Highest value in the Index column, run through a kept statement per table. An empty table gives
// 0, because max() then returns NULL and toLongLong reads it as 0.
qint64 Database::maxIndex(const QString &table) const
{
    const TableDef &def = cachedLayout(table);
    QSqlQuery &q = cachedStatement(QStringLiteral("SELECT max(\"Index\") FROM %1").arg(QuoteIdentifier(def.name)));
    if (!q.exec()) {
        const QSqlError err = q.lastError();
        q.finish();
        failed(q.lastQuery(), err);
    }
    const qint64 top = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return top;
}

// Returns each row as a map from column name to value, converted back through fromStorage and
// ordered by rowid. Columns missing from the cached layout are read as untyped.
QList<QVariantMap> Database::rows(const QString &table, const QString &where, const QVariantList &whereArgs) const
{
    const TableDef &def = cachedLayout(table);
    QString sql = QStringLiteral("SELECT * FROM %1").arg(QuoteIdentifier(def.name));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY rowid");
    QSqlQuery q = exec(sql, whereArgs);
    QList<QVariantMap> out;
    const QSqlRecord rec = q.record();
    QList<FieldDef> fields;
    for (int c = 0; c < rec.count(); ++c) {
        const int i = def.fieldIndex(rec.fieldName(c));
        fields << (i >= 0 ? def.fields[i] : FieldDef{rec.fieldName(c), FieldType::Untyped, 0});
    }
    while (q.next()) {
        QVariantMap row;
        for (int c = 0; c < fields.size(); ++c)
            row.insert(fields[c].name, fromStorage(fields[c], q.value(c)));
        out << row;
    }
    return out;
}

// Runs a kept statement and then resets it for reuse whether or not it succeeded; the error is
// taken before finish() is called.
void Database::runCached(QSqlQuery &q) const
{
    const bool ok = q.exec();
    const QSqlError err = q.lastError();
    q.finish();
    if (!ok)
        failed(q.lastQuery(), err);
}

void Database::begin()
{
    if (m_inTransaction)
        throw EDBEngineError(QStringLiteral("A transaction is already active"));
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here, after the busy
    // timeout, rather than at the first write. Calling begin while a transaction is active throws.
    runCached(cachedStatement(QStringLiteral("BEGIN IMMEDIATE")));
    m_inTransaction = true;
}

void Database::commit()
{
    if (!m_inTransaction)
        throw EDBEngineError(QStringLiteral("No transaction is active"));
    runCached(cachedStatement(QStringLiteral("COMMIT")));
    // The flag is cleared only after a successful COMMIT; if COMMIT throws, the transaction still
    // counts as active and rollback() can end it.
    m_inTransaction = false;
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    // Cleared before ROLLBACK, so a ROLLBACK that throws does not leave the flag set; without an
    // active transaction the call returns quietly.
    m_inTransaction = false;
    // Tables created inside the transaction are gone again.
    schemaChanged();
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace scada
