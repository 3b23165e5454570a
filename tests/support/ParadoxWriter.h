#pragma once
// Paradox tables as the old program kept them, written for the tests with
// pxlib's own writer: fields of the seven types the old tables use, values
// given as QVariant (null: a blank field; QString: text in code page 936,
// QByteArray: the bytes as they are; whole numbers; double; bool; QDate;
// QTime), a code page in the header and, for keyed tables, the primary key on
// the first field.

#include "common/Cp936.h"

#include <QDate>
#include <QFile>
#include <QList>
#include <QTime>
#include <QVariant>
extern "C" {
#include <paradox.h>
}

#include <cstring>
#include <functional>
#include <vector>

namespace scada::test {

struct PxField {
    const char *name;
    char type; // pxfAlpha, pxfShort, pxfLong, pxfNumber, pxfDate, pxfTime, pxfLogical, ...
    int size;
};

constexpr qint64 kPxlibAppendLimit = 4000;

// Appends rows records in data blocks to an empty table that pxlib wrote
// (its header gives the block size), and sets the header's counts.
inline bool AppendParadoxBlocks(const QString &path, int recordSize, qint64 rows,
                                const std::function<void(qint64, char *)> &encode)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray header = f.readAll();
    if (header.size() < 0x58)
        return false;
    const int headerSize = uchar(header[2]) | uchar(header[3]) << 8;
    const int blockSize = uchar(header[5]) * 1024;
    const int perBlock = (blockSize - 6) / recordSize;
    const qint64 blocks = (rows + perBlock - 1) / perBlock;
    if (blocks > 65535)
        return false;
    header.truncate(headerSize);
    QByteArray block(blockSize, 0);
    f.resize(headerSize);
    f.seek(headerSize);
    for (qint64 b = 0; b < blocks; ++b) {
        block.fill(0);
        const int count = int(qMin<qint64>(perBlock, rows - b * perBlock));
        const int next = b + 1 < blocks ? int(b + 2) : 0;
        const int prev = int(b);
        const int extra = (count - 1) * recordSize;
        const char head[6] = {char(next & 0xFF), char(next >> 8),    char(prev & 0xFF),
                              char(prev >> 8),   char(extra & 0xFF), char(extra >> 8)};
        block.replace(0, 6, QByteArray(head, 6));
        for (int i = 0; i < count; ++i)
            encode(b * perBlock + i, block.data() + 6 + i * recordSize);
        f.write(block);
    }
    const auto put16 = [&](int at, int v) {
        header[at] = char(v & 0xFF);
        header[at + 1] = char((v >> 8) & 0xFF);
    };
    const quint32 n = quint32(rows);
    for (int i = 0; i < 4; ++i)
        header[6 + i] = char((n >> (8 * i)) & 0xFF);
    put16(0x0A, int(blocks));    // blocks in use
    put16(0x0C, int(blocks));    // blocks in the file
    put16(0x0E, blocks ? 1 : 0); // first block
    put16(0x10, int(blocks));    // last block
    f.seek(0);
    f.write(header);
    return true;
}

// Writes path; rowAt(i) gives the values of record i (fewer values leave the
// rest blank). false when pxlib refuses.
inline bool WriteParadoxTable(const QString &path, const QList<PxField> &fields, qint64 rows,
                              const std::function<QVariantList(qint64)> &rowAt, int codePage = 936, bool keyed = false)
{
    static const bool booted = (PX_boot(), true);
    (void)booted;
    QFile::remove(path);
    pxdoc_t *px = PX_new();
    if (!px)
        return false;
    auto *pxf = static_cast<pxfield_t *>(px->malloc(px, sizeof(pxfield_t) * size_t(fields.size()), "fields"));
    int recordSize = 0;
    for (int i = 0; i < fields.size(); ++i) {
        pxf[i].px_fname = PX_strdup(px, fields[i].name);
        pxf[i].px_ftype = fields[i].type;
        pxf[i].px_flen = fields[i].size;
        pxf[i].px_fdc = 0;
        recordSize += fields[i].size;
    }
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(px, pxf, int(fields.size()), file.constData(),
                       keyed ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0) {
        PX_delete(px);
        return false;
    }
    if (codePage > 0)
        PX_set_value(px, "codepage", float(codePage));
    if (keyed)
        PX_set_value(px, "numprimkeys", 1);
    std::vector<char> record(static_cast<size_t>(recordSize));
    const auto encode = [&](qint64 r) {
        std::memset(record.data(), 0, record.size());
        const QVariantList values = rowAt(r);
        int offset = 0;
        for (int i = 0; i < fields.size(); ++i) {
            char *p = record.data() + offset;
            const int len = fields[i].size;
            offset += len;
            if (i >= values.size() || values[i].isNull())
                continue; // blank: all bytes zero
            const QVariant &v = values[i];
            switch (fields[i].type) {
            case pxfAlpha: {
                const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : toCp936(v.toString());
                std::memcpy(p, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), len)));
                break;
            }
            case pxfShort:
                PX_put_data_short(px, p, len, short(v.toInt()));
                break;
            case pxfLong:
            case pxfAutoInc:
                PX_put_data_long(px, p, len, v.toInt());
                break;
            case pxfNumber:
            case pxfCurrency:
                PX_put_data_double(px, p, len, v.toDouble());
                break;
            case pxfLogical:
                PX_put_data_byte(px, p, len, v.toBool() ? 1 : 0);
                break;
            case pxfDate:
                PX_put_data_long(px, p, len, int(v.toDate().toJulianDay() - 1721425));
                break;
            case pxfTime:
                PX_put_data_long(px, p, len, v.toTime().msecsSinceStartOfDay());
                break;
            default:
                break;
            }
        }
    };
    // pxlib looks through every block for each record it appends: beyond a
    // few thousand records the records are encoded by pxlib and laid out in
    // blocks here, behind the header pxlib wrote.
    if (rows > kPxlibAppendLimit) {
        PX_close(px);
        PX_delete(px);
        return AppendParadoxBlocks(path, recordSize, rows, [&](qint64 r, char *out) {
            encode(r);
            std::memcpy(out, record.data(), record.size());
        });
    }
    for (qint64 r = 0; r < rows; ++r) {
        encode(r);
        if (PX_put_record(px, record.data()) < 0) {
            PX_close(px);
            PX_delete(px);
            return false;
        }
    }
    PX_close(px);
    PX_delete(px);
    return true;
}

inline bool WriteParadoxTable(const QString &path, const QList<PxField> &fields, const QList<QVariantList> &rows,
                              int codePage = 936, bool keyed = false)
{
    return WriteParadoxTable(
        path, fields, rows.size(), [&](qint64 i) { return rows[i]; }, codePage, keyed);
}

} // namespace scada::test
