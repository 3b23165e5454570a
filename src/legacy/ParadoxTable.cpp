/*
 * Reads a Paradox table held in memory. read() checks the header, the field descriptors, the field
 * names and the linked chain of data blocks, and records where each block's records lie without
 * copying them. On any inconsistency, fail() stores a reason and empties the fields and runs, so a
 * failed read leaves no partial table. The static *At helpers decode one stored value: numbers are
 * big-endian with the sign bit flipped, and all-zero bytes mean blank. The runs point into the
 * caller's bytes, which must outlive the table's use.
 */
#include "legacy/ParadoxTable.h"

#include <cstring>
#include <vector>

namespace scada::legacy {

namespace {

// The header is little-endian, while field values (read through be) are big-endian.
quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint64 be(const char *p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | uchar(p[i]);
    return v;
}

// The size a field of a type must have; 0 for Alpha (1 to 255), -1 for a
// type this reader does not read.
int fixedSize(quint8 type)
{
    // A type with -1 makes read() fail, so a table holding any other field type is not imported at
    // all.
    switch (type) {
    case PxAlpha:
        return 0;
    case PxShort:
        return 2;
    case PxDate:
    case PxLong:
    case PxTime:
    case PxAutoInc:
        return 4;
    case PxCurrency:
    case PxNumber:
        return 8;
    case PxLogical:
        return 1;
    default:
        return -1;
    }
}

// Days from 1 January of year 1 (day 1) to the Julian day number.
constexpr qint64 kJulianOfDayZero = 1721425;

} // namespace

bool ParadoxTable::fail(const QString &why)
{
    m_error = why;
    m_fields.clear();
    m_runs.clear();
    m_recordCount = 0;
    return false;
}

bool ParadoxTable::read(QByteArrayView file)
{
    // Everything is reset first, so an object used for a second file keeps nothing from the first.
    m_error.clear();
    m_fields.clear();
    m_runs.clear();
    m_codePage = 0;
    m_recordCount = 0;
    const qsizetype fileSize = file.size();
    const auto *b = reinterpret_cast<const uchar *>(file.data());
    if (fileSize < 0x58)
        return fail(QStringLiteral("%1 bytes are too few for a Paradox table").arg(fileSize));
    m_recordSize = le16(b);
    const qsizetype headerSize = le16(b + 2);
    const int fileType = b[4];
    const int blockKb = b[5];
    const qint64 declared = le32(b + 6);
    const int firstBlock = le16(b + 0x0E);
    const int fieldCount = le16(b + 0x21);
    const quint32 encryption = le32(b + 0x25);
    const int version = b[0x39];
    if (fileType != 0 && fileType != 2)
        return fail(QStringLiteral("not a Paradox data table (file type %1)").arg(fileType));
    if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16 && blockKb != 32)
        return fail(QStringLiteral("block size of %1 KB is not a Paradox block size").arg(blockKb));
    // The byte stores kilobytes, so 2 means 2048-byte blocks.
    const qsizetype blockSize = qsizetype(blockKb) * 1024;
    // Version 4 and later (code 5 on) carry 32 more header bytes, among them the code page.
    const bool extended = version >= 5;
    const qsizetype fieldInfo = extended ? 0x78 : 0x58;
    if (headerSize < fieldInfo || headerSize > fileSize)
        return fail(
            QStringLiteral("the header claims %1 bytes of a file of %2 (truncated?)").arg(headerSize).arg(fileSize));
    // Tables of version 4 and later keep the password in a second place and
    // 0xFF00FF00 in the first.
    if ((encryption != 0 && encryption != 0xFF00FF00u) || (extended && le32(b + 0x5C) != 0))
        return fail(QStringLiteral("the table is encrypted"));
    if (fieldCount < 1 || fieldCount > 255)
        return fail(QStringLiteral("the header names %1 fields").arg(fieldCount));
    if (extended)
        m_codePage = le16(b + 0x6A);

    qsizetype at = fieldInfo;
    if (at + 2 * fieldCount > headerSize)
        return fail(QStringLiteral("the field descriptors run past the header"));
    int offset = 0;
    // Each descriptor is two bytes, a type and a size. Offsets accumulate, so an Alpha 10 followed
    // by a Long 4 sit at offsets 0 and 10. Their total of 14 must then equal the record size from
    // the header.
    for (int i = 0; i < fieldCount; ++i) {
        ParadoxField f;
        f.type = b[at + 2 * i];
        f.size = b[at + 2 * i + 1];
        f.offset = offset;
        const int want = fixedSize(f.type);
        if (want < 0)
            return fail(QStringLiteral("field %1 has the type 0x%2, which the import does not read")
                            .arg(i + 1)
                            .arg(f.type, 2, 16, QLatin1Char('0')));
        if ((want == 0 && f.size < 1) || (want > 0 && f.size != want))
            return fail(QStringLiteral("field %1 of type 0x%2 has %3 bytes")
                            .arg(i + 1)
                            .arg(f.type, 2, 16, QLatin1Char('0'))
                            .arg(f.size));
        offset += f.size;
        m_fields << f;
    }
    if (offset != m_recordSize || m_recordSize < 1)
        return fail(QStringLiteral("the fields take %1 bytes, a record %2").arg(offset).arg(m_recordSize));
    // Pointers to the table name and the field names (not used: the names
    // follow in order), then the table name.
    at += 2 * fieldCount + 4 + 4 * qsizetype(fieldCount) + (version >= 12 ? 261 : 79);
    for (ParadoxField &f : m_fields) {
        if (at >= headerSize)
            return fail(QStringLiteral("the field names run past the header"));
        // Each name ends at a NUL inside the header and is read as Latin-1. fieldIndex later
        // compares names in any letter case.
        const void *nul = std::memchr(b + at, 0, size_t(headerSize - at));
        if (!nul)
            return fail(QStringLiteral("the field names run past the header"));
        const qsizetype len = static_cast<const uchar *>(nul) - (b + at);
        f.name = QString::fromLatin1(reinterpret_cast<const char *>(b + at), len);
        at += len + 1;
    }

    // The chain of data blocks, each at most once and inside the file.
    const qint64 blocksInFile = (fileSize - headerSize) / blockSize;
    std::vector<bool> seen(size_t(blocksInFile) + 1, false);
    // Six bytes of each block are its header. A 2048-byte block with 14-byte records holds at most
    // 146 records.
    const int perBlock = int((blockSize - 6) / m_recordSize);
    qint64 records = 0;
    for (int block = firstBlock; block != 0;) {
        if (block > blocksInFile)
            return fail(QStringLiteral("block %1 lies past the end of the file (truncated?)").arg(block));
        if (seen[size_t(block)])
            return fail(QStringLiteral("the chain of data blocks loops at block %1").arg(block));
        seen[size_t(block)] = true;
        const qsizetype start = headerSize + qsizetype(block - 1) * blockSize;
        const int next = le16(b + start);
        // This signed word is the offset of the block's last record. 28 with 14-byte records means
        // 3 records, while a negative value means an empty block.
        const int extra = qint16(le16(b + start + 4));
        int count = 0;
        if (extra >= 0) {
            if (extra % m_recordSize != 0)
                return fail(QStringLiteral("block %1 holds %2 bytes, not whole records").arg(block).arg(extra));
            count = extra / m_recordSize + 1;
        }
        if (count > perBlock)
            return fail(
                QStringLiteral("block %1 claims %2 records, it holds at most %3").arg(block).arg(count).arg(perBlock));
        if (count > 0)
            m_runs.append({file.data() + start + 6, count});
        records += count;
        block = next;
    }
    // The count found in the chain must equal the header's, which catches a truncated or damaged
    // chain.
    if (records != declared)
        return fail(QStringLiteral("the data blocks hold %1 records, the header says %2").arg(records).arg(declared));
    m_recordCount = records;
    return true;
}

int ParadoxTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<qint64> ParadoxTable::integerAt(const char *p, int size)
{
    // All-zero bytes mean blank. Flipping the top bit turns the stored form into two's complement:
    // 0x8001 reads as 1 and 0x7FFF reads as -1.
    const quint64 raw = be(p, size);
    if (raw == 0)
        return std::nullopt;
    if (size == 2)
        return qint16(quint16(raw ^ 0x8000u));
    return qint32(quint32(raw ^ 0x80000000u));
}

std::optional<double> ParadoxTable::numberAt(const char *p)
{
    quint64 raw = be(p, 8);
    if (raw == 0)
        return std::nullopt;
    constexpr quint64 sign = quint64(1) << 63;
    // Positive values are stored with the sign bit set, so it is cleared; negative values are
    // stored with every bit inverted. For example, 1.0 (0x3FF0000000000000) is stored as
    // 0xBFF0000000000000.
    raw = (raw & sign) ? (raw & ~sign) : ~raw;
    double d;
    std::memcpy(&d, &raw, sizeof d);
    return d;
}

std::optional<bool> ParadoxTable::logicalAt(const char *p)
{
    const uchar c = uchar(*p);
    if (c == 0)
        return std::nullopt;
    // Only the low seven bits decide, so 0x80 reads as false and 0x81 as true.
    return (c & 0x7F) != 0;
}

std::optional<QDate> ParadoxTable::dateAt(const char *p)
{
    const auto days = integerAt(p, 4);
    // Day 1 is the first day with a value; zero or less is treated as blank. Dates past year 9999
    // are rejected too.
    if (!days || *days < 1)
        return std::nullopt;
    const QDate d = QDate::fromJulianDay(*days + kJulianOfDayZero);
    if (!d.isValid() || d.year() > 9999)
        return std::nullopt;
    return d;
}

std::optional<QTime> ParadoxTable::timeAt(const char *p)
{
    const auto ms = integerAt(p, 4);
    // Milliseconds since midnight; anything outside one day yields no value.
    if (!ms || *ms < 0 || *ms >= 86400000)
        return std::nullopt;
    return QTime::fromMSecsSinceStartOfDay(int(*ms));
}

QByteArrayView ParadoxTable::alphaAt(const char *p, int size)
{
    // Text ends at the first NUL or at the field's size, and trailing spaces are trimmed. An
    // all-space field therefore gives an empty view, which natural() treats as blank.
    const void *nul = std::memchr(p, 0, size_t(size));
    qsizetype len = nul ? static_cast<const char *>(nul) - p : size;
    while (len > 0 && p[len - 1] == ' ')
        --len;
    return QByteArrayView(p, len);
}

} // namespace scada::legacy
