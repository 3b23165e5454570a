/*
 * Converts picture documents to and from their byte form, and to JSON. ReadPicture checks the
 * header's version, then reads each record by making the object for its type code with
 * CreateObject and letting the object's ReadStream consume the record. Failed records are noted in
 * errors; reading stops early when the stream position can no longer be trusted. WritePicture
 * writes the same header in the current layout, then each object's type code and record in list
 * order. The file functions wrap these, and PictureToJson lists each object's StoredAttributes
 * under the header values.
 */
#include "pictures/PictureFile.h"

#include "common/ByteStream.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace scada {

QSize PageToPixels(int32_t pageWidth, int32_t pageHeight)
{
    // Page units become pixels by multiplying by 18 and dividing by 50 in 64-bit arithmetic, so
    // large sizes cannot overflow; the result is kept within 0..2^24. Example: 2100 x 2970 gives
    // 37800/50 = 756 and 53460/50 = 1069 (integer division drops the .2).
    auto px = [](int32_t v) { return int(qBound<qint64>(0, qint64(v) * 18 / 50, qint64(1) << 24)); };
    return QSize(px(pageWidth), px(pageHeight));
}

QSize PictureDocument::AreaSize() const
{
    return PageToPixels(PageWidth, PageHeight);
}

TfrView *PictureDocument::Add(int typeCode)
{
    auto v = CreateObject(typeCode);
    if (!v)
        return nullptr;
    // UniqueName looks at the current objects only, because the new one is not in the list yet. If
    // all of 1..10000 are taken, the object gets an empty name.
    std::vector<const TfrView *> existing;
    for (const auto &o : Objects)
        existing.push_back(o.get());
    v->ObjectName = UniqueName(v->BaseName, existing);
    Objects.push_back(std::move(v));
    return Objects.back().get();
}

PictureDocument ReadPicture(const QByteArray &data, QStringList *errors, const ObjectSetup &setup)
{
    ByteReader r(data);
    PictureDocument doc;
    doc.Version = r.u8();
    // The version is checked before anything else is read, so an unsupported file never reaches
    // the object records.
    if (doc.Version < 21 || doc.Version > 24)
        throw EReadError(QStringLiteral("Unsupported picture file version %1").arg(doc.Version));
    // The count is signed: a negative count reads no objects. The loop also stops at the end of
    // the data, so a count larger than the records present does not read past it.
    const int32_t count = r.i32();
    doc.PageWidth = r.i32();
    doc.PageHeight = r.i32();
    doc.BackColor = r.u32();
    for (int32_t n = 0; n < count && !r.atEnd(); ++n) {
        // Records are counted from 0, in the order they appear in the file.
        const QString message = QStringLiteral("Object[%1] Load Error!").arg(n);
        const int code = r.u8();
        // The length of an unknown record cannot be found, so nothing after it can be read.
        if (!IsPictureTypeCode(code)) {
            if (errors)
                errors->append(message);
            break;
        }
        // IsPictureTypeCode accepts exactly the codes the factory's switch handles, so v is not
        // null here.
        auto v = CreateObject(code);
        try {
            v->ReadStream(r, doc.Version);
            // An exception from setup is handled like a record error, so the object is dropped.
            if (setup)
                setup(*v);
            doc.Objects.push_back(std::move(v));
        } catch (const EStreamLost &) {
            if (errors)
                errors->append(message);
            break;
        } catch (const std::exception &) {
            if (errors)
                errors->append(message);
        }
    }
    return doc;
}

PictureDocument ReadPictureFile(const QString &path, QStringList *errors, const ObjectSetup &setup)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return ReadPicture(f.readAll(), errors, setup);
}

QByteArray WritePicture(const PictureDocument &doc)
{
    ByteWriter w;
    // The header always says the current layout, whatever doc.Version holds, because WriteStream
    // writes every record in that layout.
    w.u8(kCurrentLayout);
    w.i32(int32_t(doc.Objects.size()));
    w.i32(doc.PageWidth);
    w.i32(doc.PageHeight);
    w.u32(doc.BackColor);
    for (const auto &o : doc.Objects) {
        w.u8(o->TypeCode);
        o->WriteStream(w);
    }
    return w.data();
}

void WritePictureFile(const QString &path, const PictureDocument &doc)
{
    const QByteArray data = WritePicture(doc);
    QSaveFile f(path);
    // The || chain stops at the first failure. A short write counts as a failure. commit only
    // replaces the target when everything before it succeeded.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
}

QByteArray PictureToJson(const PictureDocument &doc)
{
    QJsonObject root;
    // This is the version the document was read with, not the layout WritePicture would write.
    root["version"] = doc.Version;
    root["pageWidth"] = doc.PageWidth;
    root["pageHeight"] = doc.PageHeight;
    // The colour is widened to qint64 so values of 2^31 and above stay positive in JSON.
    root["backColor"] = qint64(doc.BackColor);
    QJsonArray objects;
    for (const auto &o : doc.Objects)
        objects.append(o->StoredAttributes());
    root["objects"] = objects;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace scada
