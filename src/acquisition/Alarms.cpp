#include "acquisition/Alarms.h"

#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "platform/TimerService.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"

#include <QSet>

namespace scada {

namespace {

// The event table's "Point" field holds 12 characters: a longer name is
// matched by what the table can hold.
constexpr int kStoredPointChars = 12;

bool samePoint(const QString &model, const QString &stored)
{
    return model == stored || (stored.size() == kStoredPointChars && model.left(kStoredPointChars) == stored);
}

QString keyOf(const QString &table, qint64 index)
{
    return StripDbSuffix(table).toLower() + QLatin1Char('#') + QString::number(index);
}

} // namespace

AlarmList::AlarmList(StationRuntime &runtime, Database &db, Clock &clock, QObject *parent)
    : QObject(parent), m_rt(runtime), m_db(db), m_clock(clock)
{
}

void AlarmList::attach(Recorder &recorder)
{
    connect(&recorder, &Recorder::eventWritten, this, &AlarmList::AddEvent);
}

bool AlarmList::alarmEnabled(const QString &unit, const QString &point) const
{
    const TStationRec *st = m_rt.model().station();
    if (!st)
        return false;
    for (const TFtuRec &u : st->units) {
        if (u.name != unit)
            continue;
        for (const TYxRec &p : u.yx)
            if (!p.name.isEmpty() && samePoint(p.name, point))
                return p.alarmEnabled;
    }
    return false;
}

void AlarmList::ensureAckTable()
{
    const TableDef def = AlarmAckTableDef();
    if (!m_db.hasTable(def.name))
        m_db.createTable(def);
}

// The entry at added is now the latest of its point: earlier ones of the
// same point are no longer active.
void AlarmList::markLatest(qsizetype added)
{
    AlarmEntry &e = m_alarms[added];
    for (qsizetype i = 0; i < added; ++i)
        if (m_alarms[i].unit == e.unit && m_alarms[i].point == e.point)
            m_alarms[i].active = false;
    e.active = e.change == Recorder::ChangeText(true);
}

void AlarmList::Rebuild()
{
    m_alarms.clear();
    m_lastError.clear();
    const QDate today = m_clock.now().date();
    const QString table = DailyTableName(1, today);
    try {
        QSet<QString> acked;
        QHash<QString, QString> ackUser;
        if (m_db.hasTable(AlarmAckTableDef().name)) {
            for (const QVariantMap &row :
                 m_db.rows(AlarmAckTableDef().name, QStringLiteral("\"EventTable\" = ?"), {StripDbSuffix(table)})) {
                const QString key = keyOf(row.value("EventTable").toString(), row.value("EventIndex").toLongLong());
                acked.insert(key);
                ackUser.insert(key, row.value("User").toString());
            }
        }
        if (m_db.hasTable(table)) {
            for (const QVariantMap &row : m_db.rows(table)) {
                const QString unit = row.value("FtuName").toString();
                const QString point = row.value("Point").toString();
                if (!alarmEnabled(unit, point))
                    continue;
                AlarmEntry e;
                e.eventTable = StripDbSuffix(table);
                e.eventIndex = row.value("Index").toLongLong();
                e.day = row.value("Riqi").toDate();
                if (!e.day.isValid())
                    e.day = today;
                e.time = row.value("Shijian").toTime();
                e.unit = unit;
                e.point = point;
                e.change = row.value("StateChange").toString();
                e.level = row.value("Level").toInt();
                const QString key = keyOf(e.eventTable, e.eventIndex);
                e.acknowledged = acked.contains(key);
                e.ackUser = ackUser.value(key);
                m_alarms.append(e);
                markLatest(m_alarms.size() - 1);
            }
        }
    } catch (const ScadaError &err) {
        // An unreadable table leaves the list empty; recording goes on.
        m_lastError = err.message();
    }
    emit changed();
}

void AlarmList::AddEvent(const QString &table, qint64 index, const QString &unit, const QString &point,
                         const QString &change, const QDate &day, const QTime &time, int level)
{
    if (!alarmEnabled(unit, point))
        return;
    // A new day starts a new list: yesterday's alarms live in yesterday's table.
    if (!m_alarms.isEmpty() && m_alarms.last().day != day && day == m_clock.now().date())
        m_alarms.clear();
    AlarmEntry e;
    e.eventTable = StripDbSuffix(table);
    e.eventIndex = index;
    e.day = day;
    e.time = time;
    e.unit = unit;
    e.point = point;
    e.change = change;
    e.level = level;
    m_alarms.append(e);
    markLatest(m_alarms.size() - 1);
    emit changed();
}

QList<AlarmEntry> AlarmList::shown() const
{
    QList<AlarmEntry> out;
    for (auto it = m_alarms.crbegin(); it != m_alarms.crend(); ++it)
        if (it->shown())
            out.append(*it);
    return out;
}

int AlarmList::unacknowledged() const
{
    return int(std::count_if(m_alarms.cbegin(), m_alarms.cend(), [](const AlarmEntry &e) { return !e.acknowledged; }));
}

bool AlarmList::Acknowledge(const QList<QPair<QString, qint64>> &events, const QString &user)
{
    m_lastError.clear();
    if (user.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Please login first");
        return false;
    }
    QList<qsizetype> targets;
    for (const auto &[table, index] : events) {
        const QString key = keyOf(table, index);
        for (qsizetype i = 0; i < m_alarms.size(); ++i)
            if (!m_alarms[i].acknowledged && keyOf(m_alarms[i].eventTable, m_alarms[i].eventIndex) == key &&
                !targets.contains(i))
                targets.append(i);
    }
    if (targets.isEmpty())
        return true;
    const QDateTime now = m_clock.now();
    try {
        ensureAckTable();
        const QString ackTable = AlarmAckTableDef().name;
        Transaction t(m_db);
        qint64 next = m_db.maxIndex(ackTable) + 1;
        for (qsizetype i : targets) {
            const AlarmEntry &e = m_alarms[i];
            m_db.insert(ackTable, {{"Index", next++},
                                   {"EventTable", e.eventTable},
                                   {"EventIndex", e.eventIndex},
                                   {"User", user},
                                   {"Riqi", now.date()},
                                   {"Shijian", now.time()}});
        }
        t.commit();
    } catch (const ScadaError &err) {
        m_lastError = err.message();
        return false;
    }
    for (qsizetype i : targets) {
        m_alarms[i].acknowledged = true;
        m_alarms[i].ackUser = user;
    }
    emit changed();
    return true;
}

bool AlarmList::AcknowledgeAll(const QString &user)
{
    QList<QPair<QString, qint64>> events;
    for (const AlarmEntry &e : std::as_const(m_alarms))
        if (!e.acknowledged)
            events.append({e.eventTable, e.eventIndex});
    return Acknowledge(events, user);
}

} // namespace scada
