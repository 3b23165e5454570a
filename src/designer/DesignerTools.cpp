/*
 * Stateless helpers for the designer window. It finds and hit-tests the eight resize handles of a
 * rectangle, resizes by a handle drag, and steps to the nearest object in an arrow direction. It
 * also builds the option menus for a selection, and its style commands update both the defaults
 * for new objects and the selected objects. The rest converts values for the page options dialog.
 * Callers pass in the selection or page and record undo around these calls. Rectangle edges are
 * summed in 64 bits before BoundedRect builds the rectangle.
 */
#include "designer/DesignerTools.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace scada {

namespace {

QRect rectOf(const TfrView &v)
{
    // Right and bottom are 64-bit sums, so a large coordinate plus a size cannot wrap.
    return BoundedRect(v.Left, v.Top, qint64(v.Left) + v.Width, qint64(v.Top) + v.Height);
}

bool isImage(const TfrView &v)
{
    switch (v.TypeCode) {
    case gtPicture:
    case gtWmf:
    case gtFtu:
    case gtGif:
        return true;
    default:
        return false;
    }
}

void setBit(uint16_t &word, uint16_t bit, bool on)
{
    // The cast back is needed because ~ and | promote the 16-bit word to int.
    word = on ? uint16_t(word | bit) : uint16_t(word & ~bit);
}

void setBit(int32_t &word, int32_t bit, bool on)
{
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace

// Runs clockwise from top-left, with corners at even indices and side midpoints at odd ones.
// HandleAt turns index i into Handle(i + 1). Right and bottom are left + width, one beyond
// QRect::right(). A width of 5 at left 0 puts the midpoint at 2.
std::array<QPoint, 8> HandlePoints(const QRect &r)
{
    const int l = r.left(), t = r.top();
    const int rt = l + r.width(), b = t + r.height();
    const int cx = l + r.width() / 2, cy = t + r.height() / 2;
    return {QPoint(l, t),  QPoint(cx, t), QPoint(rt, t), QPoint(rt, cy),
            QPoint(rt, b), QPoint(cx, b), QPoint(l, b),  QPoint(l, cy)};
}

Handle HandleAt(const QRect &r, QPoint p, int tolerance)
{
    // the nearest handle within tolerance; on a tie the corner (they come
    // first), which on a small object covers the side handles
    const auto points = HandlePoints(r);
    static constexpr int order[] = {0, 2, 4, 6, 1, 3, 5, 7};
    Handle best = Handle::None;
    // Distance is the larger of the x and y gaps, so each handle's hit area is a square. Starting
    // at tolerance + 1 means a point farther away leaves None: with tolerance 3, a gap of 3 hits
    // and a gap of 4 does not.
    int bestDistance = tolerance + 1;
    for (int i : order) {
        const int distance = std::max(std::abs(points[size_t(i)].x() - p.x()), std::abs(points[size_t(i)].y() - p.y()));
        if (distance < bestDistance)
            bestDistance = distance, best = Handle(i + 1);
    }
    return best;
}

// Only the edges owned by the handle move, and each stops at the opposite edge, so dragging past
// it gives zero size instead of flipping. Example: left 10, right 50, Left handle, delta x +60
// gives l = min(70, 50) = 50, so width 0.
QRect ResizedRect(const QRect &r, Handle h, QPoint delta)
{
    qint64 l = r.left(), t = r.top(), rt = l + r.width(), b = t + r.height();
    const bool left = h == Handle::TopLeft || h == Handle::Left || h == Handle::BottomLeft;
    const bool right = h == Handle::TopRight || h == Handle::Right || h == Handle::BottomRight;
    const bool top = h == Handle::TopLeft || h == Handle::Top || h == Handle::TopRight;
    const bool bottom = h == Handle::BottomLeft || h == Handle::Bottom || h == Handle::BottomRight;
    if (left)
        l = std::min(l + delta.x(), rt);
    if (right)
        rt = std::max(rt + delta.x(), l);
    if (top)
        t = std::min(t + delta.y(), b);
    if (bottom)
        b = std::max(b + delta.y(), t);
    return BoundedRect(l, t, rt, b);
}

// Returns -1 when from is out of range or nothing lies ahead. The score adds twice the sideways
// offset to the forward offset, favouring objects in line. Moving Right in doubled units, a centre
// 100 ahead and 0 aside scores 100, while one 40 ahead and 40 aside scores 120, so the first wins.
// On equal scores the earlier index wins.
int NearestObject(const std::vector<const TfrView *> &objects, int from, ArrowDirection dir)
{
    if (from < 0 || from >= int(objects.size()))
        return -1;
    const QRect f = rectOf(*objects[size_t(from)]);
    const qint64 fx = qint64(f.left()) * 2 + f.width(), fy = qint64(f.top()) * 2 + f.height();
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < int(objects.size()); ++i) {
        if (i == from)
            continue;
        const QRect r = rectOf(*objects[size_t(i)]);
        // centres doubled, so that they stay whole numbers
        const qint64 dx = qint64(r.left()) * 2 + r.width() - fx, dy = qint64(r.top()) * 2 + r.height() - fy;
        qint64 along = 0, across = 0;
        switch (dir) {
        case ArrowDirection::Left:
            along = -dx, across = dy;
            break;
        case ArrowDirection::Right:
            along = dx, across = dy;
            break;
        case ArrowDirection::Up:
            along = -dy, across = dx;
            break;
        case ArrowDirection::Down:
            along = dy, across = dx;
            break;
        }
        // A centre level with the start or behind it is skipped, so two objects with the same
        // centre never reach each other.
        if (along <= 0)
            continue;
        const qint64 distance = along + 2 * std::abs(across);
        if (distance < bestDistance)
            bestDistance = distance, best = i;
    }
    return best;
}

// The number with each label is the Options bit that ToggleMenuItem flips. Text objects get one
// item, the four image types get three, and all others get none.
std::vector<DesignerMenuItem> AddMenuItems(const TfrView &v)
{
    if (v.TypeCode == gtMemo)
        return {{QStringLiteral("Word wrap"), 2}};
    if (isImage(v))
        return {{QStringLiteral("Stretched"), 1},
                {QStringLiteral("Center picture"), 2},
                {QStringLiteral("Keep aspect ratio"), 4}};
    return {};
}

std::vector<DesignerMenuItem> SelectionMenuItems(const std::vector<TfrView *> &sel)
{
    // An empty selection, or one with mixed types, gets no items.
    if (sel.empty())
        return {};
    for (const TfrView *v : sel)
        if (v->TypeCode != sel.front()->TypeCode)
            return {};
    return AddMenuItems(*sel.front());
}

// Checked only when every selected object has the bit; an empty selection is unchecked.
bool MenuItemChecked(const std::vector<TfrView *> &sel, uint16_t bit)
{
    return !sel.empty() && std::all_of(sel.begin(), sel.end(), [bit](const TfrView *v) { return v->Options & bit; });
}

void ToggleMenuItem(const std::vector<TfrView *> &sel, uint16_t bit)
{
    // With mixed states the bit is turned on for all; it is cleared only when every object already
    // has it.
    const bool on = !MenuItemChecked(sel, bit);
    for (TfrView *v : sel)
        setBit(v->Options, bit, on);
}

void ApplyDefaults(TfrView &v, const DesignerDefaults &d)
{
    // Lines keep their own Border. Font, alignment and highlight reach only memo objects.
    v.BorderWidth = d.BorderWidth;
    v.BorderColor = d.BorderColor;
    v.BackColor = d.BackColor;
    if (v.TypeCode != gtLine)
        v.Border = d.Border;
    if (auto *m = dynamic_cast<TfrMemoView *>(&v)) {
        m->Font = d.Font;
        m->Alignment = d.Alignment;
        m->HighlightBackColor = d.HighlightColor;
    }
}

// Works in two passes. The first updates the defaults, returning false with nothing changed when
// the value or text is out of range. The second copies only that one setting onto each selected
// object that supports it. value carries numbers, colours and on/off flags; text is used only for
// the font name.
bool ApplyStyle(const std::vector<TfrView *> &sel, DesignerDefaults &d, StyleSetting setting, int64_t value,
                const QString &text)
{
    const bool on = value != 0;
    switch (setting) {
    case StyleSetting::FontName:
        if (text.trimmed().isEmpty())
            return false;
        d.Font.FontName = text.trimmed();
        break;
    case StyleSetting::FontSize:
        // Fonts sizes from 1 to 1638 are accepted; 0 or 1639 is refused.
        if (value < 1 || value > 1638)
            return false;
        d.Font.FontSize = int32_t(value);
        break;
    case StyleSetting::Bold:
        setBit(d.Font.FontStyle, 2, on);
        break;
    case StyleSetting::Italic:
        setBit(d.Font.FontStyle, 1, on);
        break;
    case StyleSetting::Underline:
        setBit(d.Font.FontStyle, 4, on);
        break;
    case StyleSetting::FontColor:
        d.Font.FontColor = uint32_t(value);
        break;
    case StyleSetting::HAlign:
        // Keeps the other bits: Alignment 9 with value 2 becomes 8 | 2 = 10.
        d.Alignment = (d.Alignment & ~3) | int32_t(value & 3);
        break;
    case StyleSetting::Rotate:
        setBit(d.Alignment, 4, on);
        break;
    case StyleSetting::VAlign:
        // Alignment 9 with value 16 becomes 1 | 16 = 17.
        d.Alignment = (d.Alignment & ~24) | int32_t(value & 24);
        break;
    case StyleSetting::HighlightColor:
        d.HighlightColor = uint32_t(value);
        break;
    case StyleSetting::BorderLeft:
        setBit(d.Border, 4, on);
        break;
    case StyleSetting::BorderTop:
        setBit(d.Border, 8, on);
        break;
    case StyleSetting::BorderRight:
        setBit(d.Border, 1, on);
        break;
    case StyleSetting::BorderBottom:
        setBit(d.Border, 2, on);
        break;
    case StyleSetting::BorderAll:
        // Sets all four side bits and clears any higher bits.
        d.Border = 0xF;
        break;
    case StyleSetting::BorderNone:
        d.Border = 0;
        break;
    case StyleSetting::BackColor:
        d.BackColor = uint32_t(value);
        break;
    case StyleSetting::BorderColor:
        d.BorderColor = uint32_t(value);
        break;
    case StyleSetting::BorderWidth:
        if (value < 0 || value > 1000)
            return false;
        d.BorderWidth = int32_t(value);
        break;
    }
    for (TfrView *v : sel) {
        auto *m = dynamic_cast<TfrMemoView *>(v);
        switch (setting) {
        case StyleSetting::FontName:
        case StyleSetting::FontSize:
        case StyleSetting::Bold:
        case StyleSetting::Italic:
        case StyleSetting::Underline:
        case StyleSetting::FontColor:
            if (m) {
                // the setting itself, not the whole default font
                if (setting == StyleSetting::FontName)
                    m->Font.FontName = d.Font.FontName;
                else if (setting == StyleSetting::FontSize)
                    m->Font.FontSize = d.Font.FontSize;
                else if (setting == StyleSetting::FontColor)
                    m->Font.FontColor = d.Font.FontColor;
                else {
                    // The same bit values as the first pass, so an object's style matches the
                    // defaults for this setting.
                    const uint16_t bit = setting == StyleSetting::Bold ? 2 : setting == StyleSetting::Italic ? 1 : 4;
                    setBit(m->Font.FontStyle, bit, on);
                }
            }
            break;
        case StyleSetting::HAlign:
            if (m)
                m->Alignment = (m->Alignment & ~3) | (d.Alignment & 3);
            break;
        case StyleSetting::Rotate:
            if (m)
                setBit(m->Alignment, 4, on);
            break;
        case StyleSetting::VAlign:
            if (m)
                m->Alignment = (m->Alignment & ~24) | (d.Alignment & 24);
            break;
        case StyleSetting::HighlightColor:
            if (m)
                m->HighlightBackColor = d.HighlightColor;
            break;
        case StyleSetting::BorderLeft:
        case StyleSetting::BorderTop:
        case StyleSetting::BorderRight:
        case StyleSetting::BorderBottom: {
            const uint16_t bit = setting == StyleSetting::BorderLeft    ? 4
                                 : setting == StyleSetting::BorderTop   ? 8
                                 : setting == StyleSetting::BorderRight ? 1
                                                                        : 2;
            // a diagonal is not a set of sides: it starts from none
            if (v->Border > 0xF)
                v->Border = 0;
            // A side toggle changes one bit of each object's own border. BorderAll and BorderNone
            // instead copy the whole default value.
            setBit(v->Border, bit, on);
            break;
        }
        case StyleSetting::BorderAll:
        case StyleSetting::BorderNone:
            v->Border = d.Border;
            break;
        case StyleSetting::BackColor:
            v->BackColor = d.BackColor;
            break;
        case StyleSetting::BorderColor:
            v->BorderColor = d.BorderColor;
            break;
        case StyleSetting::BorderWidth:
            v->BorderWidth = d.BorderWidth;
            break;
        }
    }
    return true;
}

// Whole numbers only, so "12.5" or empty text gives 0. The value is multiplied by 18/5 with
// truncation (10 gives 36, 3 gives 10), then bounded by kCoordinateLimit.
int MillimetresToPixels(const QString &mm)
{
    bool ok = false;
    const qint64 v = mm.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return int(qBound<qint64>(-kCoordinateLimit, v * 18 / 5, kCoordinateLimit));
}

QString PixelsToMillimetres(int pixels)
{
    // Truncates toward zero: 36 gives 10 but 10 gives 2, so a round trip through
    // MillimetresToPixels can shift a value by a few pixels.
    return QString::number(qint64(pixels) * 5 / 18);
}

std::optional<int32_t> PaperTenths(const QString &mm)
{
    bool ok = false;
    const double v = mm.trimmed().toDouble(&ok);
    // Decimals are allowed. !(v > 0) also refuses NaN, and anything over 100000 is refused.
    if (!ok || !(v > 0) || v > 100000)
        return std::nullopt;
    const int32_t tenths = int32_t(std::lround(v * 10));
    // 210.04 becomes 2100, while 0.04 rounds to 0 and is refused.
    if (tenths < 1)
        return std::nullopt;
    return tenths;
}

PageOptionValues PageOptionsOf(const DesignerPage &page, uint32_t backColor)
{
    PageOptionValues v;
    v.PaperSize = page.PaperSize;
    // Paper sizes are kept in tenths: 2100 shows as 210 and 2105 as 210.5.
    v.WidthMm = QString::number(page.Width / 10.0);
    v.HeightMm = QString::number(page.Height / 10.0);
    v.Orientation = page.Orientation;
    for (int i = 0; i < 4; ++i)
        v.MarginMm[i] = PixelsToMillimetres(page.Margins[size_t(i)]);
    v.ColumnGapMm = PixelsToMillimetres(page.ColumnGap);
    v.Option1 = page.PageOptions[0] != 0;
    v.Option2 = page.PageOptions[1] != 0;
    v.Color = backColor;
    return v;
}

DesignerPage ApplyPageOptions(DesignerPage page, const PageOptionValues &v)
{
    page.PaperSize = v.PaperSize;
    // A custom size that does not parse falls back to the default paper and keeps the old width
    // and height.
    if (v.PaperSize == kUserPaperSize) {
        const auto w = PaperTenths(v.WidthMm), h = PaperTenths(v.HeightMm);
        if (w && h)
            page.Width = *w, page.Height = *h;
        else
            page.PaperSize = kDefaultPaperSize;
    }
    page.Orientation = v.Orientation ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        page.Margins[size_t(i)] = MillimetresToPixels(v.MarginMm[i]);
    page.ColumnGap = MillimetresToPixels(v.ColumnGapMm);
    page.PageOptions = {uint16_t(v.Option1 ? 1 : 0), uint16_t(v.Option2 ? 1 : 0)};
    page.Color = v.Color;
    // Runs last so that it works from every field set above. The page is taken by value and the
    // updated copy is returned.
    page.RecomputeSize();
    return page;
}

QString UnitText(int pixels, int units)
{
    // With units 1, 96 px gives 25.4; with units 2, 96 px gives 1.00; any other value gives plain
    // pixels.
    switch (units) {
    case 1:
        return QString::number(pixels * 25.4 / 96, 'f', 1);
    case 2:
        return QString::number(pixels / 96.0, 'f', 2);
    default:
        return QString::number(pixels);
    }
}

} // namespace scada
