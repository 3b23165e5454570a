/*
 * Exercises the ReportDesigner window end to end. Tests find actions, combo boxes and buttons by
 * object name, send mouse events to the canvas at pixel points mapped from millimetres, and read
 * the results back through the designer's layout. ScriptedChoosers replaces the file and image
 * choosers, and prompts go to the plant's prompt, which records each question and replays answers
 * queued in advance. Save, open and close therefore run without dialogs. Later tests cover
 * ShowReportDesigner and OpenReportDesigner, the preview callback, and the TFormYxQuery form,
 * which opens the designer and prints its layout.
 */
#include "reports/ui/ReportDesigner.h"
#include "history/HistoryPlant.h"
#include "history/ui/EventQueryWindow.h"
#include "platform/ManualScheduler.h"
#include "reports/ReportExamples.h"
#include "reports/ui/ReportDesignerCanvas.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// Finds a named child of any type and records a non-fatal failure when it is missing. Callers
// dereference the result, so a wrong name crashes right after the failure is logged.
template <class T> T *child(QObject *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Sends one mouse event straight to the widget. The causing button is Left for a press or release
// and none for a move, while buttons gives the buttons held during the event.
void send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint at)
{
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Sends a press, a move to the midpoint, a move to the target and then the release, so the canvas
// sees motion before the drop.
void drag(QWidget *w, QPoint from, QPoint to)
{
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(w, QEvent::MouseMove, to, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Save As answers with a fixed path; pictures come from a fixed file.
struct ScriptedChoosers {
    // Path passed to the Save As callback. A test sets it before it triggers Save or Save As.
    QString saveAs;
    QString image;
    // Each callback captures this and reads the field only when it is called. A test may therefore
    // change saveAs or image after get(), and the designer still sees the new value. The
    // ScriptedChoosers must outlive the designer.
    ReportDesignerChoosers get()
    {
        ReportDesignerChoosers c;
        c.saveLayoutFile = [this](QWidget *, const QString &, ReportDesignerChoosers::Done done) { done(saveAs); };
        c.imageFile = [this](QWidget *, const QString &, ReportDesignerChoosers::Done done) { done(image); };
        return c;
    }
};

// Gives each test a shown 1200 by 900 designer over the plant's database, prompt and temp
// directory. Members are built in declaration order, so choosers exists before designer calls
// choosers.get(), and canvas is read only after designer is built.
struct DesignerPlant : HistoryPlant {
    ScriptedChoosers choosers;
    ReportDesigner designer{db, prompt, dir.path(), choosers.get()};
    ReportDesignCanvas *canvas = designer.canvas();

    DesignerPlant()
    {
        designer.resize(1200, 900);
        designer.show();
    }
    // Looks up a band's index each time it is needed, because adding bands shifts the indexes;
    // returns -1 when the kind is absent.
    int bandIndex(ReportBand::Kind kind) const
    {
        for (int i = 0; i < designer.layout().bands.size(); ++i)
            if (designer.layout().bands[i].kind == kind)
                return i;
        return -1;
    }
    // Picks a palette entry and clicks into a band at mm.
    void place(const char *palette, ReportBand::Kind band, QPointF mm)
    {
        child<QAction>(&designer, palette)->trigger();
        // Triggering the palette action arms a tool, and the click at the band's millimetre point
        // places the element; the callers then find it selected.
        click(canvas, canvas->pixelAt(bandIndex(band), mm));
    }
    const ReportElement &selected() const
    {
        // Indexes with the current selection, so it needs a selected element; callers check
        // selectedElement first or call it right after a placement.
        return designer.layout().bands[designer.selectedBand()].elements[designer.selectedElement()];
    }
};

TEST(ReportDesigner, EveryElementKindAndTheDataSettingsSaveAndReloadEqual)
{
    DesignerPlant p;
    // Data settings through the dialog: table, fields, sort, filter, group.
    child<QAction>(&p.designer, "DataSettings")->trigger();
    // The dialog stays open after the action so its widgets can be filled in, and accept() commits
    // them to the layout.
    ReportDataDialog *dlg = p.designer.dataDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->isVisible());
    child<QComboBox>(dlg, "dataTable")->setCurrentText("YcTable");
    auto *fields = child<QListWidget>(dlg, "dataFields");
    for (const char *f : {"Station", "Point", "Quotiety"})
        fields->findItems(f, Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
    child<QPushButton>(dlg, "dataSortAdd")->click();
    auto *sort = child<QTableWidget>(dlg, "dataSort");
    // Each sort row holds combo box cells: column 0 is the field and column 1 is the direction.
    qobject_cast<QComboBox *>(sort->cellWidget(0, 0))->setCurrentText("Point");
    qobject_cast<QComboBox *>(sort->cellWidget(0, 1))->setCurrentText("Descending");
    child<QPushButton>(dlg, "dataFilterAdd")->click();
    auto *filter = child<QTableWidget>(dlg, "dataFilter");
    qobject_cast<QComboBox *>(filter->cellWidget(0, 0))->setCurrentText("Quotiety");
    qobject_cast<QComboBox *>(filter->cellWidget(0, 1))->setCurrentText(">=");
    // A filter row takes its field and operator from combo boxes and its value from a plain text
    // item in column 2.
    filter->item(0, 2)->setText("1.5");
    child<QComboBox>(dlg, "dataGroup")->setCurrentText("Station");
    dlg->accept();
    // A sort entry pairs a field with a flag that is true for Descending, and a filter entry holds
    // field, operator and value as text.
    const ReportDataSettings wanted{
        "YcTable", {"Station", "Point", "Quotiety"}, {{"Point", true}}, {{"Quotiety", ">=", "1.5"}}, "Station"};
    EXPECT_EQ(p.designer.layout().data, wanted);

    // Each band action adds its band, and the new bands land between the default Header, Detail
    // and Footer bands in print order.
    for (const char *band : {"bandTitle", "bandGroupHeader", "bandGroupFooter", "bandSummary"})
        child<QAction>(&p.designer, band)->trigger();
    QList<ReportBand::Kind> kinds;
    for (const ReportBand &b : p.designer.layout().bands)
        kinds << b.kind;
    EXPECT_EQ(kinds, (QList<ReportBand::Kind>{ReportBand::Title, ReportBand::Header, ReportBand::GroupHeader,
                                              ReportBand::Detail, ReportBand::GroupFooter, ReportBand::Summary,
                                              ReportBand::Footer}));

    // Every palette entry, spread over the bands.
    const QList<ReportPaletteEntry> &palette = ReportPalette();
    // Entries cycle through three bands, and every third entry moves 12 mm to the right. For
    // example, entry 4 goes to Detail at x = 2 + 12 * 1 = 14 mm, so each click in a band falls at
    // a new x.
    const ReportBand::Kind bands[] = {ReportBand::Title, ReportBand::Detail, ReportBand::Summary};
    for (int i = 0; i < palette.size(); ++i) {
        SCOPED_TRACE(palette[i].objectName);
        p.place(palette[i].objectName, bands[i % 3], QPointF(2 + 12 * (i / 3), 1));
        ASSERT_GE(p.designer.selectedElement(), 0);
        EXPECT_EQ(p.selected().kind, palette[i].kind);
        // A data-bound entry takes the first field of the data.
        if (palette[i].dataBound)
            EXPECT_EQ(palette[i].kind == ReportElement::Field ? p.selected().text : p.selected().field, "Station");
        // Placing an element disarms the tool, which then reads back as -1.
        EXPECT_EQ(p.designer.tool(), -1);
    }
    // A few properties through the panel, and an embedded picture.
    p.place("Shape", ReportBand::GroupHeader, QPointF(5, 1));
    // The combo index is taken straight from the enum, so the combo entries must follow the order
    // of ReportElement's values.
    child<QComboBox>(&p.designer, "propShape")->setCurrentIndex(ReportElement::Ellipse);
    p.place("DBCalc", ReportBand::GroupFooter, QPointF(5, 1));
    child<QComboBox>(&p.designer, "propCalc")->setCurrentIndex(ReportElement::Max);
    child<QComboBox>(&p.designer, "propField")->setCurrentText("Quotiety");
    EXPECT_EQ(p.selected().calc, ReportElement::Max);
    EXPECT_EQ(p.selected().field, "Quotiety");
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    // The image chooser returns this file when propImage is clicked. The picture is embedded, so
    // the element's image becomes non-empty.
    p.choosers.image = p.dir.file("red.png");
    ASSERT_TRUE(img.save(p.choosers.image));
    p.place("Image", ReportBand::Header, QPointF(100, 1));
    child<QPushButton>(&p.designer, "propImage")->click();
    EXPECT_FALSE(p.selected().image.isEmpty());
    p.place("SystemVariable", ReportBand::Footer, QPointF(150, 1));
    child<QComboBox>(&p.designer, "propSystemVar")->setCurrentText("pagecount");
    EXPECT_EQ(p.selected().text, "pagecount");

    p.choosers.saveAs = p.dir.file("mine");            // no suffix: .rtm is added
    child<QAction>(&p.designer, "actSave")->trigger(); // no file yet: Save asks where
    const QString saved = p.dir.file("mine.rtm");
    // After Save As the designer takes the new name and clears its modified flag, and the file
    // reloads equal to the layout in memory.
    EXPECT_EQ(p.designer.fileName(), saved);
    EXPECT_FALSE(p.designer.isModified());
    EXPECT_EQ(LoadReportLayout(saved), p.designer.layout());

    // A second designer opens the same file and gets the same layout, which covers openFile as
    // well as LoadReportLayout.
    DesignerPlant again;
    ASSERT_TRUE(again.designer.openFile(saved));
    EXPECT_EQ(again.designer.layout(), p.designer.layout());
}

TEST(ReportDesigner, MouseMovesResizesAndDeletesAndUndoStepsBack)
{
    DesignerPlant p;
    const int detail = p.bandIndex(ReportBand::Detail);
    const int header = p.bandIndex(ReportBand::Header);
    p.place("Label", ReportBand::Detail, QPointF(10, 1));
    const ReportLayout placed = p.designer.layout();
    const QRectF start = p.selected().rect;
    // The click point becomes the element's top-left corner.
    EXPECT_EQ(start.topLeft(), QPointF(10, 1));

    // Move 20 mm to the right.
    drag(p.canvas, p.canvas->pixelAt(detail, QPointF(12, 3)), p.canvas->pixelAt(detail, QPointF(32, 3)));
    // Rounding the mapped pixel points allows an error of 0.3 mm. The drag starts inside the
    // element, 2 mm right of and below its corner, so it moves the element rather than resizing
    // it.
    EXPECT_NEAR(p.selected().rect.x(), 30, 0.3);
    EXPECT_NEAR(p.selected().rect.y(), 1, 0.3);
    EXPECT_EQ(p.selected().rect.size(), start.size());
    const ReportLayout moved = p.designer.layout();

    // Resize by the bottom-right handle.
    const QRectF r = p.selected().rect;
    // Grabbing exactly at the bottom-right corner hits the resize handle, so only the width grows
    // and the top-left stays put.
    drag(p.canvas, p.canvas->pixelAt(detail, r.bottomRight()),
         p.canvas->pixelAt(detail, r.bottomRight() + QPointF(15, 0)));
    EXPECT_NEAR(p.selected().rect.width(), r.width() + 15, 0.3);
    EXPECT_EQ(p.selected().rect.topLeft(), r.topLeft());
    const ReportLayout resized = p.designer.layout();

    // A text typed in the panel is one undo step however many keys it took.
    auto *text = child<QPlainTextEdit>(&p.designer, "propText");
    // Keys go in one at a time, yet the undo sequence below counts all the typing as a single
    // step.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, "Unit");
    EXPECT_EQ(p.selected().text, "LabelUnit");

    // Dropped on the header band, the element moves there.
    const QRectF now = p.selected().rect;
    // Dropping at y 4 mm in the header band moves the element into the header and selects it
    // there.
    drag(p.canvas, p.canvas->pixelAt(detail, now.center()), p.canvas->pixelAt(header, QPointF(now.center().x(), 4)));
    EXPECT_EQ(p.designer.selectedBand(), header);
    EXPECT_TRUE(p.designer.layout().bands[detail].elements.isEmpty());
    ASSERT_EQ(p.designer.layout().bands[header].elements.size(), 1);

    QTest::keyClick(p.canvas, Qt::Key_Right); // nudged half a millimetre
    EXPECT_NEAR(p.designer.layout().bands[header].elements.value(0).rect.x(), now.x() + 0.5, 1e-9);
    // Undoing the nudge first means the delete below removes the element at its position before
    // the nudge.
    p.designer.undo();
    QTest::keyClick(p.canvas, Qt::Key_Delete);
    EXPECT_TRUE(p.designer.layout().bands[header].elements.isEmpty());

    p.designer.undo(); // the delete
    EXPECT_EQ(p.designer.layout().bands[header].elements.size(), 1);
    p.designer.undo(); // the move to the header
    EXPECT_EQ(p.designer.layout().bands[detail].elements.value(0).text, "LabelUnit");
    p.designer.undo(); // the typing
    EXPECT_EQ(p.designer.layout(), resized);
    p.designer.undo();
    EXPECT_EQ(p.designer.layout(), moved);
    p.designer.undo();
    EXPECT_EQ(p.designer.layout(), placed);
    // The action undoes the insert, which is the last step. The stack is then empty and the action
    // is disabled.
    child<QAction>(&p.designer, "actUndo")->trigger();
    EXPECT_TRUE(p.designer.layout().bands[detail].elements.isEmpty());
    EXPECT_FALSE(p.designer.canUndo());
    EXPECT_FALSE(child<QAction>(&p.designer, "actUndo")->isEnabled());

    // Dragging a band's bar changes its height.
    const double height = p.designer.layout().bands[detail].height;
    // The bar sits at the band's edge. Dragging it down by 5 mm times the canvas scale, in pixels,
    // adds 5 mm to the band's height.
    const QPoint bar = p.canvas->barRect(detail).center().toPoint();
    drag(p.canvas, bar, bar + QPoint(0, qRound(5 * p.canvas->scale())));
    EXPECT_NEAR(p.designer.layout().bands[detail].height, height + 5, 0.3);
    p.designer.undo();
    EXPECT_EQ(p.designer.layout().bands[detail].height, height);

    // A click on an empty place selects the band; a plain click records no step.
    click(p.canvas, p.canvas->pixelAt(detail, QPointF(50, 2)));
    EXPECT_EQ(p.designer.selectedBand(), detail);
    EXPECT_EQ(p.designer.selectedElement(), -1);
    // Selecting a band is not an edit, so no undo step is recorded.
    EXPECT_FALSE(p.designer.canUndo());
    QTest::keyClick(p.canvas, Qt::Key_Delete); // a band is not deleted by the key
    EXPECT_EQ(p.bandIndex(ReportBand::Detail), detail);
}

TEST(ReportDesigner, ExamplesOpenWithoutSaveAndWithFixedData)
{
    HistoryPlant plant;
    // Writes the example layouts under Report/ and returns their paths.
    const QStringList written = WriteReportExamples(plant.dir.path());
    const QString ct9 = QDir(plant.dir.path()).filePath("Report/Ct009.rtm");
    ASSERT_TRUE(written.contains(ct9));
    QWidget parent;
    ScriptedChoosers choosers;
    // With both trailing flags false, the checks below show that Save is hidden and disabled and
    // data settings are disabled, while Save As stays enabled.
    ReportDesigner *d = ShowReportDesigner(&parent, plant.db, plant.prompt, plant.dir.path(), choosers.get(), ct9,
                                           "Designer For Report ", false, false);
    ASSERT_NE(d, nullptr);
    // The designer opens as a separate, non-modal window with the given title.
    EXPECT_EQ(d->objectName(), "ppDesigner1");
    EXPECT_EQ(d->windowTitle(), "Designer For Report ");
    EXPECT_TRUE(d->isWindow());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->layout(), LoadReportLayout(ct9));
    auto *saveAction = child<QAction>(d, "actSave");
    EXPECT_FALSE(saveAction->isVisible());
    EXPECT_FALSE(saveAction->isEnabled());
    EXPECT_TRUE(child<QAction>(d, "actSaveAs")->isEnabled());
    EXPECT_FALSE(child<QAction>(d, "DataSettings")->isEnabled());
    const ReportDataSettings before = d->layout().data;
    // With data settings disabled, no dialog opens and setDataSettings leaves the data unchanged.
    d->editDataSettings();
    EXPECT_EQ(d->dataDialog(), nullptr);
    d->setDataSettings({"YxTable", {}, {}, {}, {}});
    EXPECT_EQ(d->layout().data, before);
    // Editing and closing never writes the example back.
    const QByteArray file = plant.dir.read("Report/Ct009.rtm");
    d->insertElement(0, NewPaletteElement(ReportPalette()[0], QPointF(1, 1)));
    // save() returns false while Save is disabled, and the edit stays only in memory.
    EXPECT_FALSE(d->save());
    QPointer<ReportDesigner> alive(d);
    d->close();
    // Closing defers deletion, and flushing the posted DeferredDelete events turns the QPointer
    // null. No save question appears even though the layout was edited.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(plant.dir.read("Report/Ct009.rtm"), file);
    EXPECT_TRUE(plant.prompt.shown.isEmpty());

    // A registered layout: both allowed; a new report has the usual bands.
    ReportDesigner *mine = ShowReportDesigner(&parent, plant.db, plant.prompt, plant.dir.path(), choosers.get(),
                                              "Report/Ct009.rtm", "Design Report/Ct009.rtm", true, true);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->fileName(), ct9); // relative to the program directory
    EXPECT_TRUE(child<QAction>(mine, "actSave")->isVisible());
    EXPECT_TRUE(child<QAction>(mine, "DataSettings")->isEnabled());
    ReportDesigner *fresh = ShowReportDesigner(&parent, plant.db, plant.prompt, plant.dir.path(), choosers.get(), {},
                                               "Report Designer", true, true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->fileName().isEmpty());
    EXPECT_TRUE(fresh->layout().data.table.isEmpty());
    EXPECT_NE(fresh->layout().band(ReportBand::Detail), nullptr);
}

TEST(ReportDesigner, MissingOrUnreadableLayoutIsReportedAndOpensNothing)
{
    HistoryPlant plant;
    plant.dir.write("bad.rtm", "{ not a layout");
    plant.dir.write("future.rtm", R"({"format":"scada-report","version":99,"bands":[]})");
    QWidget parent;
    ScriptedChoosers choosers;
    // Each case pairs a path with the exact prompt text. A missing file and an unparseable file
    // give different messages, and an unknown version counts as unreadable.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {plant.dir.file("none.rtm"), "File" + plant.dir.file("none.rtm") + " not exist!"},
        {plant.dir.file("bad.rtm"), "Failed to load file:" + plant.dir.file("bad.rtm") + " !"},
        {plant.dir.file("future.rtm"), "Failed to load file:" + plant.dir.file("future.rtm") + " !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        plant.prompt.clear();
        // The outcome is checked through the prompt's texts and by searching the parent for a
        // ReportDesigner child.
        OpenReportDesigner(&parent, plant.db, plant.prompt, plant.dir.path(), choosers.get(), c.path, "x", true, true);
        EXPECT_EQ(plant.prompt.texts(), QStringList{c.message});
        EXPECT_EQ(parent.findChild<ReportDesigner *>(), nullptr);
    }
}

TEST(ReportDesigner, SaveFailureIsReportedAndTheLayoutStaysModified)
{
    DesignerPlant p;
    // The folder does not exist, so writing fails. One prompt reports it, the layout stays
    // modified and the file name stays empty.
    p.choosers.saveAs = p.dir.file("no/such/folder/x.rtm");
    p.place("Label", ReportBand::Header, QPointF(1, 1));
    p.designer.saveAs();
    ASSERT_EQ(p.prompt.shown.size(), 1);
    EXPECT_TRUE(p.designer.isModified());
    EXPECT_TRUE(p.designer.fileName().isEmpty());
}

TEST(ReportDesigner, ClosingWithChangesAsksWhetherToSave)
{
    // For each answer to the close question: Cancel keeps the window open, No closes without
    // writing, and Yes writes the edited layout and closes.
    const struct {
        PromptAnswer answer;
        bool closed;
        bool written;
    } cases[] = {
        {PromptAnswer::Cancel, false, false},
        {PromptAnswer::No, true, false},
        {PromptAnswer::Yes, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        // A fresh plant for each answer keeps a file written in one case from affecting the next.
        HistoryPlant plant;
        const QString file = plant.dir.file("r.rtm");
        SaveReportLayout(YxReport(), file);
        const QByteArray before = plant.dir.read("r.rtm");
        ScriptedChoosers choosers;
        QWidget parent;
        QPointer<ReportDesigner> d = ShowReportDesigner(&parent, plant.db, plant.prompt, plant.dir.path(),
                                                        choosers.get(), file, "x", true, true);
        ASSERT_TRUE(d);
        d->close(); // unchanged: closes without a question
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull());
        EXPECT_TRUE(plant.prompt.shown.isEmpty());

        d = ShowReportDesigner(&parent, plant.db, plant.prompt, plant.dir.path(), choosers.get(), file, "x", true,
                               true);
        d->insertElement(0, NewPaletteElement(ReportPalette()[0], QPointF(1, 1)));
        const ReportLayout edited = d->layout();
        // The answer is queued before close so the prompt returns it when the question is asked.
        plant.prompt.queue(c.answer);
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(plant.prompt.texts(), QStringList{"Save changes to the report?"});
        EXPECT_EQ(d.isNull(), c.closed);
        if (c.written)
            EXPECT_EQ(LoadReportLayout(file), edited);
        else
            EXPECT_EQ(plant.dir.read("r.rtm"), before);
    }
}

TEST(ReportDesigner, PreviewGeneratesOverTheDataAndReportsRefusedSettings)
{
    DesignerPlant p;
    p.db.insert("YcTable", {{"Index", 1}, {"Station", "North"}, {"Point", "Flow"}, {"Quotiety", 2.5}});
    p.db.insert("YcTable", {{"Index", 2}, {"Station", "South"}, {"Point", "Level"}, {"Quotiety", 1.0}});
    // Sorts by Quotiety ascending and keeps rows with Quotiety above 2. Of the two rows, only
    // North/Flow at 2.5 passes, so Level must not appear.
    p.designer.setDataSettings({"YcTable", {}, {{"Quotiety", false}}, {{"Quotiety", ">", "2"}}, {}});
    p.place("DBText", ReportBand::Detail, QPointF(1, 1));
    ReportElement f = p.selected();
    // The DBText element shows the field named by its text, here Point, which yields "Flow".
    f.text = "Point";
    p.designer.changeElement(p.designer.selectedBand(), p.designer.selectedElement(), f);
    QList<ReportPage> shown;
    bool called = false;
    // showPages replaces the preview display so the test can capture the generated pages.
    p.designer.showPages = [&](const ReportLayout &, const QList<ReportPage> &pages) {
        shown = pages;
        called = true;
    };
    child<QAction>(&p.designer, "actPreview")->trigger();
    EXPECT_FALSE(called); // generation runs from the event loop
    ASSERT_TRUE(waitFor([&] { return called; }, 5000));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].texts().contains("Flow"));
    EXPECT_FALSE(shown[0].texts().contains("Level"));

    called = false;
    // An unknown table is reported through the prompt at once, and nothing is queued: processing
    // events still does not call showPages.
    p.designer.setDataSettings({"NoSuchTable", {}, {}, {}, {}});
    p.designer.preview();
    EXPECT_EQ(p.prompt.shown.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// Hosts a TFormYxQuery on a manual clock and collects errors and printed pages through its
// callbacks instead of dialogs. path is the layout file the form's designer opens.
struct QueryPlant : HistoryPlant {
    ManualScheduler clock{QDateTime(QDate(2024, 3, 12), QTime(8, 0, 0))};
    ScriptedChoosers choosers;
    TFormYxQuery form{db, dir.path(), "QEL", prompt, clock, clock};
    QStringList errors;
    QList<ReportPage> printed;
    QString path = QDir(dir.path()).filePath("Report/Report for YxDataTable.rtm");
    QueryPlant()
    {
        form.onError = [this](const QString &t) { errors << t; };
        form.printPages = [this](const ReportLayout &, const QList<ReportPage> &pages) { printed = pages; };
        form.designerChoosers = choosers.get();
        form.show();
    }
    // Clicks Print and returns the texts of the first printed page.
    QStringList printedTexts()
    {
        child<QPushButton>(&form, "btnPrint")->click();
        return printed.value(0).texts();
    }
};

TEST(YxQueryDesign, TheDesignedLayoutIsTheOnePrintUses)
{
    QueryPlant q;
    WriteReportExamples(q.dir.path());
    // Before any design, Print uses the layout whose title is "Report for digital ".
    EXPECT_TRUE(q.printedTexts().contains("Report for digital "));
    auto *design = child<QPushButton>(&q.form, "btnDesign");
    ASSERT_TRUE(design->isEnabled());
    design->click();
    ReportDesigner *d = q.form.designer();
    ASSERT_NE(d, nullptr);
    // While the designer is open the Design button stays disabled, and the designer's data
    // settings are locked.
    EXPECT_FALSE(design->isEnabled());
    EXPECT_EQ(d->windowTitle(), "Report Designer");
    EXPECT_EQ(d->fileName(), q.path);
    EXPECT_FALSE(child<QAction>(d, "DataSettings")->isEnabled());
    EXPECT_TRUE(child<QAction>(d, "actSave")->isVisible());

    // The title's text changed in the panel reaches Print at once.
    d->select(0, 0);
    child<QPlainTextEdit>(d, "propText")->setPlainText("Night shift events");
    QStringList texts = q.printedTexts();
    EXPECT_TRUE(texts.contains("Night shift events"));
    EXPECT_FALSE(texts.contains("Report for digital "));
    // Saved, it is in the file too; after closing the button works again.
    EXPECT_TRUE(d->save());
    EXPECT_EQ(LoadReportLayout(q.path).bands[0].elements[0].text, "Night shift events");
    // After close and deferred delete, the form drops the designer and re-enables the button, and
    // Print still shows the saved title.
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(q.form.designer(), nullptr);
    EXPECT_TRUE(design->isEnabled());
    EXPECT_TRUE(q.printedTexts().contains("Night shift events"));
    EXPECT_TRUE(q.errors.isEmpty());
}

TEST(YxQueryDesign, AMissingOrUnreadableLayoutGoesToTheHandlerAndTheButtonStaysUsable)
{
    QueryPlant q;
    auto *design = child<QPushButton>(&q.form, "btnDesign");
    design->click();
    // With no file, the error goes to onError rather than the prompt, and no designer stays open.
    EXPECT_EQ(q.errors, QStringList{"File" + q.path + " not exist!"});
    EXPECT_TRUE(design->isEnabled());
    EXPECT_EQ(q.form.designer(), nullptr);

    QDir(q.dir.path()).mkpath("Report");
    // The garbage content produces the load error as the second message.
    q.dir.write("Report/Report for YxDataTable.rtm", "garbage");
    design->click();
    EXPECT_EQ(q.errors.value(1), "Failed to load file:" + q.path + " !");
    EXPECT_TRUE(design->isEnabled());
    // Print keeps the built-in layout.
    EXPECT_TRUE(q.printedTexts().contains("Report for digital "));
    EXPECT_TRUE(q.prompt.shown.isEmpty());
}

} // namespace
