/*
 * Purges digital event records table by table: each table's layout and backup state are checked
 * first, then one transaction counts the records to delete, moves the remembered row if its record
 * goes, and rebuilds the table from the kept records with Index renumbered. start() collects the
 * tables and the starting record total; each step() purges the next table and adds to the counts
 * of deleted, purged and skipped tables. The shared rememberedRow is passed to every table in
 * turn.
 */
#include "history/RecordPurge.h"

#include "common/Errors.h"
#include "history/HistoryQuery.h"

#include <QSqlQuery>

namespace scada {

namespace {

const QString kEventTemplate = QStringLiteral("YxDataTable");

// The condition of a record to delete (1 when it goes; 0 or NULL when it stays).
QString deleteCondition(PurgeType type)
{
    if (type == PurgeType::AlarmOff)
        return QStringLiteral("(\"AlarmOn\" = 0)");
    // Whole days from Riqi to today not fewer than Days; an empty Riqi or
    // Days (or a date that does not read) keeps the record.
    return QStringLiteral("(julianday(?) - julianday(\"Riqi\") >= \"Days\")");
}

// The one value bound to the condition's placeholder; callers append it after their own bound
// values because the condition text comes last in each statement.
QVariantList deleteArgs(PurgeType type, const QDate &today)
{
    if (type == PurgeType::AlarmOff)
        return {};
    return {today.toString(QStringLiteral("yyyy-MM-dd"))};
}

} // namespace

RecordPurge::RecordPurge(Database &db) : m_db(db) {}

QStringList RecordPurge::PurgeTables() const
{
    // The widest QDate range, so every daily YX table is listed whatever its date.
    QStringList out = DailyTablesInRange(m_db, 1, QDate(1, 1, 1), QDate(9999, 12, 31));
    if (m_db.hasTable(kEventTemplate))
        out << kEventTemplate;
    return out;
}

bool RecordPurge::BackupPending(const QString &table) const
{
    if (!m_db.hasTable(QStringLiteral("BackupProgress")))
        return false;
    // NOCASE matches the name whatever its case, and a NULL Finished counts as not finished.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*) FROM \"BackupProgress\" WHERE \"SourceTable\" = ? "
                                           "COLLATE NOCASE AND coalesce(\"Finished\", 0) = 0"),
                            {StripDbSuffix(table)});
    return q.next() && q.value(0).toLongLong() > 0;
}

PurgeTableResult RecordPurge::PurgeTable(const QString &tableName, PurgeType type, const QDate &today,
                                         int *rememberedRowOut)
{
    PurgeTableResult r;
    const TableDef def = m_db.layout(tableName);
    // An unknown table throws before any transaction starts, so nothing is written.
    if (!def.isValid())
        throw EDBEngineError(QStringLiteral("Table does not exist: ") + StripDbSuffix(tableName));
    const QString table = def.name; // as stored
    // A double-quoted name that is no column would read as a text value.
    for (const char *field : {"Index", "Riqi", "Days", "AlarmOn"})
        if (def.fieldIndex(QString::fromLatin1(field)) < 0)
            throw EDBEngineError(QStringLiteral("Table %1 has no field %2").arg(table, QString::fromLatin1(field)));
    r.table = table;
    // Checked before the transaction, so a skipped table is never read or written and counts
    // nothing as deleted.
    if (BackupPending(table)) {
        r.skipped = true;
        return r;
    }
    const QString quoted = QuoteIdentifier(table);
    const QString cond = deleteCondition(type);
    const QVariantList args = deleteArgs(type, today);

    Transaction tx(m_db);
    // The count of records the condition deletes; it alone decides whether the table must be
    // rebuilt.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*) FROM ") + quoted + QStringLiteral(" WHERE ") + cond +
                                QStringLiteral(" IS 1"),
                            args);
    r.deleted = q.next() ? q.value(0).toLongLong() : 0;

    bool renumber = r.deleted > 0;
    // Example: Index values 1, 2, 2 give min 1, max 2 = ... no: n 3, max 2, distinct 2, so the
    // table is rebuilt even though nothing is deleted; 1, 2, 3 leave it as it is.
    if (!renumber) {
        // Nothing goes: rebuild only when the numbers are not 1..n already.
        q = m_db.exec(QStringLiteral("SELECT count(*), min(\"Index\"), max(\"Index\"), "
                                     "count(DISTINCT \"Index\") FROM ") +
                      quoted);
        if (q.next()) {
            const qint64 n = q.value(0).toLongLong();
            renumber = n > 0 &&
                       !(q.value(1).toLongLong() == 1 && q.value(2).toLongLong() == n && q.value(3).toLongLong() == n);
        }
    }

    // Runs only when records go and a row is remembered; a remembered Index whose record is kept
    // is left unchanged.
    if (r.deleted > 0 && rememberedRowOut && *rememberedRowOut > 0) {
        // The remembered row named a deleted record: it moves to the position
        // of the record that takes its place.
        q = m_db.exec(QStringLiteral("SELECT rowid FROM ") + quoted + QStringLiteral(" WHERE \"Index\" = ? AND ") +
                          cond + QStringLiteral(" IS 1 ORDER BY rowid LIMIT 1"),
                      QVariantList{*rememberedRowOut} + args);
        if (q.next()) {
            const qint64 rowid = q.value(0).toLongLong();
            // The kept records before the first deleted one with that Index, plus one. Example:
            // kept rowids 1 and 2, deleted rowid 3 with Index 3 gives 2 + 1 = 3, the position the
            // next kept record takes.
            q = m_db.exec(QStringLiteral("SELECT count(*) FROM ") + quoted + QStringLiteral(" WHERE rowid < ? AND ") +
                              cond + QStringLiteral(" IS NOT 1"),
                          QVariantList{rowid} + args);
            if (q.next())
                *rememberedRowOut = int(q.value(0).toLongLong()) + 1;
        }
    }
    // Ends the last select so no statement on the table is still open when it is dropped below.
    q = QSqlQuery();

    if (renumber) {
        const QString rebuilt = table + QStringLiteral("_purge");
        const QString quotedRebuilt = QuoteIdentifier(rebuilt);
        // A table left by an earlier purge under the same name would make createTableLike fail.
        m_db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quotedRebuilt);
        m_db.createTableLike(table, rebuilt);
        QStringList target;
        QStringList source;
        // Every field is copied by name except Index, matched in any case, which gets 1..n in
        // rowid order among the kept records only.
        for (const FieldDef &f : def.fields) {
            target << QuoteIdentifier(f.name);
            source << (f.name.compare(QStringLiteral("Index"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("row_number() OVER (ORDER BY rowid)")
                           : QuoteIdentifier(f.name));
        }
        m_db.exec(
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5 IS NOT 1 ORDER BY rowid")
                .arg(quotedRebuilt, target.join(QLatin1String(", ")), source.join(QLatin1String(", ")), quoted, cond),
            args);
        // The old table goes and the rebuilt one takes its name inside the same transaction, so a
        // failure before commit() leaves the original in place.
        m_db.dropTable(table);
        m_db.exec(QStringLiteral("ALTER TABLE ") + quotedRebuilt + QStringLiteral(" RENAME TO ") + quoted);
        // The stored layout of the table changed, so cached layouts are dropped.
        m_db.invalidateLayouts();
    }
    tx.commit();
    return r;
}

void RecordPurge::start(PurgeType type, const QDate &today)
{
    m_type = type;
    m_today = today;
    m_tables = PurgeTables();
    m_next = 0;
    m_started = true;
    m_deleted = 0;
    m_skipped.clear();
    m_purged.clear();
    m_total = 0;
    // Counted before any record is deleted, so total() stays the starting size during the walk.
    for (const QString &t : m_tables)
        m_total += m_db.recordCount(t);
}

bool RecordPurge::step()
{
    if (!m_started || m_next >= m_tables.size())
        return false;
    const QString table = m_tables[m_next];
    // A throw leaves m_next on this table, so the counts and lists name only tables already done.
    const PurgeTableResult r = PurgeTable(table, m_type, m_today, &rememberedRow);
    ++m_next;
    if (r.skipped) {
        m_skipped << r.table;
    } else {
        m_deleted += r.deleted;
        m_purged << r.table;
    }
    // Returns false after purging the last table, not before it.
    return m_next < m_tables.size();
}

} // namespace scada
