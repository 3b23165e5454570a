// The designer window offscreen: inserting with the tools, moving with the
// keys, undo, saving, and the save question when it closes.
#include "designer/ui/DesignerWindow.h"
#include "designer/ObjectEditors.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace scada;

namespace {
struct Chooser : DesignerFileChooser {
    QString path;
    QString openDocument(const QString &) override { return path; }
    QString saveDocument(const QString &, const QString &) override { return path; }
};
} // namespace

TEST(DesignerWindow, InsertMoveUndoSaveAndClose)
{
    TempPlant plant;
    FakePrompt prompt;
    Chooser files;
    ObjectEditorRegistry editors;
    int edited = 0;
    editors.add(gtLine, [&](QWidget *, TfrView &) { return ++edited, false; });
    TFormDrawPicture form(plant.path(), prompt, editors, &files);
    form.Start();
    ASSERT_TRUE(form.isVisible());
    DesignerSession &s = form.session();
    QWidget *page = form.pageArea();
    ASSERT_GT(page->width(), 300);

    // a click with the line tool: 40 x 40 on the grid, its editor opened
    form.setTool(gtLine);
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(13, 22));
    ASSERT_EQ(s.Doc.Objects.size(), 1u);
    const TfrView &line = *s.Doc.Objects[0];
    EXPECT_EQ(QRect(line.Left, line.Top, line.Width, line.Height), QRect(12, 20, 40, 40));
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(form.tool(), -1) << "the select tool returns";

    // a chart dragged 50 x 50 is 200 x 150
    form.options().EditAfterInsert = false;
    form.setTool(gtRunChart);
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(150, 150));
    ASSERT_EQ(s.Doc.Objects.size(), 2u);
    EXPECT_EQ(s.Doc.Objects[1]->Width, 200);
    EXPECT_EQ(s.Doc.Objects[1]->Height, 150);

    // Ctrl+Right moves the selection a pixel; undo puts it back
    QTest::keyClick(page, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(s.Doc.Objects[1]->Left, 101);
    form.undo();
    EXPECT_EQ(s.Doc.Objects[1]->Left, 100);

    // aligning the two objects' left edges, undone in one step
    s.Selection = {s.Doc.Objects[0]->ObjectId, s.Doc.Objects[1]->ObjectId};
    form.alignSelected(AlignKind::Lefts);
    EXPECT_EQ(s.Doc.Objects[1]->Left, 12);
    form.undo();
    EXPECT_EQ(s.Doc.Objects[1]->Left, 100);

    // save under a name, then close without a question
    files.path = plant.file("Main.pdc");
    form.saveDocument();
    EXPECT_FALSE(s.Modified);
    EXPECT_EQ(ReadPictureFile(plant.file("Main.pic")).Objects.size(), 2u);
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(prompt.shown.isEmpty());

    // a new showing starts untitled; a change asks on closing, Cancel keeps it open
    form.Start();
    EXPECT_EQ(s.DocumentName, kUntitled);
    EXPECT_TRUE(s.Doc.Objects.empty());
    s.Insert(gtLine, QRect(0, 0, 8, 8));
    prompt.queue(PromptAnswer::Cancel);
    form.reject();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(prompt.lastText(), "Save changes to Untitled?");
    prompt.queue(PromptAnswer::No);
    form.reject();
    EXPECT_FALSE(form.isVisible());
}
