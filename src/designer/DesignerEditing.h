#pragma once
// The designer's editing rules without a window: where a new object goes,
// aligning and spreading a selection, and the undo and redo lists.

#include "pictures/PictureFile.h"

#include <QPoint>
#include <QRect>
#include <deque>
#include <vector>

namespace scada {

inline constexpr int kDefaultGridSize = 4;
inline constexpr int kUndoLimit = 100;

// A stored grid size below 1 would divide by zero: it reads as the default.
inline int UsableGridSize(int stored)
{
    return stored < 1 ? kDefaultGridSize : stored;
}

// The geometry of an object inserted by dragging from press to release:
// with gridAlign every edge lowered to a multiple of gridSize; a rectangle
// of zero width or height becomes 40 x 40 at its top-left (a text object
// 96 x 16, 108 x 18 with grid size 18, height 20 for font sizes 12 and 13
// and 24 for 14 to 16); a run chart is always 200 x 150.
QRect InsertionRect(QPoint press, QPoint release, int typeCode, bool gridAlign, int gridSize, int textFontSize);

enum class AlignKind { Lefts, HCenters, Rights, Tops, VCenters, Bottoms, SpreadH, SpreadV, CenterH, CenterV };

// Aligns the objects to each other (at least two), spreads them evenly
// (at least three: sorted by position, equal steps between the first and
// the last) or centres them in a page of pageSize pixels (at least one).
// False when there are too few objects and nothing changed.
bool AlignObjects(const std::vector<TfrView *> &objects, AlignKind kind, QSize pageSize = {});

// Snaps Left, Top, Width and Height to the nearest multiple of gridSize; a
// width or height of 0 becomes gridSize.
void SnapToGrid(TfrView &v, int gridSize);

// Undo and redo of changes to an object list. Each entry holds the objects
// a change touched, before and after it, with their list positions, so that
// undoing a deletion puts objects back where they were and undoing an
// insertion keeps copies for redo. Restored copies keep their identifier.
class DesignerUndo {
public:
    explicit DesignerUndo(ObjectList &objects) : m_objects(objects) {}

    // Call before a change of the objects at the given list positions (a
    // deletion or an attribute change); Commit after it.
    void Begin(const std::vector<int> &positions);
    // Call before a change of the list order (z-order) or of any objects.
    void BeginAll();
    // Records the change begun: for a deletion the objects are gone, for an
    // insertion newIds names the objects added.
    void Commit(const std::vector<int> &newIds = {});
    // Records the insertion of the objects with the given identifiers.
    void RecordInsertion(const std::vector<int> &ids)
    {
        Begin({});
        Commit(ids);
    }

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    bool Undo();
    bool Redo();
    void Clear();
    size_t UndoCount() const { return m_undo.size(); }
    size_t RedoCount() const { return m_redo.size(); }

private:
    struct Item {
        int position;
        std::unique_ptr<TfrView> copy;
    };
    struct Entry {
        std::vector<Item> before, after;
    };
    std::vector<Item> copiesAt(const std::vector<int> &positions) const;
    void apply(const std::vector<Item> &remove, const std::vector<Item> &insert);

    ObjectList &m_objects;
    std::vector<int> m_pending;
    std::vector<Item> m_pendingBefore;
    bool m_pendingAll = false;
    std::deque<Entry> m_undo, m_redo;
};

} // namespace scada
