// The object records of the picture classes: read in the layout of the
// file's version (21 to 24), written in the current layout.
#include "pictures/PictureObjects.h"

#include "common/ByteStream.h"
#include "common/Cp936.h"
#include "pictures/InstrumentStream.h"

#include <QImage>

namespace scada {

namespace {

// ---- record helpers -------------------------------------------------------

QString readStr(ByteReader &r, int version)
{
    // From version 23 a string is read in ByteReader's own format; older records hold bytes up to
    // a zero, decoded as code page 936.
    if (version >= 23)
        return r.string();
    QByteArray raw;
    for (;;) {
        uint8_t c = r.u8();
        // The terminating zero is consumed and not kept.
        if (c == 0)
            break;
        raw.append(char(c));
    }
    return fromCp936(raw);
}

QStringList readList(ByteReader &r, int version)
{
    if (version >= 23)
        return r.stringList();
    QStringList lines;
    QByteArray cur;
    for (;;) {
        uint8_t c = r.u8();
        if (c == 0)
            break;
        // Byte 13 separates lines in the old layout: "ab", 13, "cd", 0 gives two lines, and "ab",
        // 13, 0 gives one.
        if (c == 13) {
            lines << fromCp936(cur);
            cur.clear();
        } else {
            cur.append(char(c));
        }
    }
    // an empty text after the last separator is no line
    if (!cur.isEmpty())
        lines << fromCp936(cur);
    return lines;
}

void readFont(ByteReader &r, int version, FontAttrs &f, bool withName = true)
{
    // withName false lets a caller read the name elsewhere, as TfrHotView does with the target
    // picture stored between name and size.
    if (withName)
        f.FontName = readStr(r, version);
    f.FontSize = r.i32();
    f.FontStyle = r.u16();
    f.FontColor = r.u32();
}

} // namespace

// ---- TfrView --------------------------------------------------------------

void TfrView::ReadStream(ByteReader &r, int version)
{
    // Records before 23 store no name, and BaseName is taken.
    if (version >= 23)
        ObjectName = r.string();
    else
        ObjectName = BaseName;
    BindStation = r.u16();
    BindUnit = r.u16();
    BindPoint = r.u16();
    Left = r.i32();
    Top = r.i32();
    Width = r.i32();
    Height = r.i32();
    Options = r.u16();
    Border = r.u16();
    BorderWidth = r.i32();
    BorderColor = r.u32();
    BorderStyle = r.u8();
    KeepRunning = r.u8();
    BackColor = r.u32();
    FormatCode = r.i32();
    FormatText = readStr(r, version);
    Lines = readList(r, version);
    // Script lines and Shown exist from 23 and the layout byte from 24; an older record leaves
    // those fields as they were before the read.
    if (version >= 23) {
        ScriptLines = r.stringList();
        Shown = r.u16();
    }
    if (version >= 24)
        LayoutVersion = r.u8();
}

void TfrView::WriteStream(ByteWriter &w) const
{
    w.string(ObjectName);
    w.u16(BindStation);
    w.u16(BindUnit);
    w.u16(BindPoint);
    w.i32(Left);
    w.i32(Top);
    w.i32(Width);
    w.i32(Height);
    w.u16(Options);
    w.u16(Border);
    w.i32(BorderWidth);
    w.u32(BorderColor);
    w.u8(BorderStyle);
    w.u8(KeepRunning);
    w.u32(BackColor);
    w.i32(FormatCode);
    w.string(FormatText);
    w.stringList(Lines);
    w.stringList(ScriptLines);
    w.u16(Shown);
    // Every field, the newer ones included, is written each time, and the layout byte is
    // kCurrentLayout, not the LayoutVersion that was read.
    w.u8(kCurrentLayout);
}

// ---- TfrMemoView ----------------------------------------------------------

void TfrMemoView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    readFont(r, version, Font);
    Alignment = r.i32();
    Font.FontCharset = r.u16();
    // Before 23 the charset read is replaced by 1.
    if (version < 23)
        Font.FontCharset = 1;
    LampMode = r.u8();
    LampShape = r.u8();
    ExtraLines = readList(r, version);
    HighlightStyle = r.u16();
    HighlightFontColor = r.u32();
    HighlightBackColor = r.u32();
    HighlightCondition = readStr(r, version);
    // Version 21 records get option bit 2, which drawMemoText takes as the wrap option.
    if (version == 21)
        Options |= 2;
}

void TfrMemoView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.string(Font.FontName);
    w.i32(Font.FontSize);
    w.u16(Font.FontStyle);
    w.u32(Font.FontColor);
    w.i32(Alignment);
    w.u16(Font.FontCharset);
    w.u8(LampMode);
    w.u8(LampShape);
    w.stringList(ExtraLines);
    w.u16(HighlightStyle);
    w.u32(HighlightFontColor);
    w.u32(HighlightBackColor);
    w.string(HighlightCondition);
}

namespace {

// ---- TfrPictureView -------------------------------------------------------

// Graphic kind, end position, the graphic; the reader always continues at
// the end position, also when the graphic is not valid.
Graphic readPositionedGraphic(ByteReader &r)
{
    const uint8_t kind = r.u8();
    const uint32_t end = r.u32();
    const qsizetype start = r.pos();
    // end is an absolute stream position; it must lie between the current position and the stream
    // size, else the stream counts as lost.
    if (qsizetype(end) < start || qsizetype(end) > r.size())
        throw EStreamLost(QStringLiteral("Invalid graphic end position"));
    // The bytes are taken before the kind is looked at, so a None kind still moves the reader past
    // its data.
    QByteArray bytes = r.bytes(qsizetype(end) - start);
    if (kind == Graphic::None)
        return {};
    bool ok = false;
    // Each kind gets a minimal header check: a bitmap starts with "BM" and has at least 26 bytes;
    // a metafile has " EMF" at offset 40 in at least 52 bytes or starts with a fixed 4-byte
    // signature. A failure throws after the reader has reached end.
    if (kind == Graphic::Bitmap)
        ok = bytes.startsWith("BM") && bytes.size() >= 26;
    else if (kind == Graphic::Icon)
        ok = bytes.size() >= 6 && bytes.startsWith(QByteArray("\x00\x00\x01\x00", 4));
    else if (kind == Graphic::Metafile)
        ok = (bytes.size() >= 52 && bytes.mid(40, 4) == " EMF") || bytes.startsWith("\xD7\xCD\xC6\x9A");
    if (!ok)
        throw EReadError(QStringLiteral("Invalid graphic"));
    return Graphic(Graphic::Kind(kind), bytes);
}

void writePositionedGraphic(ByteWriter &w, const Graphic &g)
{
    // An empty graphic is written as kind 0 with no data.
    w.u8(g.isEmpty() ? 0 : g.kind());
    const qsizetype at = w.size();
    // The end field is first written as 0 and then patched with the writer's size: with the kind
    // at 100 the field fills 101..104, 20 data bytes follow, and 125 is stored, the end
    // readPositionedGraphic checks.
    w.u32(0);
    if (!g.isEmpty())
        w.bytes(g.bytes());
    w.patchU32(at, uint32_t(w.size()));
}

} // namespace

void TfrPictureView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    Picture = readPositionedGraphic(r);
}

void TfrPictureView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    writePositionedGraphic(w, Picture);
}

// ---- TfrYxView ------------------------------------------------------------

void TfrYxView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    // Before 24 Shape and the two colours are not read and keep their earlier values.
    if (version >= 24) {
        Shape = r.u8();
        OnColor = r.u32();
        OffColor = r.u32();
    }
}

void TfrYxView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.u8(Shape);
    w.u32(OnColor);
    w.u32(OffColor);
}

// ---- TfrHotView -----------------------------------------------------------

void TfrHotView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    Font.FontName = readStr(r, version);
    TargetPicture = readStr(r, version);
    // The hot view stores name, target picture, then size, style and colour, so readFont skips the
    // name.
    readFont(r, version, Font, false);
    Font.FontCharset = r.u16();
    if (version < 23)
        Font.FontCharset = 1;
    if (version == 21)
        Options |= 2;
}

void TfrHotView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.string(Font.FontName);
    w.string(TargetPicture);
    w.i32(Font.FontSize);
    w.u16(Font.FontStyle);
    w.u32(Font.FontColor);
    w.u16(Font.FontCharset);
}

// ---- TfrIoCompView --------------------------------------------------------

void TfrIoCompView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    InstrumentKind = r.u16();
    // The instrument's presence and its properties are kept as read and passed back to
    // WriteInstrumentBlock on writing.
    InstrumentBlock block = ReadInstrumentBlock(r);
    HasInstrument = block.present;
    Instrument = block.properties;
}

void TfrIoCompView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.u16(InstrumentKind);
    WriteInstrumentBlock(w, HasInstrument, Instrument);
}

// ---- TfrFtuView -----------------------------------------------------------

void TfrFtuView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    bool hasSymbol;
    // From 24 a flag byte says whether a bitmap follows; older records are checked by looking
    // ahead for a bitmap header.
    if (version >= 24) {
        OnlineColor = r.u32();
        OfflineColor = r.u32();
        ErrorColor = r.u32();
        hasSymbol = r.u8() == 1;
    } else {
        hasSymbol = peekBmpHeader(r);
    }
    Symbol = hasSymbol ? Graphic(Graphic::Bitmap, readBmp(r)) : Graphic();
    if (version == 21)
        Options |= 2;
}

void TfrFtuView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.u32(OnlineColor);
    w.u32(OfflineColor);
    w.u32(ErrorColor);
    const bool has = !Symbol.isEmpty();
    w.u8(has ? 1 : 0);
    if (has)
        w.bytes(Symbol.kind() == Graphic::Bitmap ? Symbol.bytes() : encodeBmp(Symbol.toImage()));
}

// ---- TfrWmfView -----------------------------------------------------------

void TfrWmfView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    Graphic g = readPositionedGraphic(r);
    // Whatever kind the record declares, a non-empty graphic is kept as a metafile.
    Metafile = g.isEmpty() ? Graphic() : Graphic(Graphic::Metafile, g.bytes());
}

void TfrWmfView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    writePositionedGraphic(w, Metafile.isEmpty() ? Graphic() : Graphic(Graphic::Metafile, Metafile.bytes()));
}

// ---- TfrVideoView ---------------------------------------------------------

void TfrVideoView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    // SoundFile is read with r.string() in every version, not through readStr.
    SoundFile = r.string();
    ReservedValue = r.i32();
    PlayCount = r.i32();
    // IconShown is false after each read, which leaves Paint drawing nothing.
    IconShown = false;
}

void TfrVideoView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.string(SoundFile);
    w.i32(ReservedValue);
    w.i32(PlayCount);
}

// ---- TfrYmView ------------------------------------------------------------

void TfrYmView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    readFont(r, version, Font);
    Font.FontCharset = r.u16();
    if (version < 23)
        Font.FontCharset = 1;
    ReservedFlag = r.u8();
    LampShape = r.u8();
    if (version == 21)
        Options |= 2;
}

void TfrYmView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.string(Font.FontName);
    w.i32(Font.FontSize);
    w.u16(Font.FontStyle);
    w.u32(Font.FontColor);
    w.u16(Font.FontCharset);
    w.u8(ReservedFlag);
    w.u8(LampShape);
}

// ---- TfrOLEView -----------------------------------------------------------

void TfrOLEView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    // A non-zero byte stops the read with EStreamLost; only the 0 that WriteStream writes loads.
    if (r.u8() != 0)
        throw EStreamLost(QStringLiteral("Embedded OLE objects are not supported"));
}

void TfrOLEView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.u8(0);
}

// ---- TfrRunChartView ------------------------------------------------------

void TfrRunChartView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    ChartKind = r.u8();
    Show3D = r.u8();
    ShowWalls = r.u8();
    ShowLegend = r.u8();
    ShowAxis = r.u8();
    ShowMarks = r.u8();
    MultiColor = r.u8();
    // The arrays' fixed sizes set how many colours and flags are read, and WriteStream writes the
    // same counts.
    for (auto &c : ChannelColors)
        c = r.u32();
    for (auto &s : ChannelShown)
        s = r.u8();
    ChartBackColor = r.u32();
    GridColor = r.u32();
    // records written without a confirmed editor lack the snapshot
    Snapshot = peekEmfHeader(r) ? Graphic(Graphic::Metafile, readEmf(r)) : Graphic();
}

void TfrRunChartView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.u8(ChartKind);
    w.u8(Show3D);
    w.u8(ShowWalls);
    w.u8(ShowLegend);
    w.u8(ShowAxis);
    w.u8(ShowMarks);
    w.u8(MultiColor);
    for (auto c : ChannelColors)
        w.u32(c);
    for (auto s : ChannelShown)
        w.u8(s);
    w.u32(ChartBackColor);
    w.u32(GridColor);
    // never a record without its snapshot: an empty one is written blank
    const bool emf = !Snapshot.isEmpty() && Snapshot.bytes().size() >= 52 && Snapshot.bytes().mid(40, 4) == " EMF";
    w.bytes(emf ? Snapshot.bytes() : Emf::blank(Width, Height));
}

// ---- TfrGifView -----------------------------------------------------------

void TfrGifView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    // The image is read only when a bitmap header comes next; GifFile follows either way.
    StillImage = peekBmpHeader(r) ? Graphic(Graphic::Bitmap, readBmp(r)) : Graphic();
    GifFile = r.string();
    if (version == 21)
        Options |= 2;
}

void TfrGifView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    if (!StillImage.isEmpty() && StillImage.kind() == Graphic::Bitmap && StillImage.bytes().startsWith("BM")) {
        w.bytes(StillImage.bytes());
    } else {
        // never a record without its image: an empty one is written as a
        // white bitmap of the object's size, scaled down to fit a screen
        // (it is stretched over the object all the same)
        const QSize size = QSize(qMax(1, Width), qMax(1, Height)).scaled(1024, 1024, Qt::KeepAspectRatio);
        QImage img(size.boundedTo(QSize(qMax(1, Width), qMax(1, Height))).expandedTo(QSize(1, 1)),
                   QImage::Format_RGB32);
        img.fill(Qt::white);
        w.bytes(encodeBmp(img));
    }
    w.string(GifFile);
}

// ---- TfrNewShapeView ------------------------------------------------------

void TfrNewShapeView::ReadStream(ByteReader &r, int version)
{
    TfrView::ReadStream(r, version);
    // ShapeKind is read in every version; Paint draws kinds 0 to 7.
    ShapeKind = r.u8();
}

void TfrNewShapeView::WriteStream(ByteWriter &w) const
{
    TfrView::WriteStream(w);
    w.u8(ShapeKind);
}
} // namespace scada
