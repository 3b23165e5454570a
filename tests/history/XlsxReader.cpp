/*
 * Reads an .xlsx file back into memory so tests can check it. readZip walks the zip central
 * directory and returns each entry's bytes, either stored or raw-deflated through zlib.
 * readWorkbook then parses the workbook relationships, shared strings, cell styles, sheet list and
 * each worksheet from those bytes. Relationship targets, shared strings and style formats are
 * gathered before any worksheet, because cells refer to them by id or index. Problems found along
 * the way throw std::runtime_error instead of returning a partial result.
 */
#include "history/XlsxReader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <stdexcept>
#include <zlib.h>

namespace testxlsx {

namespace {

// Little-endian read, as zip headers store their fields. The bounds check makes an offset taken
// from a corrupt header throw instead of reading outside the buffer.
quint32 u32(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        throw std::runtime_error("zip: read past end");
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 u16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        throw std::runtime_error("zip: read past end");
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// Inflates a raw deflate stream (negative window bits: no zlib header or checksum, as zip stores
// it) in one Z_FINISH call. The output buffer is sized exactly to the uncompressed size from the
// central directory, so a stream that fails, runs longer or ends short of that size throws.
QByteArray inflateRaw(const QByteArray &in, quint32 expected)
{
    QByteArray out(qsizetype(expected), '\0');
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("zip: inflateInit2 failed");
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    // Called before the result check so the zlib state is released on the throwing path too.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || zs.total_out != expected)
        throw std::runtime_error("zip: bad deflate stream");
    return out;
}

// Gives an empty string for a missing attribute. Callers rely on this: an absent cell type counts
// as a number and an absent style as index 0.
QString attr(const QXmlStreamReader &x, const char *name)
{
    return x.attributes().value(QLatin1String(name)).toString();
}

// "BC12" -> (12, 55)
std::pair<int, int> cellRef(const QString &ref)
{
    // Leading letters form a bijective base-26 column, case-insensitive: B then C gives 2*26+3 =
    // 55. The rest must parse as the row; no letters (col 0) or no number throws.
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    if (!ok || col == 0)
        throw std::runtime_error("xlsx: bad cell reference");
    return {row, col};
}

// Text of the current element's <t> children (plain or rich text).
QString collectText(QXmlStreamReader &x, const QString &endTag)
{
    // Expects the reader on the start tag and consumes up to the matching end tag. Every <t> on
    // the way is appended, so rich-text runs join into one string.
    QString text;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            text += x.readElementText();
        else if (x.isEndElement() && x.name() == endTag)
            break;
    }
    return text;
}

QByteArray entry(const QMap<QString, QByteArray> &zip, const QString &name)
{
    auto it = zip.find(name);
    if (it == zip.end())
        throw std::runtime_error(("xlsx: missing " + name).toStdString());
    return *it;
}

} // namespace

// A missing or empty row gives an empty list. Otherwise columns run from 1 to the row's last key,
// and QMap::value fills gaps with empty strings: cells at columns 1 and 3 give ["a", "", "c"].
QStringList Sheet::row(int r) const
{
    QStringList out;
    const auto it = cells.find(r);
    if (it == cells.end() || it->isEmpty())
        return out;
    for (int c = 1; c <= it->lastKey(); ++c)
        out.append(it->value(c));
    return out;
}

// The whole file is read into memory. The end record is searched backward from the last place it
// can start (22 bytes from the end) across at most 65535 more bytes of trailing comment. A file
// shorter than 22 bytes skips the loop and throws.
QMap<QString, QByteArray> readZip(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("zip: cannot open file");
    const QByteArray b = f.readAll();

    qsizetype eocd = -1;
    for (qsizetype at = b.size() - 22; at >= 0 && at >= b.size() - 22 - 65535; --at)
        if (u32(b, at) == 0x06054b50) {
            eocd = at;
            break;
        }
    if (eocd < 0)
        throw std::runtime_error("zip: no end of central directory");

    // Entry count and central directory offset come from the end record; the headers are then
    // walked one after another from that offset.
    const int count = u16(b, eocd + 10);
    qsizetype at = u32(b, eocd + 16);
    QMap<QString, QByteArray> entries;
    for (int i = 0; i < count; ++i) {
        if (u32(b, at) != 0x02014b50)
            throw std::runtime_error("zip: bad central directory entry");
        const quint16 method = u16(b, at + 10);
        const quint32 csize = u32(b, at + 20);
        const quint32 usize = u32(b, at + 24);
        const quint16 nameLen = u16(b, at + 28);
        const quint16 extraLen = u16(b, at + 30);
        const quint16 commentLen = u16(b, at + 32);
        const quint32 local = u32(b, at + 42);
        const QString name = QString::fromUtf8(b.mid(at + 46, nameLen));

        if (u32(b, local) != 0x04034b50)
            throw std::runtime_error("zip: bad local header");
        // Data starts after the local header's 30 fixed bytes plus its own name and extra lengths,
        // which need not match the central header's extra length.
        const qsizetype data = local + 30 + u16(b, local + 26) + u16(b, local + 28);
        if (data + qsizetype(csize) > b.size())
            throw std::runtime_error("zip: entry past end");
        const QByteArray raw = b.mid(data, csize);
        // Method 0 is stored and 8 is deflated. A later entry with the same name replaces the
        // earlier one in the map.
        if (method == 0)
            entries.insert(name, raw);
        else if (method == 8)
            entries.insert(name, inflateRaw(raw, usize));
        else
            throw std::runtime_error("zip: unsupported method");
        // Steps past the 46 fixed bytes and the three variable fields to the next central header.
        at += 46 + nameLen + extraLen + commentLen;
    }
    return entries;
}

QList<Sheet> readWorkbook(const QString &path)
{
    const QMap<QString, QByteArray> zip = readZip(path);

    // Relationship id -> part path.
    QMap<QString, QString> targets;
    {
        QXmlStreamReader x(entry(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                QString target = attr(x, "Target");
                // Targets are relative to xl/ unless absolute: "worksheets/sheet1.xml" becomes
                // "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml" loses its leading
                // slash.
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets.insert(attr(x, "Id"), target);
            }
        }
    }

    // The shared strings part is optional. Each <si> adds one entry, so its position is the index
    // that "s" cells store.
    QStringList shared;
    if (zip.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(zip.value(QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared.append(collectText(x, QStringLiteral("si")));
        }
        if (x.hasError())
            throw std::runtime_error("xlsx: bad sharedStrings.xml");
    }

    // Style index -> number format code.
    QStringList styleFormats;
    if (zip.contains(QStringLiteral("xl/styles.xml"))) {
        // Without a numFmt element only built-in ids 0 and 14 have a code; any other id falls back
        // to General.
        QMap<int, QString> codes{{0, QStringLiteral("General")}, {14, QStringLiteral("m/d/yyyy")}};
        QXmlStreamReader x(zip.value(QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
                codes.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = x.isStartElement();
            else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf"))
                styleFormats.append(codes.value(attr(x, "numFmtId").toInt(), QStringLiteral("General")));
        }
        if (x.hasError())
            throw std::runtime_error("xlsx: bad styles.xml");
    }

    QList<Sheet> sheets;
    QXmlStreamReader wb(entry(zip, QStringLiteral("xl/workbook.xml")));
    QList<std::pair<QString, QString>> order; // name, part
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == QLatin1String("sheet")) {
            // An r:id that matches no relationship yields an empty part name, which entry() later
            // rejects with "xlsx: missing ".
            const QString rid =
                wb.attributes()
                    .value(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                           QStringLiteral("id"))
                    .toString();
            order.append({attr(wb, "name"), targets.value(rid)});
        }
    }
    if (wb.hasError())
        throw std::runtime_error("xlsx: bad workbook.xml");

    for (const auto &[name, part] : order) {
        Sheet sheet;
        sheet.name = name;
        QXmlStreamReader x(entry(zip, part));
        while (!x.atEnd()) {
            x.readNext();
            if (!(x.isStartElement() && x.name() == QLatin1String("c")))
                continue;
            const auto [row, col] = cellRef(attr(x, "r"));
            const QString type = attr(x, "t");
            const int style = attr(x, "s").toInt();
            // An empty type or "n" maps to "n", "b" to "b", and every other type ("s",
            // "inlineStr", "str" and so on) to "s".
            sheet.kinds[row][col] = type.isEmpty() || type == QLatin1String("n") ? QStringLiteral("n")
                                    : type == QLatin1String("b")                 ? QStringLiteral("b")
                                                                                 : QStringLiteral("s");
            // A style index beyond the xf list, or any style when styles.xml is absent, maps to
            // General.
            sheet.formats[row][col] = style < styleFormats.size() ? styleFormats.at(style) : QStringLiteral("General");
            QString value;
            if (type == QLatin1String("inlineStr")) {
                value = collectText(x, QStringLiteral("c"));
            } else {
                // Reads to the cell's end tag and keeps the last <v>. A cell without <v> stores an
                // empty string.
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == QLatin1String("v"))
                        value = x.readElementText();
                    else if (x.isEndElement() && x.name() == QLatin1String("c"))
                        break;
                }
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    // A non-numeric or out-of-range index throws instead of indexing past the
                    // shared list.
                    if (!ok || i < 0 || i >= shared.size())
                        throw std::runtime_error("xlsx: bad shared string index");
                    value = shared.at(i);
                }
            }
            sheet.cells[row][col] = value;
        }
        if (x.hasError())
            throw std::runtime_error("xlsx: bad worksheet xml");
        sheets.append(sheet);
    }
    return sheets;
}

} // namespace testxlsx
