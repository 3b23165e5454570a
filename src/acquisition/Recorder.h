#pragma once
// Event and history recording: each digital change of a unit becomes an
// event record in the day's YX table and a message-list line, with the alarm
// sound segment of the last changed point and the video trigger; each
// changed analog value becomes a row of the day's YC table. All records of
// one data reply are written in one transaction.
//
// Commits are grouped in time: the first reply after a quiet interval is
// committed at once; the replies that follow within kCommitIntervalMs wait
// and are committed together at its end (one disk sync for all of them
// instead of one per reply). The main window commits what waits before it
// paints (CommitWaiting), and the alarm list and the gateway hear of an event
// only once it is committed, so nothing is shown before it is recorded.
//
// Records are first kept in memory, in order, each with its own date and
// time, and written when the reply's transaction is committed. When the
// database refuses them (locked by another program, a full disk) they stay
// kept and are written, in order and into the table of their own day, with
// the first commit that succeeds again. Events and analog rows are kept
// apart, each kind under its own limit (kMaxKeptEvents, kMaxKeptAnalog; the
// oldest of the kind go first, with one message), so analog rows never push
// an event out. A failure never waits
// for anybody: it is put in the message list and reported once through
// recordFailed, and the poll goes on.
//
// What is still kept when the station ends goes to the record journal
// (RecordJournal.h) in the plant folder, and the next start writes it into
// the tables before polling.
//
// The next "Index" of each daily table is looked up once (the highest
// number + 1) and then counted on in memory; which daily tables exist is
// remembered per day.
// The recorder attaches itself to the runtime's hooks. Previous digital
// states and last recorded analog values live in the point model. After a
// load, the first reply of a unit compares its inputs with the states the
// daily tables last recorded (an input with no event compares with off); a
// reload keeps them for units that stay as they were. Last recorded analog
// values start afresh (0).

#include "acquisition/RecordJournal.h"
#include "store/StoreSetup.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

namespace scada {

class AlarmSound;
class Clock;
class Database;
class Prompt;
class StationRuntime;
struct TStationRec;
class TimerService;
class Transaction;
class VideoCaptureLink;

class Recorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kSegmentMs = 5000;
    // Events and analog rows kept (each) while the database refuses them.
    static constexpr int kMaxKeptEvents = 100000;
    static constexpr int kMaxKeptAnalog = 100000;
    // Records written by one commit (the rest follow with the next ones).
    static constexpr int kBatch = 5000;
    // Records tried by one commit while the database refuses them.
    static constexpr int kProbe = 100;
    // How long a commit waits for another program's lock; none while failing.
    static constexpr int kLockWaitMs = 200;
    // Replies within this interval of a commit are committed together at its end.
    static constexpr int kCommitIntervalMs = 200;

    // Installs the runtime's recordDigitalChanges and recordAnalogHistory
    // hooks and defines "Timer2" (1000 ms, not started) on timers.
    Recorder(StationRuntime &runtime, Database &db, Prompt &prompt, TimerService &timers, Clock &clock,
             QObject *parent = nullptr);
    ~Recorder() override;

    // Optional collaborators; unset means no sound / no video trigger.
    void setAlarmSound(AlarmSound *sound) { m_sound = sound; }
    void setVideoLink(VideoCaptureLink *link) { m_video = link; }
    // True while a picture sound plays: no alarm sound is started then.
    std::function<bool()> pictureSoundPlaying;
    // True for a point whose alarm is shelved: its events sound nothing.
    std::function<bool(const QString &unit, const QString &point)> alarmShelved;
    // Resets the running-time instruments of a point (filled by the live picture).
    std::function<void(int station, int unit, int point)> notifyEventInstruments;

    DailyTables &dailyTables() { return m_daily; }
    // Forgets the remembered next "Index" of every daily table (after a purge
    // renumbered them); each is looked up again with its next record.
    void forgetNextIndexes() { m_next.clear(); }

    // Compares the unit's current and previous digital states and records
    // every change. eventTime is the "hh:mm:ss" text taken when the reply
    // was accepted. Opens the reply's transaction, which the following
    // RecordAnalogHistory commits.
    void RecordDigitalChanges(int station, int unit, const QString &eventTime);
    // Sets the previous states of the station's units not yet compared
    // since the load from their last recorded events.
    void PreviousFromHistory(TStationRec &st);
    // Appends one event record to today's YX table (only while a station is loaded).
    void RecordEvent(int station, int unit, const QString &changeText, const QTime &eventTime, int point);
    void NotifyEventInstruments(int station, int unit, int point);
    // Appends a YC row for every analog point of a unit with a mark of 1 or
    // more whose value differs from its last recorded one; SjType is 1 for
    // minute < 5. Commits the open reply transaction, if any.
    void RecordAnalogHistory(int minute);
    // Every second tick: RecordAnalogHistory with the current minute.
    void Timer2Timer();
    // Commits now the replies waiting for the end of the commit interval
    // (before a window shows them).
    void CommitWaiting();
    bool commitWaiting() const { return m_commitWaiting; }
    // Commits what is still open (closing the history tables), kept
    // records included as far as the database takes them; while it refuses
    // them, tries again for up to retryMs (a wait: only for the end).
    void CloseTables(int retryMs = 0);

    // The record journal of the plant: <plant folder>/Records.journal.
    QString journalPath() const;
    struct JournalCount {
        int events = 0;
        int analog = 0;
        QString error; // the journal could not be written
    };
    // At the end: writes every kept record to the journal (after the
    // records a journal still there holds), and hands them over to it (they
    // are no longer kept). Returns how many were written.
    JournalCount WriteJournal();
    struct Replay {
        int events = 0; // written into their tables
        int analog = 0;
        int pending = 0;  // still kept: the database refused them
        QString damage;   // the journal was damaged: what and where
        QString setAside; // ... and where it was put
    };
    // Writes the journal's records into their tables (at start, before
    // polling, with nothing else kept). A damaged journal gives what came
    // before the damage and is moved aside under a new name; records the
    // database refuses stay in the journal (alone) for the next start.
    Replay ReplayJournal();

    // At most this many events and analog rows are kept.
    void setKeptLimits(int events, int analog)
    {
        m_keptLimit[0] = std::max(1, events);
        m_keptLimit[1] = std::max(1, analog);
    }
    // Records waiting to be written.
    int keptRecords() const { return int(m_kept[0].size() + m_kept[1].size()); }
    int keptEvents() const { return int(m_kept[0].size()); }
    // Records dropped because too many were waiting.
    qint64 droppedRecords() const { return m_dropped; }
    // true from a failed commit until one succeeds again.
    bool failing() const { return m_failing; }

    // Texts of a change.
    static QString ChangeText(bool on)
    {
        return on ? QStringLiteral("from Off to On") : QStringLiteral("from On to Off");
    }

signals:
    // Records could not be written (they are kept); the text tells why.
    // Emitted from inside the reply's handling, once per outage (and once
    // when kept records start being dropped): a receiver must not block.
    void recordFailed(const QString &text);
    // Writing works again after recordFailed; kept records have been written.
    void recordingResumed();
    // An event record is in its daily table under this "Index" (emitted
    // after the transaction holding it has been committed).
    void eventWritten(const QString &table, qint64 index, const QString &unit, const QString &point,
                      const QString &change, const QDate &day, const QTime &time, int level);

private:
    using KeptRecord = JournalRecord;

    void beginReply();
    void commitReply();
    void commitNow();
    void startCommitInterval();
    void commitIntervalEnded();
    void keep(KeptRecord &&r);
    // Writes up to limit kept records in one transaction; false on failure.
    bool flush(size_t limit);
    void writeRecord(KeptRecord &r);
    void announceEvents(size_t n);
    // Replaces the journal with these records (removes it for none).
    JournalCount saveJournal(const std::vector<const KeptRecord *> &records);
    // Takes n kept records, events first.
    void dropWritten(size_t n);
    qint64 nextIndex(const QString &table);
    void reportFailure(const QString &text);
    void addLine(const QString &text);
    void alarm(int station, int unit, int point);

    StationRuntime &m_rt;
    int m_recordDigitalChangesHook = 0;
    int m_recordAnalogHistoryHook = 0;
    Database &m_db;
    Clock &m_clock;
    TimerService &m_timers;
    DailyTables m_daily;
    AlarmSound *m_sound = nullptr;
    VideoCaptureLink *m_video = nullptr;
    bool m_inReply = false;
    bool m_commitOpen = true;     // the next reply is committed at once
    bool m_commitWaiting = false; // replies wait for the end of the interval
    int m_commitTimer = 0;        // the interval's single shot
    QDate m_replyDay;             // the date of the reply being recorded
    bool m_ensureAnalogTable = false;
    bool m_secondTick = false;
    std::deque<KeptRecord> m_kept[2]; // events, analog rows
    qint64 m_dropped = 0;
    int m_keptLimit[2] = {kMaxKeptEvents, kMaxKeptAnalog};
    bool m_fullReported[2] = {false, false};
    bool m_failing = false;
    QHash<QString, qint64> m_next; // next "Index" per daily table (lower-case name)
};

} // namespace scada
