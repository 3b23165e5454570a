#pragma once
// The alarm list: one row per alarm condition, that is per digital point
// whose AlarmEnabled flag is set and that has recorded events not yet done
// with. A row is active while the latest event of its point is a change to
// on, and acknowledged when every event of it is; a row that is cleared and
// acknowledged leaves the list. Each row counts the changes to on it has
// seen (its repeats) and keeps the time it came in (the latest change to on)
// and went out (the latest change to off after that).
//
// Acknowledging needs a logged-in user and writes one row per event into
// AlarmAckTable (who and when); the daily event tables stay as they are.
// Rebuild() reads today's event table, AlarmAckTable and AlarmShelfTable, so
// a restart loses no unacknowledged alarm and no shelf.
//
// Shelving: a Manager shelves the alarm of a point until a time, with a
// reason (a row of AlarmShelfTable). A shelved point's events are recorded
// and counted as usual, but its row is not among the shown ones and its
// events sound no alarm until the time runs out.
//
// The list is its own table model: an event changes, inserts or removes one
// row, never more, so an alarm storm costs the same per event whatever the
// day's count of alarms.

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <vector>

namespace scada {

class Clock;
class Database;
class Recorder;
class StationRuntime;
class TimerService;

// The four levels of an alarm, from the point's AlarmLevel (the event's
// Level): 0 and below Low, 1 Medium, 2 High, 3 and above Urgent.
enum class AlarmPriority { Low, Medium, High, Urgent };
AlarmPriority PriorityOfLevel(int level);
QString PriorityText(AlarmPriority p);
QColor PriorityColour(AlarmPriority p);

// A row's identity: its unit and point.
struct AlarmId {
    QString unit;
    QString point;
    bool operator==(const AlarmId &) const = default;
};
size_t qHash(const AlarmId &id, size_t seed = 0) noexcept;

struct AlarmEvent {
    QString table; // the daily event table, e.g. "YX20240301"
    qint64 index = 0;
};

struct AlarmCondition {
    AlarmId id;
    int level = 0;
    bool active = false;       // the latest change of its point is to on
    bool acknowledged = false; // no event of it waits for acknowledgement
    QDateTime timeIn;          // the latest change to on (invalid: none seen)
    QDateTime timeOut;         // the latest change to off after timeIn
    int repeats = 0;           // changes to on while the row is listed
    QString ackUser;           // who acknowledged last
    QList<AlarmEvent> pending; // events not yet acknowledged

    enum class State { ActiveUnacknowledged, ActiveAcknowledged, ClearedUnacknowledged, Shelved };
};
QString StateText(AlarmCondition::State s);

struct AlarmShelf {
    QDateTime until;
    QString reason;
    QString user;
};

class AlarmList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColState, ColTimeIn, ColTimeOut, ColUnit, ColPoint, ColLevel, ColRepeats, ColAcknowledged, ColCount };
    // The value a column sorts by (times as date-times, counts as numbers).
    static constexpr int SortRole = Qt::UserRole;
    // The row's State as an int, its AlarmPriority as an int.
    static constexpr int StateRole = Qt::UserRole + 1;
    static constexpr int PriorityRole = Qt::UserRole + 2;

    AlarmList(StationRuntime &runtime, Database &db, Clock &clock, QObject *parent = nullptr);
    ~AlarmList() override;

    // Follows the recorder's written events from now on, and keeps the alarm
    // sound of shelved points silent.
    void attach(Recorder &recorder);
    // Timers for the end of a shelf; without them a shelf ends at the next
    // event or call of ExpireShelves().
    void setTimers(TimerService *timers) { m_timers = timers; }

    // Reads today's event table, the acknowledgements and the shelves again.
    void Rebuild();
    // One written event; ignored unless its point has AlarmEnabled.
    void AddEvent(const QString &table, qint64 index, const QString &unit, const QString &point, const QString &change,
                  const QDate &day, const QTime &time, int level);

    // Rows in list order (not sorted); shelved rows included.
    const std::vector<AlarmCondition> &conditions() const { return m_rows; }
    const AlarmCondition *find(const AlarmId &id) const;
    // The rows not shelved, newest time in first.
    QList<AlarmCondition> shown() const;
    // Unacknowledged rows that are not shelved.
    int unacknowledged() const;
    bool isShelved(const QString &unit, const QString &point) const;
    // The shelf of a point (until invalid: none).
    AlarmShelf shelfOf(const AlarmId &id) const { return m_shelves.value(id); }
    AlarmCondition::State stateOf(const AlarmCondition &c) const;

    // Acknowledges every pending event of the given rows for user. Refused
    // (false, nothing written) when nobody is logged in (empty user); rows
    // already acknowledged are left as they are. A database refusal returns
    // false and changes nothing.
    bool Acknowledge(const QList<AlarmId> &ids, const QString &user);
    // Acknowledges every shown unacknowledged row.
    bool AcknowledgeAll(const QString &user);
    // Shelves a point's alarm for `minutes` from now for user (who must be a
    // Manager: the caller checks), with a reason; written to AlarmShelfTable.
    bool Shelve(const AlarmId &id, int minutes, const QString &reason, const QString &user);
    // Ends the shelves whose time has run out.
    void ExpireShelves();
    QString lastError() const { return m_lastError; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // After any change of the rows (the count of unacknowledged ones may have
    // changed).
    void changed();

private:
    bool alarmEnabled(const QString &unit, const QString &point) const;
    void ensureTable(const QString &name);
    int rowOf(const AlarmId &id) const;
    void apply(const AlarmId &id, const AlarmEvent &event, const QDateTime &when, bool toOn, int level,
               bool acknowledged, const QString &ackUser);
    void rowChanged(int row);
    void removeRow(int row);
    void reindex();
    void scheduleShelfEnd(const QDateTime &until);

    StationRuntime &m_rt;
    Database &m_db;
    Clock &m_clock;
    TimerService *m_timers = nullptr;
    QPointer<Recorder> m_recorder;
    std::vector<AlarmCondition> m_rows;
    QHash<AlarmId, int> m_rowOf;
    QHash<AlarmId, AlarmShelf> m_shelves; // running shelves
    QList<int> m_shelfTimers;
    QString m_lastError;
};

} // namespace scada
