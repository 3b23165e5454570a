/*
 * Holds picture graphics as their original file bytes and turns them into a QImage only when size,
 * validity, drawing or an image is first asked for. decode() runs once per graphic, and again
 * after assignment: bitmaps and icons go through Qt's image readers with a pixel cap, metafiles
 * are checked and rendered by EmfPlayer, and the result is cached in mutable members. The free
 * reader functions cut a BMP or EMF out of a ByteReader using the length that the file's own
 * header gives. The Emf namespace builds small metafiles byte by byte: a 108-byte header, the
 * records, then a fixed 20-byte end record, with the header's byte total and record count worked
 * out from the finished records.
 */
#include "pictures/Graphic.h"

#include "common/ByteStream.h"
#include "common/Colour.h"
#include "common/Errors.h"

#include "pictures/EmfPlayer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace scada {

namespace {
// Reads a little-endian 32-bit value; an offset whose four bytes are not all present yields 0,
// which the header checks below treat as a failing value instead of reading past the array.
uint32_t le32(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}

// Every field of the BMP and EMF streams built below goes through put32 or put16, so the output
// byte order does not depend on the host.
void put32(QByteArray &b, uint32_t v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void put16(QByteArray &b, uint16_t v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
// A bitmap or icon decoded by Qt's readers, refused when its header asks
// for more pixels than a picture object ever shows.
QImage readImage(const QByteArray &bytes, const char *format)
{
    // The header size is read first, so an image claiming more than 8M pixels (4096 x 4096 is
    // already twice that) is refused before any pixel memory is allocated; the 64 MB allocation
    // limit is a second cap inside Qt's decoder.
    constexpr qint64 kMaxPixels = 8 * 1024 * 1024;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(64);
    const QSize s = reader.size();
    if (!s.isValid() || qint64(s.width()) * s.height() > kMaxPixels)
        return {};
    return reader.read();
}
} // namespace

Graphic::Graphic() = default;
Graphic::Graphic(Kind kind, QByteArray bytes) : m_kind(kind), m_bytes(std::move(bytes)) {}
// Only the kind and the bytes are copied; the copy starts undecoded and decodes again on first
// use.
Graphic::Graphic(const Graphic &other) : m_kind(other.m_kind), m_bytes(other.m_bytes) {}
Graphic &Graphic::operator=(const Graphic &other)
{
    // New bytes must drop the cached image and size, otherwise decode() would keep returning the
    // picture of the previous bytes.
    if (this != &other) {
        m_kind = other.m_kind;
        m_bytes = other.m_bytes;
        m_decoded = false;
        m_image = QImage();
        m_emfSize = QSize();
    }
    return *this;
}
Graphic::~Graphic() = default;

Graphic Graphic::fromImage(const QImage &img)
{
    return Graphic(Bitmap, encodeBmp(img));
}

const char *Graphic::kindName() const
{
    switch (m_kind) {
    case Bitmap:
        return "bitmap";
    case Metafile:
        return "metafile";
    case Icon:
        return "icon";
    default:
        return "none";
    }
}

void Graphic::decode() const
{
    if (m_decoded)
        return;
    // The flag is set before decoding, so bytes that fail to decode are tried once only and later
    // calls get the cached null image at once.
    m_decoded = true;
    if (isEmpty())
        return;
    if (m_kind == Bitmap) {
        m_image = readImage(m_bytes, "BMP");
    } else if (m_kind == Icon) {
        m_image = readImage(m_bytes, "ICO");
    } else if (m_kind == Metafile) {
        // checked as a whole and rendered once within a budget; a metafile
        // that is not sound or does not finish in time is not valid
        EmfPlayer::Header h;
        // Render is only reached for a metafile that passed Check; m_emfSize stays invalid unless
        // the render produced an image, so a failed metafile reports no size.
        if (!EmfPlayer::Check(m_bytes, &h))
            return;
        m_image = EmfPlayer::Render(m_bytes);
        if (!m_image.isNull())
            m_emfSize = h.bounds.size();
    }
}

bool Graphic::isValid() const
{
    decode();
    return !m_image.isNull();
}

QSize Graphic::size() const
{
    decode();
    // A metafile's natural size is the extent of its header bounds, not the rendered image, which
    // Render may have scaled down to fit maxImageSide.
    if (m_kind == Metafile && m_emfSize.isValid())
        return m_emfSize;
    if (!m_image.isNull())
        return m_image.size();
    return {};
}

void Graphic::draw(QPainter &p, const QRectF &target) const
{
    decode();
    if (!m_image.isNull())
        p.drawImage(target, m_image);
}

QImage Graphic::toImage() const
{
    decode();
    return m_image;
}

bool peekEmfHeader(const ByteReader &r)
{
    // 52 bytes reach the total-length field at offset 48; type 1 at offset 0 marks the header
    // record and offset 40 holds the " EMF" signature that header() below writes.
    const QByteArray h = r.peekBytes(52);
    return h.size() == 52 && le32(h, 0) == 1 && h.mid(40, 4) == " EMF";
}

bool peekBmpHeader(const ByteReader &r)
{
    return r.peekBytes(2) == "BM";
}

QByteArray readEmf(ByteReader &r)
{
    if (!peekEmfHeader(r))
        throw EReadError(QStringLiteral("Invalid metafile"));
    const QByteArray h = r.peekBytes(52);
    // n is the whole metafile's byte count; it must cover at least the 52 bytes just peeked and
    // must not run past the stream, else nothing is consumed and EReadError is thrown.
    const uint32_t n = le32(h, 48);
    if (n < 52 || qsizetype(n) > r.remaining())
        throw EReadError(QStringLiteral("Invalid metafile length"));
    return r.bytes(qsizetype(n));
}

QByteArray readBmp(ByteReader &r)
{
    const QByteArray h = r.peekBytes(14);
    if (h.size() < 14 || !h.startsWith("BM"))
        throw EReadError(QStringLiteral("Bitmap image is not valid"));
    // Offset 2 of the file header holds the file size; 26 is the 14-byte file header plus the
    // smallest 12-byte info header.
    const uint32_t n = le32(h, 2);
    if (n < 14 + 12 || qsizetype(n) > r.remaining())
        throw EReadError(QStringLiteral("Bitmap image is not valid"));
    return r.bytes(qsizetype(n));
}

QByteArray encodeBmp(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Rows of 3-byte pixels are padded to a multiple of four bytes: a width of 5 gives 15 bytes,
    // rounded to 16, one pad byte per row.
    const int stride = ((w * 3) + 3) & ~3;
    const uint32_t bits = uint32_t(stride) * uint32_t(h);
    QByteArray b;
    b.reserve(54 + int(bits));
    b.append("BM");
    // File header (size 54 plus pixel bytes, pixels at offset 54), then a 40-byte info header with
    // one plane, 24 bits per pixel and no compression.
    put32(b, 54 + bits);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(w));
    put32(b, uint32_t(h));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, bits);
    put32(b, 3780);
    put32(b, 3780);
    put32(b, 0);
    put32(b, 0);
    // A positive height means bottom-up rows, so the last scan line is written first; each pixel
    // goes out as blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        qsizetype start = b.size();
        for (int x = 0; x < w; ++x) {
            b.append(char(qBlue(line[x])));
            b.append(char(qGreen(line[x])));
            b.append(char(qRed(line[x])));
        }
        while (b.size() - start < stride)
            b.append('\0');
    }
    return b;
}

namespace Emf {

namespace {
QByteArray header(int width, int height, uint32_t totalBytes, uint32_t records)
{
    // Sizes below 1 are raised to 1 so the inclusive bounds w-1 and h-1 are never negative.
    const int w = qMax(1, width), h = qMax(1, height);
    QByteArray b;
    put32(b, 1);   // EMR_HEADER
    put32(b, 108); // header size
    put32(b, 0);
    put32(b, 0);
    put32(b, uint32_t(w - 1));
    put32(b, uint32_t(h - 1));
    // frame in 0.01 mm at 96 pixels per inch
    put32(b, 0);
    put32(b, 0);
    // A width of 96 pixels gives 2540 hundredths of a millimetre, one inch.
    put32(b, uint32_t(qint64(w) * 2540 / 96));
    put32(b, uint32_t(qint64(h) * 2540 / 96));
    put32(b, 0x464D4520); // " EMF"
    put32(b, 0x10000);
    put32(b, totalBytes);
    put32(b, records);
    put16(b, 1); // handles
    put16(b, 0);
    put32(b, 0); // description
    put32(b, 0);
    put32(b, 0);    // palette entries
    put32(b, 1024); // reference device in pixels
    put32(b, 768);
    put32(b, 271); // and millimetres
    put32(b, 203);
    put32(b, 0); // pixel format
    put32(b, 0);
    put32(b, 0); // OpenGL
    put32(b, 270933);
    put32(b, 203200);
    return b;
}

QByteArray eof()
{
    QByteArray b;
    put32(b, 14);
    put32(b, 20);
    put32(b, 0);
    put32(b, 16);
    put32(b, 20);
    return b;
}
} // namespace

QByteArray blank(int width, int height)
{
    const QByteArray end = eof();
    // Header and end record only: 108 + 20 = 128 bytes, two records.
    return header(width, height, uint32_t(108 + end.size()), 2) + end;
}

QByteArray fromImage(const QImage &src, int width, int height)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    const QByteArray bmp = encodeBmp(img);
    // The 40-byte info header and the pixel rows are lifted out of the BMP that encodeBmp built,
    // skipping its 14-byte file header.
    const QByteArray info = bmp.mid(14, 40);
    const QByteArray bits = bmp.mid(54);
    const int w = qMax(1, width), h = qMax(1, height);
    QByteArray rec;
    // The fixed part is 80 bytes, the info header follows at offset 80 and the pixels at 120; a 2
    // x 1 image has 8 pixel bytes, giving a 128-byte record and a 256-byte metafile.
    const uint32_t size = 80 + uint32_t(info.size()) + uint32_t(bits.size());
    put32(rec, 81); // EMR_STRETCHDIBITS
    put32(rec, size);
    put32(rec, 0);
    put32(rec, 0);
    put32(rec, uint32_t(w - 1));
    put32(rec, uint32_t(h - 1));
    put32(rec, 0); // xDest, yDest
    put32(rec, 0);
    put32(rec, 0); // xSrc, ySrc
    put32(rec, 0);
    // The source extent is the whole image while the destination extent (the last two fields) is
    // the w x h frame, so the image is stretched over the frame.
    put32(rec, uint32_t(img.width()));
    put32(rec, uint32_t(img.height()));
    put32(rec, 80); // offBmiSrc
    put32(rec, uint32_t(info.size()));
    put32(rec, 80 + uint32_t(info.size()));
    put32(rec, uint32_t(bits.size()));
    put32(rec, 0);          // DIB_RGB_COLORS
    put32(rec, 0x00CC0020); // SRCCOPY
    put32(rec, uint32_t(w));
    put32(rec, uint32_t(h));
    rec += info;
    rec += bits;
    const QByteArray end = eof();
    return header(width, height, uint32_t(108 + rec.size() + end.size()), 3) + rec + end;
}

Writer::Writer(int width, int height) : m_width(qMax(1, width)), m_height(qMax(1, height)) {}

void Writer::record(uint32_t type, const QByteArray &body)
{
    // Each record starts with its type and its total size including these 8 bytes; m_count feeds
    // the record count in finish().
    put32(m_records, type);
    put32(m_records, uint32_t(8 + body.size()));
    m_records += body;
    ++m_count;
}

// Handles 1 (pen) and 2 (brush): a new object replaces the old one, which is
// deselected by selecting the stock object and deleted.
void Writer::select(uint32_t type, uint32_t handle, const QByteArray &body)
{
    // has tells whether the slot already holds an object; the old one is first deselected by
    // selecting a stock object, so it is not deleted while selected and its handle can carry the
    // new object.
    bool &has = handle == 1 ? m_hasPen : m_hasBrush;
    if (has) {
        QByteArray stock;
        put32(stock, handle == 1 ? 0x80000007u : 0x80000000u); // BLACK_PEN, WHITE_BRUSH
        record(37, stock);
        QByteArray del;
        put32(del, handle);
        record(40, del);
    }
    QByteArray b;
    put32(b, handle);
    b += body;
    record(type, b);
    QByteArray sel;
    put32(sel, handle);
    record(37, sel);
    has = true;
}

void Writer::pen(uint32_t colour, int width)
{
    QByteArray b;
    put32(b, 0); // PS_SOLID
    // Negative widths become 0 and the colour's top byte is masked off.
    put32(b, uint32_t(qMax(0, width)));
    put32(b, 0);
    put32(b, colour & 0xFFFFFF);
    select(38, 1, b);
}

void Writer::brush(uint32_t colour)
{
    QByteArray b;
    put32(b, colour == clNone ? 1 : 0); // BS_NULL or BS_SOLID
    put32(b, colour == clNone ? 0 : colour & 0xFFFFFF);
    put32(b, 0);
    select(39, 2, b);
}

void Writer::poly(uint32_t type, const QList<QPoint> &points)
{
    // Bounds are a union of 1x1 cells, so right and bottom equal the largest coordinates: points
    // (2,3) and (10,7) give 2,3,10,7.
    QRect bounds;
    for (const QPoint &p : points)
        bounds |= QRect(p, QSize(1, 1));
    QByteArray b;
    put32(b, uint32_t(bounds.left()));
    put32(b, uint32_t(bounds.top()));
    put32(b, uint32_t(bounds.right()));
    put32(b, uint32_t(bounds.bottom()));
    put32(b, uint32_t(points.size()));
    // Each coordinate is cut to a signed 16-bit value, so callers keep points within
    // -32768..32767.
    for (const QPoint &p : points) {
        put16(b, uint16_t(int16_t(p.x())));
        put16(b, uint16_t(int16_t(p.y())));
    }
    record(type, b);
}

void Writer::polyline(const QList<QPoint> &points)
{
    poly(87, points); // EMR_POLYLINE16
}

void Writer::polygon(const QList<QPoint> &points)
{
    poly(86, points); // EMR_POLYGON16
}

namespace {
QByteArray box(const QRect &r)
{
    QByteArray b;
    put32(b, uint32_t(r.left()));
    put32(b, uint32_t(r.top()));
    // Unlike the header bounds, right and bottom here are left + width and top + height, one past
    // r's last pixel.
    put32(b, uint32_t(r.left() + r.width()));
    put32(b, uint32_t(r.top() + r.height()));
    return b;
}
} // namespace

void Writer::rectangle(const QRect &r)
{
    record(43, box(r));
}

void Writer::ellipse(const QRect &r)
{
    record(42, box(r));
}

QByteArray Writer::finish() const
{
    const QByteArray end = eof();
    // The record count adds the header and the end record to the drawing records.
    QByteArray h = header(m_width, m_height, uint32_t(108 + m_records.size() + end.size()), m_count + 2);
    // handles: the two object slots and the reserved zero handle
    h[56] = char(3);
    return h + m_records + end;
}

} // namespace Emf

} // namespace scada
