/*
 * Keeps the alarm list as a flat table model. m_rows holds the rows, m_rowOf maps each AlarmId to
 * its row number, and m_shelves holds the running shelves. Events reach apply() either live
 * through AddEvent(), connected to Recorder::eventWritten by attach(), or through Rebuild(), which
 * replays today's event table in Index order. apply() inserts, changes or removes at most one row
 * per event, and every insertion or removal keeps m_rowOf in step. Acknowledge() and Shelve()
 * write to the database first and change the rows in memory only once the write succeeds.
 */
#include "acquisition/Alarms.h"

#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "platform/TimerService.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"

#include <QFont>
#include <QSet>
#include <QSqlQuery>

namespace scada {

namespace {

// The event table's "Point" field holds 12 characters: a longer name is
// matched by what the table can hold.
constexpr int kStoredPointChars = 12;
// Until is stored as text in this fixed-width, year-first format, so Rebuild() can compare it with
// the current time as plain strings.
const QString kUntilFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The Point field holds only kStoredPointChars characters. For example, model "PumpStationMain"
// matches stored "PumpStationM", but a stored name shorter than 12 characters must match exactly.
bool samePoint(const QString &model, const QString &stored)
{
    return model == stored || (stored.size() == kStoredPointChars && model.left(kStoredPointChars) == stored);
}

// Joins an AlarmAckTable row to its event. Lowercasing makes a case difference in a stored table
// name not matter.
QString keyOf(const QString &table, qint64 index)
{
    return StripDbSuffix(table).toLower() + QLatin1Char('#') + QString::number(index);
}

// An invalid time, such as a row that has not gone out yet, shows as an empty cell.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

} // namespace

// For example, level -1 and level 0 give Low, and levels 3 and 7 both give Urgent.
AlarmPriority PriorityOfLevel(int level)
{
    if (level <= 0)
        return AlarmPriority::Low;
    if (level == 1)
        return AlarmPriority::Medium;
    if (level == 2)
        return AlarmPriority::High;
    return AlarmPriority::Urgent;
}

QString PriorityText(AlarmPriority p)
{
    switch (p) {
    case AlarmPriority::Low:
        return QStringLiteral("Low");
    case AlarmPriority::Medium:
        return QStringLiteral("Medium");
    case AlarmPriority::High:
        return QStringLiteral("High");
    case AlarmPriority::Urgent:
        break;
    }
    return QStringLiteral("Urgent");
}

// The colour of a row's text unless it is shelved (see data()).
QColor PriorityColour(AlarmPriority p)
{
    switch (p) {
    case AlarmPriority::Low:
        return QColor(0, 0, 160);
    case AlarmPriority::Medium:
        return QColor(192, 96, 0);
    case AlarmPriority::High:
        return QColor(Qt::red);
    case AlarmPriority::Urgent:
        break;
    }
    return QColor(160, 0, 160);
}

// Hashes the same two fields that operator== compares, as QHash requires.
size_t qHash(const AlarmId &id, size_t seed) noexcept
{
    return qHashMulti(seed, id.unit, id.point);
}

QString StateText(AlarmCondition::State s)
{
    switch (s) {
    case AlarmCondition::State::ActiveUnacknowledged:
        return QStringLiteral("Active");
    case AlarmCondition::State::ActiveAcknowledged:
        return QStringLiteral("Active, acknowledged");
    case AlarmCondition::State::ClearedUnacknowledged:
        return QStringLiteral("Cleared");
    case AlarmCondition::State::Shelved:
        break;
    }
    return QStringLiteral("Shelved");
}

AlarmList::AlarmList(StationRuntime &runtime, Database &db, Clock &clock, QObject *parent)
    : QAbstractTableModel(parent), m_rt(runtime), m_db(db), m_clock(clock)
{
}

AlarmList::~AlarmList()
{
    // Pending shelf timers capture this, so they are cancelled here. The recorder's callback also
    // captures this, so it is cleared too; m_recorder is a QPointer, so a recorder destroyed first
    // is skipped.
    if (m_timers)
        for (int id : std::as_const(m_shelfTimers))
            m_timers->cancelSingleShot(id);
    if (m_recorder)
        m_recorder->alarmShelved = nullptr;
}

// Events written before this call are picked up only by Rebuild().
void AlarmList::attach(Recorder &recorder)
{
    connect(&recorder, &Recorder::eventWritten, this, &AlarmList::AddEvent);
    m_recorder = &recorder;
    recorder.alarmShelved = [this](const QString &unit, const QString &point) { return isShelved(unit, point); };
}

// Checks every unit with a matching name and returns the flag of the first named point in it that
// matches. There is no alarm without a station or without a matching point.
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

// Any name other than the acknowledgement table's gets the shelf table definition.
void AlarmList::ensureTable(const QString &name)
{
    if (m_db.hasTable(name))
        return;
    m_db.createTable(name == AlarmAckTableDef().name ? AlarmAckTableDef() : AlarmShelfTableDef());
}

int AlarmList::rowOf(const AlarmId &id) const
{
    return m_rowOf.value(id, -1);
}

const AlarmCondition *AlarmList::find(const AlarmId &id) const
{
    const int row = rowOf(id);
    // The pointer stays valid only until the next row is inserted or removed.
    return row < 0 ? nullptr : &m_rows[size_t(row)];
}

// Needed after an erase, because every row after the erased one moves down by one.
void AlarmList::reindex()
{
    m_rowOf.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows[i].id, int(i));
}

// Shelved outranks the other states. A row that is cleared and acknowledged never reaches here,
// because it has already left.
AlarmCondition::State AlarmList::stateOf(const AlarmCondition &c) const
{
    if (m_shelves.contains(c.id))
        return AlarmCondition::State::Shelved;
    if (!c.active)
        return AlarmCondition::State::ClearedUnacknowledged;
    return c.acknowledged ? AlarmCondition::State::ActiveAcknowledged : AlarmCondition::State::ActiveUnacknowledged;
}

bool AlarmList::isShelved(const QString &unit, const QString &point) const
{
    if (m_shelves.isEmpty())
        return false;
    auto it = m_shelves.constFind(AlarmId{unit, point});
    // An expired shelf still in the map no longer counts here, while stateOf() keeps reporting
    // Shelved until ExpireShelves() removes it.
    return it != m_shelves.constEnd() && it->until > m_clock.now();
}

// One event of a point applied to its row: a new row at the end, a changed
// row, or a row that leaves (cleared and acknowledged).
void AlarmList::apply(const AlarmId &id, const AlarmEvent &event, const QDateTime &when, bool toOn, int level,
                      bool acknowledged, const QString &ackUser)
{
    int row = rowOf(id);
    if (row < 0) {
        // The row would be created only to leave again at once.
        if (acknowledged && !toOn)
            return; // nothing left to do with it
        row = int(m_rows.size());
        beginInsertRows({}, row, row);
        m_rows.push_back(AlarmCondition{});
        m_rows.back().id = id;
        m_rowOf.insert(id, row);
        endInsertRows();
    }
    AlarmCondition &c = m_rows[size_t(row)];
    c.level = level;
    c.active = toOn;
    // For example, the events on, off, on give repeats 2 and clear the timeOut set by the off.
    if (toOn) {
        c.timeIn = when;
        c.timeOut = {};
        ++c.repeats;
    } else {
        c.timeOut = when;
    }
    // An event already acknowledged (known to Rebuild() from AlarmAckTable) records its user and
    // adds nothing to pending. One earlier unacknowledged event keeps the whole row
    // unacknowledged.
    if (acknowledged) {
        c.ackUser = ackUser;
    } else {
        c.pending.append(event);
    }
    c.acknowledged = c.pending.isEmpty();
    // A row leaves when it is both cleared and acknowledged; otherwise it stays and only its cells
    // change.
    if (c.acknowledged && !c.active)
        removeRow(row);
    else
        rowChanged(row);
}

void AlarmList::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, ColCount - 1));
}

// m_rowOf is rebuilt before endRemoveRows(), so views reacting to the removal find the new
// numbering. The rebuild costs one pass over the remaining rows.
void AlarmList::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    reindex();
    endRemoveRows();
}

// The reset comes first, so views drop their rows before the rows are filled again one insert at a
// time.
void AlarmList::Rebuild()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    m_shelves.clear();
    endResetModel();
    m_lastError.clear();
    const QDateTime now = m_clock.now();
    const QDate today = now.date();
    const QString table = DailyTableName(1, today);
    try {
        // Maps each event key to the user who acknowledged it, limited to today's table.
        QHash<QString, QString> ackUser;
        if (m_db.hasTable(AlarmAckTableDef().name)) {
            for (const QVariantMap &row :
                 m_db.rows(AlarmAckTableDef().name, QStringLiteral("\"EventTable\" = ?"), {StripDbSuffix(table)}))
                ackUser.insert(keyOf(row.value("EventTable").toString(), row.value("EventIndex").toLongLong()),
                               row.value("User").toString());
        }
        if (m_db.hasTable(AlarmShelfTableDef().name)) {
            const QString nowText = now.toString(kUntilFormat);
            // Shelf rows are read in table order. For the same point, a later row whose Until has
            // passed removes the shelf an earlier row opened.
            for (const QVariantMap &row : m_db.rows(AlarmShelfTableDef().name)) {
                const AlarmId id{row.value("FtuName").toString(), row.value("Point").toString()};
                const QString until = row.value("Until").toString();
                if (until > nowText)
                    m_shelves.insert(id, {QDateTime::fromString(until, kUntilFormat), row.value("Reason").toString(),
                                          row.value("User").toString()});
                else
                    m_shelves.remove(id); // a later row ended it
            }
            // Every shelf still running gets an end timer.
            for (const AlarmShelf &s : std::as_const(m_shelves))
                scheduleShelfEnd(s.until);
        }
        // Reading in Index order lets apply() see the events as they were recorded, so repeats and
        // the in and out times come out as they did live.
        if (m_db.hasTable(table)) {
            // Read row by row in order: a day of a storm is not held in memory.
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT \"Index\", \"FtuName\", \"Point\", \"Riqi\", \"Shijian\", "
                                                   "\"StateChange\", \"Level\" FROM %1 ORDER BY \"Index\"")
                                        .arg(QuoteIdentifier(StripDbSuffix(table))));
            const QString on = Recorder::ChangeText(true);
            const FieldDef dayField{QStringLiteral("Riqi"), FieldType::Date, 0};
            const FieldDef timeField{QStringLiteral("Shijian"), FieldType::Time, 0};
            while (q.next()) {
                const QString unit = q.value(1).toString();
                const QString point = q.value(2).toString();
                if (!alarmEnabled(unit, point))
                    continue;
                const AlarmEvent event{StripDbSuffix(table), q.value(0).toLongLong()};
                QDate day = Database::fromStorage(dayField, q.value(3)).toDate();
                // An unreadable date is taken as today, since the table is today's.
                if (!day.isValid())
                    day = today;
                const QTime time = Database::fromStorage(timeField, q.value(4)).toTime();
                const QString key = keyOf(event.table, event.index);
                auto acked = ackUser.constFind(key);
                // toOn holds when the stored change text equals the recorder's text for a change
                // to on.
                apply(AlarmId{unit, point}, event, QDateTime(day, time), q.value(5).toString() == on,
                      q.value(6).toInt(), acked != ackUser.constEnd(),
                      acked != ackUser.constEnd() ? acked.value() : QString());
            }
        }
    } catch (const ScadaError &err) {
        // An unreadable table leaves the list as far as it got; recording goes on.
        m_lastError = err.message();
    }
    // Emitted even after an error, because rows may have been read before it.
    emit changed();
}

// Shelves that have run out end first, so the point's row is shown again before this event is
// applied.
void AlarmList::AddEvent(const QString &table, qint64 index, const QString &unit, const QString &point,
                         const QString &change, const QDate &day, const QTime &time, int level)
{
    if (!alarmEnabled(unit, point))
        return;
    ExpireShelves();
    apply(AlarmId{unit, point}, AlarmEvent{StripDbSuffix(table), index}, QDateTime(day, time),
          change == Recorder::ChangeText(true), level, false, {});
    emit changed();
}

// This is a sorted copy, newest timeIn first. The sort is stable, so rows with equal times keep
// list order.
QList<AlarmCondition> AlarmList::shown() const
{
    QList<AlarmCondition> out;
    for (const AlarmCondition &c : m_rows)
        if (!m_shelves.contains(c.id))
            out.append(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const AlarmCondition &a, const AlarmCondition &b) { return a.timeIn > b.timeIn; });
    return out;
}

int AlarmList::unacknowledged() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [this](const AlarmCondition &c) { return !c.acknowledged && !m_shelves.contains(c.id); }));
}

bool AlarmList::Acknowledge(const QList<AlarmId> &ids, const QString &user)
{
    m_lastError.clear();
    if (user.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Please login first");
        return false;
    }
    QList<int> targets;
    for (const AlarmId &id : ids) {
        const int row = rowOf(id);
        // Ids that are unknown, already acknowledged or listed twice are each skipped.
        if (row >= 0 && !m_rows[size_t(row)].acknowledged && !targets.contains(row))
            targets.append(row);
    }
    // Nothing to acknowledge counts as success and writes nothing.
    if (targets.isEmpty())
        return true;
    const QDateTime now = m_clock.now();
    try {
        ensureTable(AlarmAckTableDef().name);
        const QString ackTable = AlarmAckTableDef().name;
        Transaction t(m_db);
        // Index numbers continue from the table's highest, with one row per pending event.
        qint64 next = m_db.maxIndex(ackTable) + 1;
        for (int row : std::as_const(targets))
            for (const AlarmEvent &e : std::as_const(m_rows[size_t(row)].pending))
                m_db.insert(ackTable, {{"Index", next++},
                                       {"EventTable", e.table},
                                       {"EventIndex", e.index},
                                       {"User", user},
                                       {"Riqi", now.date()},
                                       {"Shijian", now.time()}});
        // The rows in memory change only after commit() returns; an exception before that leaves
        // them as they were.
        t.commit();
    } catch (const ScadaError &err) {
        m_lastError = err.message();
        return false;
    }
    // Rows leave from the end so that the numbers still to visit hold.
    std::sort(targets.begin(), targets.end(), std::greater<>());
    // Rows are removed in descending order. For example, with targets 5 and 2, removing row 5
    // first leaves row 2 where it was.
    for (int row : std::as_const(targets)) {
        AlarmCondition &c = m_rows[size_t(row)];
        c.pending.clear();
        c.acknowledged = true;
        c.ackUser = user;
        if (c.active)
            rowChanged(row);
        else
            removeRow(row);
    }
    emit changed();
    return true;
}

// Shelved rows are left out, matching what shown() lists.
bool AlarmList::AcknowledgeAll(const QString &user)
{
    QList<AlarmId> ids;
    for (const AlarmCondition &c : m_rows)
        if (!c.acknowledged && !m_shelves.contains(c.id))
            ids.append(c.id);
    return Acknowledge(ids, user);
}

bool AlarmList::Shelve(const AlarmId &id, int minutes, const QString &reason, const QString &user)
{
    m_lastError.clear();
    if (user.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("Please login first");
        return false;
    }
    if (minutes <= 0 || reason.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("A shelf needs a time and a reason");
        return false;
    }
    const QDateTime now = m_clock.now();
    // Stored to the second: the shelf ends when the stored time says.
    const QDateTime until =
        QDateTime::fromString(now.addSecs(qint64(minutes) * 60).toString(kUntilFormat), kUntilFormat);
    // Takes the station of the last unit with this name, or stays empty when no unit matches.
    QString station;
    if (const TStationRec *st = m_rt.model().station())
        for (const TFtuRec &u : st->units)
            if (u.name == id.unit)
                station = u.stationName;
    try {
        const QString shelfTable = AlarmShelfTableDef().name;
        ensureTable(shelfTable);
        // Only the first 60 characters of the reason are stored, while the shelf in memory keeps
        // the whole reason.
        m_db.insert(shelfTable, {{"Index", m_db.maxIndex(shelfTable) + 1},
                                 {"Station", station},
                                 {"FtuName", id.unit},
                                 {"Point", id.point},
                                 {"User", user},
                                 {"Reason", reason.left(60)},
                                 {"Riqi", now.date()},
                                 {"Shijian", now.time()},
                                 {"Until", until.toString(kUntilFormat)}});
    } catch (const ScadaError &err) {
        m_lastError = err.message();
        return false;
    }
    // Recorded in memory only once the row has been written.
    m_shelves.insert(id, {until, reason, user});
    scheduleShelfEnd(until);
    if (const int row = rowOf(id); row >= 0)
        rowChanged(row);
    emit changed();
    return true;
}

// The extra second makes now later than until when the timer fires, so ExpireShelves() ends the
// shelf. For example, 30 minutes gives 1,801,000 ms; a time already past gives 0, and the value is
// capped at the largest int.
void AlarmList::scheduleShelfEnd(const QDateTime &until)
{
    if (!m_timers)
        return;
    const qint64 ms = m_clock.now().msecsTo(until) + 1000;
    m_shelfTimers.append(m_timers->singleShot(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())),
                                              [this] { ExpireShelves(); }));
}

// Ended shelves are collected first and removed afterwards, so the hash is not changed while it is
// being iterated.
void AlarmList::ExpireShelves()
{
    if (m_shelves.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    QList<AlarmId> ended;
    for (auto it = m_shelves.cbegin(); it != m_shelves.cend(); ++it)
        if (it->until <= now)
            ended.append(it.key());
    if (ended.isEmpty())
        return;
    for (const AlarmId &id : std::as_const(ended)) {
        m_shelves.remove(id);
        if (const int row = rowOf(id); row >= 0)
            rowChanged(row);
    }
    emit changed();
}

// A flat table: no index has children.
int AlarmList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AlarmList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant AlarmList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Titles are listed in Column order.
    static const char *const kTitles[ColCount] = {"State", "Time in", "Time out", "Unit",
                                                  "Point", "Level",   "Repeats",  "Acknowledged"};
    return section >= 0 && section < ColCount ? QString::fromLatin1(kTitles[section]) : QVariant();
}

QVariant AlarmList::data(const QModelIndex &index, int role) const
{
    // Guards against a stale index from a view after rows were removed.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const AlarmCondition &c = m_rows[size_t(index.row())];
    const AlarmPriority priority = PriorityOfLevel(c.level);
    switch (role) {
    case Qt::DisplayRole:
    case SortRole:
        switch (index.column()) {
        case ColState: {
            const AlarmCondition::State s = stateOf(c);
            // Sorting uses the State enum order, not the text.
            if (role == SortRole)
                return int(s);
            if (s == AlarmCondition::State::Shelved)
                return StateText(s) + QStringLiteral(" until ") +
                       m_shelves.value(c.id).until.toString(QStringLiteral("hh:mm"));
            return StateText(s);
        }
        case ColTimeIn:
            return role == SortRole ? QVariant(c.timeIn) : QVariant(timeText(c.timeIn));
        case ColTimeOut:
            return role == SortRole ? QVariant(c.timeOut) : QVariant(timeText(c.timeOut));
        case ColUnit:
            return c.id.unit;
        case ColPoint:
            return c.id.point;
        case ColLevel:
            return role == SortRole ? QVariant(c.level) : QVariant(PriorityText(priority));
        case ColRepeats:
            return c.repeats;
        case ColAcknowledged:
            // ackUser may still hold an earlier user while the row waits again, so it is shown
            // only when the row is acknowledged.
            return c.acknowledged ? c.ackUser : QString();
        }
        return {};
    case Qt::ForegroundRole:
        // Shelved rows are grey, whatever their priority.
        return stateOf(c) == AlarmCondition::State::Shelved ? QColor(Qt::darkGray) : PriorityColour(priority);
    case Qt::FontRole: {
        QFont f;
        // Unacknowledged rows are shown in bold.
        f.setBold(!c.acknowledged);
        return f;
    }
    case Qt::ToolTipRole:
        // Shows the shelf while it is in the map, including after its time has run out but before
        // ExpireShelves().
        if (auto it = m_shelves.constFind(c.id); it != m_shelves.constEnd())
            return QStringLiteral("Shelved by %1 until %2: %3").arg(it->user, timeText(it->until), it->reason);
        return {};
    case StateRole:
        return int(stateOf(c));
    case PriorityRole:
        return int(priority);
    }
    return {};
}

} // namespace scada
