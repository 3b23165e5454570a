/*
 * Drives the whole-program read as a request/reply exchange. ReadProgram switches the runtime to
 * program-read mode, queues 128 record requests and asks for program access; the acknowledgement
 * of that request sends the first read, and each record reply is stored and triggers the next. An
 * end record or an exhausted queue leads to AnalyzeProgram, which splits the records into blocks,
 * replaces the unit's block list and releases the access. The single-block path confirms with the
 * user, holds polling, selects the block and writes the reply into it. Replies arrive only through
 * the three runtime hooks registered in the constructor and removed in the destructor.
 */
#include "acquisition/BlockProgram.h"

#include "acquisition/RemoteControl.h"
#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

namespace scada {

namespace {
const QString kTimer6 = QStringLiteral("Timer6");
constexpr uint8_t kEndOfProgram = 0xFF;
constexpr int kTimeClock = 16;
} // namespace

int SpanOfBlock(const QList<Frame> &records, int b)
{
    // An out-of-range b counts as one record, so callers always advance.
    if (b < 0 || b >= records.size())
        return 1;
    if (records[b][4] != kTimeClock)
        return 1;
    int span = 1;
    // Every later record with the same byte 8 counts, not only adjacent ones: a Time Clock at
    // record 3 with byte 8 = 2, followed by records 4 and 5 also at 2, spans 3, and the next block
    // starts at 6.
    for (qsizetype i = b + 1; i < records.size(); ++i)
        if (records[i][8] == records[b][8])
            ++span;
    return span;
}

std::vector<TAnalyzeResult> AnalyzeRecords(const QList<Frame> &records)
{
    std::vector<TAnalyzeResult> out;
    int b = 0;
    int number = 0;
    while (b < records.size()) {
        // number counts blocks from 1 while position stays the record index: after a three-record
        // Time Clock at records 0-2, the next block is number 2 at position 3.
        ++number;
        const Frame &r = records[b];
        TAnalyzeResult a;
        a.number = number;
        a.position = b;
        a.type = r[4];
        if (a.type == kComparatorBlock) {
            a.timeUnit = 0;
            // Here the comparator value always comes from byte 11, whereas ReadBlockRecord chooses
            // between bytes 10 and 11.
            a.parameter = r[11];
        } else if (IsCounterBlock(a.type)) {
            a.timeUnit = 0;
            a.parameter = CounterValueOf(r);
        } else {
            a.timeUnit = r[9];
            a.parameter = TimerValueOf(r);
        }
        out.push_back(a);
        // SpanOfBlock returns at least 1, so the loop always ends.
        b += SpanOfBlock(records, b);
    }
    return out;
}

QString BlockListLine(const TAnalyzeResult &r)
{
    return QStringLiteral("B%1 [%2]").arg(r.number).arg(BlockTypeName(r.type));
}

// ------------------------------------------------------- BlockProgram --

BlockProgram::BlockProgram(StationRuntime &rt, RemoteControl &control, TimerService &timers, Prompt &prompt,
                           const QString &programDir, QObject *parent)
    : QObject(parent), m_rt(rt), m_control(control), m_timers(timers), m_prompt(prompt), m_programDir(programDir)
{
    // The hooks capture this; the destructor removes them, so no reply reaches a destroyed object.
    m_programReplyHook = m_rt.hooks.programReply.add([this](const Frame &f) { HandleProgramReply(f); });
    m_blockReplyHook = m_rt.hooks.blockReply.add([this](const Frame &f) { HandleBlockReply(f); });
    m_programReadErrorHook = m_rt.hooks.programReadError.add([this] { ReadError(); });
}

BlockProgram::~BlockProgram()
{
    m_rt.hooks.programReply.remove(m_programReplyHook);
    m_rt.hooks.blockReply.remove(m_blockReplyHook);
    m_rt.hooks.programReadError.remove(m_programReadErrorHook);
}

void BlockProgram::ReadProgram(uint8_t address, int unitPosition)
{
    m_address = address;
    m_unitPosition = unitPosition;
    // m_reading is set before any frame goes out, because HandleProgramReply ignores record
    // replies and the access acknowledgement while it is false.
    m_reading = true;
    m_rt.enterProgramRead();
    BuildReadQueue(address);
    BeginProgramAccess(address);
}

void BlockProgram::BuildReadQueue(uint8_t address)
{
    m_records.clear();
    m_queue.clear();
    // Request i asks for the record at i * 20 + 12, i.e. records 0..127.
    for (int i = 1; i <= kQueueLength; ++i)
        m_queue.append(BuildReadRecordFrame(address, i - 1));
    m_cursor = 0;
    emit progressChanged(0, kQueueLength);
}

void BlockProgram::BeginProgramAccess(uint8_t address)
{
    m_rt.link().SendFrame(BuildProgramAccessFrame(address, true));
}

void BlockProgram::EndProgramAccess(uint8_t address)
{
    m_rt.link().SendFrame(BuildProgramAccessFrame(address, false));
}

void BlockProgram::SendNextRead()
{
    if (m_cursor >= m_queue.size()) {
        // A full program without an end record: what was read is the program.
        AnalyzeProgram();
        return;
    }
    m_rt.link().SendFrame(m_queue[m_cursor]);
}

void BlockProgram::HandleProgramReply(const Frame &f)
{
    // Any frame delivered in this mode stops the supervision timer, before the frame itself is
    // checked.
    m_timers.stop(kTimer6);
    if (f[0] != kFrameStart)
        return;
    if (f[2] == Cmd::Ack) {
        const Frame &last = m_rt.link().lastSent();
        // Only the acknowledgement of a ProgramAccess request with byte 3 = 0xFF starts the reads;
        // the acknowledgement of the release after the analysis arrives with m_reading false and
        // only updates the status text.
        if (m_reading && last[2] == Cmd::ProgramAccess && last[3] == 0xFF)
            SendNextRead();
        m_rt.status().setPanelText(1, QStringLiteral("read ok!"));
        return;
    }
    if (f[2] != Cmd::ReadRecord || !m_reading)
        return;
    m_rt.status().setPanelText(1, QStringLiteral(" read !"));
    // The end record itself is not stored; progress jumps to full and the analysis runs on the
    // records collected so far.
    if (f[4] == kEndOfProgram) {
        emit progressChanged(kQueueLength, kQueueLength);
        AnalyzeProgram();
        m_cursor = 0;
        return;
    }
    m_records.append(f);
    // Progress reports the cursor before it advances, so after the first record it shows 0 of 128.
    emit progressChanged(m_cursor, kQueueLength);
    ++m_cursor;
    SendNextRead();
}

void BlockProgram::AnalyzeProgram()
{
    // Reading is cleared first, so late record replies are ignored and a timeout on the release
    // reaches ReadError and is dropped.
    m_reading = false;
    m_results.clear();
    QFile debug(QDir(m_programDir).filePath(QStringLiteral("debug.txt")));
    // One line per record is appended: its index, " :" and its bytes as two-digit upper-case hex;
    // if the file cannot be opened, the dump is skipped and the analysis still runs.
    if (debug.open(QIODevice::WriteOnly | QIODevice::Append)) {
        for (qsizetype i = 0; i < m_records.size(); ++i) {
            QByteArray line = QByteArray::number(i) + " :";
            for (uint8_t b : m_records[i])
                line += ' ' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
            debug.write(line + '\n');
        }
    }
    m_results = AnalyzeRecords(m_records);

    QStringList lines;
    for (const TAnalyzeResult &r : m_results)
        lines << BlockListLine(r);
    auto &lists = m_rt.model().blocks;
    // A negative or unknown unit position leaves every block list unchanged, but programRead is
    // still emitted with the lines.
    if (m_unitPosition >= 0 && size_t(m_unitPosition) < lists.size()) {
        TBlocks blocks;
        for (const TAnalyzeResult &r : m_results) {
            // At most kMaxBlocksPerUnit blocks are kept, while the lines still list every block
            // found.
            if (blocks.size() >= size_t(kMaxBlocksPerUnit))
                break;
            TBlockRec b;
            b.type = r.type;
            b.position = uint8_t(r.position);
            b.timeUnit = float(r.timeUnit);
            b.parameter = r.parameter;
            blocks.push_back(b);
        }
        lists[size_t(m_unitPosition)] = std::move(blocks);
    }
    emit programRead(m_unitPosition, lines);
    const uint8_t address = m_address;
    // The release is queued to the event loop, so it is sent after the current reply handler
    // returns; address is captured by value because a new ReadProgram may change m_address first.
    QMetaObject::invokeMethod(
        this, [this, address] { EndProgramAccess(address); }, Qt::QueuedConnection);
}

void BlockProgram::ReadError()
{
    // After the analysis only the release of the access can go unanswered:
    // the blocks were read, so there is no read error to report.
    if (!m_reading)
        return;
    m_reading = false;
    emit readFailed();
    m_prompt.information(QStringLiteral("Read block error!"));
}

// ------------------------------------------------------- single block --

bool BlockProgram::ReadSingleBlock(int reference)
{
    // Declining and a failed selection both return the link to polling and resume it, so neither
    // path leaves polling held.
    if (!m_prompt.yesNo(QStringLiteral("Are you sure read block ?"))) {
        m_rt.backToPolling();
        m_rt.poll().resumePolling();
        return false;
    }
    m_rt.poll().holdPolling();
    if (!m_control.select(reference)) {
        m_rt.backToPolling();
        m_rt.poll().resumePolling();
        return false;
    }
    m_rt.enterSingleBlockRead();
    // true only means the request went out; the record arrives later in HandleBlockReply.
    m_control.ReadBlockParam();
    return true;
}

void BlockProgram::HandleBlockReply(const Frame &f)
{
    // Other frames are ignored and the mode is kept, so the wait for a record reply continues.
    if (f[0] != kFrameStart || f[2] != Cmd::ReadRecord)
        return;
    m_rt.status().setPanelText(1, QStringLiteral(" read !"));
    if (TBlockRec *b = m_control.selectedBlock()) {
        ReadBlockRecord(*b, f);
        try {
            // A save failure is shown, but the new value is still displayed and polling still
            // resumes.
            m_rt.SaveBlocks();
        } catch (const ScadaError &e) {
            m_prompt.error(e.message());
        }
        const ControlSelection s = m_control.selection();
        ShowBlockValue(EncodeReference(s.station, s.unit, s.item));
    }
    // The link returns to polling even when no block is selected.
    m_rt.backToPolling();
}

void BlockProgram::ShowBlockValue(int reference)
{
    const PointRef r = DecodeReference(reference);
    auto &lists = m_rt.model().blocks;
    // Only station 0 is looked up; an out-of-range unit or item shows nothing.
    if (r.station != 0 || r.unit < 0 || size_t(r.unit) >= lists.size() || r.item < 0 ||
        size_t(r.item) >= lists[size_t(r.unit)].size())
        return;
    const BlockDisplay d = BlockDisplayValue(lists[size_t(r.unit)][size_t(r.item)]);
    emit blockValueShown(reference, d.value, d.units);
}

} // namespace scada
