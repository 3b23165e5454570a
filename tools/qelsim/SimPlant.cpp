/*
 * Turns a JSON plant description into a SimPlant and works out the byte each analog generator
 * gives on a given reply. fromJson builds into a local SimPlant and copies it to *plant only after
 * every unit, generator, toggle, noise position and modem delay has passed its check, so a failed
 * parse leaves the caller's plant unchanged. parseGenerator and ParseNoiseAt are the field parsers
 * it calls. unit() serves callers and also rejects a repeated address during parsing.
 * changeEveryReply rewrites a loaded plant so that every unit's channels ramp and one named bit
 * toggles on each reply.
 */
#include "SimPlant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace qelsim {

// Maps the reply count n to a byte. The value starts as a, which is the whole result for Constant
// and the fallback for a degenerate ramp; it is then clamped to 0..255 and rounded to the nearest
// integer.
uint8_t Generator::valueAt(long n) const
{
    double v = a;
    switch (kind) {
    case Constant:
        break;
    case Ramp: {
        const double span = b - a;
        if (c == 0 || span == 0)
            break;
        // Ramp example: from 0 to 255 with step 5 gives floor(255/5)+1 = 52 steps, so n = 51
        // yields 255 and n = 52 wraps back to 0. A step whose sign is opposite to the span makes
        // steps 0 or negative; the modulus then falls back to 1, which pins the value at a.
        const long steps = long(std::floor(span / c)) + 1;
        v = a + c * double(n % (steps > 0 ? steps : 1));
        break;
    }
    case Sine:
        // Period c counts replies, and a non-positive period is taken as 1. Example: mid 128,
        // amplitude 100, period 20 gives 228 at n = 5.
        v = a + b * std::sin(2 * M_PI * double(n) / (c > 0 ? c : 1));
        break;
    }
    // Clamping before the uint8_t cast makes out-of-range values saturate at 0 or 255 instead of
    // wrapping.
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    return uint8_t(std::lround(v));
}

// The word's index in the list is cast straight to the enum, so the list must stay in the order
// Before, Same, Inside, After. Lowering the word first makes the match case-insensitive.
bool ParseNoiseAt(const QString &word, SimUnit::NoiseAt *at)
{
    static const QStringList words = {QStringLiteral("before"), QStringLiteral("same"), QStringLiteral("inside"),
                                      QStringLiteral("after")};
    const qsizetype i = words.indexOf(word.toLower());
    if (i < 0)
        return false;
    *at = SimUnit::NoiseAt(i);
    return true;
}

// Linear search by address. The pointer points into units, so it only stays valid until that list
// is changed.
SimUnit *SimPlant::unit(uint8_t address)
{
    for (SimUnit &u : units)
        if (u.address == address)
            return &u;
    return nullptr;
}

SimUnit *SimPlant::unitByPhone(const QString &phone)
{
    // An empty phone never matches, so units with no phone number cannot be reached by an empty
    // dial string.
    if (phone.isEmpty())
        return nullptr;
    for (SimUnit &u : units)
        if (u.phone == phone)
            return &u;
    return nullptr;
}

// A bare number makes a constant. An object needs "ramp" or "sine" with exactly three numbers, and
// ramp is checked first if both are present. Anything else returns false.
static bool parseGenerator(const QJsonValue &v, Generator *g)
{
    if (v.isDouble()) {
        g->kind = Generator::Constant;
        g->a = v.toDouble();
        return true;
    }
    const QJsonObject o = v.toObject();
    auto three = [](const QJsonValue &x, Generator *g) {
        const QJsonArray a = x.toArray();
        if (a.size() != 3)
            return false;
        g->a = a[0].toDouble();
        g->b = a[1].toDouble();
        g->c = a[2].toDouble();
        return true;
    };
    if (o.contains("ramp")) {
        g->kind = Generator::Ramp;
        return three(o["ramp"], g);
    }
    if (o.contains("sine")) {
        g->kind = Generator::Sine;
        return three(o["sine"], g);
    }
    return false;
}

bool SimPlant::fromJson(const QByteArray &json, SimPlant *plant, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (doc.isNull() || !doc.isObject()) {
        *error = pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    SimPlant p;
    // replyDelayMs defaults to 10 when absent.
    p.replyDelayMs = root.value("replyDelayMs").toInt(10);
    for (const QJsonValue &uv : root.value("units").toArray()) {
        const QJsonObject o = uv.toObject();
        SimUnit u;
        // A missing address defaults to -1 and fails here; 255 is also refused.
        const int address = o.value("address").toInt(-1);
        if (address < 0 || address > 254) {
            *error = QStringLiteral("unit address missing or out of 0..254");
            return false;
        }
        u.address = uint8_t(address);
        u.size = uint8_t(o.value("size").toInt(1));
        u.analogMask = uint16_t(o.value("analogMask").toInt(0));
        const QJsonArray analog = o.value("analog").toArray();
        // Only the first 12 entries of "analog" are read. Channels without an entry keep the
        // default constant 0.
        for (int i = 0; i < analog.size() && i < 12; ++i)
            if (!parseGenerator(analog[i], &u.analog[size_t(i)])) {
                *error = QStringLiteral("unit %1: bad analog generator %2").arg(address).arg(i);
                return false;
            }
        u.byte5 = uint8_t(o.value("byte5").toInt());
        u.byte6 = uint8_t(o.value("byte6").toInt());
        u.outputs = uint8_t(o.value("outputs").toInt());
        for (const QJsonValue &tv : o.value("toggles").toArray()) {
            const QJsonObject t = tv.toObject();
            // A toggle defaults to byte 5, and an "every" of 0 or less becomes 1.
            Toggle tg{t.value("byte").toInt(5), t.value("bit").toInt(), std::max(1, t.value("every").toInt(1))};
            if ((tg.byte != 5 && tg.byte != 6 && tg.byte != 19) || tg.bit < 0 || tg.bit > 7) {
                *error = QStringLiteral("unit %1: toggles name byte 5, 6 or 19 and bit 0..7").arg(address);
                return false;
            }
            u.toggles.append(tg);
        }
        for (const QJsonValue &rv : o.value("program").toArray()) {
            const QJsonObject r = rv.toObject();
            ProgramRecord rec;
            rec.type = uint8_t(r.value("type").toInt());
            const QJsonArray d = r.value("data").toArray();
            // At most 7 data bytes are taken, and the rest array stays zero.
            for (int i = 0; i < d.size() && i < 7; ++i)
                rec.data[size_t(i)] = uint8_t(d[i].toInt());
            u.program.append(rec);
        }
        u.silent = o.value("silent").toBool();
        // QByteArray::fromHex skips non-hex characters, so "41 54" with its space gives two bytes.
        u.noise = QByteArray::fromHex(o.value("noise").toString().toLatin1());
        // An absent or empty noiseAt keeps the default Before.
        if (const QString at = o.value("noiseAt").toString(); !at.isEmpty() && !ParseNoiseAt(at, &u.noiseAt)) {
            *error = QStringLiteral("unit %1: noiseAt is before, same, inside or after").arg(address);
            return false;
        }
        u.split = o.value("split").toBool();
        u.badChecksum = o.value("badChecksum").toBool();
        u.refuseWrites = o.value("refuseWrites").toBool();
        u.ignoreSwitch = o.value("ignoreSwitch").toBool();
        u.phone = o.value("phone").toString();
        // The duplicate check runs against the units appended so far, after this unit has fully
        // parsed.
        if (p.unit(u.address)) {
            *error = QStringLiteral("unit address %1 used twice").arg(address);
            return false;
        }
        p.units.append(u);
    }
    const QJsonObject modem = root.value("modem").toObject();
    // Missing modem fields keep the SimModem defaults.
    p.modem.connectDelayMs = modem.value("connectDelayMs").toInt(p.modem.connectDelayMs);
    p.modem.guardMs = modem.value("guardMs").toInt(p.modem.guardMs);
    if (p.modem.connectDelayMs < 0 || p.modem.guardMs < 0) {
        *error = QStringLiteral("modem delays must not be negative");
        return false;
    }
    *plant = p;
    return true;
}

bool SimPlant::changeEveryReply(const QString &spec, QString *error)
{
    // Example spec "19:3" gives byte 19, bit 3. A missing part comes back from value() as an empty
    // string, whose toInt fails.
    const QStringList parts = spec.split(QLatin1Char(':'));
    bool byteOk = false, bitOk = false;
    const int byte = parts.value(0).toInt(&byteOk);
    const int bit = parts.value(1).toInt(&bitOk);
    if (parts.size() != 2 || !byteOk || !bitOk || (byte != 5 && byte != 6 && byte != 19) || bit < 0 || bit > 7) {
        *error = QStringLiteral("--every-reply needs BYTE:BIT, byte 5, 6 or 19 and bit 0..7");
        return false;
    }
    for (SimUnit &u : units) {
        // Ramps from different starts: each channel has a new value on every reply.
        for (size_t ch = 0; ch < u.analog.size(); ++ch)
            u.analog[ch] = Generator{Generator::Ramp, double(ch * 16), 255, 1};
        // This is added after any toggles the unit already has.
        u.toggles.append(Toggle{byte, bit, 1});
    }
    return true;
}

} // namespace qelsim
