/*
 * Turns each digital change into an event record and each changed analog value into a row, and
 * writes them through a queue held in memory. RecordDigitalChanges and RecordAnalogHistory both
 * open a reply with beginReply and add records with keep; RecordAnalogHistory ends the reply with
 * commitReply. commitReply either commits at once or leaves the records waiting for the end of the
 * commit interval, and the commit itself goes through commitNow and flush. flush writes from the
 * front of m_kept, events first, using writeRecord and nextIndex, then announces events and drops
 * what was written. WriteJournal and ReplayJournal move the remaining records to and from the
 * journal file.
 */
#include "acquisition/Recorder.h"

#include "acquisition/RecordedStates.h"
#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "platform/AlarmSound.h"
#include "platform/TimerService.h"
#include "platform/VideoCaptureLink.h"
#include "store/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

namespace scada {

namespace {
// One name is used both to define the timer and to stop it in the destructor.
const QString kTimer2 = QStringLiteral("Timer2");
constexpr int kTimer2Interval = 1000;
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// "hh:mm:ss" without the general parser (once per reply).
QTime parseTime(const QString &text)
{
    auto digit = [&](int i) { return text.at(i).unicode() - u'0'; };
    // Fast path for exactly "hh:mm:ss" with digits, e.g. "08:05:30" gives QTime(8, 5, 30); any
    // other text goes to QTime::fromString, which gives an invalid QTime when the text does not
    // match.
    if (text.size() == 8 && text.at(2) == u':' && text.at(5) == u':') {
        bool digits = true;
        for (int i : {0, 1, 3, 4, 6, 7})
            digits = digits && text.at(i) >= u'0' && text.at(i) <= u'9';
        if (digits)
            return QTime(digit(0) * 10 + digit(1), digit(3) * 10 + digit(4), digit(6) * 10 + digit(7));
    }
    return QTime::fromString(text, kTimeFormat);
}
} // namespace

// m_daily shares this database and clock; the timer is only defined here and runs once something
// starts it.
Recorder::Recorder(StationRuntime &runtime, Database &db, Prompt &prompt, TimerService &timers, Clock &clock,
                   QObject *parent)
    : QObject(parent), m_rt(runtime), m_db(db), m_clock(clock), m_timers(timers), m_daily(db, prompt, clock)
{
    // The hook ids are kept so that the destructor can remove exactly these handlers.
    m_recordDigitalChangesHook = m_rt.hooks.recordDigitalChanges.add(
        [this](int station, int unit, const QString &eventTime) { RecordDigitalChanges(station, unit, eventTime); });
    m_recordAnalogHistoryHook = m_rt.hooks.recordAnalogHistory.add([this](int minute) { RecordAnalogHistory(minute); });
    m_timers.define(kTimer2, kTimer2Interval, [this] { Timer2Timer(); });
}

// The timer is stopped and the hooks removed first, so no reply can add records while CloseTables
// makes its one attempt (retryMs 0) to write what is kept.
Recorder::~Recorder()
{
    m_timers.stop(kTimer2);
    m_rt.hooks.recordDigitalChanges.remove(m_recordDigitalChangesHook);
    m_rt.hooks.recordAnalogHistory.remove(m_recordAnalogHistoryHook);
    CloseTables();
}

// ------------------------------------------------------------ transactions --

namespace {
// The order must match the values built in writeRecord; position 0 ("Index") is filled in after
// nextIndex.
const QStringList kEventFields = {QStringLiteral("Index"),    QStringLiteral("Station"),     QStringLiteral("FtuName"),
                                  QStringLiteral("Point"),    QStringLiteral("Riqi"),        QStringLiteral("Shijian"),
                                  QStringLiteral("Property"), QStringLiteral("StateChange"), QStringLiteral("Level"),
                                  QStringLiteral("Days")};
const QStringList kAnalogFields = {QStringLiteral("Index"),     QStringLiteral("Station"), QStringLiteral("FtuName"),
                                   QStringLiteral("PointName"), QStringLiteral("Riqi"),    QStringLiteral("Shijian"),
                                   QStringLiteral("Value"),     QStringLiteral("SjType")};

// Holds the connection's lock wait short while the recorder writes, and
// gives the connection its usual wait back afterwards.
class LockWait {
public:
    LockWait(Database &db, int ms) : m_db(db), m_old(db.busyTimeout()) { db.setBusyTimeout(ms); }
    ~LockWait()
    {
        // The old wait is restored even when the write failed; an exception leaving a destructor
        // during unwinding would end the program.
        try {
            m_db.setBusyTimeout(m_old);
        } catch (...) {
        }
    }
    LockWait(const LockWait &) = delete;
    LockWait &operator=(const LockWait &) = delete;

private:
    Database &m_db;
    int m_old;
};
} // namespace

void Recorder::beginReply()
{
    // A reply whose analog half never ran leaves its records written here.
    if (m_inReply)
        commitReply();
    // All records of one reply take this date, so a reply that is recorded across midnight still
    // lands in a single day's tables.
    m_inReply = true;
    m_replyDay = m_clock.now().date();
}

void Recorder::commitReply()
{
    m_inReply = false;
    // Inside the interval nothing is written yet; commitIntervalEnded or CommitWaiting writes the
    // waiting records later.
    if (!m_commitOpen) {
        m_commitWaiting = true;
        return;
    }
    commitNow();
    startCommitInterval();
}

void Recorder::startCommitInterval()
{
    m_commitOpen = false;
    // Only one single shot runs at a time; the QPointer makes a shot that fires after this object
    // is gone do nothing.
    if (m_commitTimer)
        m_timers.cancelSingleShot(m_commitTimer);
    m_commitTimer = m_timers.singleShot(kCommitIntervalMs, [guard = QPointer<Recorder>(this)] {
        if (guard)
            guard->commitIntervalEnded();
    });
}

void Recorder::commitIntervalEnded()
{
    m_commitTimer = 0;
    if (!m_commitWaiting) {
        m_commitOpen = true;
        return;
    }
    // Replies keep coming: one commit for the interval's, and a new interval.
    commitNow();
    startCommitInterval();
}

void Recorder::CommitWaiting()
{
    // A reply whose digital half has run but whose analog half has not stays open, so its records
    // are not split over two commits.
    if (!m_commitWaiting || m_inReply)
        return;
    // A new interval from here: with a window painting at the same pace,
    // its paints and the ends of the intervals fall together.
    commitNow();
    startCommitInterval();
}

void Recorder::commitNow()
{
    m_commitWaiting = false;
    // While failing, a small batch tries whether the database takes records
    // again; once it does, a full batch of the kept ones follows at once.
    const bool wasFailing = m_failing;
    // After an outage only kProbe (100) records are tried; when they go in, kBatch (5000) more are
    // written at once. For example, with 7000 kept, 100 and then 5000 are written, and the rest go
    // with later commits.
    if (flush(wasFailing ? kProbe : kBatch) && wasFailing)
        flush(kBatch);
}

// The replies' state is reset, so nothing waits for an interval that will never be committed.
void Recorder::CloseTables(int retryMs)
{
    m_inReply = false;
    m_commitWaiting = false;
    QElapsedTimer waited;
    waited.start();
    while (keptRecords() > 0) {
        // Each successful pass writes up to kBatch, so 12000 kept records take three passes. A
        // failed pass sleeps at most 250 ms and tries again until retryMs has passed.
        if (flush(kBatch))
            continue;
        const qint64 left = retryMs - waited.elapsed();
        if (left <= 0)
            break;
        QThread::msleep(ulong(std::min<qint64>(left, 250)));
    }
}

QString Recorder::journalPath() const
{
    return QDir(m_db.programDir()).filePath(QStringLiteral("Records.journal"));
}

Recorder::JournalCount Recorder::saveJournal(const std::vector<const KeptRecord *> &records)
{
    JournalCount count;
    const QString path = journalPath();
    // With no records the journal file is removed, so an empty queue leaves no journal behind.
    if (records.empty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            count.error = QStringLiteral("%1 cannot be removed").arg(QDir::toNativeSeparators(path));
        return count;
    }
    // QSaveFile writes to a temporary file and replaces the journal only on commit, so a failed
    // write leaves the previous journal as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(EncodeJournal(records)) < 0 || !file.commit()) {
        count.error =
            QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return count;
    }
    for (const KeptRecord *r : records)
        ++(r->kind == 1 ? count.events : count.analog);
    return count;
}

Recorder::JournalCount Recorder::WriteJournal()
{
    if (keptRecords() == 0)
        return {};
    // A journal still there (its records refused at this start) keeps them,
    // in front of the new ones.
    JournalContents earlier;
    QFile old(journalPath());
    if (old.open(QIODevice::ReadOnly)) {
        earlier = DecodeJournal(old.readAll());
        old.close();
        // A damaged journal is renamed aside. The records decoded before the damage still go into
        // the new journal written below.
        if (!earlier.damage.isEmpty())
            QFile::rename(journalPath(), journalPath() + QStringLiteral(".damaged-") +
                                             m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    }
    std::vector<const KeptRecord *> all;
    for (const KeptRecord &r : earlier.records)
        all.push_back(&r);
    for (const auto &kind : m_kept)
        for (const KeptRecord &r : kind)
            all.push_back(&r);
    JournalCount count = saveJournal(all);
    if (count.error.isEmpty()) {
        // They belong to the journal now: never written twice.
        count.events = keptEvents();
        count.analog = keptRecords() - count.events;
        m_kept[0].clear();
        m_kept[1].clear();
    }
    return count;
}

Recorder::Replay Recorder::ReplayJournal()
{
    Replay replay;
    const QString path = journalPath();
    QFile file(path);
    if (!file.exists())
        return replay;
    if (!file.open(QIODevice::ReadOnly)) {
        replay.damage = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return replay;
    }
    JournalContents contents = DecodeJournal(file.readAll());
    file.close();
    if (!contents.damage.isEmpty()) {
        replay.damage = contents.damage;
        replay.setAside =
            path + QStringLiteral(".damaged-") + m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(path, replay.setAside))
            replay.setAside.clear();
    }
    // Nothing else is kept before polling: the journal's records alone.
    for (JournalRecord &r : contents.records)
        m_kept[r.kind == 1 ? 0 : 1].push_back(std::move(r));
    const int events = keptEvents();
    const int analog = keptRecords() - events;
    CloseTables();
    replay.pending = keptRecords();
    // The written counts are the sizes before CloseTables minus the sizes after it. For example,
    // 10 events and 5 analog rows, of which 3 events stay kept, give events 7, analog 5 and
    // pending 3.
    replay.events = events - keptEvents();
    replay.analog = analog - (keptRecords() - keptEvents());
    // The journal holds just what the database still refuses (they stay
    // there for the next start, not in memory), so that nothing written now
    // is written again.
    if (replay.setAside.isEmpty() || replay.pending > 0) {
        std::vector<const KeptRecord *> pending;
        for (const auto &kind : m_kept)
            for (const KeptRecord &r : kind)
                pending.push_back(&r);
        saveJournal(pending);
    }
    // Pending records now live only in the journal, so the polling that follows starts with an
    // empty queue.
    m_kept[0].clear();
    m_kept[1].clear();
    return replay;
}

void Recorder::addLine(const QString &text)
{
    m_rt.status().InsertMessage(StationStatus::DatedLine(m_clock.now(), text));
}

void Recorder::reportFailure(const QString &text)
{
    // Once per outage: the retries of every following reply fail alike.
    if (!m_failing) {
        addLine(QStringLiteral("Records not written, kept to write later: ") + text);
        emit recordFailed(text);
    }
    m_failing = true;
}

void Recorder::keep(KeptRecord &&r)
{
    const int k = r.kind == 1 ? 0 : 1;
    std::deque<KeptRecord> &kept = m_kept[k];
    kept.push_back(std::move(r));
    // When the kind's limit is passed, the oldest record of that kind goes. The message is given
    // once, until flush finds that kind's queue empty again.
    if (kept.size() <= size_t(m_keptLimit[k]))
        return;
    kept.pop_front();
    ++m_dropped;
    if (!m_fullReported[k]) {
        m_fullReported[k] = true;
        const QString text = QStringLiteral("More than %1 %2 wait to be written: the oldest are dropped")
                                 .arg(m_keptLimit[k])
                                 .arg(k == 0 ? QStringLiteral("events") : QStringLiteral("analog rows"));
        addLine(text);
        emit recordFailed(text);
    }
}

bool Recorder::flush(size_t limit)
{
    // RecordAnalogHistory makes sure the day's analog table exists, rows or not.
    const bool ensureAnalog = m_ensureAnalogTable && !m_daily.isKnown(3, m_replyDay);
    const size_t kept = size_t(keptRecords());
    if (kept == 0 && !ensureAnalog) {
        m_ensureAnalogTable = false;
        return true;
    }
    // The position runs through events first and then analog rows, the same order in which
    // dropWritten takes them.
    auto at = [this](size_t i) -> KeptRecord & {
        return i < m_kept[0].size() ? m_kept[0][i] : m_kept[1][i - m_kept[0].size()];
    };
    // Inside a transaction that another caller opened, the limit is ignored; each record is
    // dropped as soon as it is written.
    const size_t n = m_db.inTransaction() ? kept : std::min(limit, kept);
    try {
        if (m_db.inTransaction()) {
            // Somebody else's transaction: write inside it.
            if (ensureAnalog)
                m_daily.EnsureDailyTable(3, m_replyDay);
            while (keptRecords() > 0) {
                writeRecord(at(0));
                announceEvents(1);
                dropWritten(1);
            }
        } else {
            // While failing, there is no wait for another program's lock, so a probe never holds
            // up the poll.
            LockWait wait(m_db, m_failing ? 0 : kLockWaitMs);
            Transaction t(m_db);
            if (ensureAnalog)
                m_daily.EnsureDailyTable(3, m_replyDay);
            for (size_t i = 0; i < n; ++i)
                writeRecord(at(i));
            // An exception before this point skips dropWritten, so every record of the batch stays
            // kept and is tried again in order.
            t.commit();
            // Events are announced before dropWritten, because announceEvents reads them from the
            // front of m_kept[0].
            announceEvents(n);
            dropWritten(n);
        }
    } catch (const ScadaError &e) {
        // Numbers handed out in the rolled-back transaction are free again.
        m_next.clear();
        reportFailure(e.message());
        return false;
    }
    m_ensureAnalogTable = false;
    for (int k : {0, 1})
        if (m_kept[k].empty())
            m_fullReported[k] = false;
    if (m_failing) {
        m_failing = false;
        addLine(keptRecords() == 0 ? QStringLiteral("Records written again")
                                   : QStringLiteral("Records written again, %1 still to write").arg(keptRecords()));
        emit recordingResumed();
    }
    return true;
}

void Recorder::dropWritten(size_t n)
{
    // Events are taken first. For example, n = 5 with 3 events and 10 analog rows removes the 3
    // events and 2 analog rows.
    const size_t events = std::min(n, m_kept[0].size());
    m_kept[0].erase(m_kept[0].begin(), m_kept[0].begin() + qsizetype(events));
    m_kept[1].erase(m_kept[1].begin(), m_kept[1].begin() + qsizetype(std::min(n - events, m_kept[1].size())));
}

void Recorder::writeRecord(KeptRecord &r)
{
    // When this returns false, the record keeps index 0, so announceEvents skips it, and it is
    // still dropped with its batch.
    if (!m_daily.EnsureDailyTable(r.kind, r.day))
        return; // no template: the program is ending
    const QString table = DailyTableName(r.kind, r.day);
    QVariantList values;
    if (r.kind == 1)
        values = {0, r.station, r.unit, r.point, r.day, r.time, r.property, r.change, r.level, r.days};
    else
        values = {0, r.station, r.unit, r.point, r.day, r.time, r.value, r.sjType};
    const QStringList &fields = r.kind == 1 ? kEventFields : kAnalogFields;
    qint64 index = nextIndex(table);
    values[0] = index;
    try {
        m_db.insert(table, fields, values);
    } catch (const EDBEngineError &) {
        if (!m_db.lastInsertConflicted())
            throw;
        // The number is taken (rows written behind our back): the highest
        // number + 1, so that a record is never refused for its key.
        const qint64 top = m_db.maxIndex(table);
        if (top < index)
            throw;
        index = top + 1;
        values[0] = index;
        m_db.insert(table, fields, values);
    }
    // The key is the same one nextIndex builds, so the next record of this table counts on without
    // a database lookup.
    m_next.insert(StripDbSuffix(table).toLower(), index + 1);
    r.index = index;
}

void Recorder::announceEvents(size_t n)
{
    // Events come first among the kept records.
    for (size_t i = 0; i < n && i < m_kept[0].size(); ++i) {
        const KeptRecord &r = m_kept[0][i];
        if (r.kind == 1 && r.index > 0)
            emit eventWritten(DailyTableName(1, r.day), r.index, r.unit, r.point, r.change, r.day, r.time.toTime(),
                              r.level);
    }
}

// The next number of a table: looked up once (the highest number + 1, which
// is the record count + 1 as long as nobody deleted rows), then counted on.
qint64 Recorder::nextIndex(const QString &table)
{
    const QString key = StripDbSuffix(table).toLower();
    auto it = m_next.constFind(key);
    if (it != m_next.constEnd())
        return it.value();
    return m_db.maxIndex(table) + 1;
}

// ----------------------------------------------------------------- digital --

void Recorder::RecordDigitalChanges(int station, int unit, const QString &eventTime)
{
    TStationRec *st = m_rt.model().station();
    // Only station 0 is recorded, and a unit outside the loaded station is ignored.
    if (!st || station != 0 || unit < 0 || unit >= int(st->units.size()))
        return;
    TFtuRec &u = st->units[size_t(unit)];
    // The stored states are filled in before the first comparison, so an input that did not change
    // while the station was down makes no event.
    if (!u.previousFromHistory)
        PreviousFromHistory(*st);
    // The reply is opened before any record, so RecordEvent keeps its records for commitReply and
    // writes nothing at once.
    beginReply();
    const int n = u.channels();
    const QTime time = parseTime(eventTime);
    const QString dayText = m_replyDay.toString(kDateFormat);
    // The alarm sounds once per reply, for the highest-numbered point that changed.
    int last = -1;
    for (int i = 0; i < n; ++i) {
        TYxRec &p = u.yx[size_t(i)];
        if (p.state == p.previous)
            continue;
        last = i;
        const QString change = ChangeText(p.state);
        const QString line = dayText + QStringLiteral("  ") + eventTime + QStringLiteral("  ") + u.stationName +
                             QStringLiteral("  ") + u.name + QStringLiteral("  ") + p.name + QStringLiteral("  ") +
                             change;
        RecordEvent(station, unit, change, time, i);
        NotifyEventInstruments(station, unit, i);
        m_rt.status().InsertMessage(line);
        // Storing the new state stops the same change from being recorded again with the next
        // reply.
        p.previous = p.state;
    }
    if (last >= 0)
        alarm(station, unit, last);
}

void Recorder::PreviousFromHistory(TStationRec &st)
{
    // Every unit still to compare at once: one reading of the daily tables.
    std::vector<TFtuRec *> units;
    for (TFtuRec &u : st.units)
        if (!u.previousFromHistory)
            units.push_back(&u);
    if (units.empty())
        return;
    QHash<QString, bool> recorded;
    try {
        // One reading covers all these units, using the station name of the first unit.
        recorded = LastRecordedStates(m_db, m_daily, units.front()->stationName, {units.begin(), units.end()});
    } catch (const ScadaError &e) {
        // When the reading fails, every point compares with off and the units still count as
        // compared, so the reading is not tried again.
        addLine(QStringLiteral("Last recorded states not read: ") + e.message());
    }
    for (TFtuRec *u : units) {
        for (TYxRec &p : u->yx)
            p.previous = recorded.value(RecordedStateKey(u->name, p.name), false);
        u->previousFromHistory = true;
    }
}

void Recorder::alarm(int /*station*/, int unit, int point)
{
    if (!m_sound || !m_sound->isOpen())
        return;
    if (pictureSoundPlaying && pictureSoundPlaying())
        return;
    const TYxRec &p = m_rt.model().station()->units[size_t(unit)].yx[size_t(point)];
    if (!p.soundEnabled || (alarmShelved && alarmShelved(m_rt.model().station()->units[size_t(unit)].name, p.name)))
        return;
    try {
        // The position picks a segment of kSegmentMs; for example, soundOnPosition 3 plays from
        // 15000 to 20000 ms.
        const qint64 start = qint64(p.state ? p.soundOnPosition : p.soundOffPosition) * kSegmentMs;
        m_sound->play(start, start + kSegmentMs);
        // A videoTrigger of 1 starts recording when the point turns on, and 2 when it turns off.
        if (m_video && ((p.videoTrigger == 1 && p.state) || (p.videoTrigger == 2 && !p.state)))
            m_video->StartRecord();
    } catch (...) {
        m_sound->stop();
    }
}

void Recorder::RecordEvent(int station, int unit, const QString &changeText, const QTime &eventTime, int point)
{
    Q_UNUSED(station);
    TStationRec *st = m_rt.model().station();
    // Invalid positions are ignored, so the hook can pass any numbers without indexing past the
    // tables.
    if (!st || unit < 0 || unit >= int(st->units.size()) || point < 0 || point >= kDigitalSlots)
        return;
    const TFtuRec &u = st->units[size_t(unit)];
    const TYxRec &p = u.yx[size_t(point)];
    KeptRecord r;
    r.kind = 1;
    // Outside a reply the record takes today's date and is flushed at once, with only a probe
    // while the database refuses records.
    r.day = m_inReply ? m_replyDay : m_clock.now().date();
    r.time = eventTime;
    r.station = u.stationName;
    r.unit = u.name;
    r.point = p.name;
    r.property = p.property;
    r.change = changeText;
    r.level = int(p.videoTrigger);
    r.days = p.keepDays;
    keep(std::move(r));
    if (!m_inReply)
        flush(m_failing ? kProbe : kBatch);
}

void Recorder::NotifyEventInstruments(int station, int unit, int point)
{
    if (notifyEventInstruments)
        notifyEventInstruments(station, unit, point);
}

// ------------------------------------------------------------------ analog --

void Recorder::RecordAnalogHistory(int minute)
{
    // The reply is opened here when RecordDigitalChanges has not opened one, for example when
    // Timer2 drives the call.
    if (!m_inReply)
        beginReply();
    if (TStationRec *st = m_rt.model().station()) {
        m_ensureAnalogTable = true;
        const QDate today = m_replyDay;
        // Rows recorded in minutes 0 to 4 of an hour get SjType 1, all others 0.
        const int type = minute < 5 ? 1 : 0;
        for (TFtuRec &u : st->units) {
            if (u.mark < 1)
                continue;
            // The points 0..12 are read for a unit of size 1, and 0..6 for any other size.
            const int last = u.size == 1 ? 12 : 6;
            for (int i = 0; i <= last; ++i) {
                TYcRec &p = u.yc[size_t(i)];
                if (p.kind.compare(QLatin1String("Yc"), Qt::CaseInsensitive) != 0 || p.value == p.lastRecorded)
                    continue;
                KeptRecord r;
                r.kind = 3;
                r.day = today;
                // Every row of a unit takes the time of that unit's last reply.
                r.time = u.lastReply;
                r.station = u.stationName;
                r.unit = u.name;
                r.point = p.name;
                r.value = p.value;
                r.sjType = type;
                keep(std::move(r));
                p.lastRecorded = p.value;
            }
        }
    }
    // The reply is committed even without a loaded station, so a reply opened by
    // RecordDigitalChanges never stays open.
    commitReply();
}

void Recorder::Timer2Timer()
{
    // Only every second tick records, so with a 1000 ms timer the analog history runs every 2
    // seconds.
    m_secondTick = !m_secondTick;
    if (!m_secondTick)
        RecordAnalogHistory(m_clock.now().time().minute());
}

} // namespace scada
