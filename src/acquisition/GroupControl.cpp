/*
 * Builds, stores and sends the group-control batch. BuildQelGroupList reads the units and their
 * output names from the database, and SaveQelGroup and SaveQelList write the edited list to two
 * files; the second holds one packed integer per checked unit. BatchControl reads that list back
 * and turns every line into a switch frame before sending any. It then drives the lines one at a
 * time through single-shot timers: queueLine hands a frame to the poller, watchLine checks for the
 * outcome, and lineFinished logs it and schedules the next line.
 */
#include "acquisition/GroupControl.h"

#include "acquisition/StationRuntime.h"
#include "common/IniFile.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"
#include "store/Database.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace scada {

// Each FtuTable row is looked up again by its truncated name. Address and output count are filled
// only when that name is on exactly one row, so a duplicated name keeps address -1 and 0 outputs,
// and gets no output names.
QList<QelGroupUnit> BuildQelGroupList(const Database &db)
{
    QList<QelGroupUnit> out;
    const QList<QVariantMap> ftus = db.rows(QStringLiteral("FtuTable"));
    for (const QVariantMap &row : ftus) {
        if (out.size() >= kGroupMaxUnits)
            break;
        QelGroupUnit u;
        u.name = row.value(QStringLiteral("FtuName")).toString().left(20);
        const QList<QVariantMap> same = db.rows(QStringLiteral("FtuTable"), QStringLiteral("FtuName = ?"), {u.name});
        if (same.size() == 1) {
            u.address = same.front().value(QStringLiteral("FtuAddress")).toInt();
            const int type = same.front().value(QStringLiteral("FtuType")).toInt();
            u.outputs = type == 0 ? 4 : type == 1 ? 8 : 0;
        }
        // Outputs are digital points 7..10 (4 outputs) or 13..20 (8 outputs).
        const int firstIndex = u.outputs == 4 ? 7 : 13;
        for (int k = 0; k < u.outputs; ++k) {
            const QList<QVariantMap> points = db.rows(
                QStringLiteral("YxTable"), QStringLiteral("FtuName = ? AND OffIndex = ?"), {u.name, firstIndex + k});
            u.outputNames[size_t(k)] = points.size() == 1
                                           ? points.front().value(QStringLiteral("Point")).toString().left(20)
                                           : QStringLiteral("Not Found");
        }
        out.append(u);
    }
    return out;
}

// Only the unit's first outputs count (at most 8), and only the exact text "1" sets a bit.
// Example: address 5, outputs 0 and 2 enabled and output 0 on give mask 5 and value 1, so 5 *
// 65536 + 5 * 256 + 1 = 328961.
int QelListValue(const QelGroupUnit &unit)
{
    int mask = 0, value = 0;
    for (int k = 0; k < std::min(unit.outputs, kGroupMaxOutputs); ++k) {
        if (unit.enable[size_t(k)] == QLatin1String("1"))
            mask |= 1 << k;
        if (unit.state[size_t(k)] == QLatin1String("1"))
            value |= 1 << k;
    }
    return unit.address * 65536 + mask * 256 + value;
}

// Section QelInfo holds QelCount and, per unit i, QELiName, QELiAdd, QELiType and QELiStatus.
// Section QELiInfo holds PointjName, PointjEnable and PointjStatus for each of the unit's outputs.
// The index i is the list position.
bool SaveQelGroup(const QString &path, const QList<QelGroupUnit> &units)
{
    QFile::remove(path);
    IniFile ini;
    const QString info = QStringLiteral("QelInfo");
    ini.setValue(info, QStringLiteral("QelCount"), QString::number(units.size()));
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QelGroupUnit &u = units[i];
        const QString qel = QStringLiteral("QEL%1").arg(i);
        ini.setValue(info, qel + QStringLiteral("Name"), u.name);
        ini.setValue(info, qel + QStringLiteral("Add"), QString::number(u.address));
        ini.setValue(info, qel + QStringLiteral("Type"), QString::number(u.outputs));
        ini.setValue(info, qel + QStringLiteral("Status"), u.checked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QelGroupUnit &u = units[i];
        const QString section = QStringLiteral("QEL%1Info").arg(i);
        for (int j = 0; j < std::min(u.outputs, kGroupMaxOutputs); ++j) {
            const QString point = QStringLiteral("Point%1").arg(j);
            ini.setValue(section, point + QStringLiteral("Name"), u.outputNames[size_t(j)]);
            ini.setValue(section, point + QStringLiteral("Enable"), u.enable[size_t(j)]);
            ini.setValue(section, point + QStringLiteral("Status"), u.state[size_t(j)]);
        }
    }
    return ini.save(path);
}

// Lines end in CR LF and unchecked units are skipped; with none checked, an empty file is still
// written.
bool SaveQelList(const QString &path, const QList<QelGroupUnit> &units)
{
    QByteArray text;
    for (const QelGroupUnit &u : units)
        if (u.checked)
            text += QByteArray::number(QelListValue(u)) + "\r\n";
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text);
    return f.commit();
}

// Reverses QelListValue: bits 16-23 give the address, bits 8-15 the mask and bits 0-7 the new
// bits, so 328961 gives 5, 5, 1. Trimming also removes the CR left by splitting CR LF lines on LF.
std::optional<Frame> BatchLineFrame(const QString &line)
{
    bool ok = false;
    const int n = line.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return BuildSwitchFrame(uint8_t((n >> 16) & 0xFF), uint8_t((n >> 8) & 0xFF), uint8_t(n & 0xFF));
}

// A file that cannot be opened, or that holds fewer than 8 bytes, leaves the defaults; bytes past
// the eighth are ignored.
ControlColours LoadControlColours(const QString &path)
{
    ControlColours c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    const QByteArray b = f.read(8);
    if (b.size() < 8)
        return c;
    c.on = qFromLittleEndian<quint32>(b.constData());
    c.off = qFromLittleEndian<quint32>(b.constData() + 4);
    return c;
}

bool SaveControlColours(const QString &path, const ControlColours &c)
{
    QByteArray b(8, 0);
    qToLittleEndian<quint32>(c.on, b.data());
    qToLittleEndian<quint32>(c.off, b.data() + 4);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(b);
    return f.commit();
}

// -------------------------------------------------------- BatchControl --

BatchControl::BatchControl(StationRuntime &rt, TimerService &timers, Clock &clock, Prompt &prompt,
                           const QString &listPath, QObject *parent)
    : QObject(parent), m_rt(rt), m_timers(timers), m_clock(clock), m_prompt(prompt), m_listPath(listPath)
{
    // queueLine clears this flag before each line, so only failures reported after that line was
    // queued mark it as failed.
    connect(&m_rt, &StationRuntime::controlFailed, this, [this] { m_failed = true; });
}

BatchControl::~BatchControl()
{
    for (int id : std::as_const(m_shots))
        m_timers.cancelSingleShot(id);
}

// The timer id is known only after singleShot returns, so it is kept in a shared int that the
// callback also holds. On firing, the callback drops its id from m_shots, so the destructor
// cancels only timers that are still pending.
void BatchControl::schedule(int ms, std::function<void()> fn)
{
    auto id = std::make_shared<int>(0);
    *id = m_timers.singleShot(ms, [this, id, fn = std::move(fn)] {
        m_shots.removeOne(*id);
        fn();
    });
    m_shots.append(*id);
}

bool BatchControl::MonitorBatchCtrlCmdExecute()
{
    if (m_running)
        return false; // one batch at a time
    if (!m_prompt.yesNo(QStringLiteral("Are you sure ?")))
        return false;
    // A list that cannot be opened reads as empty and returns false with no message. A blank line
    // between entries is not a number and stops the whole batch.
    QFile f(m_listPath);
    QStringList lines;
    if (f.open(QIODevice::ReadOnly))
        lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return false;
    // Every line is converted before anything is sent, so one bad line sends nothing; lines past
    // the 255th are ignored.
    QList<Frame> frames;
    for (const QString &line : std::as_const(lines)) {
        if (frames.size() >= kMaxLines)
            break;
        const std::optional<Frame> fr = BatchLineFrame(line);
        if (!fr) {
            m_prompt.information(QStringLiteral("Data Error!"));
            return false;
        }
        frames.append(*fr);
    }
    m_frames = frames;
    m_next = 0;
    m_running = true;
    schedule(kPauseMs, [this] { queueLine(); });
    return true;
}

void BatchControl::queueLine()
{
    // Clearing the flag and restarting the clock here gives each line its own failure state and
    // its own 30 s limit.
    m_failed = false;
    m_lineStart = m_clock.tickMs();
    m_rt.poll().holdPolling();
    m_rt.poll().QueueControl(m_frames[m_next]);
    schedule(kPauseMs, [this] { watchLine(); });
}

void BatchControl::watchLine()
{
    // A reported failure wins over everything. Next, a switch that is no longer pending counts as
    // acknowledged. The timeout applies only after both; otherwise the check repeats every 100 ms.
    if (m_failed) {
        lineFinished(false);
        return;
    }
    if (!m_rt.poll().switchPending()) {
        lineFinished(true);
        return;
    }
    if (m_clock.tickMs() - m_lineStart > kLineTimeoutMs) {
        lineFinished(false);
        return;
    }
    schedule(100, [this] { watchLine(); });
}

void BatchControl::lineFinished(bool acknowledged)
{
    // Byte 1 of the frame carries the address. A unit that is not in the loaded station is logged
    // as "QEL" followed by its address.
    const uint8_t address = m_frames[m_next][1];
    const int pos = m_rt.model().unitByAddress(address);
    const QString name =
        pos >= 0 ? m_rt.model().station()->units[size_t(pos)].name : QStringLiteral("QEL %1").arg(address);
    m_rt.status().InsertMessage(StationStatus::DatedLine(
        m_clock.now(),
        name + (acknowledged ? QStringLiteral("  Batch control ok") : QStringLiteral("  Batch control failed"))));
    emit lineDone(address, acknowledged);
    // m_running stays true until the last line is done, so a new batch is refused until finished
    // is emitted.
    if (++m_next < m_frames.size()) {
        schedule(kPauseMs, [this] { queueLine(); });
        return;
    }
    m_running = false;
    emit finished();
}

} // namespace scada
