// The designer's editing rules: where inserted objects go, aligning and
// spreading, and undo/redo over the object list.
#include "designer/DesignerEditing.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Appends a line object with the given name and geometry to list and returns a raw pointer to it;
// list keeps ownership, so the pointer is only valid while that entry stays in list.
TfrView *addLine(ObjectList &list, const QString &name, int left, int top, int width = 10, int height = 10)
{
    auto v = CreateObject(gtLine);
    v->ObjectName = name;
    v->Left = left, v->Top = top, v->Width = width, v->Height = height;
    list.push_back(std::move(v));
    return list.back().get();
}

// Collects the names in list order, so one comparison checks both which objects are present and
// how they are stacked.
QStringList names(const ObjectList &list)
{
    QStringList out;
    for (const auto &o : list)
        out << o->ObjectName;
    return out;
}

} // namespace

// Each row feeds points, type, grid flag, grid size and font size to InsertionRect. With a grid of
// 4, the drag from (13, 22) to (59, 47) gives left 12 and top 20, width 46 lowered to 44 and
// height 25 lowered to 24; without the grid it stays 13, 22, 46 x 25. A text is 96 wide, and its
// height follows the font: 16 at size 9, 20 at 12 and 13, 24 at 14 and 16, or one grid step of 18
// with the corner lowered from 20 to 18.
TEST(DesignerEditing, InsertionRectangles)
{
    struct Case {
        const char *what;
        QPoint press, release;
        int code;
        bool grid;
        int gridSize, fontSize;
        QRect want;
    } cases[] = {
        {"grid lowers every edge", {13, 22}, {59, 47}, gtLine, true, 4, 9, {12, 20, 44, 24}},
        {"no grid keeps the drag", {13, 22}, {59, 47}, gtLine, false, 4, 9, {13, 22, 46, 25}},
        {"drag upwards", {59, 47}, {13, 22}, gtLine, false, 4, 9, {13, 22, 46, 25}},
        {"click gives 40 x 40", {10, 10}, {10, 10}, gtLine, false, 4, 9, {10, 10, 40, 40}},
        {"flat drag gives 40 x 40", {10, 10}, {90, 10}, gtYx, false, 4, 9, {10, 10, 40, 40}},
        {"chart is 200 x 150", {0, 0}, {50, 50}, gtRunChart, true, 4, 9, {0, 0, 200, 150}},
        {"text click", {8, 8}, {8, 8}, gtMemo, true, 4, 9, {8, 8, 96, 16}},
        {"text grid 18", {20, 20}, {20, 20}, gtMemo, true, 18, 9, {18, 18, 108, 18}},
        {"text size 12", {8, 8}, {8, 8}, gtMemo, true, 4, 12, {8, 8, 96, 20}},
        {"text size 13", {8, 8}, {8, 8}, gtMemo, true, 4, 13, {8, 8, 96, 20}},
        {"text size 14", {8, 8}, {8, 8}, gtMemo, true, 4, 14, {8, 8, 96, 24}},
        {"text size 16", {8, 8}, {8, 8}, gtMemo, true, 4, 16, {8, 8, 96, 24}},
        {"grid size 0 reads as 4", {13, 22}, {59, 47}, gtLine, true, 0, 9, {12, 20, 44, 24}},
        {"grid collapses a small drag", {13, 13}, {14, 30}, gtLine, true, 4, 9, {12, 12, 40, 40}},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE adds the row's text to any failure, so a failing row can be told apart.
        SCOPED_TRACE(c.what);
        // In the last row the 1-pixel-wide drag is lowered to width 0 on the grid of 4, so the 40
        // x 40 click size applies instead.
        EXPECT_EQ(InsertionRect(c.press, c.release, c.code, c.grid, c.gridSize, c.fontSize), c.want);
    }
}

// Lines a (5, 0, 10 x 10), b (100, 50, 30 x 20) and c (40, 20, 20 x 10), of which the first count
// are selected. Rights lines up on b's right edge 130, giving a 120 and c 110; HCenters on a and b
// puts both centres at 67, the middle of 5..130; SpreadH puts c's left halfway between the outer
// lefts, (5 + 100) / 2 = 52, and SpreadV its top at (0 + 50) / 2 = 25; CenterH puts a at (200 -
// 10) / 2 = 95.
TEST(DesignerEditing, AlignSpreadAndCentre)
{
    struct Case {
        AlignKind kind;
        int count;
        bool changes;
        std::vector<QPoint> want; // left, top of each object after
    } cases[] = {
        {AlignKind::Lefts, 3, true, {{5, 0}, {5, 50}, {5, 20}}},
        {AlignKind::Rights, 3, true, {{120, 0}, {100, 50}, {110, 20}}},
        {AlignKind::Tops, 3, true, {{5, 0}, {100, 0}, {40, 0}}},
        {AlignKind::Bottoms, 2, true, {{5, 60}, {100, 50}, {40, 20}}},
        {AlignKind::HCenters, 2, true, {{62, 0}, {52, 50}, {40, 20}}},
        {AlignKind::SpreadH, 3, true, {{5, 0}, {100, 50}, {52, 20}}},
        {AlignKind::SpreadV, 3, true, {{5, 0}, {100, 50}, {40, 25}}},
        {AlignKind::CenterH, 1, true, {{95, 0}, {100, 50}, {40, 20}}},
        // too few objects: nothing changes
        {AlignKind::Lefts, 1, false, {{5, 0}, {100, 50}, {40, 20}}},
        {AlignKind::SpreadH, 2, false, {{5, 0}, {100, 50}, {40, 20}}},
    };
    for (const Case &c : cases) {
        // The trace number is kind times ten plus count, since several rows share a kind.
        SCOPED_TRACE(int(c.kind) * 10 + c.count);
        ObjectList list;
        addLine(list, "a", 5, 0, 10, 10);
        addLine(list, "b", 100, 50, 30, 20);
        addLine(list, "c", 40, 20, 20, 10);
        std::vector<TfrView *> sel;
        // The selection is taken from the front of the list, so count 2 means a and b.
        for (int i = 0; i < c.count; ++i)
            sel.push_back(list[size_t(i)].get());
        // AlignObjects reports whether it moved anything; the 200 x 100 size is the page that
        // CenterH centres in.
        EXPECT_EQ(AlignObjects(sel, c.kind, QSize(200, 100)), c.changes);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(QPoint(list[i]->Left, list[i]->Top), c.want[i]) << i;
    }
}

// Left 13 and top 17 round to the nearest multiple of 4, giving 12 and 16. Height 7 rounds up to
// 8, and the zero width becomes one grid step of 4.
TEST(DesignerEditing, SnapToGridRoundsAndFillsZeroSizes)
{
    ObjectList list;
    TfrView *v = addLine(list, "a", 13, 17, 0, 7);
    SnapToGrid(*v, 4);
    EXPECT_EQ(QRect(v->Left, v->Top, v->Width, v->Height), QRect(12, 16, 4, 8));
}

// 101 changes are recorded but only 100 are kept, so the oldest step (Left 0 to 1) is dropped.
// Undoing everything therefore stops at Left 1, and the 101st Undo returns false.
TEST(DesignerEditing, UndoListKeepsTheLastHundredChanges)
{
    ObjectList list;
    addLine(list, "a", 0, 0);
    DesignerUndo undo(list);
    for (int i = 1; i <= 101; ++i) {
        // Begin snapshots the object at index 0 and Commit turns the difference into one step, so
        // the change must happen between the two calls.
        undo.Begin({0});
        list[0]->Left = i;
        undo.Commit();
    }
    EXPECT_EQ(undo.UndoCount(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(undo.Undo());
    EXPECT_FALSE(undo.Undo());
    EXPECT_EQ(list[0]->Left, 1) << "the state after the first change";
    EXPECT_EQ(undo.RedoCount(), 100u);
    EXPECT_TRUE(undo.Redo());
    EXPECT_EQ(list[0]->Left, 2);
    // a new change empties the redo list
    undo.Begin({0});
    list[0]->Top = 5;
    undo.Commit();
    EXPECT_FALSE(undo.CanRedo());
}

// Begin takes indexes into the list as it is before the edit. Undo puts the deleted objects back
// at those positions with their old ObjectId. RecordInsertion takes the ids of objects already
// added, and BeginAll covers reordering the whole list.
TEST(DesignerEditing, UndoOfDeleteInsertAndOrderRestoresPositionsAndIdentity)
{
    ObjectList list;
    for (const char *n : {"a", "b", "c", "d"})
        addLine(list, n, 0, 0);
    const int idB = list[1]->ObjectId;
    DesignerUndo undo(list);

    // delete b and d
    undo.Begin({1, 3});
    // The higher index is erased first, so index 1 still names b as Begin recorded it.
    list.erase(list.begin() + 3);
    list.erase(list.begin() + 1);
    undo.Commit();
    EXPECT_EQ(names(list), (QStringList{"a", "c"}));
    undo.Undo();
    EXPECT_EQ(names(list), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(list[1]->ObjectId, idB);
    undo.Redo();
    EXPECT_EQ(names(list), (QStringList{"a", "c"}));
    undo.Undo();

    // insertion: undo removes, redo brings back the same object
    TfrView *e = addLine(list, "e", 7, 7);
    const int idE = e->ObjectId;
    // The object must already be in the list when its insertion is recorded. Undo takes it out,
    // and redo puts the same object back at the end with its position.
    undo.RecordInsertion({idE});
    undo.Undo();
    EXPECT_EQ(names(list), (QStringList{"a", "b", "c", "d"}));
    undo.Redo();
    ASSERT_EQ(names(list), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(list[4]->ObjectId, idE);
    EXPECT_EQ(list[4]->Left, 7);

    // bring a to front, then undo
    undo.BeginAll();
    // Rotating left moves a from the front of the list to its end, which is the order this test
    // calls bringing a to the front.
    std::rotate(list.begin(), list.begin() + 1, list.end());
    undo.Commit();
    EXPECT_EQ(names(list), (QStringList{"b", "c", "d", "e", "a"}));
    undo.Undo();
    EXPECT_EQ(names(list), (QStringList{"a", "b", "c", "d", "e"}));
}
