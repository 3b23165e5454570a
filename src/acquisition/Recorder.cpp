#include "acquisition/Recorder.h"

#include "acquisition/RecordedStates.h"
#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "platform/AlarmSound.h"
#include "platform/TimerService.h"
#include "platform/VideoCaptureLink.h"
#include "store/Database.h"

namespace scada {

namespace {
const QString kTimer2 = QStringLiteral("Timer2");
constexpr int kTimer2Interval = 1000;
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// "hh:mm:ss" without the general parser (once per reply).
QTime parseTime(const QString &text)
{
    auto digit = [&](int i) { return text.at(i).unicode() - u'0'; };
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

Recorder::Recorder(StationRuntime &runtime, Database &db, Prompt &prompt, TimerService &timers, Clock &clock,
                   QObject *parent)
    : QObject(parent), m_rt(runtime), m_db(db), m_clock(clock), m_timers(timers), m_daily(db, prompt, clock)
{
    m_recordDigitalChangesHook = m_rt.hooks.recordDigitalChanges.add(
        [this](int station, int unit, const QString &eventTime) { RecordDigitalChanges(station, unit, eventTime); });
    m_recordAnalogHistoryHook = m_rt.hooks.recordAnalogHistory.add([this](int minute) { RecordAnalogHistory(minute); });
    m_timers.define(kTimer2, kTimer2Interval, [this] { Timer2Timer(); });
}

Recorder::~Recorder()
{
    m_timers.stop(kTimer2);
    m_rt.hooks.recordDigitalChanges.remove(m_recordDigitalChangesHook);
    m_rt.hooks.recordAnalogHistory.remove(m_recordAnalogHistoryHook);
    CloseTables();
}

// ------------------------------------------------------------ transactions --

namespace {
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
    m_inReply = true;
    m_replyDay = m_clock.now().date();
}

void Recorder::commitReply()
{
    m_inReply = false;
    // While failing, a small batch tries whether the database takes records
    // again; once it does, a full batch of the kept ones follows at once.
    const bool wasFailing = m_failing;
    if (flush(wasFailing ? kProbe : kBatch) && wasFailing)
        flush(kBatch);
}

void Recorder::CloseTables()
{
    m_inReply = false;
    while (!m_kept.empty() && flush(kBatch)) {
    }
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
    m_kept.push_back(std::move(r));
    if (m_kept.size() <= size_t(m_keptLimit))
        return;
    m_kept.pop_front();
    ++m_dropped;
    if (!m_fullReported) {
        m_fullReported = true;
        const QString text =
            QStringLiteral("More than %1 records wait to be written: the oldest are dropped").arg(m_keptLimit);
        addLine(text);
        emit recordFailed(text);
    }
}

bool Recorder::flush(size_t limit)
{
    // RecordAnalogHistory makes sure the day's analog table exists, rows or not.
    const bool ensureAnalog = m_ensureAnalogTable && !m_daily.isKnown(3, m_replyDay);
    if (m_kept.empty() && !ensureAnalog) {
        m_ensureAnalogTable = false;
        return true;
    }
    const size_t n = std::min(limit, m_kept.size());
    try {
        if (m_db.inTransaction()) {
            // Somebody else's transaction: write inside it.
            if (ensureAnalog)
                m_daily.EnsureDailyTable(3, m_replyDay);
            while (!m_kept.empty()) {
                writeRecord(m_kept.front());
                announceEvents(1);
                m_kept.pop_front();
            }
        } else {
            LockWait wait(m_db, m_failing ? 0 : kLockWaitMs);
            Transaction t(m_db);
            if (ensureAnalog)
                m_daily.EnsureDailyTable(3, m_replyDay);
            for (size_t i = 0; i < n; ++i)
                writeRecord(m_kept[i]);
            t.commit();
            announceEvents(n);
            m_kept.erase(m_kept.begin(), m_kept.begin() + qsizetype(n));
        }
    } catch (const ScadaError &e) {
        // Numbers handed out in the rolled-back transaction are free again.
        m_next.clear();
        reportFailure(e.message());
        return false;
    }
    m_ensureAnalogTable = false;
    if (m_kept.empty())
        m_fullReported = false;
    if (m_failing) {
        m_failing = false;
        addLine(m_kept.empty() ? QStringLiteral("Records written again")
                               : QStringLiteral("Records written again, %1 still to write").arg(m_kept.size()));
        emit recordingResumed();
    }
    return true;
}

void Recorder::writeRecord(KeptRecord &r)
{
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
    m_next.insert(StripDbSuffix(table).toLower(), index + 1);
    r.index = index;
}

void Recorder::announceEvents(size_t n)
{
    for (size_t i = 0; i < n && i < m_kept.size(); ++i) {
        const KeptRecord &r = m_kept[i];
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
    if (!st || station != 0 || unit < 0 || unit >= int(st->units.size()))
        return;
    TFtuRec &u = st->units[size_t(unit)];
    if (!u.previousFromHistory)
        PreviousFromHistory(*st);
    beginReply();
    const int n = u.channels();
    const QTime time = parseTime(eventTime);
    const QString dayText = m_replyDay.toString(kDateFormat);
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
        recorded = LastRecordedStates(m_db, m_daily, units.front()->stationName, {units.begin(), units.end()});
    } catch (const ScadaError &e) {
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
        const qint64 start = qint64(p.state ? p.soundOnPosition : p.soundOffPosition) * kSegmentMs;
        m_sound->play(start, start + kSegmentMs);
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
    if (!st || unit < 0 || unit >= int(st->units.size()) || point < 0 || point >= kDigitalSlots)
        return;
    const TFtuRec &u = st->units[size_t(unit)];
    const TYxRec &p = u.yx[size_t(point)];
    KeptRecord r;
    r.kind = 1;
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
    if (!m_inReply)
        beginReply();
    if (TStationRec *st = m_rt.model().station()) {
        m_ensureAnalogTable = true;
        const QDate today = m_replyDay;
        const int type = minute < 5 ? 1 : 0;
        for (TFtuRec &u : st->units) {
            if (u.mark < 1)
                continue;
            const int last = u.size == 1 ? 12 : 6;
            for (int i = 0; i <= last; ++i) {
                TYcRec &p = u.yc[size_t(i)];
                if (p.kind.compare(QLatin1String("Yc"), Qt::CaseInsensitive) != 0 || p.value == p.lastRecorded)
                    continue;
                KeptRecord r;
                r.kind = 3;
                r.day = today;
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
    commitReply();
}

void Recorder::Timer2Timer()
{
    m_secondTick = !m_secondTick;
    if (!m_secondTick)
        RecordAnalogHistory(m_clock.now().time().minute());
}

} // namespace scada
