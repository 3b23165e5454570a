/*
 * Reads the instrument settings stored in a picture and writes them back. A block is either a
 * component stream, recognised by its four-byte signature, or a u32 length followed by a
 * QDataStream of a QVariantMap. readComponent, readProperties and readValue parse a component
 * stream into the top component's properties. A length-prefixed block is first checked byte by
 * byte by SettingsWalk and only then read by QDataStream. Writing produces the length-prefixed
 * form, or a zero length when absent, so settings read from a component stream are stored back in
 * that form.
 */
#include "pictures/InstrumentStream.h"

#include "common/ByteStream.h"
#include "common/Colour.h"
#include "common/Cp936.h"

#include <QDataStream>
#include <QIODevice>
#include <cmath>
#include <cstring>

namespace scada {

namespace {

// Upper bound of 64 MiB on a length-prefixed settings block, checked together with the bytes
// remaining before any are copied.
constexpr uint32_t kMaxBlock = 64 * 1024 * 1024;

// Tag bytes that precede each value in a component stream, numbered consecutively from 0 in this
// order.
enum ValueType : uint8_t {
    vaNull = 0,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String,
    vaDouble
};

// A length byte followed by that many bytes decoded from CP936, so at most 255 bytes; an empty
// result is what ends property and set lists.
QString shortString(ByteReader &r)
{
    const uint8_t n = r.u8();
    return fromCp936(r.bytes(n));
}

// An 80-bit extended float, little-endian.
double extended(ByteReader &r)
{
    // The first 8 bytes are the 64-bit mantissa with its leading bit explicit, and the last 2 are
    // the sign bit and a 15-bit exponent biased by 16383. The value is mant·2^(exp−16383−63): 1.0
    // has mant 2^63 and exp 16383, giving 2^63·2^−63 = 1.
    const QByteArray b = r.bytes(10);
    uint64_t mant;
    std::memcpy(&mant, b.constData(), 8);
    const uint16_t se = uint16_t(uint8_t(b[8])) | uint16_t(uint8_t(b[9])) << 8;
    const int exp = se & 0x7FFF;
    const bool neg = se & 0x8000;
    if (exp == 0 && mant == 0)
        return neg ? -0.0 : 0.0;
    const double v = std::ldexp(double(mant), exp - 16383 - 63);
    return neg ? -v : v;
}

// Current readValue nesting depth; readValue raises it on entry and its Leave guard lowers it on
// exit, and ReadComponentStream clears it before each stream.
int depthGuard = 0;

// Our settings block is a QDataStream of a QVariantMap. QDataStream
// reserves room for a list's stated count before reading its elements, so a
// few bytes could ask for gigabytes: the block is walked first, every count
// bounded by the bytes left (each element takes at least one byte), every
// value of a type that settings hold, nesting bounded.
class SettingsWalk {
public:
    // Walks the block in place without copying; m_at is the read offset into the m_n bytes.
    explicit SettingsWalk(const QByteArray &b) : m_p(reinterpret_cast<const uchar *>(b.constData())), m_n(b.size()) {}

    bool wellFormed() { return map(0); }

private:
    // Advances over n bytes only if that many remain; a negative n fails.
    bool take(qint64 n)
    {
        if (n < 0 || n > m_n - m_at)
            return false;
        m_at += n;
        return true;
    }
    // Reads a big-endian 32-bit number, the byte order QDataStream writes by default.
    bool u32(quint32 &v)
    {
        if (m_n - m_at < 4)
            return false;
        v = quint32(m_p[m_at]) << 24 | quint32(m_p[m_at + 1]) << 16 | quint32(m_p[m_at + 2]) << 8 | m_p[m_at + 3];
        m_at += 4;
        return true;
    }
    // A count of elements that each need at least minBytes.
    bool count(quint32 &n, qint64 minBytes) { return u32(n) && qint64(n) * minBytes <= m_n - m_at; }
    // A QString as QDataStream writes it: a byte length, where 0xFFFFFFFF marks a null string with
    // no data, and otherwise an even number of UTF-16 bytes follows.
    bool string()
    {
        quint32 n;
        if (!u32(n))
            return false;
        if (n == 0xFFFFFFFFu)
            return true;
        return n % 2 == 0 && take(n);
    }
    // A QByteArray follows the same length rule as a string, without the even check.
    bool byteArray()
    {
        quint32 n;
        if (!u32(n))
            return false;
        return n == 0xFFFFFFFFu || take(n);
    }
    // Each entry needs at least 9 bytes: a 4-byte key length, plus a 4-byte type and a 1-byte null
    // flag. A count of 1000 with 100 bytes left therefore fails before any entry is read.
    bool map(int depth)
    {
        quint32 n;
        if (!count(n, 4 + 5))
            return false;
        for (quint32 i = 0; i < n; ++i)
            if (!string() || !variant(depth + 1))
                return false;
        return true;
    }
    // Each element is at least a type and a null flag, 5 bytes.
    bool list(int depth)
    {
        quint32 n;
        if (!count(n, 5))
            return false;
        for (quint32 i = 0; i < n; ++i)
            if (!variant(depth + 1))
                return false;
        return true;
    }
    // Accepts only the types listed here; any other type id rejects the whole block, even one
    // QDataStream could read.
    bool variant(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        quint32 type;
        if (!u32(type) || !take(1)) // type, null flag
            return false;
        switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::Bool:
            return take(1);
        case QMetaType::QChar:
            return take(2);
        case QMetaType::Int:
        case QMetaType::UInt:
            return take(4);
        case QMetaType::Float: // written in double precision
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return take(8);
        case QMetaType::QString:
            return string();
        case QMetaType::QByteArray:
            return byteArray();
        // Each string is at least its 4-byte length.
        case QMetaType::QStringList: {
            quint32 n;
            if (!count(n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i)
                if (!string())
                    return false;
            return true;
        }
        case QMetaType::QVariantList:
            return list(depth);
        case QMetaType::QVariantMap:
            return map(depth);
        default:
            return false;
        }
    }

    // deeper than the component stream reader's own limit, which settings
    // taken over from old pictures may reach
    static constexpr int kMaxDepth = 160;
    const uchar *m_p;
    qint64 m_n;
    qint64 m_at = 0;
};

// Declared ahead because readProperties and readValue call each other through collections.
QVariant readValue(ByteReader &r);

// Reads name/value pairs until an empty name. With a null into, the values are still read, so the
// reader moves past them, but are dropped.
void readProperties(ByteReader &r, QVariantMap *into)
{
    for (;;) {
        const QString name = shortString(r);
        if (name.isEmpty())
            return;
        QVariant v = readValue(r);
        if (into)
            into->insert(name, v);
    }
}

QVariant readValue(ByteReader &r)
{
    if (++depthGuard > 64) {
        depthGuard = 0;
        throw EReadError(QStringLiteral("Component stream nested too deeply"));
    }
    struct Leave {
        ~Leave() { --depthGuard; }
    } leave;
    const uint8_t t = r.u8();
    switch (t) {
    case vaNull:
    case vaNil:
        return {};
    // Elements run until a vaNull byte, which is consumed after the loop; a negative peek means
    // the data ended first.
    case vaList: {
        QVariantList list;
        while (r.peek() != vaNull) {
            if (r.peek() < 0)
                throw EReadError(QStringLiteral("Truncated component stream"));
            list << readValue(r);
        }
        r.u8();
        return list;
    }
    case vaInt8:
        return int(r.i8());
    case vaInt16:
        return int(r.i16());
    case vaInt32:
        return int(r.i32());
    case vaExtended:
        return extended(r);
    case vaString:
    case vaIdent: {
        const QString s = shortString(r);
        // Identifiers that begin with cl and name a standard colour become that colour's number,
        // in the header's 0x00BBGGRR form. Other identifiers, and all strings, stay text.
        if (t == vaIdent && s.startsWith(QStringLiteral("cl"))) {
            static const QVariantMap colours{{"clBlack", 0x000000}, {"clMaroon", 0x000080},  {"clGreen", 0x008000},
                                             {"clOlive", 0x008080}, {"clNavy", 0x800000},    {"clPurple", 0x800080},
                                             {"clTeal", 0x808000},  {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},
                                             {"clRed", 0x0000FF},   {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
                                             {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
                                             {"clWhite", 0xFFFFFF}, {"clNone", int(clNone)}};
            if (colours.contains(s))
                return colours.value(s);
        }
        return s;
    }
    case vaFalse:
        return false;
    case vaTrue:
        return true;
    // A u32 byte count, checked against the remaining bytes before copying.
    case vaBinary: {
        const uint32_t n = r.u32();
        if (qsizetype(n) > r.remaining())
            throw EReadError(QStringLiteral("Truncated component stream"));
        return r.bytes(qsizetype(n));
    }
    // Element names run until an empty one.
    case vaSet: {
        QStringList items;
        for (;;) {
            const QString s = shortString(r);
            if (s.isEmpty())
                break;
            items << s;
        }
        return items;
    }
    case vaLString:
    case vaUTF8String: {
        const uint32_t n = r.u32();
        if (qsizetype(n) > r.remaining())
            throw EReadError(QStringLiteral("Truncated component stream"));
        const QByteArray b = r.bytes(qsizetype(n));
        return t == vaUTF8String ? QString::fromUtf8(b) : fromCp936(b);
    }
    // Each item may start with an integer index, which is read and discarded. It must then be a
    // vaList tag followed by its properties; the collection ends at a vaNull byte.
    case vaCollection: {
        QVariantList items;
        while (r.peek() != vaNull) {
            if (r.peek() < 0)
                throw EReadError(QStringLiteral("Truncated component stream"));
            const int next = r.peek();
            if (next == vaInt8 || next == vaInt16 || next == vaInt32)
                readValue(r);
            if (r.u8() != vaList)
                throw EReadError(QStringLiteral("Malformed collection in component stream"));
            QVariantMap item;
            readProperties(r, &item);
            items << item;
        }
        r.u8();
        return items;
    }
    case vaSingle:
        return double(r.f32());
    // A 64-bit integer read low 32 bits first, then divided by 10000: a stored 12345 becomes
    // 1.2345.
    case vaCurrency: {
        const int64_t v = int64_t(r.u32()) | (int64_t(r.u32()) << 32);
        return double(v) / 10000.0;
    }
    case vaDate:
    case vaDouble:
        return r.f64();
    // n counts UTF-16 code units, two bytes each, so the check and the copy use n * 2.
    case vaWString: {
        const uint32_t n = r.u32();
        if (qsizetype(n) * 2 > r.remaining())
            throw EReadError(QStringLiteral("Truncated component stream"));
        const QByteArray b = r.bytes(qsizetype(n) * 2);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), n);
    }
    case vaInt64: {
        const uint64_t lo = r.u32();
        const uint64_t hi = r.u32();
        return qlonglong(lo | (hi << 32));
    }
    default:
        throw EReadError(QStringLiteral("Unknown value type %1 in component stream").arg(t));
    }
}

// A leading byte whose high nibble is F holds flags; with bit 0x02 a child position value follows,
// which is read and dropped. Only the top component's class name, name and properties are kept.
// Children are parsed with a null map so the reader moves past them, and a zero byte ends the
// child list and the component.
void readComponent(ByteReader &r, QVariantMap *root, int depth)
{
    if (depth > 32)
        throw EReadError(QStringLiteral("Component stream nested too deeply"));
    const int first = r.peek();
    if (first < 0)
        throw EReadError(QStringLiteral("Truncated component stream"));
    if ((first & 0xF0) == 0xF0) {
        r.u8();
        if (first & 0x02) // child position
            readValue(r);
    }
    const QString className = shortString(r);
    const QString name = shortString(r);
    if (root) {
        root->insert(QStringLiteral("ClassName"), className);
        root->insert(QStringLiteral("Name"), name);
    }
    readProperties(r, root);
    while (r.peek() != 0) {
        if (r.peek() < 0)
            throw EReadError(QStringLiteral("Truncated component stream"));
        readComponent(r, nullptr, depth + 1);
    }
    r.u8();
}

} // namespace

QVariantMap ReadComponentStream(ByteReader &r)
{
    // Fails unless the four signature bytes are there, then skips them.
    if (r.peekBytes(4) != "TPF0")
        throw EReadError(QStringLiteral("Not a component stream"));
    r.skip(4);
    QVariantMap props;
    depthGuard = 0;
    readComponent(r, &props, 0);
    return props;
}

InstrumentBlock ReadInstrumentBlock(ByteReader &r)
{
    InstrumentBlock b;
    // A block starting with the component stream signature has no length prefix. Otherwise a u32
    // length follows, and 0 means no settings, leaving present false.
    if (r.peekBytes(4) == "TPF0") {
        b.properties = ReadComponentStream(r);
        b.present = true;
        return b;
    }
    const uint32_t n = r.u32();
    if (n == 0)
        return b;
    if (n > kMaxBlock || qsizetype(n) > r.remaining())
        throw EReadError(QStringLiteral("Invalid instrument settings length"));
    QByteArray data = r.bytes(qsizetype(n));
    // Rejects malformed data before QDataStream sees it; the stream status is checked afterwards
    // as well.
    if (!SettingsWalk(data).wellFormed())
        throw EReadError(QStringLiteral("Invalid instrument settings"));
    QDataStream s(data);
    // The version matches the one WriteInstrumentBlock sets, so both sides use the same encoding.
    s.setVersion(QDataStream::Qt_6_4);
    s >> b.properties;
    if (s.status() != QDataStream::Ok)
        throw EReadError(QStringLiteral("Invalid instrument settings"));
    b.present = true;
    return b;
}

void WriteInstrumentBlock(ByteWriter &w, bool present, const QVariantMap &properties)
{
    // An absent block is a zero length, which ReadInstrumentBlock reads back as present = false.
    if (!present) {
        w.u32(0);
        return;
    }
    QByteArray data;
    {
        QDataStream s(&data, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_4);
        s << properties;
    }
    w.u32(uint32_t(data.size()));
    w.bytes(data);
}

} // namespace scada
