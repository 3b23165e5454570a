/*
 * Emulates the field units of a SimPlant on a protocol of fixed 26-byte frames that start with
 * 0xAA and end with a checksum byte. receive() gathers bytes in any batching, cuts out frames and
 * hands each one to respond(). The chunks it returns are sent later through transmit() on
 * single-shot timers. respond() decides which unit answers, builds the reply from that unit's
 * state and applies the unit's fault settings: noise, splitting, a bad checksum, silence and
 * refused writes. command() changes that same plant state from a text control line, so faults and
 * inputs can be altered while the line runs.
 */
#include "QelSimulator.h"

#include <QTimer>

namespace qelsim {

namespace {
constexpr int kFrame = 26;
constexpr uint8_t kStart = 0xAA;

// Sums bytes 0 to 24 modulo 256; the result is stored in byte 25. Example: a frame AA 01 09 with
// the rest zero sums to 0xB4.
uint8_t checksum(const QByteArray &f)
{
    unsigned s = 0;
    for (int i = 0; i < kFrame - 1; ++i)
        s += uint8_t(f[i]);
    return uint8_t(s & 0xFF);
}

// Returns a zero-filled frame holding only start byte, address and code; callers fill the payload
// and must seal() last so that the checksum covers it.
QByteArray frame(uint8_t address, uint8_t code)
{
    QByteArray f(kFrame, '\0');
    f[0] = char(kStart);
    f[1] = char(address);
    f[2] = char(code);
    return f;
}

void seal(QByteArray &f)
{
    f[25] = char(checksum(f));
}
} // namespace

QelSimulator::QelSimulator(SimPlant plant, QObject *parent) : QObject(parent), m_plant(std::move(plant)) {}

QString QelSimulator::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray QelSimulator::ackReply(uint8_t address)
{
    QByteArray f = frame(address, 0xFD);
    seal(f);
    return f;
}

QByteArray QelSimulator::dataReply(SimUnit &u)
{
    // The analog mask goes little-endian into bytes 3 and 4, and the unit's bytes 5 and 6 and its
    // outputs into 5, 6 and 19. Analog channel i goes to byte 18-i, so channel 0 lands in byte 18
    // and channel 11 in byte 7.
    QByteArray f = frame(u.address, 0x09);
    f[3] = char(u.analogMask & 0xFF);
    f[4] = char(u.analogMask >> 8);
    f[5] = char(u.byte5);
    f[6] = char(u.byte6);
    for (int i = 0; i < 12; ++i)
        f[18 - i] = char(u.analog[size_t(i)].valueAt(u.replies));
    f[19] = char(u.outputs);
    seal(f);
    // Corrupted after sealing, so the frame is otherwise well formed but its checksum is off by
    // exactly one.
    if (u.badChecksum)
        f[25] = char(uint8_t(f[25]) + 1);
    // Toggles are applied after the reply is built, so a toggle with every 3 flips its bit after
    // the third reply, and the change first shows in the fourth.
    ++u.replies;
    for (const Toggle &t : std::as_const(u.toggles)) {
        if (u.replies % t.every != 0)
            continue;
        uint8_t &b = t.byte == 5 ? u.byte5 : t.byte == 6 ? u.byte6 : u.outputs;
        b ^= uint8_t(1u << t.bit);
    }
    return f;
}

void QelSimulator::receive(const QByteArray &bytes)
{
    m_buffer += bytes;
    for (;;) {
        // Bytes before the next start byte are discarded, and with no start byte at all the whole
        // buffer is dropped, so stray bytes never pile up.
        const qsizetype start = m_buffer.indexOf(char(kStart));
        if (start < 0) {
            m_buffer.clear();
            return;
        }
        m_buffer.remove(0, start);
        // A partial frame stays buffered until later bytes complete it.
        if (m_buffer.size() < kFrame)
            return;
        const QByteArray f = m_buffer.left(kFrame);
        m_buffer.remove(0, kFrame);
        emit frameReceived(f);
        emit logLine(QStringLiteral("RX ") + hex(f));
        for (const Chunk &c : respond(f)) {
            const QByteArray out = c.bytes;
            // Each chunk's delay counts from this moment; the lambda holds its own copy of the
            // bytes.
            QTimer::singleShot(c.delayMs, this, [this, out] {
                emit logLine(QStringLiteral("TX ") + hex(out));
                emit transmit(out);
            });
        }
    }
}

QList<Chunk> QelSimulator::respond(const QByteArray &f)
{
    QList<Chunk> out;
    if (f.size() != kFrame || uint8_t(f[0]) != kStart || uint8_t(f[25]) != checksum(f))
        return out; // a unit ignores a damaged request
    const uint8_t address = uint8_t(f[1]);
    const uint8_t code = uint8_t(f[2]);
    // Address 0xFF reaches every unit and is never answered; only code 0x07 has an effect.
    if (address == 0xFF) {
        if (code == 0x07) {
            // Each field holds two BCD digits, so 0x59 gives 59; bytes 3 to 7 and 9 carry seconds,
            // minutes, hours, day, month and the year after 2000.
            auto bcd = [&](int i) { return (uint8_t(f[i]) >> 4) * 10 + (uint8_t(f[i]) & 15); };
            const QDateTime t(QDate(2000 + bcd(9), bcd(7), bcd(6)), QTime(bcd(5), bcd(4), bcd(3)));
            for (SimUnit &u : m_plant.units)
                u.clock = t;
        }
        return out;
    }
    SimUnit *u = m_plant.unit(address);
    // Reachable -2 matches no address, because addresses here run from 0 to 255, so no unit
    // answers.
    if (!u || u->silent || (m_reachable != -1 && m_reachable != address))
        return out;

    QByteArray reply;
    switch (code) {
    case 0x09:
        reply = dataReply(*u);
        break;
    case 0x13: {
        if (u->ignoreSwitch)
            return out;
        const uint8_t mask = uint8_t(f[3]);
        // Only bits set in the mask take their value from byte 4. Example: outputs 1010b, mask
        // 0011b and byte 4 0001b give 1001b.
        u->outputs = uint8_t((u->outputs & ~mask) | (uint8_t(f[4]) & mask));
        reply = ackReply(address);
        break;
    }
    case 0x0B:
        // Access is turned on only by 0xFF in byte 3; any other value turns it off.
        u->programAccess = uint8_t(f[3]) == 0xFF;
        reply = ackReply(address);
        break;
    case 0x0E:
    case 0x0D: {
        // The record address is big-endian in bytes 23 and 24. Records lie 20 apart from 32, so 32
        // is record 0 and 72 is record 2; any other address gets no reply.
        const int recAddress = (uint8_t(f[23]) << 8) | uint8_t(f[24]);
        const int k = (recAddress - 32) / 20;
        if (recAddress < 32 || (recAddress - 32) % 20 != 0)
            return out;
        if (code == 0x0D && u->refuseWrites) {
            reply = frame(address, 0xFE);
            seal(reply);
            break;
        }
        if (code == 0x0D) {
            // A write past the end grows the program with default records up to index k.
            while (u->program.size() <= k)
                u->program.append(ProgramRecord());
            ProgramRecord &rec = u->program[k];
            rec.type = uint8_t(f[4]);
            for (int i = 0; i < 7; ++i)
                rec.data[size_t(i)] = uint8_t(f[5 + i]);
            for (int i = 0; i < 11; ++i)
                rec.rest[size_t(i)] = uint8_t(f[12 + i]);
            reply = ackReply(address);
            break;
        }
        reply = frame(address, 0x0E);
        if (k < u->program.size()) {
            const ProgramRecord &rec = u->program[k];
            reply[4] = char(rec.type);
            for (int i = 0; i < 7; ++i)
                reply[5 + i] = char(rec.data[size_t(i)]);
            for (int i = 0; i < 11; ++i)
                reply[12 + i] = char(rec.rest[size_t(i)]);
        } else {
            // A read past the stored records reports type 0xFF with zero data.
            reply[4] = char(0xFF);
        }
        // The reply echoes the requested record address.
        reply[23] = f[23];
        reply[24] = f[24];
        seal(reply);
        break;
    }
    default:
        return out;
    }

    // All chunk delays start from the plant's turnaround delay as it stands when the request is
    // handled.
    int t = m_plant.replyDelayMs;
    if (!u->noise.isEmpty()) {
        switch (u->noiseAt) {
        case SimUnit::Before:
            // Noise placed before the reply goes out as its own chunk, and the reply follows
            // kNoiseGapMs later.
            out.append({t, u->noise});
            t += kNoiseGapMs;
            break;
        case SimUnit::Same:
            reply.prepend(u->noise);
            break;
        case SimUnit::Inside:
            reply.insert(13, u->noise);
            break;
        case SimUnit::After:
            reply.append(u->noise);
            break;
        }
    }
    // Splitting comes after the noise is placed, so prepended or inserted noise shifts which bytes
    // fall in each piece; the last piece holds byte 20 onwards.
    if (u->split) {
        out.append({t, reply.left(10)});
        out.append({t + kSplitGapMs, reply.mid(10, 10)});
        out.append({t + 2 * kSplitGapMs, reply.mid(20)});
    } else {
        out.append({t, reply});
    }
    return out;
}

QString QelSimulator::command(const QString &line)
{
    const QStringList w = line.simplified().split(' ', Qt::SkipEmptyParts);
    if (w.isEmpty())
        return QStringLiteral("error: empty command");
    const QString cmd = w[0].toLower();
    // Numbers may be decimal or 0x-prefixed hex.
    auto num = [](const QString &s, bool *ok) {
        return s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toInt(ok, 16) : s.toInt(ok);
    };
    if (cmd == QLatin1String("status")) {
        QStringList parts;
        for (const SimUnit &u : std::as_const(m_plant.units))
            parts << QStringLiteral("%1:%2%3 b5=%4 b6=%5 out=%6")
                         .arg(u.address)
                         .arg(u.size == 1 ? "20" : "10")
                         .arg(u.silent ? " silent" : "")
                         .arg(u.byte5, 2, 16, QLatin1Char('0'))
                         .arg(u.byte6, 2, 16, QLatin1Char('0'))
                         .arg(u.outputs, 2, 16, QLatin1Char('0'));
        return parts.join(QStringLiteral("; "));
    }
    bool ok = false;
    if (cmd == QLatin1String("delay") && w.size() == 2) {
        const int ms = num(w[1], &ok);
        if (!ok || ms < 0)
            return QStringLiteral("error: delay needs milliseconds");
        m_plant.replyDelayMs = ms;
        return QStringLiteral("ok");
    }
    // Every remaining command names a unit and takes at least one more argument.
    if (w.size() < 3)
        return QStringLiteral("error: unknown or incomplete command");
    const int address = num(w[1], &ok);
    SimUnit *u = ok ? m_plant.unit(uint8_t(address)) : nullptr;
    if (!ok || address < 0 || address > 254 || !u)
        return QStringLiteral("error: no unit with address %1").arg(w[1]);
    auto onOff = [&](const QString &s, bool *flag) {
        if (s == QLatin1String("on") || s == QLatin1String("1"))
            *flag = true;
        else if (s == QLatin1String("off") || s == QLatin1String("0"))
            *flag = false;
        else
            return QStringLiteral("error: on or off");
        return QStringLiteral("ok");
    };
    if (cmd == QLatin1String("silence"))
        return onOff(w[2], &u->silent);
    if (cmd == QLatin1String("split"))
        return onOff(w[2], &u->split);
    if (cmd == QLatin1String("badsum"))
        return onOff(w[2], &u->badChecksum);
    if (cmd == QLatin1String("refuse"))
        return onOff(w[2], &u->refuseWrites);
    if (cmd == QLatin1String("noack"))
        return onOff(w[2], &u->ignoreSwitch);
    if (cmd == QLatin1String("noise")) {
        if (w[2] == QLatin1String("off")) {
            u->noise.clear();
            return QStringLiteral("ok");
        }
        SimUnit::NoiseAt at = SimUnit::Before;
        const bool placed = ParseNoiseAt(w[2], &at);
        // Without a placement word the hex starts at the third word and the noise goes before the
        // reply. The hex words are joined, so "aa bb" and "aabb" give the same bytes.
        const QByteArray bytes = QByteArray::fromHex(w.mid(placed ? 3 : 2).join(QString()).toLatin1());
        if (bytes.isEmpty())
            return QStringLiteral("error: noise needs hex bytes");
        u->noise = bytes;
        u->noiseAt = at;
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("input") && w.size() == 5) {
        bool ok1, ok2, ok3;
        const int byte = num(w[2], &ok1), bit = num(w[3], &ok2), v = num(w[4], &ok3);
        if (!ok1 || !ok2 || !ok3 || (byte != 5 && byte != 6 && byte != 19) || bit < 0 || bit > 7 || v < 0 || v > 1)
            return QStringLiteral("error: input ADDR 5|6|19 BIT 0|1");
        // Byte 19 selects the outputs, which dataReply sends in frame byte 19.
        uint8_t &b = byte == 5 ? u->byte5 : byte == 6 ? u->byte6 : u->outputs;
        b = v ? uint8_t(b | (1u << bit)) : uint8_t(b & ~(1u << bit));
        return QStringLiteral("ok");
    }
    if (cmd == QLatin1String("analog") && w.size() == 4) {
        bool ok1, ok2;
        const int ch = num(w[2], &ok1), v = num(w[3], &ok2);
        if (!ok1 || !ok2 || ch < 0 || ch > 11 || v < 0 || v > 255)
            return QStringLiteral("error: analog ADDR 0..11 0..255");
        // Replaces the channel's generator with a constant, so the value holds for every later
        // reply.
        u->analog[size_t(ch)] = Generator{Generator::Constant, double(v), 0, 0};
        return QStringLiteral("ok");
    }
    return QStringLiteral("error: unknown or incomplete command");
}

} // namespace qelsim
