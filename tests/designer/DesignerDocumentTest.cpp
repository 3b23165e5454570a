// Designer documents: every field survives a write and a read, older
// layouts and the framed memo read, damaged documents end reading with a
// message and keep what was read, and a save writes both files or neither.
#include "designer/DesignerDocument.h"
#include "DemoPlant.h"
#include "PdcCommands.h"
#include "common/ByteStream.h"
#include "common/Errors.h"
#include "support/TempDir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Runs the pdc command with its standard and error output captured in strings. The streams are
// flushed before copying because QTextStream buffers its text. Either pointer may be null to drop
// that output. Returns the command's exit code: 0 on success and 1 on the failures tested below.
int runPdc(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
{
    QString o, e;
    QTextStream os(&o), es(&e);
    const int rc = ctl::RunPdc(args, os, es);
    os.flush();
    es.flush();
    if (out)
        *out = o;
    if (err)
        *err = e;
    return rc;
}

// A document with every header and page field away from its default and one
// object of each kind the factory makes, every object with a changed field.
DesignerDocument richDocument()
{
    DesignerDocument doc;
    // The values fill all sixteen bits (0xFEDC, 0xFFFF), use a negative margin and a non-ASCII
    // printer name, so a truncated, unsigned or re-encoded field would not survive the round trip.
    doc.OptionWord1 = 0x1234;
    doc.OptionWord2 = 0xFEDC;
    doc.Printer = QString::fromUtf8("打印机 A");
    doc.Page.PaperSize = kUserPaperSize;
    doc.Page.Width = 3333;
    doc.Page.Height = 1111;
    doc.Page.Color = 0x123456;
    doc.Page.Margins = {1, -2, 3, 4};
    doc.Page.Orientation = 1;
    doc.Page.PageOptions = {7, 0xFFFF};
    doc.Page.Columns = 3;
    doc.Page.ColumnGap = 42;
    doc.ReportVariables = {"a", "b"};
    int n = 0;
    // Fourteen type codes with one object each; the dump test below expects 14 objects.
    for (int code : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 40}) {
        auto v = CreateObject(code);
        EXPECT_TRUE(v) << code;
        v->ObjectName = v->BaseName + QString::number(++n);
        v->Left = 10 * n, v->Top = 20 * n, v->Width = 30 + n, v->Height = 40 + n;
        v->BindUnit = uint16_t(n);
        v->Lines = {QStringLiteral("line %1").arg(n)};
        doc.Objects.push_back(std::move(v));
    }
    // new charts and GIFs take their stored form (the graphics they write)
    // at their first read
    return ReadDesignerDocument(WriteDesignerDocument(doc));
}

QJsonObject json(const DesignerDocument &doc)
{
    // Parsing the bytes into an object lets the dump command's output be compared field by field
    // rather than as text.
    return QJsonDocument::fromJson(DesignerDocumentToJson(doc)).object();
}

// A version-21 base record: no name, strings ended by 0, no script lines.
void oldBaseRecord(ByteWriter &w, int left, int top, int width, int height)
{
    w.u16(1), w.u16(2), w.u16(3);
    // The caller's geometry fills the i32 slots. The u32 0x00FF00 two lines below is read back as
    // BackColor, and the version-21 test checks all of these.
    w.i32(left), w.i32(top), w.i32(width), w.i32(height);
    w.u16(0), w.u16(15);
    w.i32(2), w.u32(0xFF), w.u8(0), w.u8(0), w.u32(0x00FF00), w.i32(0);
    w.u8(0);                      // FormatText ""
    // One byte string ended by 0 holds the lines, split at the carriage return; the reader yields
    // "one" and "two".
    w.bytes("one\rtwo"), w.u8(0); // Lines
}

void oldPage(ByteWriter &w, int code, int width, int height, int orientation)
{
    // After the 255 byte come the paper code, size, colour and four margins, in the order the
    // version-21 test reads them back as Page fields.
    w.u8(255);
    w.i32(code), w.i32(width), w.i32(height), w.u32(0xABCDEF);
    w.i32(5), w.i32(6), w.i32(7), w.i32(8);
    w.u8(uint8_t(orientation));
    w.bytes(QByteArray(6, '\x77')); // skipped in 21 and 22
    // The u16 pair is read as PageOptions and the last two i32 values as Columns and ColumnGap: 9,
    // 10 and 2, 11 in that test.
    w.u16(9), w.u16(10);
    w.i32(2), w.i32(11);
}

} // namespace

TEST(DesignerDocument, EveryFieldSurvivesWriteAndRead)
{
    const DesignerDocument doc = richDocument();
    const QByteArray bytes = WriteDesignerDocument(doc);
    QStringList errors;
    bool complete = false;
    // errors collects the reader's messages and complete says whether reading reached the end.
    const DesignerDocument back = ReadDesignerDocument(bytes, &errors, &complete);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    // Writing stamps version 24, so the document read back carries it.
    EXPECT_EQ(back.Version, 24);
    EXPECT_EQ(back.OptionWord1, doc.OptionWord1);
    EXPECT_EQ(back.OptionWord2, doc.OptionWord2);
    EXPECT_EQ(back.Printer, doc.Printer);
    EXPECT_EQ(back.Page, doc.Page);
    EXPECT_EQ(back.ReportVariables, doc.ReportVariables);
    ASSERT_EQ(back.Objects.size(), doc.Objects.size());
    for (size_t i = 0; i < doc.Objects.size(); ++i) {
        EXPECT_EQ(back.Objects[i]->TypeCode, doc.Objects[i]->TypeCode);
        // StoredAttributes compares every stored field of an object at once; a field the writer
        // drops fails here with the object's index.
        EXPECT_EQ(back.Objects[i]->StoredAttributes(), doc.Objects[i]->StoredAttributes()) << i;
    }
    // Writing the document read back must reproduce the same bytes, so a second pass changes
    // nothing.
    EXPECT_EQ(WriteDesignerDocument(back), bytes);
}

TEST(DesignerDocument, DemoPicturesImportAndSaveByteForByte)
{
    TempPlant plant;
    const scadactl::DemoPlantResult r = scadactl::WriteDemoPlant(plant.path());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    for (const QString name : {"Main", "Pumps", "Reservoir"}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray original = plant.read(name + ".pic");
        ASSERT_FALSE(original.isEmpty());
        // the demo plant's own document saves the same picture
        QString out, err;
        // save rewrites the .pic beside the given .pdc and prints the path it wrote.
        ASSERT_EQ(runPdc({"save", plant.file(name + ".pdc")}, &out, &err), 0) << err.toStdString();
        EXPECT_EQ(out.trimmed(), plant.file(name + ".pic"));
        EXPECT_EQ(plant.read(name + ".pic"), original);
        // and so does a document imported from the picture, into a new folder
        QDir(plant.path()).mkdir("copy");
        const QString doc = plant.file("copy/" + name + ".pdc");
        ASSERT_EQ(runPdc({"import", plant.file(name + ".pic"), doc}, nullptr, &err), 0) << err.toStdString();
        // The background is passed from the original picture. The new folder has no earlier .pic
        // to take it from, and without one save uses white, as the dump test shows.
        ASSERT_EQ(runPdc({"save", doc, QString::number(ReadPicture(original).BackColor)}, nullptr, &err), 0);
        EXPECT_EQ(plant.read("copy/" + name + ".pic"), original);
        // The imported document must also equal the demo's own .pdc byte for byte, so import
        // rebuilds every field.
        EXPECT_EQ(plant.read("copy/" + name + ".pdc"), plant.read(name + ".pdc"));
    }
}

TEST(DesignerDocument, Version21AndDocumentsWithoutVersionByteRead)
{
    // Runs once with the leading 21 and once without; both must read as version 21.
    for (bool versionByte : {true, false}) {
        SCOPED_TRACE(versionByte);
        ByteWriter w;
        if (versionByte)
            w.u8(21);
        w.u16(5), w.u16(6); // option word 1's first byte 5 reads as "no version"
        w.bytes("HP"), w.u8(0);
        oldPage(w, kUserPaperSize, 1500, 800, 0);
        w.u8(gtLine), w.u8(0);
        oldBaseRecord(w, 12, 34, 56, 78);
        // A 254 block with a zero i32 leaves the report values empty; a count of 1 with nothing
        // after it is one of the early-end cases below.
        w.u8(254), w.i32(0), w.u8(0);
        QStringList errors;
        bool complete = false;
        const DesignerDocument doc = ReadDesignerDocument(w.data(), &errors, &complete);
        EXPECT_TRUE(complete);
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_EQ(doc.Version, 21);
        EXPECT_EQ(doc.OptionWord1, 5);
        EXPECT_EQ(doc.OptionWord2, 6);
        EXPECT_EQ(doc.Printer, "HP");
        EXPECT_EQ(doc.Page.Width, 1500);
        EXPECT_EQ(doc.Page.Height, 800);
        EXPECT_EQ(doc.Page.Color, 0xABCDEFu);
        EXPECT_EQ(doc.Page.Margins, (std::array<int32_t, 4>{5, 6, 7, 8}));
        EXPECT_EQ(doc.Page.PageOptions, (std::array<uint16_t, 2>{9, 10}));
        EXPECT_EQ(doc.Page.Columns, 2);
        EXPECT_EQ(doc.Page.ColumnGap, 11);
        ASSERT_EQ(doc.Objects.size(), 1u);
        const TfrView &line = *doc.Objects[0];
        EXPECT_EQ(line.TypeCode, gtLine);
        EXPECT_EQ(line.Left, 12);
        EXPECT_EQ(line.Height, 78);
        EXPECT_EQ(line.BackColor, 0x00FF00u);
        EXPECT_EQ(line.Lines, (QStringList{"one", "two"}));
    }
}

TEST(DesignerDocument, PageSizeFollowsPaperCodeAndOrientation)
{
    struct Case {
        int code, width, height, orientation, wantWidth, wantHeight;
    } cases[] = {
        {9, 1, 1, 0, 2100, 2970}, // A4 portrait
        {9, 1, 1, 1, 2970, 2100}, // A4 landscape
        {kUserPaperSize, 1234, 567, 1, 1234, 567},
        {77777, 1234, 567, 0, 1234, 567}, // unknown code keeps the stored size
    };
    for (const Case &c : cases) {
        // The trace value combines code and orientation: 91 is A4 landscape.
        SCOPED_TRACE(c.code * 10 + c.orientation);
        DesignerDocument doc;
        doc.Page.PaperSize = c.code;
        doc.Page.Width = c.width;
        doc.Page.Height = c.height;
        doc.Page.Orientation = uint8_t(c.orientation);
        // For a known paper code the stored 1 by 1 size is replaced on reading, while
        // kUserPaperSize and unknown codes keep the stored size.
        const DesignerDocument back = ReadDesignerDocument(WriteDesignerDocument(doc));
        EXPECT_EQ(back.Page.Width, c.wantWidth);
        EXPECT_EQ(back.Page.Height, c.wantHeight);
        // The picture written from the document read back takes the same page size, and its
        // background from the argument.
        const PictureDocument pic = ReadPicture(WriteDesignerPicture(back, 0xFF));
        EXPECT_EQ(pic.PageWidth, c.wantWidth);
        EXPECT_EQ(pic.PageHeight, c.wantHeight);
        EXPECT_EQ(pic.BackColor, 0xFFu);
    }
}

TEST(DesignerDocument, FramedMemoReadsAsTextAndSkipsItsFrameBytes)
{
    DesignerDocument src;
    auto memo = CreateObject(gtMemo);
    memo->ObjectName = "Framed";
    memo->Lines = {"framed text"};
    auto line = CreateObject(gtLine);
    line->ObjectName = "After";
    // header and page of an empty document, without its end block
    const QByteArray empty = WriteDesignerDocument(src);
    ByteWriter w;
    // Dropping the last 8 bytes removes the end block, so objects can be appended after the page.
    w.bytes(empty.left(empty.size() - 8));
    w.u8(40), w.string("tfrFRAMEDmemoVIEW"), w.u8(0);
    memo->WriteStream(w);
    // Eight filler bytes take the place of the frame data. If the reader skipped more or fewer of
    // them, the line after would not read as "After".
    w.bytes(QByteArray(8, '\x55'));
    w.u8(gtLine), w.u8(0);
    line->WriteStream(w);
    QStringList errors;
    bool complete = false;
    const DesignerDocument doc = ReadDesignerDocument(w.data(), &errors, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(doc.Objects.size(), 2u);
    EXPECT_EQ(doc.Objects[0]->TypeCode, gtMemo);
    EXPECT_EQ(doc.Objects[0]->Lines, QStringList{"framed text"});
    EXPECT_EQ(doc.Objects[1]->ObjectName, "After");
    // written back as the text object it became
    EXPECT_EQ(ReadDesignerDocument(WriteDesignerDocument(doc)).Objects[0]->TypeCode, gtMemo);
}

TEST(DesignerDocument, EarlyEndsKeepWhatWasReadAndSayWhere)
{
    DesignerDocument src;
    auto a = CreateObject(gtLine);
    a->ObjectName = "A";
    src.Objects.push_back(std::move(a));
    const QByteArray oneObject = WriteDesignerDocument(src);
    const QByteArray body = oneObject.left(oneObject.size() - 8); // without the end block
    auto withClass = [](const QString &name) {
        ByteWriter w;
        w.u8(40), w.string(name), w.u8(0);
        return w.data();
    };
    // what follows an early end is never read: a whole object after it
    const QByteArray more = body.mid(body.size() - (oneObject.size() - WriteDesignerDocument({}).size()));
    struct Case {
        const char *what;
        QByteArray tail;
    } cases[] = {
        {"block 253", QByteArray("\xFD", 1) + more},
        {"block above 40", QByteArray("\x29", 1) + more},
        {"code without a class", QByteArray("\x02\x00", 2) + more},
        {"code 30", QByteArray("\x1E\x00", 2) + more},
        {"unknown class", withClass("TfrNoSuchView") + more},
        {"report values", QByteArray("\xFE\x01\x00\x00\x00", 5) + more},
        {"truncated object", QByteArray("\x04\x00\x05", 3)},
        {"truncated page", QByteArray("\xFF\x09", 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList errors;
        // complete starts true, so the check below shows the reader set it to false.
        bool complete = true;
        const DesignerDocument doc = ReadDesignerDocument(body + c.tail, &errors, &complete);
        EXPECT_FALSE(complete);
        // Every kind of fault gives this same single message, and A, read before the fault, is
        // kept.
        EXPECT_EQ(errors, QStringList{"Object[1] Load Error!"});
        ASSERT_EQ(doc.Objects.size(), 1u);
        EXPECT_EQ(doc.Objects[0]->ObjectName, "A");
    }
}

TEST(DesignerDocument, UnreadableHeaderOrNewerVersionThrows)
{
    // The inputs are an empty array, version 24 cut before its options, version 25 (newer than the
    // 24 written), and a version-24 header still cut short. All of them throw instead of returning
    // a partial document.
    for (const QByteArray &bad : {QByteArray(), QByteArray("\x18\x00", 2), QByteArray("\x19\0\0\0\0\0\0\0", 8),
                                  QByteArray("\x18\0\0\0\0\x05\x00", 7)})
        EXPECT_THROW(ReadDesignerDocument(bad), EReadError) << bad.toHex().toStdString();
}

TEST(DesignerDocument, EveryPrefixReadsOrReportsWithoutCrash)
{
    const QByteArray whole = WriteDesignerDocument(richDocument());
    // Reads every cut length from zero up to one byte short of the whole document.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        QStringList errors;
        bool complete = false;
        try {
            const DesignerDocument doc = ReadDesignerDocument(whole.left(n), &errors, &complete);
            // only a cut right after a whole block reads completely
            if (!complete)
                EXPECT_EQ(errors.size(), 1) << n;
            // A cut never produces more than the 14 objects written, and the result can still be
            // written.
            EXPECT_LE(doc.Objects.size(), 14u);
            (void)WriteDesignerDocument(doc);
        } catch (const EReadError &) {
            EXPECT_LT(n, 16) << "only the header (version, options, printer) may throw";
        }
    }
}

TEST(DesignerDocument, SaveWritesBothFilesOrKeepsTheOldOnes)
{
    TempPlant plant;
    DesignerDocument doc = richDocument();
    const QString path = plant.file("Main.pdc");
    // Writes the given .pdc and a .pic with the same base name, the colour becoming the picture's
    // background.
    SaveDesignerFiles(path, doc, 0x0000FF);
    EXPECT_EQ(plant.read("Main.pdc"), WriteDesignerDocument(doc));
    EXPECT_EQ(plant.read("Main.pic"), WriteDesignerPicture(doc, 0x0000FF));
    EXPECT_EQ(PictureBackColor(plant.file("Main.pic")), 0x0000FFu);

    // the picture path is a folder: neither file changes
    QDir(plant.path()).mkdir("Other.pic");
    plant.write("Other.pdc", "old");
    // The picture cannot be created over a folder, so the save throws and Other.pdc keeps its old
    // contents; the document is not written when its picture fails.
    EXPECT_THROW(SaveDesignerFiles(plant.file("Other.pdc"), doc, 0), EFCreateError);
    EXPECT_EQ(plant.read("Other.pdc"), QByteArray("old"));
    EXPECT_FALSE(PictureBackColor(plant.file("Other.pic")));
}

TEST(ScadactlPdc, DumpSaveAndImportReportFaults)
{
    TempPlant plant;
    DesignerDocument doc = richDocument();
    plant.write("D.pdc", WriteDesignerDocument(doc));
    QString out, err;
    ASSERT_EQ(runPdc({"dump", plant.file("D.pdc")}, &out, &err), 0) << err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(j["optionWord2"].toInt(), 0xFEDC);
    EXPECT_EQ(j["printer"].toString(), doc.Printer);
    const QJsonObject page = j["page"].toObject();
    // richDocument set kUserPaperSize, which the dump prints as 256.
    EXPECT_EQ(page["paperSize"].toInt(), 256);
    EXPECT_EQ(page["margins"].toArray(), (QJsonArray{1, -2, 3, 4}));
    EXPECT_EQ(page["pageOptions"].toArray(), (QJsonArray{7, 0xFFFF}));
    EXPECT_EQ(page["columns"].toInt(), 3);
    EXPECT_EQ(page["columnGap"].toInt(), 42);
    EXPECT_EQ(j["objects"].toArray().size(), 14);
    // The whole dump equals the JSON made from the same document, so the command adds and drops
    // nothing.
    EXPECT_EQ(j, json(doc));

    // background: argument, else the picture already there, else white
    ASSERT_EQ(runPdc({"save", plant.file("D.pdc")}), 0);
    EXPECT_EQ(PictureBackColor(plant.file("D.pic")), 0xFFFFFFu);
    ASSERT_EQ(runPdc({"save", plant.file("D.pdc"), "0x00FF00"}), 0);
    EXPECT_EQ(PictureBackColor(plant.file("D.pic")), 0x00FF00u);
    // With no argument the colour comes from D.pic as it now is, so the green from the previous
    // save stays.
    ASSERT_EQ(runPdc({"save", plant.file("D.pdc")}), 0);
    EXPECT_EQ(PictureBackColor(plant.file("D.pic")), 0x00FF00u);

    // an incomplete document writes nothing
    const QByteArray whole = WriteDesignerDocument(doc);
    // Dropping the last 20 bytes leaves the document incomplete; save exits with 1, reports the
    // load error and creates no picture.
    plant.write("Cut.pdc", whole.left(whole.size() - 20));
    EXPECT_EQ(runPdc({"save", plant.file("Cut.pdc")}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("Load Error!")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(plant.file("Cut.pic")));
    EXPECT_EQ(runPdc({"dump", plant.file("Missing.pdc")}, nullptr, &err), 1);
    EXPECT_FALSE(err.isEmpty());
    plant.write("Bad.pdc", QByteArray("\x30", 1));
    EXPECT_EQ(runPdc({"dump", plant.file("Bad.pdc")}), 1);
    // Importing a missing picture fails and leaves no document behind.
    EXPECT_EQ(runPdc({"import", plant.file("Missing.pic"), plant.file("X.pdc")}), 1);
    EXPECT_FALSE(QFile::exists(plant.file("X.pdc")));

    // import: user-defined paper of the picture's page, its colour as page colour
    PictureDocument pic;
    // On import these become a user-defined paper of 1500 by 900 with page colour 0x112233.
    pic.PageWidth = 1500, pic.PageHeight = 900, pic.BackColor = 0x112233;
    WritePictureFile(plant.file("P.pic"), pic);
    ASSERT_EQ(runPdc({"import", plant.file("P.pic"), plant.file("P.pdc")}), 0);
    const DesignerDocument imported = ReadDesignerDocumentFile(plant.file("P.pdc"));
    EXPECT_EQ(imported.Page.PaperSize, 256);
    EXPECT_EQ(imported.Page.Width, 1500);
    EXPECT_EQ(imported.Page.Height, 900);
    EXPECT_EQ(imported.Page.Color, 0x112233u);
}
