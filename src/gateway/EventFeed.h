#pragma once
// The recorded digital events as a feed for other systems: read from the
// daily event tables ("YX" + yyyyMMdd) in table and "Index" order, behind a
// cursor (table, "Index") kept in the database table "GatewayCursor". The
// cursor moves only when the consumer acknowledges an event, so whatever
// was not acknowledged (a broker outage, a station restart) is handed out
// again from the cursor on.
//
// Without a stored cursor the feed starts after the newest recorded event:
// publishing begins with the events recorded once it was turned on.

#include "acquisition/PointModel.h"

#include <QByteArray>
#include <QString>

#include <QSqlQuery>

#include <functional>
#include <optional>
#include <vector>

namespace scada {

class Database;

class EventFeed {
public:
    struct Event {
        QString table;
        qint64 index = 0;
        QByteArray json; // {"table": …, "index": …, "unit": …, …}
    };

    EventFeed(Database &db, const PointModel &model);

    // Whether the feed may leave a table for the next day's one (false while
    // records of that day may still be waiting to be written). Unset: always.
    std::function<bool()> mayLeaveTable;

    // Reads (or makes) the cursor; false with why in *error when the database
    // refuses.
    bool open(QString *error = nullptr);
    // Up to n events after the last one handed out, in order.
    std::vector<Event> next(int n);
    // The event the recorder has just written, made from what it wrote
    // without reading the table, when it is the very next one to hand out
    // (everything before it in its table has been handed out). Otherwise
    // nothing: the event is read with next().
    std::optional<Event> takeWritten(const QString &table, qint64 index, const QString &unit, const QString &point,
                                     const QString &change, const QDate &day, const QTime &time);
    // Events after the cursor go out again with the next call of next().
    void rewind();
    // The consumer has the event: the cursor moves to it (events are
    // acknowledged in the order they were handed out).
    void acknowledge(const QString &table, qint64 index);
    // Writes the cursor when it moved; false (the cursor stays in memory and
    // is written with the next save) when the database refuses.
    bool save();
    // An event was recorded in this table (the newest one at the moment).
    void noteTable(const QString &table);
    // Recorded events after the cursor.
    qint64 waiting() const;

    QString cursorTable() const { return m_cursorTable; }
    qint64 cursorIndex() const { return m_cursorIndex; }

    static QString CursorTableName() { return QStringLiteral("GatewayCursor"); }

private:
    QStringList eventTables() const;
    QString tableAfter(const QString &table) const;
    QByteArray toJson(const QString &table, qint64 index, const QString &unit, const QString &point,
                      const QString &change, const QString &date, const QString &time, bool alarmOn) const;
    // The read of the table being read, prepared once per table.
    QSqlQuery &readQuery();

    Database &m_db;
    const PointModel &m_model;
    QString m_cursorTable; // empty: no event table yet
    qint64 m_cursorIndex = 0;
    QString m_readTable; // the last handed out
    qint64 m_readIndex = 0;
    QString m_newestTable;
    bool m_dirty = false;
    std::optional<QSqlQuery> m_read;
    QString m_readPrepared; // the table m_read reads
    quint64 m_readGeneration = 0;
};

} // namespace scada
