// The designer window offscreen: inserting with the tools, moving with the
// keys, undo, saving, and the save question when it closes.
#include "designer/ui/DesignerWindow.h"
#include "designer/ObjectEditors.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace scada;

namespace {
// Answers both file dialogs with one preset path.
struct Chooser : DesignerFileChooser {
    QString path;
    QString openDocument(const QString &) override { return path; }
    QString saveDocument(const QString &, const QString &) override { return path; }
};
} // namespace

// The click at (13, 22) is lowered onto the grid of 4 and gets the 40 x 40 click size. With
// EditAfterInsert turned off, the chart opens no editor.
TEST(DesignerWindow, InsertMoveUndoSaveAndClose)
{
    TempPlant plant;
    FakePrompt prompt;
    Chooser files;
    ObjectEditorRegistry editors;
    int edited = 0;
    // The editor is found by object type; it counts calls and returns false.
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
    // The chart is the selection after its insertion, so Ctrl+Right moves it from 100 to 101 as
    // one undo step.
    EXPECT_EQ(s.Doc.Objects[1]->Left, 101);
    form.undo();
    EXPECT_EQ(s.Doc.Objects[1]->Left, 100);

    // aligning the two objects' left edges, undone in one step
    s.Selection = {s.Doc.Objects[0]->ObjectId, s.Doc.Objects[1]->ObjectId};
    // Lefts moves the chart to the line's left edge 12, and one undo reverts the whole alignment.
    form.alignSelected(AlignKind::Lefts);
    EXPECT_EQ(s.Doc.Objects[1]->Left, 12);
    form.undo();
    EXPECT_EQ(s.Doc.Objects[1]->Left, 100);

    // save under a name, then close without a question
    files.path = plant.file("Main.pdc");
    // Saving under a name clears Modified, so the reject that follows closes without a question.
    form.saveDocument();
    EXPECT_FALSE(s.Modified);
    EXPECT_EQ(ReadPictureFile(plant.file("Main.pic")).Objects.size(), 2u);
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(prompt.shown.isEmpty());

    // a new showing starts untitled; a change asks on closing, Cancel keeps it open
    form.Start();
    // Each Start resets to an untitled, empty document.
    EXPECT_EQ(s.DocumentName, kUntitled);
    EXPECT_TRUE(s.Doc.Objects.empty());
    s.Insert(gtLine, QRect(0, 0, 8, 8));
    // The queued Cancel answers the close question, so reject leaves the window open and the
    // change unsaved; No then closes it.
    prompt.queue(PromptAnswer::Cancel);
    form.reject();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(prompt.lastText(), "Save changes to Untitled?");
    prompt.queue(PromptAnswer::No);
    form.reject();
    EXPECT_FALSE(form.isVisible());
}

namespace {
// Distinct colours of an area of an image.
int coloursIn(const QImage &img, const QRect &r)
{
    QSet<QRgb> seen;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}
} // namespace

// The chart drag of 50 x 50 becomes 200 x 150. The GIF is pointed at the file written below only
// after it is inserted, and the selection is cleared so no handles paint over the objects.
TEST(DesignerWindow, RunChartsAndGifsAreDrawnAsTheLivePictureShowsThemAndTheMenuOrdersThem)
{
    TempPlant plant;
    FakePrompt prompt;
    Chooser files;
    ObjectEditorRegistry editors;
    // a 1 x 1 red GIF in the GIF library
    QDir(plant.path()).mkpath("giflib");
    const QByteArray gif = QByteArray::fromHex("474946383961"
                                               "01000100"
                                               "800000"
                                               "ff0000000000"
                                               "2c"
                                               "0000000001000100"
                                               "00"
                                               "0202440100"
                                               "3b");
    // The file name is the one GifFile gives below, relative to giflib.
    QFile f(QDir(plant.path()).filePath("giflib/red.gif"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gif);
    f.close();

    TFormDrawPicture form(plant.path(), prompt, editors, &files);
    form.Start();
    form.options().EditAfterInsert = false;
    form.options().GridShow = false;
    DesignerSession &s = form.session();
    QWidget *page = form.pageArea();
    form.setTool(gtRunChart);
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(150, 150));
    form.setTool(gtGif);
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(340, 100));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(380, 140));
    ASSERT_EQ(s.Doc.Objects.size(), 2u);
    auto *g = dynamic_cast<TfrGifView *>(s.Doc.Objects[1].get());
    ASSERT_NE(g, nullptr);
    g->GifFile = "red.gif";
    s.Selection.clear();
    page->update();

    // grab renders the page widget offscreen, so the test reads the pixels the page paints.
    const QImage shot = page->grab().toImage();
    const TfrView &chart = *s.Doc.Objects[0];
    // axes, grid, labels and background: far more than the page and a border
    EXPECT_GT(coloursIn(shot, QRect(chart.Left + 2, chart.Top + 2, chart.Width - 4, chart.Height - 4)), 8);
    // liveLook gives the object's live-picture pixmap at the object's own size; its centre and the
    // page pixel at the same spot must both be red.
    const QPixmap look = form.liveLook(*g);
    ASSERT_FALSE(look.isNull());
    EXPECT_EQ(look.size(), QSize(g->Width, g->Height));
    EXPECT_EQ(QColor(look.toImage().pixel(g->Width / 2, g->Height / 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(g->Left + g->Width / 2, g->Top + g->Height / 2)), QColor(Qt::red));

    // the pop-up menu orders the selection
    s.Selection = {chart.ObjectId};
    // popupMenu builds the menu for the current selection, and its actions are found by their
    // text.
    QMenu *menu = form.popupMenu({}, false);
    QAction *front = nullptr;
    QAction *back = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == "Bring to front")
            front = a;
        if (a->text() == "Send to back")
            back = a;
    }
    ASSERT_TRUE(front && back);
    const int chartId = chart.ObjectId;
    // Bring to front moves the chart to the end of the list, so it is drawn last.
    front->trigger();
    EXPECT_EQ(s.Doc.Objects.back()->ObjectId, chartId);
    s.Selection = {chartId};
    // The menu is built again for the new selection and fetched by its object name, and then Send
    // to back moves the chart to the front of the list.
    form.popupMenu({}, false);
    for (QAction *a : form.findChild<QMenu *>("PopupMenu")->actions())
        if (a->text() == "Send to back")
            a->trigger();
    EXPECT_EQ(s.Doc.Objects.front()->ObjectId, chartId);
}

// Start with a picture name opens the document beside it when there is one, else it starts
// untitled. Save As writes both files and names both in the status bar.
TEST(DesignerWindow, OpensThePictureOnDisplayOpensPicturesAndSaysSaved)
{
    TempPlant plant;
    FakePrompt prompt;
    Chooser files;
    ObjectEditorRegistry editors;
    TFormDrawPicture form(plant.path(), prompt, editors, &files);
    form.Start("Main.pic"); // no such picture yet: a fresh document
    DesignerSession &s = form.session();
    EXPECT_EQ(s.DocumentName, kUntitled);
    s.Insert(gtLine, QRect(10, 10, 40, 40));
    files.path = plant.file("Main.pdc");
    form.saveDocumentAs();
    EXPECT_EQ(form.findChild<QStatusBar *>("StatusBar")->currentMessage(), "Saved Main.pdc and Main.pic");
    form.reject();

    form.Start("Main.pic");
    EXPECT_EQ(s.DocumentName, plant.file("Main.pdc"));
    EXPECT_EQ(s.Doc.Objects.size(), 1u);
    form.reject();

    // "Open" takes a picture file and edits its document
    form.Start();
    // OpenFile takes a .pic and edits the .pdc of the same name. Other.pic has none, so it fails
    // with a message and Main.pdc stays open.
    EXPECT_TRUE(s.OpenFile(plant.file("Main.pic")));
    EXPECT_EQ(s.DocumentName, plant.file("Main.pdc"));
    plant.write("Other.pic", "x");
    EXPECT_FALSE(s.OpenFile(plant.file("Other.pic")));
    EXPECT_EQ(prompt.lastText(), "Other.pic has no designer document (Other.pdc): it cannot be edited here.");
    EXPECT_EQ(s.DocumentName, plant.file("Main.pdc"));
    form.reject();
}
