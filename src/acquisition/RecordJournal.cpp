/*
 * Turns journal records into a byte image and back. The image starts with a magic tag. Each record
 * follows as a 32-bit length, a CRC-32 of its payload, and the payload itself. A payload holds the
 * kind byte, the day as a Julian day number, the time in milliseconds (-1 for none) and three
 * texts, then the fields of its kind: for kind 1 the property, change, level and days, otherwise
 * the value and sjType. Decoding stops at the first damaged record, keeps the records before it
 * and describes the damage with its byte offset.
 */
#include "acquisition/RecordJournal.h"

#include "common/ByteStream.h"

#include <QTime>
#include <QtEndian>

#include <cmath>

namespace scada {

namespace {
const QByteArray kMagic = QByteArrayLiteral("SCJRNL01");
// No record comes near this: five texts of a few dozen characters.
constexpr quint32 kMaxPayload = 64 * 1024;

// Bitwise reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted at the
// end. The mask 0 - (crc & 1) is all ones only when the low bit is set, so the polynomial is
// folded in just then.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Texts are UTF-8 behind a 16-bit length, so anything over 65535 bytes is cut to fit that prefix.
void text(ByteWriter &w, const QString &s)
{
    QByteArray b = s.toUtf8();
    if (b.size() > 0xFFFF)
        b.truncate(0xFFFF);
    w.u16(quint16(b.size()));
    w.bytes(b);
}

QString text(ByteReader &r)
{
    const QByteArray b = r.bytes(r.u16());
    return QString::fromUtf8(b);
}

QByteArray payload(const JournalRecord &rec)
{
    ByteWriter w;
    w.u8(quint8(rec.kind));
    w.i32(qint32(rec.day.toJulianDay()));
    const QTime t = rec.time.toTime();
    // A null time, or one that gives no valid QTime, is stored as -1, which the decoder turns back
    // into an empty QVariant.
    w.i32(rec.time.isNull() || !t.isValid() ? -1 : t.msecsSinceStartOfDay());
    text(w, rec.station);
    text(w, rec.unit);
    text(w, rec.point);
    if (rec.kind == 1) {
        text(w, rec.property);
        text(w, rec.change);
        w.i32(rec.level);
        w.i32(rec.days);
    } else {
        w.f64(rec.value);
        w.i32(rec.sjType);
    }
    return w.data();
}

// One payload; throws EReadError (or returns a reason) when it makes no sense.
QString decodePayload(const QByteArray &bytes, JournalRecord &rec)
{
    ByteReader r(bytes);
    rec.kind = r.u8();
    if (rec.kind != 1 && rec.kind != 3)
        return QStringLiteral("unknown record kind %1").arg(rec.kind);
    rec.day = QDate::fromJulianDay(r.i32());
    if (!rec.day.isValid() || rec.day.year() < 1900 || rec.day.year() > 9999)
        return QStringLiteral("a record with no valid day");
    const qint32 ms = r.i32();
    // 86400000 ms is one day, so accepted times run from 0 to 86399999, plus -1 for none.
    if (ms < -1 || ms >= 86400000)
        return QStringLiteral("a record with no valid time");
    rec.time = ms < 0 ? QVariant() : QVariant(QTime::fromMSecsSinceStartOfDay(ms));
    rec.station = text(r);
    rec.unit = text(r);
    rec.point = text(r);
    if (rec.kind == 1) {
        rec.property = text(r);
        rec.change = text(r);
        rec.level = r.i32();
        rec.days = r.i32();
    } else {
        rec.value = r.f64();
        rec.sjType = r.i32();
    }
    // Bytes left over after the last field mean the payload does not match the layout of its kind.
    if (!r.atEnd())
        return QStringLiteral("a record longer than its fields");
    return {};
}
} // namespace

bool JournalRecord::operator==(const JournalRecord &o) const
{
    // For kind 3, two NaN values count as equal, since a record holding NaN would otherwise differ
    // from its own decoded copy. Fields of the other kind are not compared.
    const bool sameValue = kind != 3 || (std::isnan(value) ? std::isnan(o.value) : value == o.value);
    return kind == o.kind && day == o.day && time == o.time && station == o.station && unit == o.unit &&
           point == o.point &&
           (kind != 1 || (property == o.property && change == o.change && level == o.level && days == o.days)) &&
           sameValue && (kind != 3 || sjType == o.sjType);
}

QByteArray EncodeJournal(const std::vector<const JournalRecord *> &records)
{
    ByteWriter w;
    w.bytes(kMagic);
    for (const JournalRecord *rec : records) {
        const QByteArray p = payload(*rec);
        w.u32(quint32(p.size()));
        w.u32(crc32(p));
        w.bytes(p);
    }
    return w.data();
}

JournalContents DecodeJournal(const QByteArray &bytes)
{
    JournalContents out;
    if (!bytes.startsWith(kMagic)) {
        out.damage = QStringLiteral("not a record journal");
        return out;
    }
    ByteReader r(bytes, kMagic.size());
    while (!r.atEnd()) {
        const qsizetype at = r.pos();
        // The offset reported is that of the record's header, taken before its length is read.
        auto damaged = [&](const QString &why) { out.damage = QStringLiteral("%1 at byte %2").arg(why).arg(at); };
        if (r.remaining() < 8) {
            damaged(QStringLiteral("cut off"));
            break;
        }
        const quint32 length = r.u32();
        const quint32 crc = r.u32();
        // The length is checked against the limit and the bytes remaining before any payload is
        // read, so a wild length cannot cause a huge read.
        if (length > kMaxPayload || qsizetype(length) > r.remaining()) {
            damaged(length > kMaxPayload ? QStringLiteral("a record too long") : QStringLiteral("cut off"));
            break;
        }
        const QByteArray p = r.bytes(length);
        if (crc32(p) != crc) {
            damaged(QStringLiteral("a record with a wrong check sum"));
            break;
        }
        JournalRecord rec;
        QString why;
        // A payload shorter than its fields makes the reader throw when it runs past the end. That
        // error is reported as a short record and does not escape DecodeJournal.
        try {
            why = decodePayload(p, rec);
        } catch (const ScadaError &) {
            why = QStringLiteral("a record shorter than its fields");
        }
        if (!why.isEmpty()) {
            damaged(why);
            break;
        }
        out.records.push_back(std::move(rec));
    }
    return out;
}

} // namespace scada
