// Over 700 lines: every metafile record the player accepts is checked and played here, from one table of record types.
#include "pictures/EmfPlayer.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace scada::EmfPlayer {

namespace {

// Record types.
enum : quint32 {
    // Values of each record's type field. isPoly16 relies on the seven 16-bit poly types being the
    // consecutive values 85 to 91, and poly maps the first five of them onto types 2 to 6 in the
    // same order.
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_EXTCREATEPEN = 95,
};

// Ceilings used by checkAll, saveDc and kindOf; a record type above kMaxRecordType fails the file,
// and kindOf's lookup array has kMaxRecordType + 1 slots.
constexpr quint32 kHeaderMin = 88;
constexpr quint32 kMaxRecordType = 122;
constexpr int kMaxSaveDepth = 64;
constexpr double kPi = 3.14159265358979323846;
// The largest width or height, in logical units, that checkAll accepts from the header bounds.
constexpr qint64 kMaxNaturalSide = 100000;

// One record: bounded reads, zero outside.
struct Rec {
    const uchar *p = nullptr;
    quint32 type = 0;
    quint32 size = 0;

    // The sum is taken in 64 bits so an offset plus a length from the file cannot wrap, e.g. off
    // 0xFFFFFFFC with n 8 fails instead of wrapping to 4. Every reader below returns 0 when has
    // fails, so a short record reads as zeros and never past its end.
    bool has(quint64 off, quint64 n) const { return off + n <= size; }
    quint32 u32(quint32 off) const { return has(off, 4) ? qFromLittleEndian<quint32>(p + off) : 0; }
    qint32 i32(quint32 off) const { return qint32(u32(off)); }
    quint16 u16(quint32 off) const { return has(off, 2) ? qFromLittleEndian<quint16>(p + off) : 0; }
    qint16 i16(quint32 off) const { return qint16(u16(off)); }
    // Reinterprets the four bytes as a float through memcpy; a field outside the record gives
    // 0.0f.
    float f32(quint32 off) const
    {
        const quint32 v = u32(off);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};

class Player;

// One record type the player knows, in one row of kRecordKinds: the fixed
// size every record of the type needs, the check of its variable part
// against its size (none: the fixed part is all), and how it is played
// (none: checked and skipped). Types without a row are skipped.
struct RecordKind {
    quint32 type;
    quint32 minSize;
    // check gets the running pixel total shared by all records of one file, and why for its
    // failure text.
    bool (*check)(const Rec &r, const Limits &limits, qint64 *pixels, QString *why);
    // Called as (this->*play)(r) from Player::play.
    void (Player::*play)(const Rec &r);
};
const RecordKind *kindOf(quint32 type);

bool isPoly16(quint32 t)
{
    // True for the seven 16-bit types, whose points are two 16-bit coordinates (4 bytes) instead
    // of two 32-bit ones (8 bytes).
    return t >= EMR_POLYBEZIER16 && t <= EMR_POLYPOLYGON16;
}

// A device-independent bitmap inside a record: header at offBmi (cbBmi
// bytes), pixels at offBits (cbBits bytes).
struct Dib {
    qint32 width = 0, height = 0; // height < 0: top-down
    int bpp = 0;
    quint32 compression = 0;
    quint32 colours = 0;
    quint32 masks[3] = {0, 0, 0};
    quint32 headerSize = 0;
    // Bytes per pixel row, rounded up to whole 32-bit words.
    qint64 stride = 0;
};

// Stores text in why when given and returns false, so each check can end with return fail(...).
bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// Proves that a bitmap's header, masks, colour table and every pixel row lie inside the record and
// within the limits before anything is decoded; decodeDib reads without further bounds checks and
// depends on all of these. Fills out on success when given.
bool checkDib(const Rec &r, quint32 offBmi, quint32 cbBmi, quint32 offBits, quint32 cbBits, quint32 usage,
              const Limits &limits, Dib *out, QString *why)
{
    // Both offsets must lie past the record's 8-byte type and size, and each block must fit inside
    // the record.
    if (offBmi < 8 || !r.has(offBmi, cbBmi) || offBits < 8 || !r.has(offBits, cbBits))
        return fail(why, QStringLiteral("bitmap outside its record"));
    if (cbBmi < 40)
        return fail(why, QStringLiteral("bitmap header too short"));
    Dib d;
    d.headerSize = r.u32(offBmi);
    if (d.headerSize < 40 || d.headerSize > cbBmi)
        return fail(why, QStringLiteral("bitmap header size"));
    d.width = r.i32(offBmi + 4);
    d.height = r.i32(offBmi + 8);
    d.bpp = r.u16(offBmi + 14);
    d.compression = r.u32(offBmi + 16);
    const quint32 used = r.u32(offBmi + 32);
    // INT32_MIN is refused because its magnitude does not fit back into the int that decodeDib
    // uses for the image height.
    if (d.width <= 0 || d.height == 0 || d.height == INT32_MIN)
        return fail(why, QStringLiteral("bitmap dimensions"));
    const qint64 h = std::abs(qint64(d.height));
    if (d.width > limits.maxBitmapSide || h > limits.maxBitmapSide)
        return fail(why, QStringLiteral("bitmap too large"));
    if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32)
        return fail(why, QStringLiteral("bitmap depth"));
    // Only uncompressed bitmaps, or bit-field masks with 16 or 32 bits per pixel, are accepted.
    if (d.compression != 0 && !(d.compression == 3 && (d.bpp == 16 || d.bpp == 32)))
        return fail(why, QStringLiteral("bitmap compression"));
    // Example: width 10 at 24 bits is 240 bits, rounded up to 256, so the stride is 32 bytes, and
    // all h rows must fit in cbBits.
    d.stride = ((qint64(d.width) * d.bpp + 31) / 32) * 4;
    if (d.stride * h > qint64(cbBits))
        return fail(why, QStringLiteral("bitmap pixels missing"));
    quint64 tableAt = d.headerSize;
    // With a 40-byte header the three masks follow it as 12 more bytes and the colour table starts
    // after them; larger headers hold the masks at the same offset inside themselves, so the table
    // start does not move.
    if (d.compression == 3) {
        if (d.headerSize == 40 && !r.has(quint64(offBmi) + 40, 12))
            return fail(why, QStringLiteral("bitmap masks missing"));
        if (quint64(d.headerSize) + (d.headerSize == 40 ? 12 : 0) > cbBmi)
            return fail(why, QStringLiteral("bitmap masks missing"));
        for (int i = 0; i < 3; ++i)
            d.masks[i] = r.u32(offBmi + 40 + 4 * i);
        if (d.headerSize == 40)
            tableAt += 12;
    }
    // used is the header's colour count: 0, or more than 2^bpp, means the full table, e.g. 256
    // entries at 8 bits. Entries take 2 bytes when usage is 1 and 4 otherwise.
    if (d.bpp <= 8) {
        const quint32 full = 1u << d.bpp;
        d.colours = used == 0 || used > full ? full : used;
        const quint64 entry = usage == 1 ? 2 : 4;
        if (tableAt + d.colours * entry > cbBmi)
            return fail(why, QStringLiteral("bitmap colour table missing"));
    }
    if (out)
        *out = d;
    return true;
}

// Position of the lowest set bit, e.g. 5 for 0x03E0; 0 for a zero mask.
int maskShift(quint32 m)
{
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// Length of the run of set bits that starts at the lowest one, e.g. 5 for 0x03E0.
int maskBits(quint32 m)
{
    m >>= maskShift(m);
    int n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}
// Scales a masked field to 0..255: mask 0x7C00 has 5 bits, so a raw 31 gives 31 × 255 / 31 = 255
// and 16 gives 131. A 32-bit mask is handled apart because 1u << 32 is undefined.
int channel(quint32 v, quint32 mask)
{
    if (!mask)
        return 0;
    const int bits = maskBits(mask);
    if (bits == 0)
        return 0;
    const quint32 c = (v & mask) >> maskShift(mask);
    const quint32 max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return int(quint64(c) * 255 / max);
}

// Decodes a checked bitmap into a top-down image.
QImage decodeDib(const Rec &r, quint32 offBmi, quint32 offBits, quint32 usage, const Dib &d)
{
    // Format_RGB32 has no alpha, so bitmaps are drawn opaque.
    const int h = int(std::abs(qint64(d.height)));
    QImage img(d.width, h, QImage::Format_RGB32);
    if (img.isNull())
        return img;
    QList<QRgb> table;
    if (d.bpp <= 8) {
        // The table starts after the header and, for a 40-byte header with masks, after the 12
        // mask bytes, the same place checkDib measured.
        const quint32 at = offBmi + d.headerSize + (d.compression == 3 && d.headerSize == 40 ? 12 : 0);
        for (quint32 i = 0; i < d.colours; ++i) {
            // With usage 1 each 16-bit entry's low byte becomes a grey level; otherwise each
            // 4-byte entry holds blue in its low byte, then green, then red.
            if (usage == 1) {
                const int g = r.u16(at + 2 * i) & 0xFF;
                table << qRgb(g, g, g);
            } else {
                const quint32 c = r.u32(at + 4 * i);
                table << qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            }
        }
    }
    quint32 masks[3] = {d.masks[0], d.masks[1], d.masks[2]};
    // Without bit fields, 16-bit pixels use 5 bits per channel and 32-bit pixels 8 bits each;
    // 24-bit pixels never use the masks.
    if (d.compression != 3) {
        if (d.bpp == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
    }
    for (int y = 0; y < h; ++y) {
        // A positive height stores rows bottom-up, so image row y comes from source row h - 1 - y;
        // a negative height is already top-down.
        const int srcRow = d.height > 0 ? h - 1 - y : y;
        const uchar *row = r.p + offBits + qint64(srcRow) * d.stride;
        QRgb *dst = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < d.width; ++x) {
            switch (d.bpp) {
            case 1:
            case 4:
            case 8: {
                // Indices are packed from the high bits down: at 4 bits, pixel 3 is in byte 1 with
                // shift 8 - 4 × 2 = 0, the low nibble. An index past the table gives black.
                const int perByte = 8 / d.bpp;
                const uchar byte = row[x / perByte];
                const int shift = 8 - d.bpp * (x % perByte + 1);
                const quint32 idx = (byte >> shift) & ((1u << d.bpp) - 1);
                dst[x] = idx < quint32(table.size()) ? table[idx] : qRgb(0, 0, 0);
                break;
            }
            case 16: {
                const quint32 v = quint32(row[2 * x]) | quint32(row[2 * x + 1]) << 8;
                dst[x] = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
                break;
            }
            case 24:
                // 24-bit pixels are stored blue, green, red.
                dst[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default: {
                const quint32 v = qFromLittleEndian<quint32>(row + 4 * x);
                dst[x] = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
                break;
            }
            }
        }
    }
    return img;
}

// Where the bitmap of a bitmap record is: offBmi, cbBmi, offBits, cbBits, usage.
bool bitmapFields(const Rec &r, quint32 f[5])
{
    // Any other record type returns false and leaves f unset.
    switch (r.type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
        f[0] = r.u32(84), f[1] = r.u32(88), f[2] = r.u32(92), f[3] = r.u32(96), f[4] = r.u32(80);
        return true;
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
        f[0] = r.u32(48), f[1] = r.u32(52), f[2] = r.u32(56), f[3] = r.u32(60), f[4] = r.u32(64);
        return true;
    default:
        return false;
    }
}

// The checks of the variable parts.
bool checkPoly(const Rec &r, const Limits &, qint64 *, QString *why)
{
    // The point count is at 24 and the points start at 28.
    const quint64 each = isPoly16(r.type) ? 4 : 8;
    if (!r.has(28, quint64(r.u32(24)) * each))
        return fail(why, QStringLiteral("points outside their record"));
    return true;
}

bool checkPolyPoly(const Rec &r, const Limits &, qint64 *, QString *why)
{
    const quint64 each = isPoly16(r.type) ? 4 : 8;
    // The per-polygon counts start at 32 and the points follow them; the 64-bit arithmetic keeps
    // huge counts from wrapping past the size check.
    const quint64 polys = r.u32(24), count = r.u32(28);
    if (!r.has(32, polys * 4 + count * each))
        return fail(why, QStringLiteral("points outside their record"));
    quint64 sum = 0;
    // The counts must add up to the total, e.g. counts 3 and 4 need a total of 7, so polyPoly
    // reads exactly the points this size check covered.
    for (quint64 i = 0; i < polys; ++i)
        sum += r.u32(quint32(32 + 4 * i));
    if (sum != count)
        return fail(why, QStringLiteral("point counts do not add up"));
    return true;
}

bool checkText(const Rec &r, const Limits &, qint64 *, QString *why)
{
    // n UTF-16 characters of 2 bytes each lie at off; a spacing array, when offDx is nonzero, has
    // 4 bytes per character. An empty string passes without its offsets being looked at.
    const quint64 n = r.u32(44), off = r.u32(48), offDx = r.u32(72);
    if (n > 0 && (off < 8 || !r.has(off, n * 2)))
        return fail(why, QStringLiteral("text outside its record"));
    if (n > 0 && offDx != 0 && !r.has(offDx, n * 4))
        return fail(why, QStringLiteral("spacing outside its record"));
    return true;
}

bool checkExtPen(const Rec &r, const Limits &limits, qint64 *, QString *why)
{
    // The style-entry count at 48 gives 4-byte entries from 52; an attached bitmap is checked only
    // when either of its sizes is nonzero.
    if (!r.has(52, quint64(r.u32(48)) * 4))
        return fail(why, QStringLiteral("pen style outside its record"));
    const quint32 cbBmi = r.u32(16), cbBits = r.u32(24);
    if (cbBmi || cbBits) {
        Dib d;
        if (!checkDib(r, r.u32(12), cbBmi, r.u32(20), cbBits, 0, limits, &d, why))
            return false;
    }
    return true;
}

bool checkBitmap(const Rec &r, const Limits &limits, qint64 *pixels, QString *why)
{
    quint32 f[5];
    bitmapFields(r, f);
    // A blit without a bitmap header is a fill, which Player::bitmap paints with a brush, so there
    // is nothing to check.
    if (f[1] == 0 && (r.type == EMR_BITBLT || r.type == EMR_STRETCHBLT))
        return true; // a pattern operation without a source
    Dib d;
    if (!checkDib(r, f[0], f[1], f[2], f[3], f[4], limits, &d, why))
        return false;
    *pixels += qint64(d.width) * std::abs(qint64(d.height));
    if (*pixels > limits.maxDecodedPixels)
        return fail(why, QStringLiteral("too many bitmap pixels"));
    return true;
}

// Checks a record against the fixed size of its type and its variable part
// against its size.
bool checkRecord(const Rec &r, const Limits &limits, qint64 *pixels, QString *why)
{
    const RecordKind *kind = kindOf(r.type);
    // A type without a row still needs its 8 bytes of type and size; a type with a row needs its
    // minSize, e.g. 28 for a polyline.
    if (r.size < (kind ? kind->minSize : 8))
        return fail(why, QStringLiteral("record %1 too short").arg(r.type));
    // Types without a row, or whose row has no check, pass once their size is long enough.
    return !kind || !kind->check || kind->check(r, limits, pixels, why);
}

// Walks the file once: header, signature and bounds first, then every record in order up to the
// end record, each checked against kRecordKinds. records, when given, gets views into emf's bytes,
// so emf must outlive them; header is written only on success.
bool checkAll(const QByteArray &emf, Header *header, QString *why, const Limits &limits, std::vector<Rec> *records)
{
    const auto *p = reinterpret_cast<const uchar *>(emf.constData());
    const qint64 n = emf.size();
    if (n < kHeaderMin)
        return fail(why, QStringLiteral("too short"));
    Rec h{p, qFromLittleEndian<quint32>(p), qFromLittleEndian<quint32>(p + 4)};
    if (h.type != EMR_HEADER || h.size < kHeaderMin || h.size % 4 != 0 || h.size > n)
        return fail(why, QStringLiteral("no header"));
    // Compared as a little-endian 32-bit value at offset 40 of the header.
    if (h.u32(40) != 0x464D4520)
        return fail(why, QStringLiteral("no signature"));
    // The header bounds are inclusive, so left 0 and right 99 give a width of 100.
    const qint64 w = qint64(h.i32(16)) - h.i32(8) + 1;
    const qint64 ht = qint64(h.i32(20)) - h.i32(12) + 1;
    if (w <= 0 || ht <= 0 || w > kMaxNaturalSide || ht > kMaxNaturalSide)
        return fail(why, QStringLiteral("bounds"));
    Header hd;
    hd.bounds = QRect(h.i32(8), h.i32(12), int(w), int(ht));
    hd.handles = h.u16(56);
    hd.device = QSize(h.i32(72), h.i32(76));
    hd.millimetres = QSize(h.i32(80), h.i32(84));
    qint64 at = 0;
    qint64 pixels = 0;
    // The walk starts at 0, so the header record is checked once more as the first record.
    while (at + 8 <= n) {
        Rec r{p + at, qFromLittleEndian<quint32>(p + at), qFromLittleEndian<quint32>(p + at + 4)};
        // Each record needs its 8-byte type and size, a size that is a multiple of 4 and that fits
        // in the bytes left; otherwise at could stall or run past the data.
        if (r.size < 8 || r.size % 4 != 0 || qint64(r.size) > n - at)
            return fail(why, QStringLiteral("record size at %1").arg(at));
        if (r.type == 0 || r.type > kMaxRecordType)
            return fail(why, QStringLiteral("record type at %1").arg(at));
        if (at > 0 && r.type == EMR_HEADER)
            return fail(why, QStringLiteral("second header"));
        if (!checkRecord(r, limits, &pixels, why))
            return false;
        if (records)
            records->push_back(r);
        // The end record finishes the walk; bytes after it are never examined, and a file without
        // one fails.
        if (r.type == EMR_EOF) {
            if (header)
                *header = hd;
            return true;
        }
        at += r.size;
    }
    return fail(why, QStringLiteral("no end record"));
}

QColor colorRef(quint32 c)
{
    // Stored colours keep red in the low byte, then green, then blue; the top byte is ignored.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Rejects any entry that is not finite or exceeds 1e9 in size, so drawing never meets infinite or
// huge coordinates; callers then skip the drawing or keep their old transform.
bool finite(const QTransform &t)
{
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double x : v)
        if (!std::isfinite(x) || std::abs(x) > 1e9)
            return false;
    return true;
}

// An entry of the object table: create records fill it, selectObject copies it into the state, and
// None marks a free or deleted slot.
struct Object {
    enum Kind { None, Pen, Brush, Font } kind = None;
    QPen pen;
    QBrush brush;
    QFont font;
    int fontHeight = 0;
    int escapement = 0;
};

// The drawing state that records change and saveDc and restoreDc save. Defaults: map mode 1 (scale
// 1 in matrix), a black pen of width 0, a white brush and odd-even filling.
struct DcState {
    int mapMode = 1;
    QPointF winOrg, vpOrg;
    QSizeF winExt{1, 1}, vpExt{1, 1};
    QTransform world;
    QPen pen{QColor(Qt::black), 0};
    QBrush brush{Qt::white};
    QFont font;
    int fontHeight = 0;
    int escapement = 0;
    QColor textColor{Qt::black};
    Qt::FillRule fillRule = Qt::OddEvenFill;
    quint32 textAlign = 0;
    QPointF cur;
};

class Player {
public:
    // The object table starts at the header's handle count, at least 1, and the timer starts here,
    // so maxMilliseconds counts from construction.
    Player(QPainter &p, const Header &h, const QTransform &base, const QRectF &area, const Limits &limits)
        : m_p(p), m_header(h), m_base(base), m_area(area), m_limits(limits), m_objects(std::max<quint32>(h.handles, 1))
    {
        m_state.font.setStyleStrategy(QFont::NoFontMerging);
        m_timer.start();
    }

    // Plays records that checkAll has already accepted, in order. Each record costs one unit of
    // work and drawing adds its own cost; false as soon as the budget runs out.
    bool play(const std::vector<Rec> &records)
    {
        for (const Rec &r : records) {
            if (!spend(1))
                return false;
            if (const RecordKind *kind = kindOf(r.type); kind && kind->play)
                (this->*kind->play)(r);
            if (m_over)
                return false;
        }
        return true;
    }

    // Every record type the player knows, one row each.
    static const RecordKind kRecordKinds[];

private:
    bool spend(double work)
    {
        // Work and time add up over the whole file, and m_over latches: once it is set, every
        // later spend fails and play stops.
        m_work += work;
        if (m_work > double(m_limits.maxWork) || m_timer.elapsed() > m_limits.maxMilliseconds)
            m_over = true;
        return !m_over;
    }

    // Logical to image coordinates.
    QTransform matrix() const
    {
        const DcState &s = m_state;
        double sx = 1, sy = 1;
        // Modes 7 and 8 divide the viewport extent by the window extent; mode 7 uses the smaller
        // magnitude on both axes with each axis keeping its sign, e.g. sx 2 and sy -3 become 2 and
        // -2. Modes 2 to 6 use fixed millimetres per logical unit times the header's pixels per
        // millimetre (96 per inch when the header lacks them), with y turned upward. Other modes
        // keep 1.
        switch (s.mapMode) {
        case 7:
        case 8:
            sx = s.vpExt.width() / s.winExt.width();
            sy = s.vpExt.height() / s.winExt.height();
            if (s.mapMode == 7) {
                const double k = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(k, sx);
                sy = std::copysign(k, sy);
            }
            break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: {
            // Indexed by map mode; the first two entries are never read.
            static const double mm[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
            const QSize dev = m_header.device, mil = m_header.millimetres;
            const double px = dev.width() > 0 && mil.width() > 0 ? double(dev.width()) / mil.width() : 96 / 25.4;
            const double py = dev.height() > 0 && mil.height() > 0 ? double(dev.height()) / mil.height() : 96 / 25.4;
            sx = mm[s.mapMode] * px;
            sy = -mm[s.mapMode] * py;
            break;
        }
        default:
            break;
        }
        // QTransform multiplies row vectors, so a point goes through the world transform first,
        // then the window origin, the scale, the viewport origin and finally m_base into image
        // pixels.
        return s.world * QTransform::fromTranslate(-s.winOrg.x(), -s.winOrg.y()) * QTransform::fromScale(sx, sy) *
               QTransform::fromTranslate(s.vpOrg.x(), s.vpOrg.y()) * m_base;
    }

    // The mean linear scale of t, used for pen widths and font sizes; a 2 by 3 scale gives
    // sqrt(6), about 2.45.
    double scaleOf(const QTransform &t) const { return std::sqrt(std::abs(t.determinant())); }

    QPointF pt(const Rec &r, quint32 off) const { return QPointF(r.i32(off), r.i32(off + 4)); }
    QRectF box(const Rec &r, quint32 off) const
    {
        // Normalised so a box given right to left or bottom to top still has a positive size.
        return QRectF(QPointF(r.i32(off), r.i32(off + 4)), QPointF(r.i32(off + 8), r.i32(off + 12))).normalized();
    }

    // Draws or, inside a path bracket, records a shape in logical units.
    void shape(const QPainterPath &path, bool fill, bool stroke)
    {
        const QTransform m = matrix();
        if (!finite(m))
            return;
        // Inside a path bracket the shape is stored in image coordinates in m_path, and nothing is
        // drawn until a fill, stroke or clip record.
        if (m_inPath) {
            m_path.addPath(m.map(path));
            return;
        }
        render(m.map(path), fill, stroke, scaleOf(m));
    }

    // Draws a path given in image coordinates.
    void render(const QPainterPath &dev, bool fill, bool stroke, double scale)
    {
        QPen pen = m_state.pen;
        // Widths below one pixel, width 0 included, draw one pixel wide; a pen wider than 4 ×
        // (width + height) of the area draws nothing.
        const double width = pen.style() == Qt::NoPen ? 0 : std::max(1.0, pen.widthF() * scale);
        if (width > 4 * (m_area.width() + m_area.height()))
            return;
        // The cost is the covered area for fills plus, for strokes, the path length times (pen
        // width + 1), each segment capped at the area's width + height, plus one per element.
        // Example: a 100-pixel line with a 3-pixel pen costs 100 × 4 + 2 = 402.
        const QRectF touched = dev.controlPointRect().adjusted(-width, -width, width, width) & m_area;
        double cost = fill ? touched.width() * touched.height() : 0;
        if (stroke && pen.style() != Qt::NoPen) {
            double length = 0;
            const double diag = m_area.width() + m_area.height();
            for (int i = 1; i < dev.elementCount(); ++i) {
                const QPointF a = dev.elementAt(i - 1), b = dev.elementAt(i);
                length += std::min(diag, std::hypot(b.x() - a.x(), b.y() - a.y()));
            }
            cost += length * (width + 1);
        }
        if (!spend(cost + dev.elementCount()))
            return;
        pen.setWidthF(width);
        // Cosmetic, because the width is already in pixels and the painter transform is reset to
        // identity below.
        pen.setCosmetic(true);
        m_p.save();
        // The path is already in image coordinates, so it is drawn with the identity; save and
        // restore keep this pen, brush and transform out of later records.
        m_p.setTransform(QTransform());
        m_p.setPen(stroke ? pen : QPen(Qt::NoPen));
        m_p.setBrush(fill ? m_state.brush : QBrush(Qt::NoBrush));
        QPainterPath path = dev;
        path.setFillRule(m_state.fillRule);
        m_p.drawPath(path);
        m_p.restore();
    }

    QPolygonF points(const Rec &r, quint32 off, quint32 count, bool small) const
    {
        QPolygonF poly;
        poly.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            if (small)
                poly << QPointF(r.i16(off + 4 * i), r.i16(off + 4 * i + 2));
            else
                poly << QPointF(r.i32(off + 8 * i), r.i32(off + 8 * i + 4));
        }
        return poly;
    }

    void bezier(QPainterPath &path, const QPolygonF &poly, int from)
    {
        // Takes control points three at a time from index from; points that do not fill a triple
        // are dropped, e.g. six points from 1 give one curve and leave points 4 and 5 unused.
        for (int i = from; i + 2 < poly.size(); i += 3)
            path.cubicTo(poly[i], poly[i + 1], poly[i + 2]);
    }

    void poly(const Rec &r)
    {
        const bool small = isPoly16(r.type);
        const quint32 count = r.u32(24);
        // One unit of work per point before anything is built.
        if (!spend(count))
            return;
        const QPolygonF pts = points(r, 28, count, small);
        if (pts.isEmpty())
            return;
        // Maps a 16-bit type onto its 32-bit twin, e.g. EMR_POLYLINE16 (87) becomes 87 - 85 + 2 =
        // 4, EMR_POLYLINE.
        const quint32 t = small ? r.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : r.type;
        QPainterPath path;
        switch (t) {
        case EMR_POLYGON:
            path.addPolygon(pts);
            path.closeSubpath();
            shape(path, true, true);
            return;
        case EMR_POLYLINE:
            path.addPolygon(pts);
            shape(path, false, true);
            return;
        case EMR_POLYBEZIER:
            path.moveTo(pts[0]);
            bezier(path, pts, 1);
            shape(path, false, true);
            return;
        // The "to" forms start at the current position and leave it at their last point, then go
        // through lineTo so that inside a bracket they continue the open figure.
        case EMR_POLYLINETO:
            path.moveTo(m_state.cur);
            for (const QPointF &q : pts)
                path.lineTo(q);
            m_state.cur = pts.last();
            lineTo(path);
            return;
        case EMR_POLYBEZIERTO:
            path.moveTo(m_state.cur);
            bezier(path, pts, 0);
            m_state.cur = path.currentPosition();
            lineTo(path);
            return;
        default:
            return;
        }
    }

    // Lines drawn from the current position continue the figure of an open
    // path bracket.
    void lineTo(const QPainterPath &path)
    {
        if (!m_inPath) {
            shape(path, false, true);
            return;
        }
        const QTransform m = matrix();
        if (!finite(m))
            return;
        const QPainterPath dev = m.map(path);
        // A new figure starts only when the path is empty or the segment does not begin where the
        // last one ended; otherwise the points join the figure, so closeFigure and fills treat
        // them as one outline.
        if (m_path.elementCount() == 0 || m_path.currentPosition() != dev.elementAt(0))
            m_path.moveTo(dev.elementAt(0));
        for (int i = 1; i < dev.elementCount(); ++i) {
            const QPainterPath::Element e = dev.elementAt(i);
            // A curve element comes with two data elements; the three go to cubicTo together and
            // are skipped over as one.
            if (e.isCurveTo() && i + 2 < dev.elementCount()) {
                m_path.cubicTo(e, dev.elementAt(i + 1), dev.elementAt(i + 2));
                i += 2;
            } else {
                m_path.lineTo(e);
            }
        }
    }

    void polyPoly(const Rec &r)
    {
        const bool small = isPoly16(r.type);
        const quint32 polys = r.u32(24), count = r.u32(28);
        // One unit of work per point and per polygon.
        if (!spend(double(count) + polys))
            return;
        const bool closed = r.type == EMR_POLYPOLYGON || r.type == EMR_POLYPOLYGON16;
        QPainterPath path;
        // The point data begins after the polys 4-byte counts, e.g. with 2 polygons the first
        // point is at 40.
        quint32 at = 32 + 4 * polys;
        for (quint32 i = 0; i < polys; ++i) {
            const quint32 n = r.u32(32 + 4 * i);
            const QPolygonF pts = points(r, at, n, small);
            // Advances 4 or 8 bytes per point, matching what checkPolyPoly summed.
            at += n * (small ? 4 : 8);
            path.addPolygon(pts);
            if (closed)
                path.closeSubpath();
        }
        // Polypolylines are only stroked; polypolygons are closed, filled and stroked.
        shape(path, closed, true);
    }

    void arc(const Rec &r)
    {
        const QRectF b = box(r, 8);
        if (b.isEmpty())
            return;
        const QPointF c = b.center();
        const QPointF s = pt(r, 24), e = pt(r, 32);
        // Angles run counterclockwise with y turned upward, and each offset is scaled by the other
        // side of the box so that points on a wide ellipse get their ellipse angle. Example: box
        // (0,0)-(100,100), start (100,50) and end (50,0) give 0 and 90 degrees.
        const double a0 = std::atan2(-(s.y() - c.y()) * b.width(), (s.x() - c.x()) * b.height()) * 180 / kPi;
        const double a1 = std::atan2(-(e.y() - c.y()) * b.width(), (e.x() - c.x()) * b.height()) * 180 / kPi;
        double sweep = a1 - a0;
        // The sweep lies in (0, 360], so equal start and end angles draw a whole ellipse.
        if (sweep <= 0)
            sweep += 360;
        QPainterPath path;
        // A pie starts at the centre, so arcTo adds the radius to the arc start; the other forms
        // start on the arc.
        if (r.type == EMR_PIE)
            path.moveTo(c);
        else
            path.arcMoveTo(b, a0);
        path.arcTo(b, a0, sweep);
        // The arc-to form draws a line from the current position to the arc start, then the arc,
        // and leaves the current position at the arc's end.
        if (r.type == EMR_ARCTO) {
            QPainterPath line;
            line.moveTo(m_state.cur);
            line.lineTo(path.elementAt(0));
            line.connectPath(path);
            m_state.cur = path.currentPosition();
            lineTo(line);
            return;
        }
        // Chords and pies are closed and filled; a plain arc is only stroked.
        if (r.type != EMR_ARC)
            path.closeSubpath();
        shape(path, r.type != EMR_ARC, true);
    }

    void selectObject(const Rec &r)
    {
        const quint32 index = r.u32(8);
        // Indices with the high bit set name built-in objects: 0 to 4 are brushes from white to
        // black, 5 is no brush, 6 and 7 white and black pens, 8 no pen; any other built-in is
        // ignored.
        if (index & 0x80000000u) {
            switch (index & 0x7FFFFFFFu) {
            case 0:
                m_state.brush = QBrush(Qt::white);
                break;
            case 1:
                m_state.brush = QBrush(QColor(192, 192, 192));
                break;
            case 2:
                m_state.brush = QBrush(QColor(128, 128, 128));
                break;
            case 3:
                m_state.brush = QBrush(QColor(64, 64, 64));
                break;
            case 4:
                m_state.brush = QBrush(Qt::black);
                break;
            case 5:
                m_state.brush = QBrush(Qt::NoBrush);
                break;
            case 6:
                m_state.pen = QPen(QColor(Qt::white), 0);
                break;
            case 7:
                m_state.pen = QPen(QColor(Qt::black), 0);
                break;
            case 8:
                m_state.pen = QPen(Qt::NoPen);
                break;
            default:
                break;
            }
            return;
        }
        // An index past the table, or a slot that is deleted or was never made, leaves the state
        // unchanged.
        if (index >= m_objects.size())
            return;
        const Object &o = m_objects[index];
        switch (o.kind) {
        case Object::Pen:
            m_state.pen = o.pen;
            break;
        case Object::Brush:
            m_state.brush = o.brush;
            break;
        case Object::Font:
            m_state.font = o.font;
            m_state.fontHeight = o.fontHeight;
            m_state.escapement = o.escapement;
            break;
        default:
            break;
        }
    }

    // The object table holds the header's count of handles; writers that
    // count short get the table grown up to the 16-bit handle range.
    Object *slot(quint32 index)
    {
        // Index 0 and indices past 0xFFFF are refused, so one record cannot grow the table without
        // bound.
        if (index == 0 || index > 0xFFFF)
            return nullptr;
        if (index >= m_objects.size())
            m_objects.resize(index + 1);
        return &m_objects[index];
    }

    static Qt::PenStyle penStyle(quint32 style)
    {
        // Only the low four bits choose the dash style; 5 draws no line and unknown values draw
        // solid lines.
        switch (style & 0xF) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        case 5:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
        }
    }

    static QPen makePen(quint32 style, qint64 width, quint32 colour)
    {
        QPen pen(colorRef(colour));
        pen.setStyle(penStyle(style));
        // Width is clamped to 0..1048576 logical units; render turns it into pixels later.
        pen.setWidthF(double(std::clamp<qint64>(width, 0, 1 << 20)));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

    static QBrush makeBrush(quint32 style, quint32 colour, quint32 hatch)
    {
        // Style 1 is no brush, style 2 a hatch chosen by index 0 to 5 (others solid), and anything
        // else a solid brush.
        if (style == 1)
            return QBrush(Qt::NoBrush);
        if (style == 2) {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            return QBrush(colorRef(colour), hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        }
        return QBrush(colorRef(colour));
    }

    void font(const Rec &r)
    {
        Object *o = slot(r.u32(8));
        if (!o)
            return;
        *o = Object();
        o->kind = Object::Font;
        // Height and escapement are kept beside the QFont because text derives the pixel size and
        // rotation from them when it draws.
        o->fontHeight = r.i32(12);
        o->escapement = r.i32(20);
        const qint32 weight = r.i32(28);
        // Weights from 600 up are bold; italic, underline and strike-out are single bytes at 32 to
        // 34, which the minimum size of 12 + 92 keeps inside the record.
        o->font.setBold(weight >= 600);
        o->font.setItalic(r.p[32] != 0);
        o->font.setUnderline(r.p[33] != 0);
        o->font.setStrikeOut(r.p[34] != 0);
        o->font.setStyleStrategy(QFont::NoFontMerging);
    }

    void text(const Rec &r)
    {
        const quint32 n = r.u32(44), off = r.u32(48);
        if (n == 0)
            return;
        const QTransform m = matrix();
        if (!finite(m))
            return;
        const double scale = scaleOf(m);
        // A height of 0 gives 12 pixels; INT32_MIN is treated as 0 since its magnitude does not
        // fit. Otherwise height times the transform scale is used, and sizes under 1 or over 1024
        // pixels draw nothing.
        const qint64 height = m_state.fontHeight == INT32_MIN ? 0 : std::abs(qint64(m_state.fontHeight));
        const double px = height == 0 ? 12 : height * scale;
        if (px < 1 || px > 1024)
            return;
        // Text is charged n × px², e.g. 10 characters at 20 pixels cost 4000.
        if (!spend(double(n) * px * px))
            return;
        QString s(int(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            s[i] = QChar(r.u16(off + 2 * i));
        // With bit 1 of the alignment set, text starts at the current position instead of the
        // record's reference point, and that position moves past the text afterwards.
        QPointF at = (m_state.textAlign & 1) ? m_state.cur : pt(r, 36);
        const QPointF dev = m.map(at);
        QFont f = m_state.font;
        f.setPixelSize(std::max(1, int(px)));
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(s);
        double dx = 0, dy = 0;
        // Alignment bits 2 and 4 together centre the text on the point, bit 2 alone right-aligns
        // it, otherwise the text starts at the point.
        switch (m_state.textAlign & 6) {
        case 6:
            dx = -w / 2;
            break;
        case 2:
            dx = -w;
            break;
        default:
            break;
        }
        // Bits 8 and 16 together put the baseline at the point, bit 8 alone the descent line,
        // otherwise the top of the text.
        switch (m_state.textAlign & 24) {
        case 24:
            break;
        case 8:
            dy = -fm.descent();
            break;
        default:
            dy = fm.ascent();
            break;
        }
        m_p.save();
        m_p.setTransform(QTransform());
        m_p.translate(dev);
        // Escapement is in tenths of a degree, counterclockwise, and QPainter rotates clockwise,
        // so the sign flips; 900 tilts the text 90 degrees upward.
        if (m_state.escapement)
            m_p.rotate(-(m_state.escapement % 3600) / 10.0);
        m_p.setFont(f);
        m_p.setPen(m_state.textColor);
        m_p.drawText(QPointF(dx, dy), s);
        m_p.restore();
        if (m_state.textAlign & 1)
            m_state.cur = m.inverted().map(dev + QPointF(w, 0));
    }

    void bitmap(const Rec &r)
    {
        quint32 f[5];
        bitmapFields(r, f);
        QRectF dest, src;
        const bool stretchDib = r.type == EMR_STRETCHDIBITS;
        if (r.type == EMR_BITBLT || r.type == EMR_STRETCHBLT) {
            dest = QRectF(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
            // Without a bitmap the blit fills the destination rectangle: one raster code uses the
            // current brush, two others black or white, and any other draws nothing. Pen and brush
            // are put back afterwards, so the fill leaves the state as it was.
            if (f[1] == 0) {
                const quint32 rop = r.u32(40);
                QBrush b = rop == 0x00F00021   ? m_state.brush
                           : rop == 0x00000042 ? QBrush(Qt::black)
                           : rop == 0x00FF0062 ? QBrush(Qt::white)
                                               : QBrush(Qt::NoBrush);
                if (b.style() == Qt::NoBrush)
                    return;
                QPainterPath path;
                path.addRect(dest.normalized());
                const QPen keep = m_state.pen;
                const QBrush keepBrush = m_state.brush;
                m_state.brush = b;
                shape(path, true, false);
                m_state.brush = keepBrush;
                m_state.pen = keep;
                return;
            }
            // A plain blit copies a source of the destination's size.
            const double sw = r.type == EMR_STRETCHBLT ? r.i32(100) : dest.width();
            const double sh = r.type == EMR_STRETCHBLT ? r.i32(104) : dest.height();
            src = QRectF(r.i32(44), r.i32(48), sw, sh);
        } else if (stretchDib) {
            dest = QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
            src = QRectF(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        } else {
            dest = QRectF(r.i32(24), r.i32(28), r.i32(40), r.i32(44));
            src = QRectF(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        }
        Dib d;
        // checkAll has accepted this record already; checking again fills d for decoding, and a
        // failure just skips the bitmap.
        if (!checkDib(r, f[0], f[1], f[2], f[3], f[4], m_limits, &d, nullptr))
            return;
        const QTransform m = matrix();
        if (!finite(m))
            return;
        const QRectF devRect = m.mapRect(dest.normalized()) & m_area;
        // One unit per bitmap pixel plus the destination area that lies inside the image.
        if (!spend(double(d.width) * std::abs(double(d.height)) + devRect.width() * devRect.height()))
            return;
        const QImage img = decodeDib(r, f[0], f[2], f[4], d);
        if (img.isNull())
            return;
        // An empty source rectangle falls back to the whole decoded image.
        if (src.isEmpty())
            src = QRectF(img.rect());
        m_p.save();
        // Drawn through the logical transform, so scaling, flips and world transforms apply to
        // bitmaps too.
        m_p.setTransform(m);
        m_p.drawImage(dest.normalized(), img, src.normalized());
        m_p.restore();
    }

    void setWindowExt(const Rec &r)
    {
        // Zero extents are ignored so the divisions in matrix never divide by 0.
        if (r.i32(8) != 0 && r.i32(12) != 0)
            m_state.winExt = QSizeF(r.i32(8), r.i32(12));
    }

    void setWindowOrg(const Rec &r) { m_state.winOrg = pt(r, 8); }

    void setViewportExt(const Rec &r)
    {
        if (r.i32(8) != 0 && r.i32(12) != 0)
            m_state.vpExt = QSizeF(r.i32(8), r.i32(12));
    }

    void setViewportOrg(const Rec &r) { m_state.vpOrg = pt(r, 8); }

    void setMapMode(const Rec &r)
    {
        // Only modes 1 to 8 are taken; matrix treats mode 1 like any unlisted mode, with scale 1.
        if (r.u32(8) >= 1 && r.u32(8) <= 8)
            m_state.mapMode = int(r.u32(8));
    }

    // Value 2 selects winding filling; any other value selects odd-even.
    void setPolyFillMode(const Rec &r) { m_state.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; }
    void setTextAlign(const Rec &r) { m_state.textAlign = r.u32(8); }
    void setTextColor(const Rec &r) { m_state.textColor = colorRef(r.u32(8)); }

    void moveTo(const Rec &r)
    {
        m_state.cur = pt(r, 8);
        // Inside a bracket a move starts a new figure in m_path, in image coordinates.
        if (m_inPath) {
            const QTransform m = matrix();
            if (finite(m))
                m_path.moveTo(m.map(m_state.cur));
        }
    }

    void lineToPoint(const Rec &r)
    {
        QPainterPath path;
        path.moveTo(m_state.cur);
        m_state.cur = pt(r, 8);
        path.lineTo(m_state.cur);
        lineTo(path);
    }

    void intersectClipRect(const Rec &r)
    {
        const QTransform m = matrix();
        if (!finite(m))
            return;
        // The logical rectangle is set under the logical transform, then the painter goes back to
        // identity, which render and text expect; the clip intersects with any clip already set.
        m_p.setTransform(m);
        m_p.setClipRect(box(r, 8), m_p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        m_p.setTransform(QTransform());
    }

    void selectClipRegion(const Rec &r)
    {
        // Only a zero-size region with mode 5 is acted on, turning clipping off; every other
        // region record changes nothing.
        if (r.u32(8) == 0 && r.u32(12) == 5) // an empty region copied: no clipping
            m_p.setClipping(false);
    }

    void saveDc(const Rec &)
    {
        // Saves past kMaxSaveDepth levels are ignored; each saved state is paired with a painter
        // save, so a restore brings back the clip too.
        if (m_saved.size() < kMaxSaveDepth) {
            m_saved.push_back(m_state);
            m_p.save();
        }
    }

    void restoreDc(const Rec &r)
    {
        const qint32 rel = r.i32(8);
        // A negative value pops that many levels; a positive one names an absolute level. With 3
        // saved, -1 pops 1 and 2 pops 3 - 2 + 1 = 2, leaving one. A request for no levels or more
        // than are saved is ignored.
        qint64 levels = rel < 0 ? -qint64(rel) : qint64(m_saved.size()) - rel + 1;
        if (levels <= 0 || levels > qint64(m_saved.size()))
            return;
        while (levels-- > 0) {
            m_state = m_saved.back();
            m_saved.pop_back();
            m_p.restore();
        }
    }

    void worldTransform(const Rec &r)
    {
        DcState &s = m_state;
        // Six floats from 8 to 28 in the order m11, m12, m21, m22, dx, dy.
        const QTransform t(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
        if (r.type == EMR_SETWORLDTRANSFORM) {
            if (finite(t))
                s.world = t;
            return;
        }
        // Mode 1 resets, 2 applies t before the current world transform, 3 after it, 4 replaces
        // it; other modes keep it. A non-finite result is ignored.
        const quint32 mode = r.u32(32);
        QTransform next = s.world;
        if (mode == 1)
            next = QTransform();
        else if (mode == 2)
            next = t * s.world;
        else if (mode == 3)
            next = s.world * t;
        else if (mode == 4)
            next = t;
        if (finite(next))
            s.world = next;
    }

    void createPen(const Rec &r)
    {
        if (Object *o = slot(r.u32(8))) {
            *o = Object();
            o->kind = Object::Pen;
            o->pen = makePen(r.u32(12), r.i32(16), r.u32(24));
        }
    }

    void extCreatePen(const Rec &r)
    {
        if (Object *o = slot(r.u32(8))) {
            *o = Object();
            o->kind = Object::Pen;
            // The width is read unsigned here and clamped by makePen, so widths above 2^20 are
            // capped.
            o->pen = makePen(r.u32(28), r.u32(32), r.u32(40));
        }
    }

    void createBrush(const Rec &r)
    {
        if (Object *o = slot(r.u32(8))) {
            *o = Object();
            o->kind = Object::Brush;
            o->brush = makeBrush(r.u32(12), r.u32(16), r.u32(20));
        }
    }

    void deleteObject(const Rec &r)
    {
        // Deleting clears the slot to None; a pen, brush or font already copied into the state
        // stays in use.
        if (Object *o = slot(r.u32(8)))
            *o = Object();
    }

    void rectangle(const Rec &r)
    {
        QPainterPath path;
        path.addRect(box(r, 8));
        shape(path, true, true);
    }

    void ellipse(const Rec &r)
    {
        QPainterPath path;
        path.addEllipse(box(r, 8));
        shape(path, true, true);
    }

    void roundRect(const Rec &r)
    {
        QPainterPath path;
        // The corner fields at 24 and 28 give the full ellipse width and height, halved for Qt's
        // radii.
        path.addRoundedRect(box(r, 8), std::abs(r.i32(24)) / 2.0, std::abs(r.i32(28)) / 2.0);
        shape(path, true, true);
    }

    void beginPath(const Rec &)
    {
        m_inPath = true;
        // A new bracket discards any path left from an earlier one.
        m_path = QPainterPath();
    }

    // m_path is kept for a following fill, stroke or clip record.
    void endPath(const Rec &) { m_inPath = false; }

    void abortPath(const Rec &)
    {
        m_inPath = false;
        m_path = QPainterPath();
    }

    void closeFigure(const Rec &)
    {
        if (m_inPath)
            m_path.closeSubpath();
    }

    // Fill, stroke or both of the path of a closed bracket.
    void paintPath(const Rec &r)
    {
        // Paint records inside an open bracket are ignored; after painting the path is consumed,
        // so a second paint record draws nothing.
        if (m_inPath)
            return;
        const QTransform m = matrix();
        // Fill-path only fills, stroke-path only strokes, the combined record does both; m_path is
        // already in image coordinates, so the current transform gives only the scale for the pen
        // width (1 when it is not finite).
        render(m_path, r.type != EMR_STROKEPATH, r.type != EMR_FILLPATH, finite(m) ? scaleOf(m) : 1);
        m_path = QPainterPath();
    }

    void selectClipPath(const Rec &)
    {
        // Uses the path of a closed bracket as the clip, intersected with any existing clip, and
        // consumes it.
        if (!m_inPath && !m_path.isEmpty()) {
            m_p.setTransform(QTransform());
            m_p.setClipPath(m_path, m_p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            m_path = QPainterPath();
        }
    }

    QPainter &m_p;
    const Header &m_header;
    QTransform m_base;
    QRectF m_area;
    const Limits &m_limits;
    std::vector<Object> m_objects;
    DcState m_state;
    std::vector<DcState> m_saved;
    QPainterPath m_path;
    bool m_inPath = false;
    double m_work = 0;
    bool m_over = false;
    QElapsedTimer m_timer;
};

// clang-format off
const RecordKind Player::kRecordKinds[] = {
    {EMR_POLYBEZIER,             28,      checkPoly,     &Player::poly},
    {EMR_POLYGON,                28,      checkPoly,     &Player::poly},
    {EMR_POLYLINE,               28,      checkPoly,     &Player::poly},
    {EMR_POLYBEZIERTO,           28,      checkPoly,     &Player::poly},
    {EMR_POLYLINETO,             28,      checkPoly,     &Player::poly},
    {EMR_POLYBEZIER16,           28,      checkPoly,     &Player::poly},
    {EMR_POLYGON16,              28,      checkPoly,     &Player::poly},
    {EMR_POLYLINE16,             28,      checkPoly,     &Player::poly},
    {EMR_POLYBEZIERTO16,         28,      checkPoly,     &Player::poly},
    {EMR_POLYLINETO16,           28,      checkPoly,     &Player::poly},
    {EMR_POLYPOLYLINE,           32,      checkPolyPoly, &Player::polyPoly},
    {EMR_POLYPOLYGON,            32,      checkPolyPoly, &Player::polyPoly},
    {EMR_POLYPOLYLINE16,         32,      checkPolyPoly, &Player::polyPoly},
    {EMR_POLYPOLYGON16,          32,      checkPolyPoly, &Player::polyPoly},
    {EMR_SETWINDOWEXTEX,         16,      nullptr,       &Player::setWindowExt},
    {EMR_SETWINDOWORGEX,         16,      nullptr,       &Player::setWindowOrg},
    {EMR_SETVIEWPORTEXTEX,       16,      nullptr,       &Player::setViewportExt},
    {EMR_SETVIEWPORTORGEX,       16,      nullptr,       &Player::setViewportOrg},
    {EMR_MOVETOEX,               16,      nullptr,       &Player::moveTo},
    {EMR_LINETO,                 16,      nullptr,       &Player::lineToPoint},
    {EMR_SETMAPMODE,             12,      nullptr,       &Player::setMapMode},
    {EMR_SETBKMODE,              12,      nullptr,       nullptr},
    {EMR_SETPOLYFILLMODE,        12,      nullptr,       &Player::setPolyFillMode},
    {EMR_SETTEXTALIGN,           12,      nullptr,       &Player::setTextAlign},
    {EMR_SETTEXTCOLOR,           12,      nullptr,       &Player::setTextColor},
    {EMR_SETBKCOLOR,             12,      nullptr,       nullptr},
    {EMR_SAVEDC,                 8,       nullptr,       &Player::saveDc},
    {EMR_RESTOREDC,              12,      nullptr,       &Player::restoreDc},
    {EMR_SELECTOBJECT,           12,      nullptr,       &Player::selectObject},
    {EMR_DELETEOBJECT,           12,      nullptr,       &Player::deleteObject},
    {EMR_INTERSECTCLIPRECT,      24,      nullptr,       &Player::intersectClipRect},
    {EMR_EXTSELECTCLIPRGN,       16,      nullptr,       &Player::selectClipRegion},
    {EMR_SELECTCLIPPATH,         12,      nullptr,       &Player::selectClipPath},
    {EMR_ELLIPSE,                24,      nullptr,       &Player::ellipse},
    {EMR_RECTANGLE,              24,      nullptr,       &Player::rectangle},
    {EMR_ROUNDRECT,              32,      nullptr,       &Player::roundRect},
    {EMR_ARC,                    40,      nullptr,       &Player::arc},
    {EMR_CHORD,                  40,      nullptr,       &Player::arc},
    {EMR_PIE,                    40,      nullptr,       &Player::arc},
    {EMR_ARCTO,                  40,      nullptr,       &Player::arc},
    {EMR_SETWORLDTRANSFORM,      32,      nullptr,       &Player::worldTransform},
    {EMR_MODIFYWORLDTRANSFORM,   36,      nullptr,       &Player::worldTransform},
    {EMR_CREATEPEN,              28,      nullptr,       &Player::createPen},
    {EMR_EXTCREATEPEN,           52,      checkExtPen,   &Player::extCreatePen},
    {EMR_CREATEBRUSHINDIRECT,    24,      nullptr,       &Player::createBrush},
    {EMR_EXTCREATEFONTINDIRECTW, 12 + 92, nullptr,       &Player::font},
    {EMR_EXTTEXTOUTW,            76,      checkText,     &Player::text},
    {EMR_BEGINPATH,              8,       nullptr,       &Player::beginPath},
    {EMR_ENDPATH,                8,       nullptr,       &Player::endPath},
    {EMR_ABORTPATH,              8,       nullptr,       &Player::abortPath},
    {EMR_CLOSEFIGURE,            8,       nullptr,       &Player::closeFigure},
    {EMR_FILLPATH,               8,       nullptr,       &Player::paintPath},
    {EMR_STROKEPATH,             8,       nullptr,       &Player::paintPath},
    {EMR_STROKEANDFILLPATH,      8,       nullptr,       &Player::paintPath},
    {EMR_BITBLT,                 100,     checkBitmap,   &Player::bitmap},
    {EMR_STRETCHBLT,             108,     checkBitmap,   &Player::bitmap},
    {EMR_SETDIBITSTODEVICE,      76,      checkBitmap,   &Player::bitmap},
    {EMR_STRETCHDIBITS,          80,      checkBitmap,   &Player::bitmap},
};
// clang-format on

const RecordKind *kindOf(quint32 type)
{
    // Built once on first use: an array indexed by record type that points at its row, null for
    // types without one.
    static const auto byType = [] {
        std::array<const RecordKind *, kMaxRecordType + 1> index{};
        for (const RecordKind &kind : Player::kRecordKinds)
            index[kind.type] = &kind;
        return index;
    }();
    // Types above kMaxRecordType have no row.
    return type < byType.size() ? byType[type] : nullptr;
}

} // namespace

bool Check(const QByteArray &emf, Header *header, QString *why, const Limits &limits)
{
    // Validates the whole file without drawing; why gets the reason for the first failure.
    return checkAll(emf, header, why, limits, nullptr);
}

QImage Render(const QByteArray &emf, const Limits &limits)
{
    Header h;
    std::vector<Rec> records;
    if (!checkAll(emf, &h, nullptr, limits, &records))
        return {};
    const QSize natural = h.bounds.size();
    // Scales the natural size down so its longer side fits maxImageSide, never up, e.g. 2000 ×
    // 1000 with a limit of 500 gives k = 0.25 and a 500 × 250 image.
    const double k = std::min(1.0, double(limits.maxImageSide) / std::max(natural.width(), natural.height()));
    const QSize size(std::max(1, int(natural.width() * k)), std::max(1, int(natural.height() * k)));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    // Starts transparent, so parts the file does not paint stay see-through.
    img.fill(Qt::transparent);
    // Moves the bounds' top-left corner to 0,0 and scales logical bounds units to image pixels;
    // matrix applies this as m_base last.
    const QTransform base =
        QTransform::fromTranslate(-h.bounds.left(), -h.bounds.top()) *
        QTransform::fromScale(double(size.width()) / natural.width(), double(size.height()) / natural.height());
    bool ok;
    {
        // The painter lives in its own block so painting ends before img is returned.
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        Player player(p, h, base, QRectF(img.rect()), limits);
        ok = player.play(records);
    }
    // A file that ran out of its work or time budget yields a null image, never a partial one.
    return ok ? img : QImage();
}

} // namespace scada::EmfPlayer
