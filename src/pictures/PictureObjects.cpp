// The picture object classes: their defaults, copying, geometry and the
// factory. Records are in PictureRecords.cpp, painting in
// PicturePainting.cpp, the named attributes in PictureAttributes.cpp.
#include "pictures/PictureObjects.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <atomic>
#include <cmath>

namespace scada {

// std::nearbyint uses the current rounding mode, which by default rounds to nearest with halves to
// even: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

namespace {

// The counter is atomic so that objects made on different threads get distinct ids. It starts at
// 1, so no factory object keeps the default ObjectId 0.
std::atomic<int> g_nextObjectId{1};

} // namespace

size_t qHash(const FontAttrs &f, size_t seed)
{
    // The hash uses the same five fields that the defaulted operator== compares, so equal font
    // attributes hash equally, as a QHash key requires.
    return qHashMulti(seed, f.FontName, f.FontSize, f.FontStyle, f.FontColor, f.FontCharset);
}

namespace {
// This is the cache entry for one font: the QFont, its metrics and the measured widths of texts
// drawn in it.
struct FontMeasures {
    QFont font;
    QFontMetrics metrics;
    QHash<QString, int> widths;
};

FontMeasures &measuresOf(const FontAttrs &f)
{
    // kept to the end of the process: fonts outlive no application
    static auto &fonts = *new QHash<FontAttrs, FontMeasures>;
    // An entry is made on the first request for a font and is never removed.
    auto it = fonts.find(f);
    if (it == fonts.end())
        it = fonts.insert(f, FontMeasures{f.toQFont(), QFontMetrics(f.toQFont()), {}});
    return it.value();
}
} // namespace

const QFont &FontOf(const FontAttrs &f)
{
    return measuresOf(f).font;
}

const QFontMetrics &MetricsOf(const FontAttrs &f)
{
    return measuresOf(f).metrics;
}

int TextWidth(const FontAttrs &f, const QString &text)
{
    FontMeasures &m = measuresOf(f);
    auto it = m.widths.constFind(text);
    if (it == m.widths.constEnd()) {
        // When a font already has 4096 cached widths, all of them are dropped before the new one
        // is added, so no font holds more than 4096.
        if (m.widths.size() >= 4096)
            m.widths.clear();
        it = m.widths.insert(text, m.metrics.horizontalAdvance(text));
    }
    return it.value();
}

QFont FontAttrs::toQFont() const
{
    QFont f(FontName);
    // Points become pixels at 96 per 72. The size is first limited to -10000..10000 and the result
    // to 1..1000. Example: 10 gives 13.33, then 13; 0 or any negative size gives 1.
    f.setPixelSize(qBound(1, roundEven(qBound(-10000, FontSize, 10000) * 96.0 / 72.0), 1000));
    // FontStyle bits: 1 italic, 2 bold, 4 underline. A style of 3 is bold italic.
    f.setItalic(FontStyle & 1);
    f.setBold(FontStyle & 2);
    f.setUnderline(FontStyle & 4);
    return f;
}

// ---- TfrView --------------------------------------------------------------

TfrView::TfrView(uint8_t typeCode, const QString &baseName) : TypeCode(typeCode), BaseName(baseName) {}

TfrView::~TfrView() = default;

void TfrView::CopyFrom(const TfrView &o)
{
    // Only the ViewAttrs part is assigned. TypeCode, BaseName, ObjectId and the saved painting
    // geometry stay as they were.
    static_cast<ViewAttrs &>(*this) = o;
}

std::unique_ptr<TfrView> TfrView::Clone() const
{
    // The copy comes from the factory, so it gets a new ObjectId. Because both objects are of the
    // same class, the class's CopyFrom also copies its own attributes. For a code without a class
    // the result is nullptr.
    auto c = CreateObject(TypeCode);
    if (c)
        c->CopyFrom(*this);
    return c;
}

PaintArea TfrView::ComputeGaps()
{
    // RestoreCoords puts these unbounded values back, so each painting pass needs both calls.
    m_saved = {Left, Top, Width, Height, BorderWidth};
    m_haveSaved = true;
    // painting works on a bounded copy of the geometry (restored by
    // RestoreCoords), so no stored value can overflow the arithmetic below
    constexpr int32_t kLimit = 1 << 22;
    Left = qBound(-kLimit, Left, kLimit);
    Top = qBound(-kLimit, Top, kLimit);
    Width = qBound(-kLimit, Width, kLimit);
    Height = qBound(-kLimit, Height, kLimit);
    BorderWidth = qBound(0, BorderWidth, 1000);
    const int w = BorderWidth;
    // Example: width 1 gives half 0, inner 0. Width 3 gives half roundEven(1.5) = 2, inner 1.
    // Width 5 gives half roundEven(2.5) = 2, inner 2.
    const int half = roundEven(w / 2.0);
    const int inner = roundEven((w - 1) / 2.0);
    PaintArea a;
    // Border bits select edges: 1 right, 2 bottom, 4 left, 8 top. Example: Left 10, Width 100,
    // BorderWidth 3, all bits set: right = 10 + 100 - 2 + 1 = 109 (exclusive) and left = 10 + 1 =
    // 11.
    a.PaintRect.right = Left + Width - ((Border & 1) ? half : 0) + 1;
    a.PaintRect.bottom = Top + Height - ((Border & 2) ? half : 0) + 1;
    a.PaintRect.left = Left + ((Border & 4) ? inner : 0);
    a.PaintRect.top = Top + ((Border & 8) ? inner : 0);
    // Example: BorderWidth 3 gives half 2, so GapX is 4 and GapY is 2.
    a.GapX = half + 2;
    a.GapY = half / 2 + 1;
    return a;
}

void TfrView::RestoreCoords()
{
    // Before any ComputeGaps there is nothing to restore. The flag stays set afterwards, so
    // calling this again restores the same values.
    if (!m_haveSaved)
        return;
    Left = m_saved.Left;
    Top = m_saved.Top;
    Width = m_saved.Width;
    Height = m_saved.Height;
    BorderWidth = m_saved.BorderWidth;
}

QRegion TfrView::ClipRegion(bool enlarged) const
{
    return QRegion(ClipRect(enlarged));
}

QRect TfrView::ClipRect(bool enlarged) const
{
    // stored coordinates may be anything: computed wide, then bounded
    const qint64 half = BorderWidth / 2;
    const qint64 grow = enlarged ? 10 : 0;
    // Each bordered edge moves outward by half the border width (integer division), and every edge
    // moves another 10 when enlarged. Example: Left 10, Width 100, BorderWidth 3, Border 5: l = 9,
    // r = 10 + 100 + 1 + 1 = 112 (exclusive).
    const qint64 l = qint64(Left) - ((Border & 4) ? half : 0) - grow;
    const qint64 t = qint64(Top) - ((Border & 8) ? half : 0) - grow;
    const qint64 r = qint64(Left) + Width + 1 + ((Border & 1) ? half : 0) + grow;
    const qint64 b = qint64(Top) + Height + 1 + ((Border & 2) ? half : 0) + grow;
    return BoundedRect(l, t, r, b);
}

bool TfrView::Contains(const QPoint &p) const
{
    // The comparisons are strict, so points on the edges are outside. An object with zero or
    // negative width or height contains no point.
    return p.x() > Left && p.x() < qint64(Left) + Width && p.y() > Top && p.y() < qint64(Top) + Height;
}

QRect BoundedRect(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    // Each edge is bounded to +-2^28. One is then taken from right and bottom because QRect treats
    // its corner points as inclusive.
    auto bound = [](qint64 v) { return int(qBound(-kCoordinateLimit, v, kCoordinateLimit)); };
    const int l = bound(left), t = bound(top), r = bound(right), b = bound(bottom);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// ---- TfrMemoView ----------------------------------------------------------

TfrMemoView::TfrMemoView() : TfrView(gtMemo, QStringLiteral("Memo"))
{
    Options = 2;
}

// ---- TfrPictureView -------------------------------------------------------

TfrPictureView::TfrPictureView() : TfrView(gtPicture, QStringLiteral("Picture"))
{
    Options = 5;
}

// ---- TfrLineView ----------------------------------------------------------

TfrLineView::TfrLineView() : TfrView(gtLine, QStringLiteral("Line"))
{
    Border = 4;
}

void TfrLineView::Normalise()
{
    // The larger extent is kept, and a tie makes the line vertical. Example: Width 100, Height 5
    // becomes a horizontal line with Height 0 and Border 8.
    if (Height < Width) {
        Height = 0;
        Border = 8;
    } else {
        Width = 0;
        Border = 4;
    }
}

QRect TfrLineView::ClipRect(bool enlarged) const
{
    // The half thickness is at least 1: BorderWidth 0 or 1 gives 1, and 4 gives 3. Only Height ==
    // 0 counts as horizontal; any other height is handled as a vertical line.
    const qint64 half = qMax(1, BorderWidth / 2 + 1);
    const qint64 grow = enlarged ? 10 : 0;
    const qint64 l = Height == 0 ? Left : Left - half;
    const qint64 t = Height == 0 ? Top - half : Top;
    const qint64 r = Height == 0 ? qint64(Left) + Width + 1 : Left + half;
    const qint64 b = Height == 0 ? Top + half : qint64(Top) + Height + 1;
    return BoundedRect(l - grow, t - grow, r + grow, b + grow);
}

// ---- TfrYxView ------------------------------------------------------------

TfrYxView::TfrYxView() : TfrView(gtYx, QStringLiteral("YX"))
{
    Options = 5;
}

// ---- TfrHotView -----------------------------------------------------------

TfrHotView::TfrHotView() : TfrView(gtHot, QStringLiteral("Hot"))
{
    Options = 2;
}

// ---- TfrIoCompView --------------------------------------------------------

TfrIoCompView::TfrIoCompView() : TfrView(gtIoComp, QStringLiteral("IoComp")) {}

// ---- TfrFtuView -----------------------------------------------------------

TfrFtuView::TfrFtuView() : TfrView(gtFtu, QStringLiteral("Ftu"))
{
    Options = 2;
}

// ---- TfrWmfView -----------------------------------------------------------

TfrWmfView::TfrWmfView() : TfrView(gtWmf, QStringLiteral("Wmf"))
{
    Options = 5;
}

// ---- TfrVideoView ---------------------------------------------------------

TfrVideoView::TfrVideoView() : TfrView(gtVideo, QStringLiteral("Video"))
{
    Options = 2;
}

// ---- TfrYmView ------------------------------------------------------------

TfrYmView::TfrYmView() : TfrView(gtYm, QString::fromUtf8("遥脉"))
{
    Options = 2;
}

// ---- TfrOLEView -----------------------------------------------------------

TfrOLEView::TfrOLEView() : TfrView(gtOle, QStringLiteral("Ole"))
{
    Options = 1;
}

// ---- TfrRunChartView ------------------------------------------------------

TfrRunChartView::TfrRunChartView() : TfrView(gtRunChart, QStringLiteral("RunChart"))
{
    // The OR keeps the base default Options (0) and sets bit 15.
    Options |= 0x8000;
    // There are twelve defaults, matching ChannelColors, so std::copy fills every channel.
    const uint32_t defaults[12] = {255,      65280,           0xFFFF,          0xFF0000,
                                   0xFFFF00, systemColour(1), systemColour(3), systemColour(24),
                                   0xFF00FF, 0x800080,        0x800000,        0x8080};
    std::copy(std::begin(defaults), std::end(defaults), ChannelColors);
}

// ---- TfrGifView -----------------------------------------------------------

TfrGifView::TfrGifView() : TfrView(gtGif, QStringLiteral("Gif"))
{
    Options = 2;
}

QRect TfrGifView::ImageTarget(const PaintArea &area) const
{
    const QRect pr = area.PaintRect.toQRect();
    const QSize s = StillImage.size();
    // Without option bit 4, or with an empty still image, the image fills the whole painting
    // rectangle.
    if (!(Options & 4) || s.isEmpty())
        return pr;
    // Example: a 200x100 image in an object with Width 50 and Height 40 gives w = 200 * 40 / 100 =
    // 80 and h = 100 * 50 / 200 = 25.
    const int w = roundEven(double(s.width()) * Height / s.height());
    const int h = roundEven(double(s.height()) * Width / s.width());
    QRect r(pr.left(), pr.top(), w, h);
    // With option bit 2 the target is moved by half the difference between the painting
    // rectangle's size and the target's size on each axis.
    if (Options & 2)
        r.translate((pr.width() - w) / 2, (pr.height() - h) / 2);
    return r;
}

// ---- TfrNewShapeView ------------------------------------------------------

TfrNewShapeView::TfrNewShapeView() : TfrView(gtNewShape, QStringLiteral("Shape")) {}

// ---- factory --------------------------------------------------------------

std::unique_ptr<TfrView> CreateObject(int typeCode)
{
    std::unique_ptr<TfrView> v;
    switch (typeCode) {
    case gtMemo:
        v = std::make_unique<TfrMemoView>();
        break;
    case gtPicture:
        v = std::make_unique<TfrPictureView>();
        break;
    case gtLine:
        v = std::make_unique<TfrLineView>();
        break;
    case gtYx:
        v = std::make_unique<TfrYxView>();
        break;
    case gtHot:
        v = std::make_unique<TfrHotView>();
        break;
    case gtRunChart:
        v = std::make_unique<TfrRunChartView>();
        break;
    case gtIoComp:
        v = std::make_unique<TfrIoCompView>();
        break;
    case gtFtu:
        v = std::make_unique<TfrFtuView>();
        break;
    case gtGif:
        v = std::make_unique<TfrGifView>();
        break;
    case gtNewShape:
        v = std::make_unique<TfrNewShapeView>();
        break;
    case gtWmf:
        v = std::make_unique<TfrWmfView>();
        break;
    case gtVideo:
        v = std::make_unique<TfrVideoView>();
        break;
    case gtYm:
        v = std::make_unique<TfrYmView>();
        break;
    case gtOle:
        v = std::make_unique<TfrOLEView>();
        break;
    default:
        return nullptr;
    }
    // Ids are given only to objects that were created. The post-increment means the first object
    // gets 1.
    v->ObjectId = g_nextObjectId++;
    return v;
}

bool IsPictureTypeCode(int c)
{
    // This list must stay exactly the set of codes the factory's switch handles; ReadPicture
    // relies on that to avoid a null object.
    return c == 0 || c == 1 || (c >= 4 && c <= 13) || c == 20 || c == 40;
}

QString UniqueName(const QString &baseName, const std::vector<const TfrView *> &objects)
{
    // Suffixes are tried from 1 upward and the first unused one is returned. With Memo1 and Memo2
    // taken, the result is Memo3. Null entries are skipped, and an empty string is returned when
    // all 10000 are in use.
    for (int n = 1; n <= 10000; ++n) {
        const QString name = baseName + QString::number(n);
        bool used = false;
        for (const TfrView *o : objects)
            if (o && o->ObjectName == name) {
                used = true;
                break;
            }
        if (!used)
            return name;
    }
    return {};
}
} // namespace scada
