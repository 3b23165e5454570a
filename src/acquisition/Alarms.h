#pragma once
// The alarms to acknowledge. An alarm is a recorded event of a digital point
// whose AlarmEnabled flag is set. The list holds today's alarms: those not
// yet acknowledged and those still active (the latest change of their point,
// to "on"). Acknowledging needs a logged-in user and writes one row per
// event into AlarmAckTable (who and when); the daily event tables stay as
// they are. Rebuild() reads today's event table and AlarmAckTable, so a
// restart loses no unacknowledged alarm.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

namespace scada {

class Clock;
class Database;
class Recorder;
class StationRuntime;

struct AlarmEntry {
    QString eventTable; // the daily event table, e.g. "YX20240301"
    qint64 eventIndex = 0;
    QDate day;
    QTime time;
    QString unit;
    QString point;
    QString change; // "from Off to On" / "from On to Off"
    int level = 0;
    bool acknowledged = false;
    QString ackUser;
    bool active = false; // the latest change of its point, to on

    bool shown() const { return !acknowledged || active; }
};

class AlarmList : public QObject {
    Q_OBJECT
public:
    AlarmList(StationRuntime &runtime, Database &db, Clock &clock, QObject *parent = nullptr);

    // Follows the recorder's written events from now on.
    void attach(Recorder &recorder);

    // Reads today's event table and the acknowledgements again.
    void Rebuild();
    // One written event; ignored unless its point has AlarmEnabled.
    void AddEvent(const QString &table, qint64 index, const QString &unit, const QString &point, const QString &change,
                  const QDate &day, const QTime &time, int level);

    // The alarms shown, newest first.
    QList<AlarmEntry> shown() const;
    int unacknowledged() const;

    // Acknowledges the given shown alarms (by table and index) for user.
    // Refused (false, nothing written) when nobody is logged in (empty
    // user); already acknowledged alarms are left as they are. Throws
    // nothing: a database refusal returns false and changes nothing.
    bool Acknowledge(const QList<QPair<QString, qint64>> &events, const QString &user);
    // Acknowledges every shown unacknowledged alarm.
    bool AcknowledgeAll(const QString &user);
    QString lastError() const { return m_lastError; }

signals:
    void changed();

private:
    bool alarmEnabled(const QString &unit, const QString &point) const;
    void ensureAckTable();
    void markLatest(qsizetype added);

    StationRuntime &m_rt;
    Database &m_db;
    Clock &m_clock;
    QList<AlarmEntry> m_alarms; // oldest first
    QString m_lastError;
};

} // namespace scada
