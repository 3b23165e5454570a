#pragma once
// The picture object model: TfrView and its classes, their stored attributes
// with defaults, their object records and their painting.
//
// The classes, defaults and factory are in PictureObjects.cpp, the records
// in PictureRecords.cpp, the painting in PicturePainting.cpp and the named
// attributes in PictureAttributes.cpp.
//
// Object records are read according to the version of the picture file they
// come from (21 to 24) and always written in the current layout (24).

#include "common/Colour.h"
#include "common/Errors.h"
#include "pictures/Graphic.h"
#include "pictures/InstrumentDrawing.h"

#include <QJsonObject>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QFont;
class QFontMetrics;

namespace scada {

class ByteReader;
class ByteWriter;

// The record format leaves no way to find the next record once this is
// thrown: reading of the picture must end here.
class EStreamLost : public EReadError {
public:
    using EReadError::EReadError;
};

constexpr int kCurrentLayout = 24;

// Type codes of the picture object classes.
enum TypeCodes : uint8_t {
    gtMemo = 0,
    gtPicture = 1,
    gtLine = 4,
    gtYx = 5,
    gtHot = 6,
    gtRunChart = 7,
    gtIoComp = 8,
    gtFtu = 9,
    gtGif = 10,
    gtNewShape = 11,
    gtWmf = 12,
    gtVideo = 13,
    gtYm = 20,
    gtOle = 40,
};

// A rectangle in the platform's drawing convention: right and bottom are
// exclusive.
struct DRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const DRect &) const = default;
};

// Rounds to the nearest integer, halves to even.
int roundEven(double v);

// Stored coordinates may be anything; areas computed from them are bounded
// to +-kCoordinateLimit, far beyond any screen, so that no sum overflows.
inline constexpr qint64 kCoordinateLimit = qint64(1) << 28;
// The rectangle from (left, top) up to, not including, (right, bottom),
// each bounded.
QRect BoundedRect(qint64 left, qint64 top, qint64 right, qint64 bottom);

// Where one painting of an object goes: the painting rectangle and the text
// gaps, worked out by ComputeGaps from the object's (bounded) geometry.
struct PaintArea {
    DRect PaintRect;
    int GapX = 0, GapY = 0;
};

// One painting of an object on a canvas the caller owns; the object keeps
// neither once Paint returns.
struct PaintContext : PaintArea {
    explicit PaintContext(QPainter &canvas) : Canvas(canvas) {}
    QPainter &Canvas;
};

// The stored attributes every object has, in record order. Each class
// keeps its own stored attributes in a struct of the same kind, so that
// copying an object's attributes is plain assignment (CopyFrom).
struct ViewAttrs {
    QString ObjectName;
    uint16_t BindStation = 1;
    uint16_t BindUnit = 1;
    uint16_t BindPoint = 1;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    uint16_t Options = 0;
    uint16_t Border = 0;
    int32_t BorderWidth = 1;
    uint32_t BorderColor = clBlack;
    uint8_t BorderStyle = 0;
    uint8_t KeepRunning = 0;
    uint32_t BackColor = clNone;
    int32_t FormatCode = 512 + '.';
    QString FormatText;
    QStringList Lines;
    QStringList ScriptLines;
    uint16_t Shown = 0xFFFF;
    uint8_t LayoutVersion = kCurrentLayout;
};

class TfrView : public ViewAttrs {
public:
    TfrView(uint8_t typeCode, const QString &baseName);
    virtual ~TfrView();
    TfrView(const TfrView &) = delete;
    TfrView &operator=(const TfrView &) = delete;

    virtual const char *ClassName() const = 0;
    const uint8_t TypeCode;
    const QString BaseName;
    // Running object identifier given by the factory.
    int ObjectId = 0;

    virtual void PaintBackground(PaintContext &ctx);
    virtual void PaintBorder(PaintContext &ctx);
    // Takes over every stored attribute of other (those of its class too
    // when other is of the same class); identity and run-time state stay.
    virtual void CopyFrom(const TfrView &other);
    // Bounds the geometry for painting (until RestoreCoords) and works out
    // the painting rectangle and text gaps.
    virtual PaintArea ComputeGaps();
    virtual void RestoreCoords();
    virtual void Paint(PaintContext &ctx) = 0;
    // Reads the record (without its type code) of a file of the given version.
    virtual void ReadStream(ByteReader &r, int version);
    // Writes the record (without its type code) in the current layout.
    virtual void WriteStream(ByteWriter &w) const;
    virtual void SizeChanged() {}
    // The object's area (grown by 10 pixels when enlarged), as a region and
    // as the rectangle it is.
    QRegion ClipRegion(bool enlarged) const;
    virtual QRect ClipRect(bool enlarged) const;

    // Every stored attribute under its name (graphics as kind and size).
    virtual QJsonObject StoredAttributes() const;
    // The graphics the object stores, for comparisons.
    virtual std::vector<const Graphic *> Graphics() const { return {}; }
    bool Contains(const QPoint &p) const;
    std::unique_ptr<TfrView> Clone() const;

protected:
    // Prepares the canvas and computes the gaps; every Paint starts with it.
    void BeginPaint(PaintContext &ctx);
    void EndPaint(PaintContext &ctx);

private:
    struct Saved {
        int32_t Left, Top, Width, Height, BorderWidth;
    } m_saved{};
    bool m_haveSaved = false;
};

// Font attributes shared by the text classes.
struct FontAttrs {
    QString FontName = QStringLiteral("Arial");
    int32_t FontSize = 10;
    uint16_t FontStyle = 0;
    uint32_t FontColor = clBlack;
    uint16_t FontCharset = 1;
    QFont toQFont() const;
    bool operator==(const FontAttrs &) const = default;
};
size_t qHash(const FontAttrs &f, size_t seed = 0);

// The font and its metrics, made once per font.
const QFont &FontOf(const FontAttrs &f);
const QFontMetrics &MetricsOf(const FontAttrs &f);
// The width of text in a font (QFontMetrics::horizontalAdvance). The widths
// of recent texts are kept per font: the same values show in many objects,
// and the text an object showed before a reply was measured when it was new.
int TextWidth(const FontAttrs &f, const QString &text);

// CopyFrom of a class whose own stored attributes are Attrs.
template <class View, class Attrs> void CopyAttrs(View &to, const TfrView &from)
{
    to.TfrView::CopyFrom(from);
    if (auto o = dynamic_cast<const View *>(&from))
        static_cast<Attrs &>(to) = static_cast<const Attrs &>(*o);
}

struct MemoAttrs {
    FontAttrs Font;
    int32_t Alignment = 0;
    uint8_t LampMode = 0;
    uint8_t LampShape = 0;
    QStringList ExtraLines;
    uint16_t HighlightStyle = 2;
    uint32_t HighlightFontColor = clBlack;
    uint32_t HighlightBackColor = 0xFFFFFF;
    QString HighlightCondition;
};

class TfrMemoView : public TfrView, public MemoAttrs {
public:
    TfrMemoView();
    const char *ClassName() const override { return "TfrMemoView"; }
    bool LampOn = false; // runtime

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrMemoView, MemoAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
};

struct PictureAttrs {
    Graphic Picture;
};

class TfrPictureView : public TfrView, public PictureAttrs {
public:
    TfrPictureView();
    const char *ClassName() const override { return "TfrPictureView"; }

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrPictureView, PictureAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
    std::vector<const Graphic *> Graphics() const override { return {&Picture}; }
};

class TfrLineView : public TfrView {
public:
    TfrLineView();
    const char *ClassName() const override { return "TfrLineView"; }

    void Paint(PaintContext &ctx) override;
    QRect ClipRect(bool enlarged) const override;
    // Makes the line horizontal or vertical (kept in the object).
    void Normalise();
};

struct YxAttrs {
    uint8_t Shape = 1;
    uint32_t OnColor = 255;
    uint32_t OffColor = 65280;
};

class TfrYxView : public TfrView, public YxAttrs {
public:
    TfrYxView();
    const char *ClassName() const override { return "TfrYxView"; }
    int State = 0; // runtime

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrYxView, YxAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
};

struct HotAttrs {
    FontAttrs Font;
    QString TargetPicture;
};

class TfrHotView : public TfrView, public HotAttrs {
public:
    TfrHotView();
    const char *ClassName() const override { return "TfrHotView"; }
    QString Caption() const { return Lines.isEmpty() ? QString() : Lines.first(); }

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrHotView, HotAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
};

struct IoCompAttrs {
    uint16_t InstrumentKind = 0;
    // The instrument control's settings (Tag, Position, PositionMin,
    // PositionMax, Value, Active, Width, Height, colours, ...). An object
    // without an instrument paints "No Meter!". A new object has none until
    // a kind is chosen in the instrument dialog; a stored one has one when
    // its settings block is present.
    bool HasInstrument = false;
    QVariantMap Instrument;
};

class TfrIoCompView : public TfrView, public IoCompAttrs {
public:
    TfrIoCompView();
    const char *ClassName() const override { return "TfrIoCompView"; }

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrIoCompView, IoCompAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
};

struct FtuAttrs {
    uint32_t OnlineColor = 65280;
    uint32_t OfflineColor = systemColour(SysInactiveCaption);
    uint32_t ErrorColor = 255;
    Graphic Symbol; // a bitmap or nothing
};

class TfrFtuView : public TfrView, public FtuAttrs {
public:
    TfrFtuView();
    const char *ClassName() const override { return "TfrFtuView"; }
    int UnitState = 0; // runtime: 0 not polled, 1 on line, 2 error

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrFtuView, FtuAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
    std::vector<const Graphic *> Graphics() const override { return {&Symbol}; }
};

struct WmfAttrs {
    Graphic Metafile;
};

class TfrWmfView : public TfrView, public WmfAttrs {
public:
    TfrWmfView();
    const char *ClassName() const override { return "TfrWmfView"; }

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrWmfView, WmfAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
    std::vector<const Graphic *> Graphics() const override { return {&Metafile}; }
};

struct VideoAttrs {
    QString SoundFile;
    int32_t ReservedValue = 0;
    int32_t PlayCount = 1;
};

class TfrVideoView : public TfrView, public VideoAttrs {
public:
    TfrVideoView();
    const char *ClassName() const override { return "TfrVideoView"; }
    bool IconShown = true; // runtime

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrVideoView, VideoAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
};

struct YmAttrs {
    FontAttrs Font;
    uint8_t ReservedFlag = 0;
    uint8_t LampShape = 0;
};

class TfrYmView : public TfrView, public YmAttrs {
public:
    TfrYmView();
    const char *ClassName() const override { return "TfrYmView"; }
    bool LampOn = false; // runtime

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrYmView, YmAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
};

class TfrOLEView : public TfrView {
public:
    TfrOLEView();
    const char *ClassName() const override { return "TfrOLEView"; }
    // Embedded objects are not supported: an object always reads and writes
    // as empty (has-object byte 0).
    void Paint(PaintContext &ctx) override;
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
};

struct RunChartAttrs {
    uint8_t ChartKind = 0;
    uint8_t Show3D = 1;
    uint8_t ShowWalls = 1;
    uint8_t ShowLegend = 1;
    uint8_t ShowAxis = 1;
    uint8_t ShowMarks = 0;
    uint8_t MultiColor = 0;
    uint32_t ChannelColors[12];
    uint8_t ChannelShown[12] = {};
    uint32_t ChartBackColor = 0xC0C0C0;
    uint32_t GridColor = 0x8000;
    Graphic Snapshot; // an enhanced metafile or nothing
};

class TfrRunChartView : public TfrView, public RunChartAttrs {
public:
    TfrRunChartView();
    const char *ClassName() const override { return "TfrRunChartView"; }

    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrRunChartView, RunChartAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
    std::vector<const Graphic *> Graphics() const override { return {&Snapshot}; }
};

struct GifAttrs {
    Graphic StillImage; // a bitmap or nothing
    QString GifFile;
};

class TfrGifView : public TfrView, public GifAttrs {
public:
    TfrGifView();
    const char *ClassName() const override { return "TfrGifView"; }

    // The rectangle the still image is drawn into.
    QRect ImageTarget(const PaintArea &area) const;
    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrGifView, GifAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
    std::vector<const Graphic *> Graphics() const override { return {&StillImage}; }
};

struct NewShapeAttrs {
    uint8_t ShapeKind = 0;
};

class TfrNewShapeView : public TfrView, public NewShapeAttrs {
public:
    TfrNewShapeView();
    const char *ClassName() const override { return "TfrNewShapeView"; }

    // Width and height of the corner ellipse of a rounded rectangle.
    int CornerSize() const { return qMin(Width, Height) / 4; }
    void Paint(PaintContext &ctx) override;
    void CopyFrom(const TfrView &other) override { CopyAttrs<TfrNewShapeView, NewShapeAttrs>(*this, other); }
    void ReadStream(ByteReader &r, int version) override;
    void WriteStream(ByteWriter &w) const override;
    QJsonObject StoredAttributes() const override;
};

// The factory: the class of a type code with its defaults and the next
// running object identifier; nullptr for a code without a class.
std::unique_ptr<TfrView> CreateObject(int typeCode);
// The codes a picture file may contain.
bool IsPictureTypeCode(int typeCode);
// base name + the first n in 1..10000 not used by an object in objects.
QString UniqueName(const QString &baseName, const std::vector<const TfrView *> &objects);

} // namespace scada
