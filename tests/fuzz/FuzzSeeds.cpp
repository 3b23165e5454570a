// Writes the seed corpora of the fuzz targets from the files the demo plant
// generator makes: fuzz_seeds OUTDIR writes OUTDIR/<target>/<n> files.
// fuzz_seeds --regressions DIR writes the inputs of the known findings
// (committed in tests/fuzz/regressions/).
//
//   picture    every object of every demo picture alone in a picture, in
//              the current layout and behind the version bytes 21..23; and
//              the whole pictures
//   metafile   every metafile, bitmap and icon held by a picture object, our
//              writer's metafiles, and a metafile using the common records
//   instrument every instrument's settings block and a component stream
//   pdc        the demo designer documents, each object alone in one, an
//              older version byte and a framed text object
//   blocks, users, ini, treeview   the plant's files
//   station    short scripts: a poll answered, a modem call connected
//   journal    a record journal with an event and an analog row
#include "DemoPlant.h"
#include "acquisition/RecordJournal.h"
#include "common/ByteStream.h"
#include "designer/DesignerDocument.h"
#include "pictures/Graphic.h"
#include "pictures/InstrumentStream.h"
#include "pictures/PictureFile.h"
#include "support/ParadoxWriter.h"
#include "users/UserFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <climits>
#include <cstdio>

using namespace scada;

namespace {

QString outRoot;
int written = 0;

void seed(const QString &target, const QByteArray &bytes)
{
    QDir().mkpath(outRoot + "/" + target);
    QFile f(QStringLiteral("%1/%2/seed-%3").arg(outRoot, target).arg(++written, 5, 10, QLatin1Char('0')));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void graphicSeed(const Graphic &g)
{
    if (!g.isEmpty())
        seed(QStringLiteral("metafile"), g.bytes());
}

// A small metafile drawing with the common records: pens, brushes, shapes,
// poly records of both point sizes, a path, text and a saved state.
QByteArray commonRecordsMetafile()
{
    QByteArray recs;
    auto rec = [&](quint32 type, const QList<qint32> &words, const QByteArray &tail = {}) {
        ByteWriter w;
        w.u32(type);
        w.u32(quint32(8 + 4 * words.size() + tail.size()));
        for (qint32 v : words)
            w.i32(v);
        w.bytes(tail);
        recs += w.data();
    };
    rec(17, {8});                    // map mode anisotropic
    rec(9, {200, 100});              // window extent
    rec(11, {100, 50});              // viewport extent
    rec(38, {1, 0, 3, 0, 0x0000FF}); // pen
    rec(39, {2, 0, 0x00FF00, 0});    // brush
    rec(37, {1});
    rec(37, {2});
    rec(43, {10, 10, 90, 40});                                                            // rectangle
    rec(42, {100, 10, 190, 90});                                                          // ellipse
    rec(44, {20, 50, 80, 90, 10, 10});                                                    // round rectangle
    rec(45, {10, 10, 60, 60, 60, 35, 35, 10});                                            // arc
    rec(33, {});                                                                          // save
    rec(35, {}, QByteArray::fromHex("0000803f000000000000000000008040000020410000a040")); // world transform
    {
        ByteWriter pts;
        pts.u32(0), pts.u32(0), pts.u32(0), pts.u32(0);
        pts.u32(3);
        for (int v : {5, 5, 50, 20, 95, 5})
            pts.i16(int16_t(v));
        QList<qint32> none;
        ByteWriter w;
        w.u32(87);
        w.u32(quint32(8 + pts.data().size()));
        recs += w.data() + pts.data(); // polyline16
    }
    rec(34, {-1});     // restore
    rec(59, {});       // begin path
    rec(27, {10, 80}); // move to
    rec(54, {60, 95}); // line to
    rec(54, {110, 80});
    rec(61, {});           // close figure
    rec(60, {});           // end path
    rec(63, {0, 0, 0, 0}); // stroke and fill path
    {
        ByteWriter font;
        font.i32(-12), font.i32(0), font.i32(0), font.i32(0), font.i32(700);
        font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0), font.u8(0);
        for (int i = 0; i < 32; ++i)
            font.u16(i < 5 ? uint16_t(QStringLiteral("Arial")[i].unicode()) : 0);
        rec(82, {3}, font.data());
        rec(37, {3});
    }
    rec(24, {0x000000}); // text colour
    {
        ByteWriter text;
        text.i32(1); // graphics mode
        text.f32(0), text.f32(0);
        text.i32(20), text.i32(60); // reference
        text.u32(4);                // characters
        text.u32(76);               // at
        text.u32(0);
        text.i32(0), text.i32(0), text.i32(-1), text.i32(-1);
        text.u32(0); // no spacing
        for (QChar c : QStringLiteral("Pump"))
            text.u16(c.unicode());
        rec(84, {0, 0, 0, 0}, text.data());
    }
    rec(40, {1});                // delete
    rec(37, {int(0x80000005u)}); // stock null brush
    {
        ByteWriter w;
        w.u32(91); // polypolygon16
        w.u32(8 + 16 + 4 + 4 + 8 + 6 * 4);
        w.u32(0), w.u32(0), w.u32(0), w.u32(0);
        w.u32(2), w.u32(6), w.u32(3), w.u32(3);
        for (int v : {120, 20, 150, 20, 135, 45, 160, 20, 190, 20, 175, 45})
            w.i16(int16_t(v));
        recs += w.data();
    }
    QByteArray emf = Emf::blank(200, 100);
    // the header of the blank metafile, then our records, then its end
    const QByteArray header = emf.left(108), end = emf.mid(108);
    QByteArray out = header + recs + end;
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 48);
    return out;
}

QByteArray componentStream()
{
    ByteWriter w;
    w.bytes("TPF0");
    auto shortStr = [&](const QByteArray &s) {
        w.u8(uint8_t(s.size()));
        w.bytes(s);
    };
    shortStr("TiAnalogDisplay");
    shortStr("iAnalogDisplay1");
    shortStr("Position");
    w.u8(5); // extended
    w.bytes(QByteArray::fromHex("0000000000000080ff3f"));
    shortStr("Precision");
    w.u8(2);
    w.u8(2);
    shortStr("UnitsText");
    w.u8(6);
    shortStr("kV");
    shortStr("Font.Color");
    w.u8(7);
    shortStr("clRed");
    shortStr("Options");
    w.u8(11);
    shortStr("opA");
    shortStr("opB");
    w.u8(0);
    shortStr("");
    w.u8(0); // no children
    return w.data();
}

// Station scripts, in the fuzz target's operations.
void stationSeeds()
{
    const QList<QByteArray> scripts = {
        // direct line: poll, answer with data, time passes, answer again
        QByteArray::fromHex("00"
                            "0114"
                            "05090a"
                            "00000000000000000000"
                            "00"
                            "0114"
                            "050904"
                            "11223344"
                            "0d"
                            "0128"),
        // a bad checksum and a split reply
        QByteArray::fromHex("04"
                            "0114"
                            "0609020102"
                            "05"
                            "0114"
                            "05fd00"
                            "07"),
        // a modem call: dial, the modem answers, polling over the call
        QByteArray::fromHex("0101"
                            "0006") +
            "OK\r\n\r\n" + QByteArray::fromHex("000e") + "CONNECT 9600\r\n" +
            QByteArray::fromHex("0132"
                                "05090000"
                                "0164"),
        // a switch queued while a poll is running, line events, mode changes
        QByteArray::fromHex("00"
                            "0114"
                            "040a0501000000000000000000000000000000000000000000"
                            "0114"
                            "0305"
                            "0302"
                            "0203"
                            "0114"
                            "0201"
                            "0114"
                            "0701"
                            "0114"),
    };
    for (const QByteArray &s : scripts)
        seed(QStringLiteral("station"), s);
}

// The known findings, one input each, written under their target's name.
void regressionSeeds(const QString &dir)
{
    auto put = [&](const QString &target, const QString &name, const QByteArray &bytes) {
        QDir().mkpath(dir + "/" + target);
        QFile f(dir + "/" + target + "/" + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    auto header = [](ByteWriter &w, int objects) {
        w.u8(24);
        w.i32(objects);
        w.i32(2100);
        w.i32(2970);
        w.u32(0xFFFFFF);
    };
    {
        // a text object and a line at the far end of the coordinates: the
        // areas to repaint and the hit test overflowed
        PictureDocument doc;
        TfrView *m = doc.Add(gtMemo);
        m->Left = INT_MAX - 5;
        m->Top = INT_MAX - 5;
        m->Width = 100;
        m->Height = 100;
        m->Border = 15;
        m->BorderWidth = 8;
        TfrView *l = doc.Add(gtLine);
        l->Left = INT_MAX - 2;
        l->Top = INT_MIN + 1;
        l->Width = 1000;
        l->Height = 0;
        put(QStringLiteral("picture"), QStringLiteral("clip-region-overflow"), WritePicture(doc));
    }
    {
        // a GIF object of 2 billion pixels without its still image: writing
        // the picture made a white bitmap of that size
        ByteWriter w;
        header(w, 1);
        TfrGifView g;
        g.Width = 50000;
        g.Height = 40000;
        w.u8(gtGif);
        g.TfrView::WriteStream(w);
        w.string(QStringLiteral("pump.gif"));
        put(QStringLiteral("picture"), QStringLiteral("gif-still-image-size"), w.data());
    }
    {
        // a run chart a billion pixels wide without its snapshot: the blank
        // metafile written for it overflowed its frame size
        ByteWriter w;
        header(w, 1);
        TfrRunChartView c;
        c.Width = 1000000000;
        c.Height = 1000000000;
        w.u8(gtRunChart);
        c.TfrView::WriteStream(w);
        w.bytes(QByteArray(7 + 12 * 4 + 12 + 8, '\0'));
        put(QStringLiteral("picture"), QStringLiteral("run-chart-blank-metafile-overflow"), w.data());
    }
    {
        // an instrument settings block of a few bytes whose list claims
        // 2^31 elements: QDataStream reserved gigabytes
        ByteWriter block;
        block.u32be(1); // one map entry
        block.u32be(0); // empty key
        block.u32be(QMetaType::QVariantList);
        block.u8(0);
        block.u32be(0x7FFFFFFF); // elements
        ByteWriter w;
        w.u8(1);
        w.u32(uint32_t(block.data().size()));
        w.bytes(block.data());
        put(QStringLiteral("instrument"), QStringLiteral("list-count-reserve"), w.data());
    }
    {
        // a metafile whose bitmap record claims a 30000 x 30000 bitmap in a
        // few bytes, and a record size running past the data
        QImage px(1, 1, QImage::Format_RGB32);
        px.fill(Qt::red);
        QByteArray emf = Emf::fromImage(px, 10, 10);
        QByteArray big = emf;
        qToLittleEndian<qint32>(30000, big.data() + 108 + 80 + 4);
        qToLittleEndian<qint32>(30000, big.data() + 108 + 80 + 8);
        put(QStringLiteral("metafile"), QStringLiteral("bitmap-header-beyond-data"), big);
        QByteArray cut = emf;
        qToLittleEndian<quint32>(0x7FFFFFF0, cut.data() + 108 + 4);
        put(QStringLiteral("metafile"), QStringLiteral("record-size-beyond-data"), cut);
    }
}

} // namespace

// Paradox tables written by pxlib: the seven field types with code page 936
// text and blank fields, a keyed table, and one of several blocks.
void paradoxSeeds()
{
    QTemporaryDir tmp;
    const QString file = QDir(tmp.path()).filePath(QStringLiteral("t.db"));
    const QList<test::PxField> seven = {{"Name", pxfAlpha, 20},  {"Small", pxfShort, 2}, {"Big", pxfLong, 4},
                                        {"Value", pxfNumber, 8}, {"Day", pxfDate, 4},    {"At", pxfTime, 4},
                                        {"On", pxfLogical, 1}};
    const QList<QVariantList> rows = {
        {QString::fromUtf8("\u4e3b\u53d8"), 1, -2, 1.5, QDate(2005, 3, 12), QTime(8, 30, 0), true},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    if (test::WriteParadoxTable(file, seven, rows, 936))
        seed(QStringLiteral("paradox"), fileBytes(file));
    if (test::WriteParadoxTable(file, {{"Index", pxfLong, 4}, {"QelName", pxfAlpha, 20}}, {{1, "Feeder"}}, 0, true))
        seed(QStringLiteral("paradox"), fileBytes(file));
    if (test::WriteParadoxTable(
            file, {{"Index", pxfLong, 4}, {"Value", pxfNumber, 8}}, 400,
            [](qint64 i) {
                return QVariantList{i + 1, i * 0.5};
            },
            1252))
        seed(QStringLiteral("paradox"), fileBytes(file));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR | --regressions DIR\n");
        return 2;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--regressions") {
        regressionSeeds(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    outRoot = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir plant;
    const scadactl::DemoPlantResult r = scadactl::WriteDemoPlant(plant.path());
    if (!r.ok) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", qPrintable(r.error));
        return 1;
    }
    const QDir dir(plant.path());
    for (const QString &name : dir.entryList({QStringLiteral("*.pic")}, QDir::Files, QDir::Name)) {
        const QByteArray whole = fileBytes(dir.filePath(name));
        seed(QStringLiteral("picture"), whole);
        PictureDocument doc = ReadPicture(whole);
        for (auto &o : doc.Objects) {
            PictureDocument one;
            one.PageWidth = doc.PageWidth;
            one.PageHeight = doc.PageHeight;
            one.BackColor = doc.BackColor;
            one.Objects.push_back(CreateObject(o->TypeCode));
            one.Objects.back()->CopyFrom(*o);
            const QByteArray bytes = WritePicture(one);
            for (uint8_t version : {24, 23, 22, 21}) {
                QByteArray b = bytes;
                b[0] = char(version);
                seed(QStringLiteral("picture"), b);
            }
            if (auto *w = dynamic_cast<TfrWmfView *>(o.get()))
                graphicSeed(w->Metafile);
            if (auto *p = dynamic_cast<TfrPictureView *>(o.get()))
                graphicSeed(p->Picture);
            if (auto *c = dynamic_cast<TfrRunChartView *>(o.get()))
                graphicSeed(c->Snapshot);
            if (auto *f = dynamic_cast<TfrFtuView *>(o.get()))
                graphicSeed(f->Symbol);
            if (auto *g = dynamic_cast<TfrGifView *>(o.get()))
                graphicSeed(g->StillImage);
            if (auto *i = dynamic_cast<TfrIoCompView *>(o.get())) {
                ByteWriter w;
                w.u8(uint8_t(i->InstrumentKind));
                WriteInstrumentBlock(w, i->HasInstrument, i->Instrument);
                seed(QStringLiteral("instrument"), w.data());
            }
        }
    }
    // designer documents: the demo plant's own, each object alone in one, an
    // older layout, and a framed text object
    for (const QString &name : dir.entryList({QStringLiteral("*.pdc")}, QDir::Files, QDir::Name)) {
        const QByteArray whole = fileBytes(dir.filePath(name));
        seed(QStringLiteral("pdc"), whole);
        const DesignerDocument doc = ReadDesignerDocument(whole);
        for (const auto &o : doc.Objects) {
            DesignerDocument one;
            one.Objects.push_back(o->Clone());
            seed(QStringLiteral("pdc"), WriteDesignerDocument(one));
        }
    }
    {
        DesignerDocument empty;
        QByteArray old = WriteDesignerDocument(empty);
        old[0] = char(23);
        seed(QStringLiteral("pdc"), old);
        ByteWriter w;
        w.bytes(WriteDesignerDocument(empty).chopped(8));
        w.u8(40), w.string(QStringLiteral("TfrFramedMemoView")), w.u8(0);
        CreateObject(gtMemo)->WriteStream(w);
        w.bytes(QByteArray(8, '\0'));
        seed(QStringLiteral("pdc"), w.data());
    }
    seed(QStringLiteral("instrument"), QByteArray(1, '\x01') + componentStream());
    QImage small(6, 4, QImage::Format_RGB32);
    small.fill(Qt::blue);
    seed(QStringLiteral("metafile"), Emf::blank(30, 20));
    seed(QStringLiteral("metafile"), Emf::fromImage(small, 12, 8));
    seed(QStringLiteral("metafile"), commonRecordsMetafile());
    // image files as an engineer loads them: BMP, PNG, an icon and a metafile
    for (const char *format : {"BMP", "PNG", "ICO"}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, format);
        seed(QStringLiteral("image"), buffer.data());
    }
    seed(QStringLiteral("image"), commonRecordsMetafile());

    // symbol files as stored (the first ten bytes increased), one per
    // category, and a short one
    for (const QString &name : QDir(dir.filePath(QStringLiteral("WmfFiles")))
                                   .entryList({QStringLiteral("*0.dat"), QStringLiteral("*11.dat")}, QDir::Files))
        seed(QStringLiteral("symbol"), fileBytes(dir.filePath(QStringLiteral("WmfFiles/") + name)));
    seed(QStringLiteral("symbol"), QByteArray("\x02\x01\x01\x01", 4));
    seed(QStringLiteral("blocks"), fileBytes(dir.filePath(QStringLiteral("Blocks.inf"))));
    // a record journal with an event and an analog row
    {
        JournalRecord event;
        event.day = QDate(2024, 3, 25);
        event.time = QTime(14, 7, 9);
        event.station = QStringLiteral("Works");
        event.unit = QStringLiteral("Pump");
        event.point = QStringLiteral("Breaker0");
        event.property = QStringLiteral("Main");
        event.change = QStringLiteral("from Off to On");
        event.level = 1;
        event.days = 30;
        JournalRecord row = event;
        row.kind = 3;
        row.point = QStringLiteral("Flow");
        row.value = 12.5;
        row.sjType = 1;
        seed(QStringLiteral("journal"), EncodeJournal({&event, &row}));
    }
    seed(QStringLiteral("treeview"), fileBytes(dir.filePath(QStringLiteral("TreeView"))));
    const QByteArray users = fileBytes(dir.filePath(kUserFileName));
    seed(QStringLiteral("users"), users.isEmpty() ? (DefaultUserLine() + "\r\n").toLocal8Bit() : users);
    seed(QStringLiteral("users"),
         QByteArray("[Manager]#U#[Manager]#T#[7313]\r\n[Op]#U#[General]#T#[1]\r\nbad line\r\n"));
    for (const QString &name :
         dir.entryList({QStringLiteral("*.ini"), QStringLiteral("*.set"), QStringLiteral("*.Cfg")}, QDir::Files))
        seed(QStringLiteral("ini"), fileBytes(dir.filePath(name)));
    seed(QStringLiteral("ini"),
         QByteArray("[Ports]\r\nCOM1=/dev/ttyUSB0\r\ncom2 = /dev/pts/5\r\n; note\r\n[Empty]\r\n"));
    seed(QStringLiteral("ini"), QByteArray("[Ports]\r\nCOM1=tcp:10.0.0.5:4001\r\nCOM2=tcp:[::1]:4002\r\n"
                                           "COM3=tcp:moxa.plant:950\r\nCOM4=tcp:::1:1\r\n"));
    // report layouts (first byte 0) and report lists (first byte 1)
    const QDir reports(dir.filePath(QStringLiteral("Report")));
    for (const QString &name : reports.entryList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name))
        seed(QStringLiteral("report"), QByteArray(1, '\0') + fileBytes(reports.filePath(name)));
    seed(QStringLiteral("report"), QByteArray(1, '\1') + fileBytes(reports.filePath(QStringLiteral("Report.ini"))));
    seed(QStringLiteral("report"), QByteArray("\1D:\\r\\a.rtm@YxTable##Alarm list\r\nloose\r\nb@T###x\n"));
    seed(QStringLiteral("gateway_ini"),
         QByteArray("[Modbus]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=502\r\nUnitId=1\r\nAllowWrites=0\r\n"
                    "AllowedClients=10.0.0.1, 10.0.0.2\r\n[Mqtt]\r\nEnabled=1\r\nHost=broker\r\nPort=1883\r\n"
                    "Password=x\r\nTls=0\r\nTopicPrefix=scada\r\n"));
    // Modbus request PDUs: function code, then its data
    seed(QStringLiteral("modbus"), QByteArray("\x04\x00\x00\x00\x04", 5));
    seed(QStringLiteral("modbus"), QByteArray("\x02\x00\x00\x00\x14", 5));
    seed(QStringLiteral("modbus"), QByteArray("\x04\x75\x30\x00\x01", 5));
    seed(QStringLiteral("modbus"), QByteArray("\x05\x00\x0c\xff\x00", 5));
    seed(QStringLiteral("modbus"), QByteArray("\x0f\x00\x0c\x00\x03\x01\x05", 7));
    stationSeeds();
    paradoxSeeds();
    std::printf("%d seeds in %s\n", written, qPrintable(outRoot));
    return 0;
}
