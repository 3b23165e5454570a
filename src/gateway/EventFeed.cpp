/*
 * Serves recorded digital events from the daily event tables, with a read position that runs ahead
 * of a stored cursor. open() loads or creates the cursor row and copies it into the read position.
 * next() and takeWritten() advance only the read position, acknowledge() moves the cursor in
 * memory, and save() writes it. rewind() drops the read position back to the cursor, so events
 * that were not acknowledged are handed out again. The newest known table, kept by noteTable(),
 * decides when reading may move on to the next day's table.
 */
#include "gateway/EventFeed.h"

#include "store/Database.h"
#include "store/Schema.h"

#include "gateway/OrderedJson.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <stdexcept>

namespace scada {

namespace {

// The value of the "Name" column that picks this feed's row in the cursor table.
const QString kName = QStringLiteral("events");

bool isEventTable(const QString &name)
{
    // Only bare names of YX plus eight digits count, so "YX20261213" matches while "YX20261213.db"
    // or the cursor table do not; the case of the letters is ignored.
    static const QRegularExpression re(QStringLiteral("^YX\\d{8}$"), QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

int compareTables(const QString &a, const QString &b)
{
    // Case-insensitive order; since the names are YX followed by yyyyMMdd, this is also the order
    // of the days.
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace

EventFeed::EventFeed(Database &db, const PointModel &model) : m_db(db), m_model(model) {}

QStringList EventFeed::eventTables() const
{
    // Lists every table of the database on each call, so each move of next() to another table pays
    // for a full listing.
    QStringList tables;
    for (const QString &t : m_db.tables())
        if (isEventTable(t))
            tables << t;
    std::sort(tables.begin(), tables.end(), [](const QString &a, const QString &b) { return compareTables(a, b) < 0; });
    return tables;
}

QString EventFeed::tableAfter(const QString &table) const
{
    // The first event table strictly after table, or the earliest one when table is empty; empty
    // when none follows, e.g. after YX20261213 when only YX20261212 and YX20261213 exist.
    for (const QString &t : eventTables())
        if (table.isEmpty() || compareTables(t, table) > 0)
            return t;
    return {};
}

bool EventFeed::open(QString *error)
{
    try {
        const QString cursor = CursorTableName();
        if (!m_db.hasTable(cursor)) {
            // Made on first use; each row holds one feed's cursor, with "EventIndex" the "Index"
            // of the last acknowledged event in "EventTable".
            m_db.createTable(TableDef{cursor,
                                      {FieldDef{QStringLiteral("Name"), FieldType::String, 20},
                                       FieldDef{QStringLiteral("EventTable"), FieldType::String, 20},
                                       FieldDef{QStringLiteral("EventIndex"), FieldType::Int32, 0}},
                                      false});
        }
        const QList<QVariantMap> rows = m_db.rows(cursor, QStringLiteral("Name = ?"), {kName});
        const QStringList tables = eventTables();
        m_newestTable = tables.isEmpty() ? QString() : tables.last();
        if (!rows.isEmpty()) {
            m_cursorTable = rows.front().value(QStringLiteral("EventTable")).toString();
            m_cursorIndex = rows.front().value(QStringLiteral("EventIndex")).toLongLong();
            m_dirty = false;
        } else {
            // No stored row: the cursor starts at the highest "Index" of the newest table, so only
            // events recorded from now on are handed out; with no event table at all it is empty
            // with index 0.
            m_cursorTable = m_newestTable;
            m_cursorIndex = m_cursorTable.isEmpty() ? 0 : m_db.maxIndex(m_cursorTable);
            m_db.insert(cursor, QVariantMap{{QStringLiteral("Name"), kName},
                                            {QStringLiteral("EventTable"), m_cursorTable},
                                            {QStringLiteral("EventIndex"), m_cursorIndex}});
            m_dirty = false;
        }
    } catch (const std::exception &e) {
        // Any database exception ends open() before rewind(), so the read position keeps its old
        // value.
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    rewind();
    return true;
}

void EventFeed::rewind()
{
    // next() then reads again from the event just after the cursor.
    m_readTable = m_cursorTable;
    m_readIndex = m_cursorIndex;
}

void EventFeed::noteTable(const QString &recorded)
{
    // The recorder names a daily table with the file suffix of the original
    // database ("YX20261213.db"); the database lists it without.
    const QString table = StripDbSuffix(recorded);
    // Only moves forward: a table older than the newest known one leaves it unchanged.
    if (m_newestTable.isEmpty() || compareTables(table, m_newestTable) > 0)
        m_newestTable = table;
}

std::vector<EventFeed::Event> EventFeed::next(int n)
{
    std::vector<Event> events;
    // Each pass reads at most the events still wanted from one table; n of zero or less returns
    // nothing at once.
    while (int(events.size()) < n) {
        if (m_readTable.isEmpty()) {
            // No read position yet (the cursor was empty): start before the first row of the
            // earliest table.
            m_readTable = tableAfter(QString());
            m_readIndex = 0;
            if (m_readTable.isEmpty())
                break;
        }
        const int wanted = n - int(events.size());
        int found = 0;
        try {
            QSqlQuery &query = readQuery();
            // Rows with "Index" above the last one handed out, at most wanted of them.
            query.bindValue(0, m_readIndex);
            query.bindValue(1, wanted);
            if (!query.exec()) {
                m_read.reset();
                throw std::runtime_error("read failed");
            }
            while (query.next()) {
                const qint64 index = query.value(0).toLongLong();
                events.push_back({m_readTable, index,
                                  toJson(m_readTable, index, query.value(1).toString(), query.value(2).toString(),
                                         query.value(3).toString(), query.value(4).toString(),
                                         query.value(5).toString(), query.value(6).toBool())});
                // The read position follows each row, so a later call or takeWritten() goes on
                // after the last event returned.
                m_readIndex = index;
                ++found;
            }
            query.finish(); // no read lock is held between calls
        } catch (const std::exception &) {
            // A table that is gone (a purge) is passed; a database that
            // refuses for now is read again with a later call.
            if (m_db.hasTable(m_readTable))
                break;
            // The table is gone: it counts as read to its end, so the code below moves on.
            found = 0;
        }
        // A full batch means n events are held and the loop ends; a short one means this table is
        // read to its end for now.
        if (found == wanted)
            continue;
        // This table is done for now: on to the next day's table once
        // nothing more can arrive here.
        if (compareTables(m_readTable, m_newestTable) >= 0 || (mayLeaveTable && !mayLeaveTable()))
            break;
        // Here the current table is older than the newest known one and leaving is allowed; an
        // empty result ends the call at the current position.
        const QString after = tableAfter(m_readTable);
        if (after.isEmpty())
            break;
        m_readTable = after;
        m_readIndex = 0;
    }
    return events;
}

std::optional<EventFeed::Event> EventFeed::takeWritten(const QString &table, qint64 index, const QString &unit,
                                                       const QString &point, const QString &change, const QDate &day,
                                                       const QTime &time)
{
    noteTable(table);
    // Example: reading YX20261213 at index 41, a write of index 42 to "YX20261213.db" is handed
    // out here; index 44, another table, or no read position yet returns nothing and leaves the
    // read for next().
    if (m_readTable.isEmpty() || compareTables(StripDbSuffix(table), m_readTable) != 0 || index != m_readIndex + 1)
        return std::nullopt;
    m_readIndex = index;
    // As the table holds them: the date and time in the database's text
    // forms, and a new record's "AlarmOn" unset.
    return Event{m_readTable, index,
                 toJson(m_readTable, index, unit, point, change, day.toString(QStringLiteral("yyyy-MM-dd")),
                        time.toString(QStringLiteral("HH:mm:ss")), false)};
}

void EventFeed::acknowledge(const QString &table, qint64 index)
{
    // Order is not checked: the cursor takes whatever it is given, and only save() writes it.
    m_cursorTable = table;
    m_cursorIndex = index;
    m_dirty = true;
}

bool EventFeed::save()
{
    if (!m_dirty)
        return true;
    try {
        m_db.update(
            CursorTableName(),
            QVariantMap{{QStringLiteral("EventTable"), m_cursorTable}, {QStringLiteral("EventIndex"), m_cursorIndex}},
            QStringLiteral("Name = ?"), {kName});
        m_dirty = false;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

qint64 EventFeed::waiting() const
{
    qint64 n = 0;
    try {
        for (const QString &t : eventTables()) {
            // In the cursor's table only rows with "Index" above the cursor count; in every later
            // table all rows above 0; with an empty cursor every table counts this way.
            const int order = m_cursorTable.isEmpty() ? 1 : compareTables(t, m_cursorTable);
            if (order < 0)
                continue;
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"Index\" > ?").arg(t),
                                    {order == 0 ? m_cursorIndex : 0});
            if (q.next())
                n += q.value(0).toLongLong();
        }
    } catch (const std::exception &) {
    }
    // A database error stops the count and returns what was summed up to then.
    return n;
}

QSqlQuery &EventFeed::readQuery()
{
    // Prepared again when the table changes or the database reports another schema generation, so
    // a query prepared before a schema change is not reused.
    if (!m_read || m_readPrepared != m_readTable || m_readGeneration != m_db.schemaGeneration()) {
        m_read.emplace(m_db.connection());
        if (!m_read->prepare(QStringLiteral("SELECT \"Index\", FtuName, Point, StateChange, Riqi, Shijian, AlarmOn "
                                            "FROM \"%1\" WHERE \"Index\" > ? ORDER BY \"Index\" LIMIT ?")
                                 .arg(m_readTable))) {
            m_read.reset();
            // Thrown to next(), which handles it like a refused read.
            throw std::runtime_error("prepare failed");
        }
        m_readPrepared = m_readTable;
        m_readGeneration = m_db.schemaGeneration();
    }
    return *m_read;
}

QByteArray EventFeed::toJson(const QString &table, qint64 index, const QString &unit, const QString &point,
                             const QString &change, const QString &date, const QString &time, bool alarmOn) const
{
    // An event is an alarm when its point raises alarms.
    bool alarm = alarmOn;
    // Every unit of that name is scanned, and any of its digital channels with that point name and
    // alarms enabled makes the event an alarm; without a station only alarmOn counts.
    if (const TStationRec *st = m_model.station()) {
        for (const TFtuRec &u : st->units) {
            if (u.name != unit)
                continue;
            for (int ch = 0; ch < u.channels(); ++ch)
                if (u.yx[size_t(ch)].name == point && u.yx[size_t(ch)].alarmEnabled)
                    alarm = true;
        }
    }
    // The keys go out in this fixed order.
    return OrderedJson()
        .add("table", table)
        .add("index", index)
        .add("unit", unit)
        .add("point", point)
        .add("change", change)
        .add("date", date)
        .add("time", time)
        .add("alarm", alarm)
        .text();
}

} // namespace scada
