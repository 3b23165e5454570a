// The designer window's tools offscreen: resizing at the handles, the keys,
// the pop-up menu, the label and area tool bars, the option windows, the
// inspector and the spelling of hints, captions and shortcuts.
#include "designer/ObjectEditors.h"
#include "designer/ui/DesignerWindow.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Answers both file dialogs with one preset path.
struct Chooser : DesignerFileChooser {
    QString path;
    QString openDocument(const QString &) override { return path; }
    QString saveDocument(const QString &, const QString &) override { return path; }
};

// Packs an object's position and size into a QRect for one-line comparisons.
QRect geometryOf(const TfrView &v)
{
    return QRect(v.Left, v.Top, v.Width, v.Height);
}

// A designer shown on a temp plant, inserting without editors.
struct Designer {
    // Members are built in declaration order, so plant, prompt, files and editors exist before
    // form takes them, and s is bound to form's session after form.
    TempPlant plant;
    FakePrompt prompt;
    Chooser files;
    ObjectEditorRegistry editors;
    TFormDrawPicture form{plant.path(), prompt, editors, &files};
    DesignerSession &s = form.session();
    QWidget *page = nullptr;

    // Starts the window and turns off editing after insert, so Insert opens no editor. It gives
    // the page focus and waits for the window to become active for the key and shortcut tests; the
    // wait's result is checked later where it matters.
    Designer()
    {
        form.Start();
        form.options().EditAfterInsert = false;
        page = form.pageArea();
        form.activateWindow();
        page->setFocus();
        (void)QTest::qWaitForWindowActive(&form);
    }
    // Inserts through the session, then tells the form, which refreshes whatever depends on the
    // selection.
    TfrView *add(int code, QRect r)
    {
        TfrView *v = s.Insert(code, r);
        form.selectionChanged();
        return v;
    }
    // Replaces the selection by the given objects' ids and tells the form the same way.
    void select(std::initializer_list<TfrView *> list)
    {
        s.Selection.clear();
        for (TfrView *v : list)
            s.Selection.insert(v->ObjectId);
        form.selectionChanged();
    }
    // Looks up a child anywhere under the form by object name, giving null when no child of that
    // type has the name.
    template <class T> T *find(const char *name) { return form.findChild<T *>(QString::fromLatin1(name)); }
    // Undo puts copies in place of the objects: they are found by identifier.
    TfrView *byId(int id) const
    {
        // Linear search; null when no object has the id.
        for (const auto &o : s.Doc.Objects)
            if (o->ObjectId == id)
                return o.get();
        return nullptr;
    }
};

} // namespace

// a and b are 40 x 40 at (100, 100) and (200, 100) and both selected, so a handle drag resizes
// both alike. In the first row the bottom-right corner moves by (20, 10), giving 60 x 50. In the
// second, b's left handle at (200, 120) is dragged 60 right, which would leave width -20, so both
// stop at width 0 on their right edges, 140 and 240.
TEST(DesignerWindowTools, ResizingAtTheHandlesIsUndoable)
{
    Designer d;
    TfrView *a = d.add(gtYx, {100, 100, 40, 40});
    TfrView *b = d.add(gtYx, {200, 100, 40, 40});
    d.select({a, b});
    struct Case {
        QPoint press, release;
        QRect wantA, wantB;
    } cases[] = {
        // the bottom-right handle of a resizes both selected objects alike
        {{140, 140}, {160, 150}, {100, 100, 60, 50}, {200, 100, 60, 50}},
        // the left handle of b, dragged past the right edge, stops there
        {{200, 120}, {260, 125}, {140, 100, 0, 40}, {240, 100, 0, 40}},
        // the top side handle
        {{120, 100}, {120, 90}, {100, 90, 40, 50}, {200, 90, 40, 50}},
        // inside the object, off the handles: moves
        {{115, 115}, {125, 118}, {110, 103, 40, 40}, {210, 103, 40, 40}},
    };
    for (const Case &c : cases) {
        QTest::mousePress(d.page, Qt::LeftButton, {}, c.press);
        QTest::mouseMove(d.page, c.release);
        QTest::mouseRelease(d.page, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(geometryOf(*a), c.wantA) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(geometryOf(*b), c.wantB);
        EXPECT_TRUE(d.s.Modified);
        // One undo must restore both objects. It puts copies in the list, so a and b are read
        // again and reselected before the next row.
        d.form.undo();
        EXPECT_EQ(geometryOf(*d.s.Doc.Objects[0]), QRect(100, 100, 40, 40)) << "one undo restores";
        EXPECT_EQ(geometryOf(*d.s.Doc.Objects[1]), QRect(200, 100, 40, 40));
        a = d.s.Doc.Objects[0].get(), b = d.s.Doc.Objects[1].get();
        d.select({a, b});
    }
}

// The arrow keys alone move the selection to the nearest object that way and change nothing in the
// document.
TEST(DesignerWindowTools, Keys)
{
    Designer d;
    //  up
    //  from   right
    //  down
    TfrView *from = d.add(gtYx, {100, 100, 20, 20});
    TfrView *up = d.add(gtYx, {100, 40, 20, 20});
    TfrView *right = d.add(gtYx, {180, 110, 20, 20});
    TfrView *down = d.add(gtYx, {90, 180, 20, 20});
    struct Arrow {
        Qt::Key key;
        TfrView *start, *want;
    } arrows[] = {{Qt::Key_Up, from, up},
                  {Qt::Key_Right, from, right},
                  {Qt::Key_Down, from, down},
                  {Qt::Key_Left, right, from},
                  {Qt::Key_Up, up, up}}; // nothing above: stays
    // The undo depth before the arrow keys, which must be the same after them.
    const size_t recorded = d.s.Undo.UndoCount();
    for (const Arrow &c : arrows) {
        d.select({c.start});
        QTest::keyClick(d.page, c.key);
        ASSERT_EQ(d.s.Selection.size(), 1u);
        EXPECT_EQ(*d.s.Selection.begin(), c.want->ObjectId) << c.key;
    }
    EXPECT_EQ(d.s.Undo.UndoCount(), recorded) << "selecting records no change";

    // Shift+arrow resizes, Ctrl+arrow moves, each press one undo step
    d.select({from});
    const size_t steps = d.s.Undo.UndoCount();
    // Shift+Right widens from 20 to 21 and Ctrl+Down moves the top from 100 to 101, each as a
    // separate undo step.
    QTest::keyClick(d.page, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(d.page, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(geometryOf(*from), QRect(100, 101, 21, 20));
    EXPECT_EQ(d.s.Undo.UndoCount(), steps + 2);

    // Ctrl+1..9 border width, Ctrl+F all sides, Ctrl+D none
    d.select({from, right});
    ASSERT_TRUE(d.form.isActiveWindow()) << "shortcuts need the active window";
    ASSERT_TRUE(d.find<QToolBar>("AreaToolbar")->isVisible());
    // Ctrl+3 sets width 3 on both selected objects, Ctrl+F then sets all four sides (0xF), and
    // Ctrl+D clears them.
    QTest::keyClick(d.page, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(from->BorderWidth, 3);
    EXPECT_EQ(right->BorderWidth, 3);
    QTest::keyClick(d.page, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(from->Border, 0xF);
    QTest::keyClick(d.page, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(right->Border, 0);
    const int rightId = right->ObjectId;
    // The undo replaces the objects with copies, so right is looked up by id and must show the 0xF
    // that Ctrl+D removed.
    d.form.undo();
    ASSERT_NE(d.byId(rightId), nullptr);
    EXPECT_EQ(d.byId(rightId)->Border, 0xF) << "Ctrl+D undone";

    // Page Down / Page Up scroll by 200 pixels
    QScrollBar *bar = d.form.scrollArea()->verticalScrollBar();
    // The page must reach more than 400 pixels past the view for both scroll steps to be seen.
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(0);
    QTest::keyClick(d.page, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 200);
    QTest::keyClick(d.page, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);

    // Enter opens the object's editor, Ctrl+Enter the text editor
    int editors = 0, texts = 0;
    // The editor is registered after the window was built and is still used, so the registry is
    // read when Enter is pressed.
    d.editors.add(gtYx, [&](QWidget *, TfrView &) { return ++editors, false; });
    // The text editor stub sets one line and returns true, which the window records as a change;
    // the undo below empties Lines again.
    d.form.setTextEditor([&](QWidget *, TfrView &v) {
        ++texts;
        v.Lines = {QStringLiteral("Pump 1")};
        return true;
    });
    from = d.s.Doc.Objects[0].get(); // the undo above put copies in place
    d.select({from});
    QTest::keyClick(d.page, Qt::Key_Return);
    QTest::keyClick(d.page, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(from->Lines, QStringList{"Pump 1"});
    d.form.undo();
    EXPECT_TRUE(d.s.Doc.Objects[0]->Lines.isEmpty());
}

TEST(DesignerWindowTools, PopupMenuWithObjectEntries)
{
    Designer d;
    TfrView *pic = d.add(gtPicture, {10, 10, 40, 40});
    TfrView *pic2 = d.add(gtPicture, {60, 10, 40, 40});
    TfrView *text = d.add(gtMemo, {10, 80, 96, 16});
    // Lists the action texts in menu order, without separators.
    auto texts = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    // The entries every pop-up menu starts with; the class entries follow them.
    const QStringList fixed{"Cut", "Copy", "Paste", "Delete", "Select all", "Edit", "Bring to front", "Send to back"};

    // a right click selects the object under the mouse and shows the menu
    d.select({});
    // The right click at (20, 20) lands inside pic (10, 10, 40 x 40) and makes it the only
    // selection before the menu opens.
    QTest::mouseClick(d.page, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(d.s.Selection, std::set<int>{pic->ObjectId});
    auto *menu = d.find<QMenu>("PopupMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), (fixed + QStringList{"Stretched", "Center picture", "Keep aspect ratio"}));
    menu->close();

    // A single text adds "Word wrap", two pictures add the three image entries, and a mixed
    // selection adds nothing.
    struct Case {
        std::vector<TfrView *> sel;
        QStringList extra;
    } cases[] = {{{text}, {"Word wrap"}},
                 {{pic, pic2}, {"Stretched", "Center picture", "Keep aspect ratio"}},
                 {{pic, text}, {}}};
    for (const Case &c : cases) {
        d.s.Selection.clear();
        for (TfrView *v : c.sel)
            d.s.Selection.insert(v->ObjectId);
        EXPECT_EQ(texts(d.form.popupMenu({}, false)), fixed + c.extra);
    }

    // "Stretched" on two pictures: checked state, toggled on both, undone
    pic->Options = 5, pic2->Options = 4;
    // pic has options 5 and pic2 has 4, so the bit "Stretched" toggles (1) is set on only one and
    // the entry is unchecked. Triggering it sets the bit on both, and the undo puts pic2 back to
    // 4.
    d.select({pic, pic2});
    QMenu *m = d.form.popupMenu({}, false);
    // "Stretched" is third from last because the three image entries close the menu.
    QAction *stretched = m->actions().at(m->actions().size() - 3);
    ASSERT_EQ(stretched->text(), "Stretched");
    EXPECT_FALSE(stretched->isChecked());
    stretched->trigger();
    EXPECT_EQ(pic->Options, 5);
    EXPECT_EQ(pic2->Options, 5);
    EXPECT_TRUE(d.s.Modified);
    d.form.undo();
    EXPECT_EQ(d.s.Doc.Objects[1]->Options, 4);
    d.select({text});
    m = d.form.popupMenu({}, false);
    ASSERT_EQ(m->actions().last()->text(), "Word wrap");
    EXPECT_TRUE(m->actions().last()->isChecked()) << "a new text wraps";
    // Triggering clears bit 2, the word-wrap bit, on the text.
    m->actions().last()->trigger();
    EXPECT_EQ(text->Options & 2, 0);
}

// The colour chooser stub always answers 0x0000FF, so every colour button sets that colour.
TEST(DesignerWindowTools, ToolBarsStyleTheSelectionAndNewObjects)
{
    Designer d;
    d.form.setColorChooser([](QWidget *, uint32_t) { return std::optional<uint32_t>(0x0000FF); });
    // nothing selected: the settings become the defaults only
    auto *size = d.find<QComboBox>("FontSizeBox");
    ASSERT_NE(size, nullptr);
    // The size is typed into the combo box's editor and confirmed with Return.
    size->setEditText(QStringLiteral("14"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    d.find<QAction>("BoldBtn")->trigger();
    d.find<QAction>("FrameAllBtn")->trigger();
    d.find<QAction>("BackColorBtn")->trigger();
    // With nothing selected the settings change only the defaults, so the document stays
    // unmodified.
    EXPECT_FALSE(d.s.Modified);

    // a text clicked in takes them: 96 x 24 for size 14
    d.form.setTool(gtMemo);
    // The click at (40, 40) is already on the grid of 4, and size 14 makes the text 96 x 24. It
    // takes the defaults set above: bold as style 2, all sides, and the chosen background.
    QTest::mouseClick(d.page, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(d.s.Doc.Objects.size(), 1u);
    auto *memo = static_cast<TfrMemoView *>(d.s.Doc.Objects[0].get());
    EXPECT_EQ(geometryOf(*memo), QRect(40, 40, 96, 24));
    EXPECT_EQ(memo->Font.FontSize, 14);
    EXPECT_EQ(memo->Font.FontStyle, 2);
    EXPECT_EQ(memo->Border, 0xF);
    EXPECT_EQ(memo->BackColor, 0x0000FFu);

    // on a selection: applied, undoable; a typed border width too
    TfrView *lamp = d.add(gtYx, {200, 40, 20, 20});
    d.select({memo, lamp});
    d.find<QAction>("AlignCenterBtn")->trigger();
    d.find<QAction>("FrameColorBtn")->trigger();
    auto *width = d.find<QLineEdit>("FrameWidthEdit");
    width->setText(QStringLiteral("4"));
    // The width edit applies on editingFinished, emitted here as if the field had lost focus.
    emit width->editingFinished();
    EXPECT_EQ(memo->Alignment & 3, 2);
    EXPECT_EQ(lamp->BorderColor, 0x0000FFu);
    EXPECT_EQ(memo->BorderWidth, 4);
    EXPECT_EQ(lamp->BorderWidth, 4);
    // Objects[1] is the lamp. Each toolbar change is its own undo step: the first undo reverts the
    // width to 1, the second reverts the border colour to clBlack.
    d.form.undo();
    EXPECT_EQ(d.s.Doc.Objects[1]->BorderWidth, 1);
    d.form.undo();
    EXPECT_EQ(d.s.Doc.Objects[1]->BorderColor, uint32_t(clBlack));
}

TEST(DesignerWindowTools, OptionPageAndPictureWindows)
{
    Designer d;
    // "Option": grid size 1..100, written to Designer.ini
    d.form.showOptions();
    auto *opt = d.find<DesignerOptionDialog>("DesignerOptionDlg");
    ASSERT_NE(opt, nullptr);
    EXPECT_EQ(opt->windowTitle(), "Option");
    auto *grid = opt->findChild<QSpinBox *>("GridSize");
    // The grid spin box holds 1..100, so 0 shows as 1. Accepting applies the options to the window
    // at once, grey tool bars and the grid button included, and writes them to Designer.ini.
    grid->setValue(0);
    EXPECT_EQ(grid->value(), 1);
    grid->setValue(18);
    opt->findChild<QComboBox *>("Units")->setCurrentIndex(1);
    opt->findChild<QCheckBox *>("GridShow")->setChecked(false);
    opt->findChild<QCheckBox *>("GrayButtons")->setChecked(true);
    opt->accept();
    EXPECT_TRUE(d.find<QToolBar>("StandardToolbar")->styleSheet().contains("gray"));
    EXPECT_EQ(d.form.options().GridSize, 18);
    EXPECT_EQ(d.form.options().Units, 1);
    EXPECT_FALSE(d.find<QAction>("GridShowBtn")->isChecked());
    {
        // Reads the values back from the file under the key path Form/FormDrawPicture.
        QSettings ini(d.plant.file("Designer.ini"), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Form/FormDrawPicture/GridSize").toInt(), 18);
        EXPECT_EQ(ini.value("Form/FormDrawPicture/GridShow").toBool(), false);
    }

    // "Page option": a user size, landscape, red; the page and the picture's
    // background take the colour
    d.form.setColorChooser([](QWidget *, uint32_t) { return std::optional<uint32_t>(0x0000FF); });
    // The user paper of 300 x 200 mm is stored in tenths as 3000 x 2000, and a margin of 10 mm
    // becomes 36 pixels. The chosen colour goes to both the page and the session's BackColor, and
    // the page widget is resized to PageToPixels of the new paper.
    d.form.showPageOptions();
    auto *page = d.find<PageOptionDialog>("PageOptionDlg");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), "Page option");
    auto *paper = page->findChild<QComboBox *>("PaperSize");
    // The paper combo box holds each paper code as item data, so the user size is found with
    // findData.
    paper->setCurrentIndex(paper->findData(kUserPaperSize));
    page->findChild<QLineEdit *>("PaperWidth")->setText("300");
    page->findChild<QLineEdit *>("PaperHeight")->setText("200");
    page->findChild<QLineEdit *>("MarginLeft")->setText("10");
    page->findChild<QToolButton *>("BackColor")->click();
    page->accept();
    EXPECT_EQ(d.s.Doc.Page.PaperSize, kUserPaperSize);
    EXPECT_EQ(d.s.Doc.Page.Width, 3000);
    EXPECT_EQ(d.s.Doc.Page.Margins[0], 36);
    EXPECT_EQ(d.s.Doc.Page.Color, 0x0000FFu);
    EXPECT_EQ(d.s.BackColor, 0x0000FFu);
    EXPECT_EQ(d.page->size(), PageToPixels(3000, 2000));
    EXPECT_TRUE(d.s.Modified);

    // "Picture option": first box inverted into option word 1, printer kept
    d.form.setPrinterList([] { return QStringList{"Office", "Plant"}; });
    // The first check box is stored inverted, so unchecking it gives option word 1 the value 1.
    // The second is stored as it is, and the printer list comes from the stub set here.
    d.form.showPictureOptions();
    auto *pic = d.find<PictureOptionDialog>("PictureOptionDlg");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->windowTitle(), "Picture option");
    EXPECT_TRUE(pic->findChild<QCheckBox *>("CheckBox1")->isChecked()) << "word 0 shows checked";
    pic->findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    pic->findChild<QCheckBox *>("CheckBox2")->setChecked(true);
    pic->findChild<QComboBox *>("PrinterList")->setCurrentIndex(1);
    pic->accept();
    EXPECT_EQ(d.s.Doc.OptionWord1, 1);
    EXPECT_EQ(d.s.Doc.OptionWord2, 1);
    EXPECT_EQ(d.s.Doc.Printer, "Plant");

    // The about dialog's labels are compared by text, and OK closes it.
    d.form.showAbout();
    auto *about = d.find<DesignerAboutDialog>("DesignerAboutDlg");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About......");
    QStringList labels;
    for (QLabel *l : about->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Draw Tool"));
    EXPECT_TRUE(labels.contains("Version 3.24"));
    about->findChild<QPushButton *>("OKBtn")->click();
}

// a is 96 x 20 at (96, 48). With two objects selected the inspector is disabled; with one it shows
// that object's fields.
TEST(DesignerWindowTools, InspectorEditsOneObjectAndUnitsPanel)
{
    Designer d;
    TfrView *a = d.add(gtYx, {96, 48, 96, 20});
    TfrView *b = d.add(gtYx, {300, 48, 20, 20});
    auto *name = d.find<QLineEdit>("InspectObjectName");
    auto *left = d.find<QLineEdit>("InspectLeft");
    ASSERT_TRUE(name && left);
    d.select({a, b});
    EXPECT_FALSE(left->isEnabled()) << "two selected: nothing to inspect";
    d.select({a});
    EXPECT_EQ(name->text(), a->ObjectName);
    EXPECT_EQ(left->text(), "96");
    EXPECT_TRUE(d.find<QPlainTextEdit>("InspectOther")->toPlainText().contains("OnColor"));

    // Rows run in order on a: "Pump1" is taken; b's name and a blank name are refused; "x12" is
    // refused for Left and "120" is accepted. After each row the field shows the stored value
    // again.
    struct Case {
        QLineEdit *edit;
        QString typed;
        QString wantName;
        int wantLeft;
    } cases[] = {
        {name, "Pump1", "Pump1", 96}, {name, b->ObjectName, "Pump1", 96}, // taken
        {name, "  ", "Pump1", 96},    {left, "x12", "Pump1", 96},         {left, "120", "Pump1", 120},
    };
    for (const Case &c : cases) {
        c.edit->setText(c.typed);
        emit c.edit->editingFinished();
        EXPECT_EQ(a->ObjectName, c.wantName) << c.typed.toStdString();
        EXPECT_EQ(a->Left, c.wantLeft) << c.typed.toStdString();
        EXPECT_EQ(c.edit->text(), c.edit == name ? c.wantName : QString::number(c.wantLeft)) << "shown back";
    }
    // a's first name was its BaseName followed by 1; two undos revert Left and then the rename.
    const QString baseName = a->BaseName;
    d.form.undo();
    EXPECT_EQ(d.s.Doc.Objects[0]->Left, 96);
    d.form.undo();
    EXPECT_EQ(d.s.Doc.Objects[0]->ObjectName, baseName + "1");

    // the units panel: pixels, millimetres, inches
    d.select({d.s.Doc.Objects[0].get()});
    auto *units = d.find<QLabel>("UnitsPanel");
    // 96 pixels are 25.4 mm and 1.00 inch, and 48 are 12.7 mm and 0.50 inch. 20 pixels are 20 / 96
    // x 25.4 = 5.29, shown as 5.3 mm, and 0.208, shown as 0.21 inch.
    const char *want[] = {"96; 48  96 x 20 pixels", "25.4; 12.7  25.4 x 5.3 mm", "1.00; 0.50  1.00 x 0.21 inches"};
    for (int u = 0; u < 3; ++u) {
        d.form.options().Units = u;
        d.form.selectionChanged();
        EXPECT_EQ(units->text(), want[u]);
    }
}

// Tool tips are compared exactly as the window spells them.
TEST(DesignerWindowTools, HintsCaptionsAndShortcutsAsSpelled)
{
    Designer d;
    struct Hint {
        const char *name, *hint;
    } hints[] = {{"NewBtn", "New picture"},
                 {"OpenBtn", "Openpicture"},
                 {"SaveBtn", "Save picture"},
                 {"PreviewBtn", "Preview"},
                 {"CloseBtn", "Close draw"},
                 {"CutBtn", "Cut"},
                 {"SelectAllBtn", "Selete all"},
                 {"BringToFrontBtn", "Bring to front"},
                 {"SendToBackBtn", "Send to back"},
                 {"UndoBtn", "Undo"},
                 {"RedoBtn", "ReDo"},
                 {"GridShowBtn", "Show Grid"},
                 {"GridAlignBtn", "Spacing"},
                 {"AlignToGridBtn", "Align to grid"},
                 {"HelpBtn", "Help"},
                 {"MemoTool", "Show  text or analog"},
                 {"PictureTool", "Bmp or image"},
                 {"YxTool", "Show  digital"},
                 {"HotTool", "Design  Hot"},
                 {"FtuTool", "Design QEL"},
                 {"WmfTool", "Vectorgraph"},
                 {"RunChartTool", "Design Chart"},
                 {"GifTool", "Design Gif"},
                 {"ShapeTool", "Design Shape"},
                 {"IoCompTool", "Instrument"}};
    for (const Hint &h : hints) {
        auto *a = d.find<QAction>(h.name);
        ASSERT_NE(a, nullptr) << h.name;
        EXPECT_EQ(a->toolTip(), h.hint) << h.name;
    }
    EXPECT_EQ(d.find<QAction>("CloseBtn")->text(), "Close");
    // Preview and the database-field button start disabled, and the page option button starts
    // hidden.
    EXPECT_FALSE(d.find<QAction>("PreviewBtn")->isEnabled());
    EXPECT_FALSE(d.find<QAction>("PageOptionBtn")->isVisible());
    EXPECT_FALSE(d.find<QAction>("InsertDBFieldsBtn")->isEnabled());

    // the menus: caption -> shortcuts and enabled state
    std::map<QString, QAction *> items;
    // Collects every leaf action of the menus by its text, going into sub-menus; emplace keeps the
    // first action when two share a text.
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator())
                items.emplace(a->text(), a);
        }
    };
    // Walks each top-level menu of the menu bar.
    for (QAction *top : d.form.findChild<QMenuBar *>("MainMenu")->actions())
        walk(top->menu());
    struct Item {
        const char *text;
        QString keys;
        bool enabled;
    } list[] = {{"New", "Ctrl+N", true},
                {"Open", "Ctrl+O", true},
                {"Save", "Ctrl+S", true},
                {"Save as...", "", true},
                {"View", "Ctrl+P", false},
                {"Variant List", "", false},
                {"Chart Option", "", true},
                {"Page Option", "", true},
                {"Exit", "", true},
                {"Cut", "Ctrl+X; Shift+Del", true},
                {"Copy", "Ctrl+C; Ctrl+Ins", true},
                {"Paste", "Ctrl+V; Shift+Ins", true},
                {"Delete", "Del", true},
                {"Select all", "Ctrl+A", true},
                {"Edit", "", true},
                {"UnDo", "Ctrl+Z", true},
                {"ReDo", "Ctrl+Y", true},
                {"Add Page", "", false},
                {"Delete Page", "", false},
                {"Insert DB fields", "", false},
                {"Option", "", true},
                {"About", "", true},
                {"Standard Toolbar", "", true},
                {"Label Toolbar", "", true},
                {"Area toolbar", "", true},
                {"Object Toolbar", "", true},
                {"Align Toolbar", "", true},
                {"Tool", "", true},
                {"Objects Inspect", "", true}};
    // listToString joins several shortcuts with "; ", so Cut reads "Ctrl+X; Shift+Del".
    for (const Item &i : list) {
        ASSERT_TRUE(items.count(i.text)) << i.text;
        QAction *a = items[i.text];
        EXPECT_EQ(QKeySequence::listToString(a->shortcuts()), i.keys) << i.text;
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.text;
    }
    // "Show Tools" hides and shows a tool bar
    items["Label Toolbar"]->trigger();
    EXPECT_FALSE(d.find<QToolBar>("LabelToolbar")->isVisible());
    // A second trigger shows the tool bar again.
    items["Label Toolbar"]->trigger();
    EXPECT_TRUE(d.find<QToolBar>("LabelToolbar")->isVisible());
}

// Each row writes raw values and reads them through ReadDesignerOptions. A grid size of 0 or
// below, or one that is not a number, reads as 4, and 500 is cut to 100. A unit outside 0..2, or
// one that is not a number, reads as 0, so 9 does not become 2.
TEST(DesignerWindowTools, StoredOptionsReadWithinRange)
{
    TempPlant plant;
    struct Case {
        QVariant gridSize, units;
        int wantGrid, wantUnits;
    } cases[] = {{18, 2, 18, 2}, {0, 1, 4, 1}, {-3, 0, 4, 0}, {500, 9, 100, 0}, {"x", "y", 4, 0}};
    for (const Case &c : cases) {
        {
            // The settings object is destroyed at the end of this block, which writes the file
            // before it is read.
            QSettings ini(plant.file("Designer.ini"), QSettings::IniFormat);
            ini.setValue("Form/FormDrawPicture/GridSize", c.gridSize);
            ini.setValue("Form/FormDrawPicture/Units", c.units);
        }
        const DesignerOptions o = ReadDesignerOptions(plant.path());
        EXPECT_EQ(o.GridSize, c.wantGrid) << c.gridSize.toString().toStdString();
        EXPECT_EQ(o.Units, c.wantUnits) << c.units.toString().toStdString();
    }
    // a missing file gives the defaults
    TempPlant empty;
    // A fresh plant holds no Designer.ini.
    const DesignerOptions o = ReadDesignerOptions(empty.path());
    EXPECT_TRUE(o.GridShow && o.GridAlign && o.EditAfterInsert && !o.GrayButtons);
    EXPECT_EQ(o.GridSize, 4);
}
