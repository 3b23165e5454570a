/*
 * Reads and writes designer documents as a byte stream: a header (version, two option words,
 * printer name) followed by tagged blocks for the page, each object and the end record. Reading
 * goes block by block through readBlocks, builds objects with CreateObject and their ReadStream,
 * and stops early on a bad block while keeping what it has read. Writing produces the document and
 * also a picture record of the objects; SaveDesignerFiles writes both through QSaveFile and
 * commits them only after both have been written. The remaining helpers derive one file's path
 * from the other's, read a picture's background colour from its header, build a document from a
 * picture, and dump a document as JSON.
 */
#include "designer/DesignerDocument.h"

#include "common/ByteStream.h"
#include "common/Cp936.h"
#include "common/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QSaveFile>
#include <cmath>

namespace scada {

namespace {

// Block tags: a block byte of 0 to 40 is an object type code, and 253 to 255 mark extension, end
// and page blocks.
constexpr uint8_t kPageBlock = 255;
constexpr uint8_t kEndBlock = 254;
constexpr uint8_t kExtensionBlock = 253;
constexpr int kLastTypeCode = 40;
// An object stored under code 40 with this class name is read as a memo object and followed by 8
// extra bytes that are skipped.
const char *const kFramedMemoClass = "TFRFRAMEDMEMOVIEW";
constexpr int kFramedMemoExtra = 8;

// Strings and string lists of files before version 23: bytes ended by 0,
// lines separated by 13.
QString readStr(ByteReader &r, int version)
{
    if (version >= 23)
        return r.string();
    QByteArray raw;
    // Example: the bytes 'A','B',0 give "AB"; the 0 is consumed and not kept.
    for (uint8_t c = r.u8(); c != 0; c = r.u8())
        raw.append(char(c));
    return fromCp936(raw);
}

QStringList readList(ByteReader &r, int version)
{
    if (version >= 23)
        return r.stringList();
    QStringList lines;
    QByteArray cur;
    // Example: 'a',13,'b',0 gives ["a","b"], and 'a',13,0 gives just ["a"], because an empty last
    // line is dropped.
    for (uint8_t c = r.u8(); c != 0; c = r.u8()) {
        if (c == 13) {
            lines << fromCp936(cur);
            cur.clear();
        } else {
            cur.append(char(c));
        }
    }
    if (!cur.isEmpty())
        lines << fromCp936(cur);
    return lines;
}

DesignerPage readPage(ByteReader &r, int version)
{
    DesignerPage p;
    p.PaperSize = r.i32();
    p.Width = r.i32();
    p.Height = r.i32();
    p.Color = r.u32();
    for (auto &m : p.Margins)
        m = r.i32();
    p.Orientation = r.u8();
    // Version 21 and 22 page records carry 6 extra bytes here, which are skipped; version 23 and
    // later records do not have them.
    if (version == 21 || version == 22)
        r.skip(6);
    for (auto &o : p.PageOptions)
        o = r.u16();
    p.Columns = r.i32();
    p.ColumnGap = r.i32();
    // The stored width and height are replaced by the paper's own size when the paper code is
    // known.
    p.RecomputeSize();
    return p;
}

void writePage(ByteWriter &w, const DesignerPage &p)
{
    w.i32(p.PaperSize);
    w.i32(p.Width);
    w.i32(p.Height);
    w.u32(p.Color);
    for (int32_t m : p.Margins)
        w.i32(m);
    w.u8(p.Orientation);
    for (uint16_t o : p.PageOptions)
        w.u16(o);
    w.i32(p.Columns);
    w.i32(p.ColumnGap);
}

// Reads the blocks after the header; false when reading ended early.
bool readBlocks(ByteReader &r, DesignerDocument &doc, int version, QStringList *errors)
{
    bool sawPage = false;
    doc.HasPage = false;
    // n in the message is the number of objects read so far; returning false tells the caller that
    // reading stopped early.
    auto fail = [&] {
        if (errors)
            errors->append(QStringLiteral("Object[%1] Load Error!").arg(doc.Objects.size()));
        return false;
    };
    while (!r.atEnd()) {
        const uint8_t block = r.u8();
        try {
            if (block == kPageBlock) {
                DesignerPage page = readPage(r, version);
                // The designer edits one page: the first page record is the page.
                if (!sawPage)
                    doc.Page = page;
                sawPage = true;
                doc.HasPage = true;
                continue;
            }
            if (block == kEndBlock) {
                // An end block with a nonzero count is treated as unreadable instead of being
                // parsed.
                if (r.i32() != 0)
                    return fail(); // report values: never written by this system
                doc.ReportVariables = readList(r, version);
                continue;
            }
            // Code 253 and codes above 40 fail here; 254 and 255 were handled above.
            if (block > kLastTypeCode || block == kExtensionBlock)
                return fail();
            int code = block;
            bool framedMemo = false;
            std::unique_ptr<TfrView> v;
            if (code == gtOle) {
                const QString className = readStr(r, version);
                // The class name is compared without regard to case.
                if (className.compare(QLatin1String(kFramedMemoClass), Qt::CaseInsensitive) == 0) {
                    framedMemo = true;
                    code = gtMemo;
                    v = CreateObject(gtMemo);
                } else {
                    v = CreateObject(gtOle);
                    // Any other class name must match the class name of the object made for code
                    // 40, or reading stops.
                    if (!v || className.compare(QLatin1String(v->ClassName()), Qt::CaseInsensitive) != 0)
                        return fail();
                }
            } else {
                if (!IsPictureTypeCode(code))
                    return fail();
                v = CreateObject(code);
            }
            if (!v)
                return fail();
            // The page index byte is read and not used.
            r.u8(); // page index: every object goes on the one page
            v->ReadStream(r, version);
            if (framedMemo)
                r.skip(kFramedMemoExtra);
            doc.Objects.push_back(std::move(v));
        } catch (const std::exception &) {
            return fail();
        }
    }
    return true;
}

QSaveFile *openAndWrite(QSaveFile &f, const QByteArray &data)
{
    // With the fallback off, a file that cannot go through a temporary file fails to open instead
    // of being written over directly.
    f.setDirectWriteFallback(false);
    // A short write counts as a failure as well.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return nullptr;
    return &f;
}

} // namespace

void DesignerPage::RecomputeSize()
{
    if (PaperSize == kUserPaperSize)
        return;
    // QPageSize::id maps the stored code as a Windows paper number; 9, the default, is A4.
    const QPageSize::PageSizeId id = QPageSize::id(PaperSize);
    if (id == QPageSize::Custom)
        return;
    const QSizeF mm = QPageSize::size(id, QPageSize::Millimeter);
    // Example: A4 is 210 x 297 mm, which gives 2100 x 2970 tenths of a millimetre, and 2970 x 2100
    // in landscape.
    int32_t w = int32_t(std::lround(mm.width() * 10));
    int32_t h = int32_t(std::lround(mm.height() * 10));
    if (Orientation == 1)
        std::swap(w, h);
    Width = w;
    Height = h;
}

// The pointers are owned by Objects and are only valid while that list is unchanged.
std::vector<const TfrView *> DesignerDocument::ObjectPointers() const
{
    std::vector<const TfrView *> out;
    out.reserve(Objects.size());
    for (const auto &o : Objects)
        out.push_back(o.get());
    return out;
}

DesignerDocument ReadDesignerDocument(const QByteArray &data, QStringList *errors, bool *complete)
{
    DesignerDocument doc;
    ByteReader r(data);
    int version = 0;
    try {
        version = r.u8();
        // A first byte of 20 or less is not a version byte, so the reader goes back to the start
        // and reads the data as version 21.
        if (version <= 20) {
            // Older documents have no version byte.
            version = 21;
            r.seek(0);
        }
        if (version > kCurrentLayout)
            throw EReadError(QStringLiteral("Unsupported designer document version %1").arg(version));
        doc.OptionWord1 = r.u16();
        doc.OptionWord2 = r.u16();
        doc.Printer = readStr(r, version);
    } catch (const EReadError &) {
        // The version error passes through as it is; other failures while reading the header are
        // wrapped in EReadError with their message.
        throw;
    } catch (const std::exception &e) {
        throw EReadError(QStringLiteral("Unreadable designer document header: %1").arg(e.what()));
    }
    doc.Version = uint8_t(version);
    // Failures in the blocks never throw; they only make the result incomplete.
    const bool whole = readBlocks(r, doc, version, errors);
    if (complete)
        *complete = whole;
    return doc;
}

DesignerDocument ReadDesignerDocumentFile(const QString &path, QStringList *errors, bool *complete)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return ReadDesignerDocument(f.readAll(), errors, complete);
}

QByteArray WriteDesignerDocument(const DesignerDocument &doc)
{
    ByteWriter w;
    // Always written in the current layout with exactly one page record, whatever version was
    // read.
    w.u8(kCurrentLayout);
    w.u16(doc.OptionWord1);
    w.u16(doc.OptionWord2);
    w.string(doc.Printer);
    w.u8(kPageBlock);
    writePage(w, doc.Page);
    for (const auto &o : doc.Objects) {
        w.u8(o->TypeCode);
        if (o->TypeCode == gtOle)
            w.string(QString::fromLatin1(o->ClassName()));
        // Page index byte, always 0.
        w.u8(0);
        o->WriteStream(w);
    }
    w.u8(kEndBlock);
    // A zero count followed by the report variables, the shape that readBlocks accepts.
    w.i32(0);
    w.stringList(doc.ReportVariables);
    return w.data();
}

QByteArray WriteDesignerPicture(const DesignerDocument &doc, uint32_t backColor)
{
    ByteWriter w;
    w.u8(kCurrentLayout);
    // Unlike the document, the picture record has no page or end blocks and no class names: a
    // count, the page size, the colour, then a type byte and a record for each object.
    w.i32(int32_t(doc.Objects.size()));
    w.i32(doc.Page.Width);
    w.i32(doc.Page.Height);
    w.u32(backColor);
    for (const auto &o : doc.Objects) {
        w.u8(o->TypeCode);
        o->WriteStream(w);
    }
    return w.data();
}

QString PicturePathFor(const QString &documentPath)
{
    const QFileInfo fi(documentPath);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pic"));
}

QString DesignerPathFor(const QString &picturePath)
{
    const QFileInfo fi(picturePath);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdc"));
}

void SaveDesignerFiles(const QString &path, const DesignerDocument &doc, uint32_t backColor)
{
    const QString picPath = PicturePathFor(path);
    QSaveFile pdc(path);
    // Both files are written before either is committed, so a failed write cancels both and leaves
    // both old files in place.
    QSaveFile pic(picPath);
    auto failed = [&](QSaveFile &f, const QString &p) {
        const QString why = f.errorString();
        pdc.cancelWriting();
        pic.cancelWriting();
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(p, why));
    };
    if (!openAndWrite(pdc, WriteDesignerDocument(doc)))
        failed(pdc, path);
    if (!openAndWrite(pic, WriteDesignerPicture(doc, backColor)))
        failed(pic, picPath);
    // A failed commit of the document cancels the picture as well.
    if (!pdc.commit())
        failed(pdc, path);
    // The document is already committed at this point, so only the error is thrown.
    if (!pic.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(picPath, pic.errorString()));
}

std::optional<uint32_t> PictureBackColor(const QString &picPath)
{
    QFile f(picPath);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // 17 bytes are 1 version byte plus four 4-byte fields: the object count, the width, the height
    // and the colour.
    const QByteArray header = f.read(17);
    if (header.size() < 17)
        return std::nullopt;
    ByteReader r(header);
    const int version = r.u8();
    if (version < 21 || version > kCurrentLayout)
        return std::nullopt;
    // Skips the count, width and height (3 x 4 = 12 bytes) to reach the colour.
    r.skip(12);
    return r.u32();
}

DesignerDocument DocumentFromPicture(PictureDocument &&pic)
{
    DesignerDocument doc;
    // User-defined paper, so the picture's page size is kept and not replaced by a standard paper
    // size.
    doc.Page.PaperSize = kUserPaperSize;
    doc.Page.Width = pic.PageWidth;
    doc.Page.Height = pic.PageHeight;
    doc.Page.Color = pic.BackColor;
    doc.Objects = std::move(pic.Objects);
    return doc;
}

QByteArray DesignerDocumentToJson(const DesignerDocument &doc)
{
    QJsonObject root;
    root["version"] = doc.Version;
    root["optionWord1"] = doc.OptionWord1;
    root["optionWord2"] = doc.OptionWord2;
    root["printer"] = doc.Printer;
    QJsonObject page;
    page["paperSize"] = doc.Page.PaperSize;
    page["width"] = doc.Page.Width;
    page["height"] = doc.Page.Height;
    // Widened to qint64, which holds every uint32 colour value unchanged in JSON.
    page["color"] = qint64(doc.Page.Color);
    QJsonArray margins;
    for (int32_t m : doc.Page.Margins)
        margins.append(m);
    page["margins"] = margins;
    page["orientation"] = doc.Page.Orientation;
    QJsonArray options;
    for (uint16_t o : doc.Page.PageOptions)
        options.append(o);
    page["pageOptions"] = options;
    page["columns"] = doc.Page.Columns;
    page["columnGap"] = doc.Page.ColumnGap;
    root["page"] = page;
    QJsonArray objects;
    for (const auto &o : doc.Objects)
        objects.append(o->StoredAttributes());
    root["objects"] = objects;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace scada
