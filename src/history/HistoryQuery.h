#pragma once
// Queries over the daily history tables: the digital event query (daily YX
// tables into the working copy tempyx) and the analog history query (daily
// YC tables into tempyc).
//
// A query runs as one transaction: the result table is emptied, then every
// daily table of the date range, in date order, is copied by one prepared
// INSERT ... SELECT with the date-and-time window and the conditions as
// bound values. Each table runs under its own savepoint: a table that cannot
// be read (a damaged or foreign layout) is rolled back, reported and
// skipped, and the query goes on. No row passes through C++.
//
// The result tables are unkeyed working copies of their templates: events
// of different days carry equal "Index" numbers and all of them are kept.
// The command line reads the same statements without a result table: each
// daily table's rows stream out as CSV in order as they are read
// (streamCsv()), so the plant's file is only read and nothing is held in
// memory.

#include "store/Database.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>
#include <QVariantList>

#include <functional>

namespace scada {

// The date-and-time window of a query; both ends included (whole seconds).
struct QueryWindow {
    QDate startDate;
    QTime startTime{0, 0, 0};
    QDate endDate;
    QTime endTime{0, 0, 0};
};

// The conditions of the digital event query. A ticked condition whose text
// is exactly "All" adds nothing.
struct EventConditions {
    bool station = false;
    QString stationText = QStringLiteral("All");
    bool unit = false;
    QString unitText = QStringLiteral("All");
    bool point = false;
    QString pointText = QStringLiteral("All");
    bool stateChange = false;
    int stateIndex = 0; // 0 "from Off to On", 1 "from On to Off"
    bool level = false;
    QString levelText = QStringLiteral("All");
    bool alarm = false;
    int alarmIndex = 0; // 0 "Alarm On" (AlarmOn not false), 1 "Alarm Off" (false)
};

// The conditions of the analog history query.
struct AnalogConditions {
    bool station = false;
    QString stationText;
    bool unit = false;
    QString unitText;
    bool point = false;
    QString pointText = QStringLiteral("All");
};

// The statement of one daily table: the select text with its condition
// fragments in their fixed order, the fragments alone and their bound values.
struct HistorySql {
    QString text;      // e.g. Select * from "YX20240301" Where  Station  = ? And  Level  = ?
    QStringList terms; // e.g. "Station  = ?", "Level  = ?"
    QVariantList args;
    // false when a condition value cannot be compared (a Level that is not a
    // whole number): nothing is read.
    bool valid = true;
};

// The select text for one daily event table from the conditions.
HistorySql BuildEventSql(const QString &table, const EventConditions &c);
// The select text for one daily analog table from the conditions.
HistorySql BuildAnalogSql(const QString &table, const AnalogConditions &c);

// Makes sure the working copy `copy` exists as an unkeyed table with the
// fields and types of `templateTable`; a keyed or differently laid out copy
// is dropped and created again. With temporary, the copy is a TEMP table
// (the plant's file is not written). Throws EDBEngineError.
void EnsureWorkingCopy(Database &db, const QString &copy, const QString &templateTable, bool temporary = false);

// The daily tables of a kind between two days, in date order (tables of the
// same day in the database's table order).
QStringList DailyTablesInRange(Database &db, int kind, const QDate &first, const QDate &last);

// Copies daily tables of one kind into a result table.
class HistoryQuery {
public:
    // kind: 1 digital events (template YxDataTable), 3 analog (YcDataTable).
    // target: the result table ("tempyx", "tempyc"); temporary: a TEMP table.
    HistoryQuery(Database &db, int kind, const QString &target, bool temporary = false);

    // Called once for each table that failed (name as listed, error text).
    std::function<void(const QString &table, const QString &error)> onTableFailed;

    // Empties the result and copies every daily table of the window's dates.
    // buildSql gives the statement of each table. Returns the tables read.
    // Failures of the whole query (the result table cannot be prepared)
    // throw EDBEngineError.
    QStringList run(const QueryWindow &window, const std::function<HistorySql(const QString &)> &buildSql);

    // Copies the rows of one table's statement that lie in the window into
    // the result table (inside the running transaction). Throws.
    void copyInWindow(const QString &table, const HistorySql &sql, const QueryWindow &window);

    // Hands CSV text (UTF-8) to write in chunks of whole lines: the header
    // (the template's field names), then the rows run() would copy, in the
    // same order, as they are read (HistoryCsv); nothing is written to the
    // database. shown, when given, receives each row's display texts in
    // field order (for a report). Tables that fail are reported as by
    // run(); a table that fails part way has handed over the rows read
    // before. Returns the tables read.
    using CsvWriter = std::function<void(const char *data, qsizetype size)>;
    QStringList streamCsv(const QueryWindow &window, const std::function<HistorySql(const QString &)> &buildSql,
                          const CsvWriter &write, const std::function<void(const QStringList &shown)> &shown = {});

    // The result table as SQL names it ("main"."tempyx" or temp."tempyx").
    QString qualifiedTarget() const;
    QString target() const { return m_target; }
    // Fields of the template (and of the result), in order.
    QStringList fields() const;
    qint64 resultCount() const;
    // Rows the last run() wrote (counted as they were inserted, no scan).
    qint64 lastRowCount() const { return m_lastRows; }

private:
    // The select of one table's rows in the window (its fields checked)
    // with its bound values. Throws EDBEngineError.
    QString selectInWindow(const QString &table, const HistorySql &sql, const QueryWindow &window,
                           QVariantList &args) const;
    Database &m_db;
    int m_kind;
    QString m_target;
    bool m_temporary;
    QString m_template;
    qint64 m_lastRows = 0;
};

// The digital event query with the names the query window uses.
class EventQuery {
public:
    explicit EventQuery(Database &db, bool temporary = false);

    EventConditions conditions;
    QueryWindow window;
    // A table that failed (or conditions that cannot be compared): the
    // window shows "Failed to Open YxDataTable.db table !".
    std::function<void(const QString &table, const QString &error)> onTableFailed;

    HistorySql BuildEventSql(const QString &table) const;
    // Empties tempyx and copies the window's events of every daily table.
    void RunEventQuery();
    void CopyEventsInWindow(const QString &table);
    // The events RunEventQuery would copy, as CSV (streamCsv()).
    void StreamEvents(const HistoryQuery::CsvWriter &write,
                      const std::function<void(const QStringList &shown)> &shown = {});
    HistoryQuery &query() { return m_query; }

private:
    HistoryQuery m_query;
};

// The analog history query with the names the report window uses.
class AnalogQuery {
public:
    explicit AnalogQuery(Database &db, bool temporary = false);

    AnalogConditions conditions;
    QueryWindow window;
    std::function<void(const QString &table, const QString &error)> onTableFailed;

    HistorySql BuildAnalogSql(const QString &table) const;
    void RunAnalogQuery();
    void CopySamplesInWindow(const QString &table);
    // The samples RunAnalogQuery would copy, as CSV (streamCsv()).
    void StreamSamples(const HistoryQuery::CsvWriter &write);
    HistoryQuery &query() { return m_query; }

private:
    HistoryQuery m_query;
};

// Outcome of switching an event's alarm off.
enum class AlarmOffResult { AlreadyOff, Switched, NotFound };

// Reads the result row (rowid of tempyx) and reports whether its alarm is
// already off ("False").
bool EventAlarmIsOff(Database &db, qint64 resultRowId, const QString &target = QStringLiteral("tempyx"));

// Sets AlarmOn false on the result row and on the event it came from: the
// record of the daily table of its Riqi with the same Index, Point and
// Shijian. Throws EDBEngineError on a database failure.
AlarmOffResult SwitchEventAlarmOff(Database &db, qint64 resultRowId, const QString &target = QStringLiteral("tempyx"));

} // namespace scada
