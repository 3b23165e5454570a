/*
 * Implements the window-free editing rules: the size of a newly dragged object, grid snapping,
 * aligning, spreading and centring a set of object pointers, and the undo history. DesignerUndo
 * holds a reference to the live object list. Begin or BeginAll copies the objects a change will
 * touch, the caller edits the list, and Commit copies the affected objects again into one
 * before/after entry. Undo and Redo remove one side's objects by identifier and insert clones of
 * the other side at their recorded positions. Every list edit therefore has to sit between Begin
 * and Commit for the history to match the list.
 */
#include "designer/DesignerEditing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace scada {

namespace {

// Largest multiple of grid not above v, for a positive grid. For v = -5 and grid 4, r is -1, so
// the result is -5 + 1 - 4 = -8. For v = 5, r is 1, giving 4.
int lowerTo(int v, int grid)
{
    // rounds towards minus infinity, also for negative values
    const int r = v % grid;
    return r < 0 ? v - r - grid : v - r;
}

// Rounds half away from zero through lround. On grid 4, the value 6 is 1.5 cells and becomes 8,
// and -6 becomes -8.
int nearest(int v, int grid)
{
    return int(std::lround(double(v) / grid)) * grid;
}

// Copies ObjectId onto the clone explicitly, because apply finds objects by identifier and
// restored copies must match the originals.
std::unique_ptr<TfrView> copyOf(const TfrView &v)
{
    auto c = v.Clone();
    c->ObjectId = v.ObjectId;
    return c;
}

} // namespace

// Press and release may come in either order. After the optional lowering, a click, or a drag
// shorter than one grid cell, leaves zero width or height and takes the default size. Example with
// grid 4, press (5,5) and release (7,30): left and right both lower to 4, so width is 0 and a
// non-text object becomes 40 x 40 at (4,4).
QRect InsertionRect(QPoint press, QPoint release, int typeCode, bool gridAlign, int gridSize, int textFontSize)
{
    const int grid = UsableGridSize(gridSize);
    int left = std::min(press.x(), release.x()), right = std::max(press.x(), release.x());
    int top = std::min(press.y(), release.y()), bottom = std::max(press.y(), release.y());
    if (gridAlign) {
        left = lowerTo(left, grid), right = lowerTo(right, grid);
        top = lowerTo(top, grid), bottom = lowerTo(bottom, grid);
    }
    int width = right - left, height = bottom - top;
    if (width == 0 || height == 0) {
        if (typeCode == gtMemo) {
            width = grid == 18 ? 108 : 96;
            height = grid == 18 ? 18 : 16;
            // The font-size heights replace the 16 or 18 chosen from the grid; the width stays as
            // chosen.
            if (textFontSize == 12 || textFontSize == 13)
                height = 20;
            else if (textFontSize >= 14 && textFontSize <= 16)
                height = 24;
        } else {
            width = height = 40;
        }
    }
    // A run chart ignores even a non-zero drag and keeps only the top-left corner.
    if (typeCode == gtRunChart)
        width = 200, height = 150;
    return QRect(left, top, width, height);
}

void SnapToGrid(TfrView &v, int gridSize)
{
    const int grid = UsableGridSize(gridSize);
    v.Left = nearest(v.Left, grid);
    v.Top = nearest(v.Top, grid);
    // A zero size becomes one cell. Other sizes round to the nearest multiple, so width 6 on grid
    // 4 becomes 8.
    v.Width = v.Width == 0 ? grid : nearest(v.Width, grid);
    v.Height = v.Height == 0 ? grid : nearest(v.Height, grid);
}

// The six edge and centre kinds use the bounding box of the whole set as the reference. The
// spreads sort a copy, so the caller's vector keeps its order. Centring moves every object by one
// shared shift, so their layout relative to each other is kept. minOf and maxOf read
// objects.front(), so they run only after the count checks below.
bool AlignObjects(const std::vector<TfrView *> &objects, AlignKind kind, QSize pageSize)
{
    const size_t n = objects.size();
    auto minOf = [&](auto f) {
        int m = f(*objects.front());
        for (TfrView *o : objects)
            m = std::min(m, f(*o));
        return m;
    };
    auto maxOf = [&](auto f) {
        int m = f(*objects.front());
        for (TfrView *o : objects)
            m = std::max(m, f(*o));
        return m;
    };
    switch (kind) {
    case AlignKind::Lefts:
    case AlignKind::HCenters:
    case AlignKind::Rights:
    case AlignKind::Tops:
    case AlignKind::VCenters:
    case AlignKind::Bottoms: {
        if (n < 2)
            return false;
        const int left = minOf([](TfrView &v) { return v.Left; });
        const int top = minOf([](TfrView &v) { return v.Top; });
        const int right = maxOf([](TfrView &v) { return v.Left + v.Width; });
        const int bottom = maxOf([](TfrView &v) { return v.Top + v.Height; });
        for (TfrView *o : objects) {
            switch (kind) {
            case AlignKind::Lefts:
                o->Left = left;
                break;
            case AlignKind::Rights:
                o->Left = right - o->Width;
                break;
            case AlignKind::HCenters:
                // Integer division throughout: left 0, right 101 and width 10 give 50 - 5 = 45.
                o->Left = (left + right) / 2 - o->Width / 2;
                break;
            case AlignKind::Tops:
                o->Top = top;
                break;
            case AlignKind::Bottoms:
                o->Top = bottom - o->Height;
                break;
            // Only VCenters reaches this branch, since the outer case admits just the six edge and
            // centre kinds.
            default:
                o->Top = (top + bottom) / 2 - o->Height / 2;
                break;
            }
        }
        return true;
    }
    case AlignKind::SpreadH:
    case AlignKind::SpreadV: {
        if (n < 3)
            return false;
        const bool h = kind == AlignKind::SpreadH;
        std::vector<TfrView *> sorted = objects;
        // stable_sort keeps the input order of objects that share a coordinate.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [h](TfrView *a, TfrView *b) { return h ? a->Left < b->Left : a->Top < b->Top; });
        const int first = h ? sorted.front()->Left : sorted.front()->Top;
        const int last = h ? sorted.back()->Left : sorted.back()->Top;
        // Only the inner objects move; the first and last stay put. With Lefts 0, 7, 9 and 30 (n =
        // 4), the middle two go to 10 and 20. The product is formed in 64 bits, so a wide span
        // cannot overflow.
        for (size_t i = 1; i + 1 < n; ++i) {
            const int at = first + int(qint64(last - first) * qint64(i) / qint64(n - 1));
            (h ? sorted[i]->Left : sorted[i]->Top) = at;
        }
        return true;
    }
    case AlignKind::CenterH:
    case AlignKind::CenterV: {
        if (n < 1)
            return false;
        const bool h = kind == AlignKind::CenterH;
        const int lo = h ? minOf([](TfrView &v) { return v.Left; }) : minOf([](TfrView &v) { return v.Top; });
        const int hi =
            h ? maxOf([](TfrView &v) { return v.Left + v.Width; }) : maxOf([](TfrView &v) { return v.Top + v.Height; });
        // Puts the box's leading edge at (page - box) / 2. A page width of 800 and a box from 100
        // to 300 give (800 - 200) / 2 - 100 = 200, so the box moves to 300..500.
        const int shift = ((h ? pageSize.width() : pageSize.height()) - (hi - lo)) / 2 - lo;
        for (TfrView *o : objects)
            (h ? o->Left : o->Top) += shift;
        return true;
    }
    }
    return false;
}

// Sorts and deduplicates the positions and drops any outside the list, so the Items come out in
// ascending position order. That order matters to apply: reinserting lower positions first lets
// each later position index the list as it was before the change.
std::vector<DesignerUndo::Item> DesignerUndo::copiesAt(const std::vector<int> &positions) const
{
    std::vector<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<Item> items;
    for (int p : sorted)
        if (p >= 0 && size_t(p) < m_objects.size())
            items.push_back(Item{p, copyOf(*m_objects[size_t(p)])});
    return items;
}

// A second Begin without a Commit in between replaces this snapshot.
void DesignerUndo::Begin(const std::vector<int> &positions)
{
    m_pendingAll = false;
    m_pendingBefore = copiesAt(positions);
}

// Reordering shifts the positions of untouched objects as well, so both sides of the entry copy
// every object.
void DesignerUndo::BeginAll()
{
    std::vector<int> all(m_objects.size());
    std::iota(all.begin(), all.end(), 0);
    m_pendingBefore = copiesAt(all);
    m_pendingAll = true;
}

// The after side holds the objects from the before side that still exist, plus newIds, each looked
// up by identifier at its current position. Deleted objects do not appear there, so undoing a
// deletion removes nothing and reinserts the objects. Past kUndoLimit the oldest entry is dropped,
// and any new change empties the redo list.
void DesignerUndo::Commit(const std::vector<int> &newIds)
{
    std::unordered_set<int> ids(newIds.begin(), newIds.end());
    for (const Item &i : m_pendingBefore)
        ids.insert(i.copy->ObjectId);
    std::vector<int> positions;
    for (size_t p = 0; p < m_objects.size(); ++p)
        if (m_pendingAll || ids.count(m_objects[p]->ObjectId))
            positions.push_back(int(p));
    Entry e;
    e.before = std::move(m_pendingBefore);
    e.after = copiesAt(positions);
    m_pendingBefore.clear();
    m_pendingAll = false;
    m_undo.push_back(std::move(e));
    if (m_undo.size() > size_t(kUndoLimit))
        m_undo.pop_front();
    m_redo.clear();
}

// Removes by identifier rather than by position, so positions that the change shifted do not
// matter. Inserts fresh clones so that the entry keeps its own copies for the next undo or redo. A
// position beyond the current end appends.
void DesignerUndo::apply(const std::vector<Item> &remove, const std::vector<Item> &insert)
{
    std::unordered_set<int> gone;
    for (const Item &i : remove)
        gone.insert(i.copy->ObjectId);
    std::erase_if(m_objects, [&](const std::unique_ptr<TfrView> &o) { return gone.count(o->ObjectId) > 0; });
    for (const Item &i : insert) {
        const size_t at = std::min(size_t(i.position), m_objects.size());
        m_objects.insert(m_objects.begin() + qsizetype(at), copyOf(*i.copy));
    }
}

// Takes out the after copies and restores the before copies. The entry then moves to the redo
// list, which is also capped at kUndoLimit.
bool DesignerUndo::Undo()
{
    if (m_undo.empty())
        return false;
    Entry e = std::move(m_undo.back());
    m_undo.pop_back();
    apply(e.after, e.before);
    m_redo.push_back(std::move(e));
    if (m_redo.size() > size_t(kUndoLimit))
        m_redo.pop_front();
    return true;
}

// The mirror of Undo: the before copies go out and the after copies come back.
bool DesignerUndo::Redo()
{
    if (m_redo.empty())
        return false;
    Entry e = std::move(m_redo.back());
    m_redo.pop_back();
    apply(e.before, e.after);
    m_undo.push_back(std::move(e));
    return true;
}

void DesignerUndo::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_pendingBefore.clear();
}

} // namespace scada
