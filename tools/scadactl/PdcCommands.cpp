/*
 * Runs the pdc subcommands dump, save and import between designer documents and picture files.
 * Every read of a designer document goes through readWhole, which prints each reader message and
 * reports whether the read was complete. Every write goes through writeFile, which uses QSaveFile,
 * so a failed write leaves the target file as it was. ScadaError and std::exception both become
 * status 1; an unknown command or a wrong argument count prints usage and returns 2.
 */
#include "PdcCommands.h"

#include "common/Errors.h"
#include "designer/DesignerDocument.h"

#include <QSaveFile>

namespace scada::ctl {

namespace {

int usage(QTextStream &err)
{
    err << "usage: scadactl pdc dump DOC.pdc\n"
           "       scadactl pdc save DOC.pdc [BACKCOLOR]\n"
           "       scadactl pdc import PIC.pic DOC.pdc\n";
    return 2;
}

bool toColor(const QString &s, uint32_t &v)
{
    bool ok = false;
    // A "0x" prefix in either case means hexadecimal, otherwise decimal; for example "0xFF0000"
    // gives 16711680, while "0x1FFFFFFFF" and negative numbers are rejected.
    const qint64 n = s.startsWith("0x", Qt::CaseInsensitive) ? s.mid(2).toLongLong(&ok, 16) : s.toLongLong(&ok, 10);
    if (!ok || n < 0 || n > 0xFFFFFFFFLL)
        return false;
    v = uint32_t(n);
    return true;
}

// Reads a document completely; false with the messages on err otherwise.
bool readWhole(const QString &path, DesignerDocument &doc, QTextStream &err)
{
    QStringList errors;
    bool complete = false;
    // doc is replaced even when the read is incomplete, so dump can still print whatever part was
    // read.
    doc = ReadDesignerDocumentFile(path, &errors, &complete);
    for (const QString &e : errors)
        err << path << ": " << e << "\n";
    if (!complete)
        err << path << ": the document did not read completely\n";
    return complete;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    // Opening, writing every byte and committing must all succeed; commit() replaces the target
    // only after the whole write has gone through.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
}

} // namespace

int RunPdc(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty())
        return usage(err);
    const QString cmd = args.first();
    try {
        if (cmd == "dump" && args.size() == 2) {
            DesignerDocument doc;
            const bool whole = readWhole(args[1], doc, err);
            out << DesignerDocumentToJson(doc);
            // The JSON is printed even for an incomplete read, but the status is then 1.
            return whole ? 0 : 1;
        }
        if (cmd == "save" && (args.size() == 2 || args.size() == 3)) {
            uint32_t back = 0xFFFFFF;
            if (args.size() == 3 && !toColor(args[2], back)) {
                err << "invalid colour: " << args[2] << "\n";
                return 2;
            }
            DesignerDocument doc;
            if (!readWhole(args[1], doc, err))
                return 1;
            const QString picPath = PicturePathFor(args[1]);
            // With no colour argument, the background of the picture file already beside the
            // document is used, else 0xFFFFFF.
            if (args.size() == 2)
                back = PictureBackColor(picPath).value_or(0xFFFFFF);
            writeFile(picPath, WriteDesignerPicture(doc, back));
            out << picPath << "\n";
            return 0;
        }
        if (cmd == "import" && args.size() == 3) {
            QStringList errors;
            PictureDocument pic = ReadPictureFile(args[1], &errors);
            for (const QString &e : errors)
                err << args[1] << ": " << e << "\n";
            // Any reader message aborts the import before writing, unlike dump, which still prints
            // its output.
            if (!errors.isEmpty())
                return 1;
            writeFile(args[2], WriteDesignerDocument(DocumentFromPicture(std::move(pic))));
            return 0;
        }
    } catch (const ScadaError &e) {
        err << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << e.what() << "\n";
        return 1;
    }
    return usage(err);
}

} // namespace scada::ctl
