/*
 * Runs the event and analog history queries over the daily tables whose dates fall in a window.
 * For each such table a filtered SELECT is built: BuildEventSql and BuildAnalogSql turn the user's
 * conditions into terms and bound values, and selectInWindow adds the template's field list and
 * the date-and-time window. run copies the matching rows into a working table inside one
 * transaction, while streamCsv reads them in one read transaction and hands them out as CSV. A
 * table that fails is reported through onTableFailed and skipped while the others are still read.
 * EventQuery and AnalogQuery each fix one kind and one working table. SwitchEventAlarmOff clears
 * an event's alarm in the result and in its daily table together.
 */
#include "history/HistoryQuery.h"

#include "common/Errors.h"
#include "history/HistoryCsv.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"
#include "store/StoreSetup.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace scada {

namespace {

// A condition whose text is "All" restricts nothing, even when it is ticked.
const QString kAll = QStringLiteral("All");

bool restricts(bool ticked, const QString &text)
{
    return ticked && text != kAll;
}

void addTerm(HistorySql &s, const QString &term)
{
    // The first term opens the WHERE clause and later ones add "And". The terms are also kept on
    // their own, so selectInWindow can put them after its own WHERE.
    s.text += (s.terms.isEmpty() ? QStringLiteral(" Where  ") : QStringLiteral(" And  ")) + term;
    s.terms << term;
}

// The window as one condition with six bound values.
QString windowTerm()
{
    // Riqi and Shijian are compared as text; zero-padded yyyy-MM-dd and HH:mm:ss sort in time
    // order. With a start of 2024-03-01 08:00:00, a row passes if it is dated after that day, or
    // dated that day at 08:00:00 or later.
    return QStringLiteral("(\"Riqi\" > ? OR (\"Riqi\" = ? AND \"Shijian\" >= ?)) AND "
                          "(\"Riqi\" < ? OR (\"Riqi\" = ? AND \"Shijian\" <= ?))");
}

QVariantList windowArgs(const QueryWindow &w)
{
    const QString sd = w.startDate.toString(QStringLiteral("yyyy-MM-dd"));
    const QString ed = w.endDate.toString(QStringLiteral("yyyy-MM-dd"));
    const QString st = w.startTime.toString(QStringLiteral("HH:mm:ss"));
    const QString et = w.endTime.toString(QStringLiteral("HH:mm:ss"));
    // The order matches the six placeholders of windowTerm: start date twice, start time, end date
    // twice, end time.
    return {sd, sd, st, ed, ed, et};
}

bool sameLayout(const TableDef &a, const TableDef &b)
{
    // Field names match case-insensitively; types and sizes must match exactly. The key is checked
    // by the caller.
    if (a.fields.size() != b.fields.size())
        return false;
    for (int i = 0; i < a.fields.size(); ++i) {
        const FieldDef &x = a.fields[i];
        const FieldDef &y = b.fields[i];
        if (x.name.compare(y.name, Qt::CaseInsensitive) != 0 || x.type != y.type || x.size != y.size)
            return false;
    }
    return true;
}

// Listing needs no prompt and no clock: they serve only EnsureDailyTable.
class NoClock : public Clock {
public:
    qint64 tickMs() const override { return 0; }
    QDateTime now() const override { return {}; }
};

} // namespace

HistorySql BuildEventSql(const QString &table, const EventConditions &c)
{
    HistorySql s;
    s.text = QStringLiteral("Select * from ") + QuoteIdentifier(StripDbSuffix(table));
    // Values are compared as the recorder stored them: cut to their field's size.
    if (restricts(c.station, c.stationText)) {
        addTerm(s, QStringLiteral("Station  = ?"));
        s.args << c.stationText.left(20);
    }
    if (restricts(c.unit, c.unitText)) {
        addTerm(s, QStringLiteral("FtuName  = ?"));
        s.args << c.unitText.left(20);
    }
    if (restricts(c.point, c.pointText)) {
        addTerm(s, QStringLiteral("Point  = ?"));
        s.args << c.pointText.left(12);
    }
    if (c.stateChange) {
        addTerm(s, QStringLiteral("StateChange  = ?"));
        // stateIndex 1 selects "from On to Off"; any other index selects "from Off to On".
        s.args << (c.stateIndex == 1 ? QStringLiteral("from On to Off") : QStringLiteral("from Off to On"));
    }
    if (restricts(c.level, c.levelText)) {
        addTerm(s, QStringLiteral("Level  = ?"));
        bool ok = false;
        // A level that is not an integer, such as "high", still binds 0 but marks the SQL invalid.
        // run and streamCsv then stop before reading any table.
        const int level = c.levelText.trimmed().toInt(&ok);
        s.args << level;
        s.valid = ok;
    }
    if (c.alarm) {
        // alarmIndex 1 selects alarms switched off (AlarmOn 0). Any other index selects rows whose
        // AlarmOn is NULL or nonzero, which are the rows EventAlarmIsOff reports as not off.
        if (c.alarmIndex == 1) {
            addTerm(s, QStringLiteral("AlarmOn  = ?"));
            s.args << 0;
        } else {
            addTerm(s, QStringLiteral("(AlarmOn IS NULL OR AlarmOn  <> 0)"));
        }
    }
    return s;
}

HistorySql BuildAnalogSql(const QString &table, const AnalogConditions &c)
{
    HistorySql s;
    s.text = QStringLiteral("Select * from ") + QuoteIdentifier(StripDbSuffix(table)) + QLatin1Char(' ');
    if (restricts(c.station, c.stationText)) {
        addTerm(s, QStringLiteral("Station  = ?"));
        s.args << c.stationText.left(20);
    }
    if (restricts(c.unit, c.unitText)) {
        addTerm(s, QStringLiteral("FtuName  = ?"));
        s.args << c.unitText.left(20);
    }
    if (restricts(c.point, c.pointText)) {
        addTerm(s, QStringLiteral("PointName  = ?"));
        s.args << c.pointText.left(20);
    }
    return s;
}

void EnsureWorkingCopy(Database &db, const QString &copy, const QString &templateTable, bool temporary)
{
    TableDef def = db.layout(templateTable);
    if (!def.isValid())
        throw EDBEngineError(QStringLiteral("Table does not exist: ") + StripDbSuffix(templateTable));
    def.keyed = false;
    const QString name = StripDbSuffix(copy);
    if (temporary) {
        // The TEMP copy is always dropped and rebuilt. Its CREATE text is the normal one with the
        // first keyword replaced, which depends on CreateTableSql starting with "CREATE TABLE".
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.") + QuoteIdentifier(name));
        QString sql = CreateTableSql(def, name);
        sql.replace(0, int(qstrlen("CREATE TABLE")), QStringLiteral("CREATE TEMP TABLE"));
        db.exec(sql);
        db.invalidateLayouts();
        return;
    }
    // A main-schema copy is kept only when it is unkeyed and has the template's layout; otherwise
    // it is dropped and recreated.
    if (db.hasTable(name)) {
        const TableDef have = db.layout(name);
        if (!have.keyed && sameLayout(have, def))
            return;
        db.dropTable(name);
    }
    db.createTable(def, name);
}

QStringList DailyTablesInRange(Database &db, int kind, const QDate &first, const QDate &last)
{
    FakePrompt prompt;
    NoClock clock;
    DailyTables daily(db, prompt, clock);
    QStringList names;
    daily.ListDailyTables(kind, first, last, names);
    // Date order; tables of one day keep the database's order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // right(8) is the yyyymmdd ending of the stripped name, so "YX20240301" sorts before
        // "YX20240302".
        return StripDbSuffix(a).right(8) < StripDbSuffix(b).right(8);
    });
    return names;
}

// ----------------------------------------------------------------- HistoryQuery --

HistoryQuery::HistoryQuery(Database &db, int kind, const QString &target, bool temporary)
    : m_db(db), m_kind(kind), m_target(StripDbSuffix(target)), m_temporary(temporary),
      m_template(DailyTemplateTable(kind))
{
}

QString HistoryQuery::qualifiedTarget() const
{
    // The schema prefix keeps a TEMP copy and a main table of the same name apart.
    return (m_temporary ? QStringLiteral("temp.") : QStringLiteral("main.")) + QuoteIdentifier(m_target);
}

QStringList HistoryQuery::fields() const
{
    QStringList out;
    // These template fields are the columns copied and streamed; selectInWindow refuses a source
    // table that lacks any of them.
    for (const FieldDef &f : m_db.layout(m_template).fields)
        out << f.name;
    return out;
}

qint64 HistoryQuery::resultCount() const
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*) FROM ") + qualifiedTarget());
    return q.next() ? q.value(0).toLongLong() : 0;
}

QStringList HistoryQuery::run(const QueryWindow &window, const std::function<HistorySql(const QString &)> &buildSql)
{
    EnsureWorkingCopy(m_db, m_target, m_template, m_temporary);
    const QStringList tables = DailyTablesInRange(m_db, m_kind, window.startDate, window.endDate);
    QStringList read;

    // The command line only reads the plant's file: a deferred transaction
    // that writes the TEMP table alone takes no write lock on it.
    const bool own = !m_temporary;
    // The result is a working copy that the next query rebuilds anyway: its
    // commit need not wait for the disk (the file stays consistent in WAL
    // mode; only this transaction could be lost). Full sync is restored for
    // the recorder's writes right after.
    struct SyncRelaxed {
        Database &db;
        bool on;
        SyncRelaxed(Database &d, bool o) : db(d), on(o)
        {
            if (on)
                db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
        ~SyncRelaxed()
        {
            if (on) {
                try {
                    db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
                } catch (...) {
                }
            }
        }
    } relaxed(m_db, own);
    // A TEMP run uses a plain deferred BEGIN, and only that path is rolled back explicitly below.
    std::unique_ptr<Transaction> tx;
    if (own)
        tx = std::make_unique<Transaction>(m_db);
    else
        m_db.exec(QStringLiteral("BEGIN"));
    try {
        // The old result is deleted inside the same transaction that inserts the new rows.
        m_db.exec(QStringLiteral("DELETE FROM ") + qualifiedTarget());
        m_lastRows = 0;
        for (const QString &table : tables) {
            const HistorySql sql = buildSql(table);
            if (!sql.valid) {
                // A value no row can be compared with: reported once, nothing read.
                if (onTableFailed)
                    onTableFailed(table, QStringLiteral("A condition value cannot be compared"));
                break;
            }
            const qint64 rowsBefore = m_lastRows;
            // Each table gets its own savepoint, so a table that fails loses only its own inserted
            // rows and its row count, while earlier tables stay. ROLLBACK TO leaves the savepoint
            // open, which is why RELEASE follows it.
            m_db.exec(QStringLiteral("SAVEPOINT history_table"));
            try {
                copyInWindow(table, sql, window);
                m_db.exec(QStringLiteral("RELEASE history_table"));
                // read lists only the tables copied completely.
                read << table;
            } catch (const EDBEngineError &e) {
                m_lastRows = rowsBefore;
                m_db.exec(QStringLiteral("ROLLBACK TO history_table"));
                m_db.exec(QStringLiteral("RELEASE history_table"));
                if (onTableFailed)
                    onTableFailed(table, e.message());
            }
        }
        if (own)
            tx->commit();
        else
            m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (!own) {
            try {
                // Errors from this rollback are swallowed, so the original exception is the one
                // rethrown.
                m_db.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
        throw;
    }
    return read;
}

QString HistoryQuery::selectInWindow(const QString &table, const HistorySql &sql, const QueryWindow &window,
                                     QVariantList &args) const
{
    // SQLite reads a double-quoted name that is no column as a text value:
    // a table that lacks a field is refused here rather than read wrongly.
    const TableDef source = m_db.layout(table);
    QStringList quoted;
    for (const QString &f : fields()) {
        if (source.fieldIndex(f) < 0)
            throw EDBEngineError(QStringLiteral("Table %1 has no field %2").arg(StripDbSuffix(table), f));
        quoted << QuoteIdentifier(f);
    }
    // Naming the template's fields explicitly keeps the columns in the same order as the INSERT
    // column list and the CSV header, whatever the source table's column order.
    QString text = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                       .arg(quoted.join(QLatin1String(", ")), QuoteIdentifier(StripDbSuffix(table)), windowTerm());
    // Each condition term is put in parentheses, so a term containing OR keeps its meaning next to
    // the window's AND.
    for (const QString &term : sql.terms)
        text += QStringLiteral(" AND (") + term + QLatin1Char(')');
    // The window's six values come first, then the condition values, in the order their
    // placeholders appear in the text.
    args = windowArgs(window);
    args << sql.args;
    return text;
}

void HistoryQuery::copyInWindow(const QString &table, const HistorySql &sql, const QueryWindow &window)
{
    QVariantList args;
    const QString select = selectInWindow(table, sql, window, args);
    QStringList quoted;
    for (const QString &f : fields())
        quoted << QuoteIdentifier(f);
    const QString text =
        QStringLiteral("INSERT INTO %1 (%2) ").arg(qualifiedTarget(), quoted.join(QLatin1String(", "))) + select;
    // The inserted rows are added to the running total for the whole query.
    m_lastRows += m_db.exec(text, args).numRowsAffected();
}

namespace {

// CSV is handed over in chunks of about this many bytes.
constexpr size_t kCsvChunk = 1 << 20;

// A prepared statement of the connection, finalized when it goes.
class RawStatement {
public:
    // Integers are bound as int64; every other value, dates included, is bound as UTF-8 text,
    // which SQLITE_TRANSIENT makes SQLite copy before the temporary buffer goes.
    RawStatement(sqlite3 *db, const QString &sql, const QVariantList &args) : m_db(db), m_sql(sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw EDBEngineError(sql + QStringLiteral(": ") + errorText(QStringLiteral("Unable to execute statement")));
        // SQLite would leave an unbound parameter as NULL, so a mismatch is refused instead.
        if (sqlite3_bind_parameter_count(m_stmt) != args.size())
            throw EDBEngineError(sql + QStringLiteral(": Parameter count mismatch"));
        for (int i = 0; i < args.size(); ++i) {
            const QVariant &a = args[i];
            int rc = SQLITE_OK;
            if (a.typeId() == QMetaType::Int || a.typeId() == QMetaType::LongLong) {
                rc = sqlite3_bind_int64(m_stmt, i + 1, a.toLongLong());
            } else {
                const QByteArray v = a.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                throw EDBEngineError(sql + QStringLiteral(": ") +
                                     errorText(QStringLiteral("Unable to bind parameters")));
        }
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    sqlite3_stmt *handle() const { return m_stmt; }

    // Steps to the next row; false at the end. A failure throws with the
    // text the query would give: the statement in front when the first
    // step failed (the query's run), the reason alone later (its reading).
    bool next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_stepped = true;
            return true;
        }
        if (rc == SQLITE_DONE)
            return false;
        // A plain SQLITE_ERROR tells its reason only after the reset.
        if (rc == SQLITE_ERROR)
            sqlite3_reset(m_stmt);
        // The message is taken before the final reset, then the reset makes the statement usable
        // again.
        const QString why = errorText(QStringLiteral("Unable to fetch row"));
        sqlite3_reset(m_stmt);
        throw EDBEngineError(m_stepped ? why : m_sql + QStringLiteral(": ") + why);
    }

private:
    // SQLite's message of the connection, then what failed.
    QString errorText(const QString &what) const
    {
        const QString message = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(m_db)));
        // When SQLite gives no message, only the description of what failed remains.
        return message.isEmpty() ? what : message + QLatin1Char(' ') + what;
    }

    sqlite3 *m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_stepped = false;
};

// true when the file keeps its text as UTF-8.
bool utf8Text(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        utf8 = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "UTF-8") == 0;
    sqlite3_finalize(st);
    return utf8;
}

} // namespace

QStringList HistoryQuery::streamCsv(const QueryWindow &window,
                                    const std::function<HistorySql(const QString &)> &buildSql, const CsvWriter &write,
                                    const std::function<void(const QStringList &)> &shown)
{
    sqlite3 *handle = m_db.sqliteHandle();
    if (!handle)
        throw EDBEngineError(QStringLiteral("The database is not open: ") + m_db.filePath());
    // The CSV layout is the template's, in the same field order that selectInWindow selects.
    const HistoryCsv csv(m_db.layout(m_template), utf8Text(handle));
    std::string out = csv.header();
    // The header goes out at once, even when no table lies in the window.
    write(out.data(), qsizetype(out.size()));
    out.clear();
    // The extra 4096 bytes give room for the row that crosses the chunk size before the flush.
    out.reserve(kCsvChunk + 4096);
    const auto flush = [&] {
        if (!out.empty())
            write(out.data(), qsizetype(out.size()));
        out.clear();
    };

    const QStringList tables = DailyTablesInRange(m_db, m_kind, window.startDate, window.endDate);
    QStringList read;
    m_lastRows = 0;
    // one read transaction: every table as it stood at the first read
    m_db.exec(QStringLiteral("BEGIN"));
    try {
        for (const QString &table : tables) {
            const HistorySql sql = buildSql(table);
            if (!sql.valid) {
                if (onTableFailed)
                    onTableFailed(table, QStringLiteral("A condition value cannot be compared"));
                break;
            }
            try {
                QVariantList args;
                const QString text = selectInWindow(table, sql, window, args);
                RawStatement rows(handle, text, args);
                // Rows gather in out and are handed to write once it reaches about 1 MiB, so write
                // gets large pieces.
                while (rows.next()) {
                    csv.appendRow(rows.handle(), out);
                    if (shown)
                        shown(csv.shownRow(rows.handle()));
                    ++m_lastRows;
                    if (out.size() >= kCsvChunk)
                        flush();
                }
                read << table;
            } catch (const EDBEngineError &e) {
                if (onTableFailed)
                    onTableFailed(table, e.message());
            }
        }
        flush();
        // The COMMIT only ends the read transaction.
        m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            flush(); // the rows read before the failure still go out
        } catch (...) {
        }
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    return read;
}

// ----------------------------------------------------------------- EventQuery --

EventQuery::EventQuery(Database &db, bool temporary) : m_query(db, 1, QStringLiteral("tempyx"), temporary) {}

HistorySql EventQuery::BuildEventSql(const QString &table) const
{
    return scada::BuildEventSql(table, conditions);
}

void EventQuery::RunEventQuery()
{
    // The callback is copied on each call, so changes made to it between queries take effect.
    m_query.onTableFailed = onTableFailed;
    m_query.run(window, [this](const QString &t) { return BuildEventSql(t); });
}

void EventQuery::CopyEventsInWindow(const QString &table)
{
    // Copies one table's matches into the working table without creating that table or opening a
    // transaction; the table must already exist, as after RunEventQuery.
    m_query.copyInWindow(table, BuildEventSql(table), window);
}

void EventQuery::StreamEvents(const HistoryQuery::CsvWriter &write,
                              const std::function<void(const QStringList &)> &shown)
{
    m_query.onTableFailed = onTableFailed;
    m_query.streamCsv(
        window, [this](const QString &t) { return BuildEventSql(t); }, write, shown);
}

AnalogQuery::AnalogQuery(Database &db, bool temporary) : m_query(db, 3, QStringLiteral("tempyc"), temporary) {}

HistorySql AnalogQuery::BuildAnalogSql(const QString &table) const
{
    return scada::BuildAnalogSql(table, conditions);
}

void AnalogQuery::RunAnalogQuery()
{
    m_query.onTableFailed = onTableFailed;
    m_query.run(window, [this](const QString &t) { return BuildAnalogSql(t); });
}

void AnalogQuery::CopySamplesInWindow(const QString &table)
{
    m_query.copyInWindow(table, BuildAnalogSql(table), window);
}

void AnalogQuery::StreamSamples(const HistoryQuery::CsvWriter &write)
{
    m_query.onTableFailed = onTableFailed;
    // No display callback is passed, so analog streaming builds no display rows.
    m_query.streamCsv(
        window, [this](const QString &t) { return BuildAnalogSql(t); }, write);
}

// ----------------------------------------------------------------- alarm off --

bool EventAlarmIsOff(Database &db, qint64 resultRowId, const QString &target)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"AlarmOn\" FROM ") + QuoteIdentifier(StripDbSuffix(target)) +
                              QStringLiteral(" WHERE rowid = ?"),
                          {resultRowId});
    // A missing row or a NULL AlarmOn counts as not off; only a stored 0 counts as off.
    return q.next() && !q.value(0).isNull() && q.value(0).toInt() == 0;
}

AlarmOffResult SwitchEventAlarmOff(Database &db, qint64 resultRowId, const QString &target)
{
    const QString result = QuoteIdentifier(StripDbSuffix(target));
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"Index\", \"Point\", \"Riqi\", \"Shijian\", \"AlarmOn\" FROM ") +
                              result + QStringLiteral(" WHERE rowid = ?"),
                          {resultRowId});
    if (!q.next())
        return AlarmOffResult::NotFound;
    // An alarm that is already off writes nothing.
    if (!q.value(4).isNull() && q.value(4).toInt() == 0)
        return AlarmOffResult::AlreadyOff;
    const QVariant index = q.value(0);
    const QVariant point = q.value(1);
    const QDate day = QDate::fromString(q.value(2).toString(), QStringLiteral("yyyy-MM-dd"));
    const QVariant time = q.value(3);
    // The read statement is released before the writes begin.
    q = QSqlQuery();

    Transaction tx(db);
    db.exec(QStringLiteral("UPDATE ") + result + QStringLiteral(" SET \"AlarmOn\" = 0 WHERE rowid = ?"), {resultRowId});
    // When the Riqi text gives no daily table name, or the table no longer exists, only the result
    // row changes.
    const QString daily = StripDbSuffix(DailyTableName(1, day));
    if (!daily.isEmpty() && db.hasTable(daily)) {
        // IS makes NULLs compare equal, and every daily row matching Index, Point and Shijian is
        // switched off.
        db.exec(QStringLiteral("UPDATE ") + QuoteIdentifier(daily) +
                    QStringLiteral(" SET \"AlarmOn\" = 0 WHERE \"Index\" IS ? AND \"Point\" IS ? AND \"Shijian\" IS ?"),
                {index, point, time});
    }
    // Both updates are committed together.
    tx.commit();
    return AlarmOffResult::Switched;
}

} // namespace scada
