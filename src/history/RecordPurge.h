#pragma once
// The purge of digital event records: either the events whose alarm has
// been switched off, or the events at least as old as their point keeps them
// (Days). It walks every daily YX table, in date order, and then the event
// template YxDataTable.
//
// Each table is purged in its own transaction: its kept records are copied,
// numbered 1..n in table order by row_number(), into a new table that then
// takes the old one's place. A failure rolls that table back untouched and
// stops the purge; the tables before it stay purged. The caller runs one
// table per event-loop turn (step()), so polling and recording go on.
//
// A daily table the monthly backup has not finished copying (a row in
// BackupProgress whose Finished is not true) is skipped and named.

#include "store/Database.h"

#include <QDate>
#include <QStringList>

namespace scada {

enum class PurgeType { AlarmOff, OverSaveDays };

struct PurgeTableResult {
    QString table;
    qint64 deleted = 0;
    bool skipped = false; // the monthly backup still copies it
};

class RecordPurge {
public:
    explicit RecordPurge(Database &db);

    // The tables a purge walks: the daily YX tables in date order, then
    // YxDataTable (when present).
    QStringList PurgeTables() const;
    // true when BackupProgress holds a row for the table that is not finished.
    bool BackupPending(const QString &table) const;
    // Purges one table in its own transaction. rememberedRow: a row number
    // of the query window; when a deleted record's Index equals it, it
    // becomes that record's position among the kept records (the record that
    // takes its place). Throws EDBEngineError; the table is then untouched.
    PurgeTableResult PurgeTable(const QString &table, PurgeType type, const QDate &today, int *rememberedRow = nullptr);

    // A whole purge, one table per step().
    void start(PurgeType type, const QDate &today);
    // Purges the next table; false once every table is done. Throws on a
    // failure, which ends the purge (finished() stays false).
    bool step();
    bool done() const { return m_started && m_next >= m_tables.size(); }
    // Records in the walked tables when the purge started.
    qint64 total() const { return m_total; }
    qint64 deleted() const { return m_deleted; }
    // Tables left alone because the monthly backup has not finished them.
    QStringList skipped() const { return m_skipped; }
    // Tables purged so far (skipped ones excluded).
    QStringList purged() const { return m_purged; }

    int rememberedRow = 0;

private:
    Database &m_db;
    PurgeType m_type = PurgeType::AlarmOff;
    QDate m_today;
    QStringList m_tables;
    int m_next = 0;
    bool m_started = false;
    qint64 m_total = 0;
    qint64 m_deleted = 0;
    QStringList m_skipped;
    QStringList m_purged;
};

} // namespace scada
