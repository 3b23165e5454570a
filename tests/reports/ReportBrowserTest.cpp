/*
 * Tests the report browser window TFormReportBrowse and its property dialog over a temporary
 * plant: reading and rewriting Report/Report.ini, the examples and design lists, previews built by
 * ReportGeneration, the viewer toolbar, and the hand-off to a designer callback. The Browser
 * fixture builds the window, records every designer call in its fields, and swaps the modal
 * property dialog for a script that fills fields and presses buttons. Prompts are collected in
 * plant.prompt, and tests check its last text. Generation runs from the event loop, so tests wait
 * for it through waitFor and waitIdle before looking at pages.
 */
#include "reports/ui/ReportBrowser.h"

#include "DemoPlant.h"
#include "history/HistoryPlant.h"
#include "reports/BuiltInReports.h"
#include "reports/ReportEngine.h"
#include "reports/ReportGeneration.h"
#include "reports/ReportList.h"
#include "reports/ui/ReportPropertyDialog.h"
#include "support/Widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace scada;
using scada::test::HistoryPlant;

namespace {

// Spins the event loop until done holds or ms pass. The default of 20 s leaves room for long
// generations.
template <class F> bool waitFor(F done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    // done is checked once more, so a condition met just as the deadline runs out still counts as
    // success.
    return done();
}

// Saves the window's picture where SCADA_SCREENSHOTS names a folder (for
// people looking at the window; nothing depends on it).
void keepScreenshot(QWidget &w, const QString &name)
{
    // Nothing is saved when the variable is unset or empty.
    const QString shots = qEnvironmentVariable("SCADA_SCREENSHOTS");
    if (!shots.isEmpty())
        w.grab().save(QDir(shots).filePath(name));
}

// A layout without data: a title.
ReportLayout titleOnly()
{
    // This layout has no data table, so previewing it needs nothing from the database.
    ReportLayout l;
    ReportBand title{ReportBand::Title, 20, {}};
    ReportElement t;
    t.text = QStringLiteral("Mine");
    t.rect = QRectF(0, 0, 80, 10);
    title.elements << t;
    l.bands << title;
    return l;
}

// A layout of one tall detail band over table Big: one row a page.
ReportLayout onePerPage()
{
    // The field prints column N of Big, so each page shows the number of its row.
    ReportLayout l;
    l.data.table = QStringLiteral("Big");
    ReportBand detail{ReportBand::Detail, 200, {}};
    ReportElement f;
    f.kind = ReportElement::Field;
    f.text = QStringLiteral("N");
    f.rect = QRectF(0, 0, 50, 6);
    detail.elements << f;
    l.bands << detail;
    return l;
}

struct Browser : ::testing::Test {
    // Each call to open builds the window over this plant's database, prompt, timers and clock.
    HistoryPlant plant;
    QString dir = plant.dir.path();
    // The full path of Report.ini, which tests compare against prompt texts and use to change file
    // permissions.
    QString iniFile = ReportListFile(dir);
    std::unique_ptr<TFormReportBrowse> form;
    // The designer handler counts its calls here and keeps the arguments of the last one in the
    // fields below.
    int designCalls = 0;
    QString designPath, designCaption;
    bool designSave = false, designData = false;

    // The Report folder must exist before any ini or layout file is written into it.
    void SetUp() override { ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("Report"))); }

    void writeIni(const QByteArray &bytes) { plant.dir.write(QStringLiteral("Report/Report.ini"), bytes); }
    QByteArray ini() const { return plant.dir.read(QStringLiteral("Report/Report.ini")); }
    QString layoutFile(const QString &name) const { return QDir(ReportFolder(dir)).filePath(name); }

    TFormReportBrowse &open(bool withDesigner = true)
    {
        // Replacing the window destroys the previous one, so a second open() reads Report.ini
        // again, as reopening the window would.
        form = std::make_unique<TFormReportBrowse>(plant.db, dir, plant.prompt, plant.timers, plant.wallClock);
        // Without a handler, the Design button stays disabled (checked in the examples test).
        if (withDesigner)
            form->setDesignHandler(
                [this](QWidget *, const QString &path, const QString &caption, bool save, bool data) {
                    ++designCalls;
                    designPath = path;
                    designCaption = caption;
                    designSave = save;
                    designData = data;
                });
        form->show();
        return *form;
    }
    template <class T> T *child(const char *name) const { return test::child<T>(form.get(), name); }
    QStringList listed(const char *name) const
    {
        QStringList out;
        auto *l = child<QListWidget>(name);
        // A list that is not found reads as empty rather than being dereferenced.
        for (int i = 0; l && i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    bool previewEnabled() const { return child<QPushButton>("btnGo")->isEnabled(); }
    bool designEnabled() const { return child<QPushButton>("btnDesign")->isEnabled(); }
    bool waitIdle()
    {
        // False if generation is still busy after the 20 s default.
        return waitFor([&] { return !form->generation()->isBusy(); });
    }

    // Runs the property dialog through a script: fills, then presses a button.
    void script(std::function<void(TFormReportProperty &)> act)
    {
        // Replaces the modal run of the dialog. The result starts as Rejected, so a script that
        // presses no button, or presses Close, leaves the entry alone; the returned result is
        // whatever the script's button press set.
        form->runPropertyDialog = [act](TFormReportProperty &d) {
            d.setResult(QDialog::Rejected);
            act(d);
            return d.result();
        };
    }
    static void type(TFormReportProperty &d, const char *name, const QString &text)
    {
        // Selecting the text and then typing replaces it key by key, so the dialog sees each edit
        // the way a user's typing would be seen.
        auto *e = d.findChild<QLineEdit *>(QString::fromLatin1(name));
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    static QPushButton *button(TFormReportProperty &d, const char *name)
    {
        return d.findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

TEST_F(Browser, ListsReportIniLinesByPositionAndFillsTheDialogFromTheChosenLine)
{
    // the example line, a line without "##" (kept, listed blank) and a
    // full-width description in code page 936
    writeIni(QByteArray("D:\\r\\a.rtm@YxTable##Alarm list\r\nC:\\no-separator.rtm@YcTable\r\n") +
             QStringEncoder("GBK").encode(QStringLiteral("x.rtm@YcTable.db##遥测日报（全）")) + "\r\n");
    // Lines are listed in the order they appear in the file; the text after "##" becomes the
    // description.
    open();
    EXPECT_EQ(listed("ExamplesList"), ReportExampleDescriptions());
    EXPECT_EQ(listed("DesignList"), (QStringList{"Alarm list", "", QStringLiteral("遥测日报（全）")}));
    // TempList holds one item per ini line as well, three here.
    EXPECT_EQ(listed("TempList").size(), 3);
    EXPECT_EQ(child<QListWidget>("DesignList")->toolTip(), "Click to Browse  Double click to Design");

    // Row 0's path is the part before "@". Its table "YxTable" is shown as "YxTable.db", and the
    // table box is locked.
    form->DesignListClick(0);
    auto *p = form->propertyForm();
    EXPECT_EQ(p->findChild<QLineEdit *>("Descedit")->text(), "Alarm list");
    EXPECT_EQ(p->findChild<QLineEdit *>("RtmFileEdit")->text(), "D:\\r\\a.rtm");
    EXPECT_EQ(p->findChild<QComboBox *>("TableNameEdit")->currentText(), "YxTable.db");
    EXPECT_FALSE(p->findChild<QComboBox *>("TableNameEdit")->isEnabled());
    EXPECT_TRUE(p->okEnabled()); // the browser's filling counts as a change
    EXPECT_EQ(form->chosenEntry(), 0);
    // the layout is not there: told, nothing to preview or design
    // (a path that is not absolute here is looked for in the program directory)
    const QString looked = ResolveReportPath(dir, "D:\\r\\a.rtm");
    EXPECT_EQ(plant.prompt.lastText(), QStringLiteral("File") + looked + " not exist!");
    EXPECT_FALSE(previewEnabled());
    EXPECT_FALSE(designEnabled());
    // The status line shows the path the browser resolved, not the raw text from the ini file.
    EXPECT_EQ(child<QLabel>("StatusLine")->text(), looked);

    // a list saved unchanged is the same bytes (the line without "##" too)
    const QByteArray before = ini();
    // Saving writes back the original encoding, the CRLF line ends and the line without "##"
    // unchanged.
    form->SaveReportList();
    EXPECT_EQ(ini(), before);
}

TEST_F(Browser, AddEditAndDeleteGoThroughTheDialogAndReachTheFile)
{
    writeIni("D:\\r\\a.rtm@YxTable##Alarm list\r\nD:\\r\\b.rtm@YcTable.db##Daily 1\r\n");
    open();
    int runs = 0;
    // This script only counts runs, so a count of 0 shows that the dialog was never opened.
    script([&](TFormReportProperty &) { ++runs; });
    // nothing chosen: Property and Delete do nothing
    form->EditReportEntry(false);
    form->DeleteReportEntry();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(listed("DesignList").size(), 2);

    // add: the fields start empty, OK waits for a change
    script([&](TFormReportProperty &d) {
        EXPECT_EQ(d.findChild<QLineEdit *>("Descedit")->text(), "");
        EXPECT_EQ(d.findChild<QComboBox *>("TableNameEdit")->currentText(), "");
        EXPECT_GT(d.findChild<QComboBox *>("TableNameEdit")->count(), 0); // the database's tables
        type(d, "Descedit", "Weekly 2");
        type(d, "RtmFileEdit", "D:\\r\\c.rtm");
        d.adjustSize();
        keepScreenshot(d, "report-property.png");
        ASSERT_TRUE(button(d, "OkBtn")->isEnabled());
        button(d, "OkBtn")->click();
    });
    // true adds a new entry. With no table chosen, the saved line reads "path@##description".
    form->EditReportEntry(true);
    EXPECT_EQ(listed("DesignList"), (QStringList{"Alarm list", "Daily 1", "Weekly 2"}));
    EXPECT_EQ(ini(),
              "D:\\r\\a.rtm@YxTable##Alarm list\r\nD:\\r\\b.rtm@YcTable.db##Daily 1\r\nD:\\r\\c.rtm@##Weekly 2\r\n");

    // edit, closed with "&Close": nothing changes
    form->DesignListClick(1);
    const QByteArray before = ini();
    script([&](TFormReportProperty &d) {
        EXPECT_EQ(d.findChild<QLineEdit *>("Descedit")->text(), "Daily 1");
        type(d, "Descedit", "Changed");
        button(d, "CloseBtn")->click();
    });
    // false edits the chosen entry, which here is row 1.
    form->EditReportEntry(false);
    EXPECT_EQ(ini(), before);
    EXPECT_EQ(listed("DesignList")[1], "Daily 1");

    // a separator in a field keeps OK disabled and says why
    script([&](TFormReportProperty &d) {
        // "@" splits the path from the table in an ini line, so it cannot appear in a field.
        type(d, "RtmFileEdit", "D:\\r@x.rtm");
        EXPECT_FALSE(button(d, "OkBtn")->isEnabled());
        EXPECT_FALSE(d.findChild<QLabel *>("ProblemLabel")->text().isEmpty());
        type(d, "RtmFileEdit", "D:\\r\\b2.rtm");
        EXPECT_TRUE(d.findChild<QLabel *>("ProblemLabel")->text().isEmpty());
        type(d, "Descedit", "Daily 10");
        button(d, "OkBtn")->click();
    });
    form->EditReportEntry(false);
    EXPECT_EQ(listed("DesignList"), (QStringList{"Alarm list", "Daily 10", "Weekly 2"}));
    // Only the path and the description changed; the table of entry 1 is kept.
    EXPECT_EQ(ParseReportList(ini())[1], "D:\\r\\b2.rtm@YcTable.db##Daily 10");

    // delete the chosen entry; none is chosen afterwards
    form->DeleteReportEntry();
    // After a delete, nothing is chosen, so the second DeleteReportEntry below has no effect.
    EXPECT_EQ(form->chosenEntry(), -1);
    EXPECT_EQ(listed("DesignList"), (QStringList{"Alarm list", "Weekly 2"}));
    form->DeleteReportEntry();
    EXPECT_EQ(listed("DesignList").size(), 2);
    EXPECT_EQ(ini(), "D:\\r\\a.rtm@YxTable##Alarm list\r\nD:\\r\\c.rtm@##Weekly 2\r\n");

    // a description ending in a digit survives reopening
    open();
    EXPECT_EQ(listed("DesignList"), (QStringList{"Alarm list", "Weekly 2"}));
    EXPECT_TRUE(plant.prompt.texts().filter("Report.ini").isEmpty());
}

TEST_F(Browser, MissingOrReadOnlyReportIniKeepsTheChangeOnlyInTheWindow)
{
    // Adds "New one" through the dialog's OK button.
    auto addOne = [&] {
        script([&](TFormReportProperty &d) {
            type(d, "Descedit", "New one");
            type(d, "RtmFileEdit", "D:\\n.rtm");
            button(d, "OkBtn")->click();
        });
        form->EditReportEntry(true);
    };
    // missing: told on showing, the entry is listed until the window closes
    open();
    EXPECT_EQ(plant.prompt.lastText(), "The file " + iniFile + "not exist !");
    addOne();
    EXPECT_EQ(listed("DesignList"), QStringList{"New one"});
    EXPECT_EQ(plant.prompt.lastText(), "Not found file :Report.ini!");
    // Adding an entry does not create the missing file.
    EXPECT_FALSE(QFile::exists(iniFile));
    open();
    // The new window reads no file, so the entry that was only in the old window is gone.
    EXPECT_TRUE(listed("DesignList").isEmpty());

    // read-only: the window keeps the change, the file stays as it was
    const QByteArray old("D:\\r\\a.rtm@YxTable##Alarm list\r\n");
    writeIni(old);
    // With owner and group allowed only to read, the save fails.
    ASSERT_TRUE(QFile::setPermissions(iniFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    open();
    addOne();
    EXPECT_EQ(plant.prompt.lastText(), "Failed to save Report.ini file!");
    EXPECT_EQ(listed("DesignList"), (QStringList{"Alarm list", "New one"}));
    EXPECT_EQ(ini(), old);
    // Write permission is given back so the file can be removed below.
    QFile::setPermissions(iniFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // there but unreadable (here: a folder of that name): told, and the
    // list it could not read is never replaced by the entries added here
    ASSERT_TRUE(QFile::remove(iniFile));
    // A folder at the ini path makes the file exist but impossible to read.
    ASSERT_TRUE(QDir(dir).mkpath("Report/Report.ini"));
    open();
    EXPECT_EQ(plant.prompt.lastText(), "Failed to load file:" + iniFile + " !");
    addOne();
    EXPECT_EQ(plant.prompt.lastText(), "Failed to save Report.ini file!");
    EXPECT_TRUE(QFileInfo(iniFile).isDir());
}

TEST_F(Browser, LayoutsThatCannotBeLoadedDisablePreviewAndDesign)
{
    // Three entries: a valid layout, a file that is not a layout, and a path with no file.
    SaveReportLayout(titleOnly(), layoutFile("good.rtm"));
    plant.dir.write("Report/bad.rtm", "not a layout");
    writeIni(QString("%1@YxDataTable##good\r\n%2@##bad\r\n%3@##gone\r\n")
                 .arg(layoutFile("good.rtm"), layoutFile("bad.rtm"), layoutFile("gone.rtm"))
                 .toUtf8());
    open();
    // Row 0 is revisited after the bad row to show that a good load enables preview and design
    // again.
    struct Case {
        int row;
        QString message; // empty: loads
    } cases[] = {
        {0, {}},
        {1, "Failed to load file:" + layoutFile("bad.rtm") + " !"},
        {0, {}},
        {2, "File" + layoutFile("gone.rtm") + " not exist!"},
    };
    for (const Case &c : cases) {
        // Clearing the prompts first means an empty lastText shows that nothing was said.
        plant.prompt.clear();
        form->DesignListClick(c.row);
        EXPECT_EQ(plant.prompt.lastText(), c.message) << c.row;
        EXPECT_EQ(previewEnabled(), c.message.isEmpty()) << c.row;
        EXPECT_EQ(designEnabled(), c.message.isEmpty()) << c.row;
        // Waits for row 0's preview to finish before the next click.
        ASSERT_TRUE(waitIdle());
    }
    // a layout over a table the database lacks loads, but its data cannot be read
    ReportLayout noTable = titleOnly();
    noTable.data.table = "NoSuchTable";
    SaveReportLayout(noTable, layoutFile("gone.rtm"));
    plant.prompt.clear();
    form->DesignListClick(2);
    EXPECT_TRUE(plant.prompt.lastText().contains("NoSuchTable")) << plant.prompt.lastText().toStdString();
    EXPECT_FALSE(form->generation()->isBusy());
    // The missing table is reported at once: generation does not stay busy and no pages are shown.
    EXPECT_TRUE(form->shownPages().isEmpty());
    // Deleting the file makes row 2 missing again for the double click below.
    QFile::remove(layoutFile("gone.rtm"));
    // the missing layout's double click does not reach the designer
    form->DesignListDblClick(2);
    EXPECT_EQ(designCalls, 0);
}

TEST_F(Browser, ExamplesPreviewByNumberAndOpenTheDesignerWithoutSaving)
{
    // Writes the example layouts into the report folder, where ReportExampleFileName points.
    WriteReportExamples(dir);
    SaveReportLayout(titleOnly(), layoutFile("mine.rtm"));
    writeIni(QString("%1@YxDataTable##mine\r\n").arg(layoutFile("mine.rtm")).toUtf8());
    open();
    for (int number : {9, 12}) {
        // Example n sits in row n - 1, so numbers 9 and 12 are rows 8 and 11.
        form->ExamplesListClick(number - 1);
        EXPECT_EQ(child<QLabel>("StatusLine")->text(), layoutFile(ReportExampleFileName(number)));
        EXPECT_EQ(child<QTextEdit>("DescMemo")->toPlainText(), ReportExampleDescriptions()[number - 1]);
        ASSERT_TRUE(waitIdle());
        EXPECT_FALSE(form->shownPages().isEmpty());
        // The viewer shows exactly the pages that generation produced.
        EXPECT_EQ(child<QPrintPreviewWidget>("ppViewer1")->pageCount(), form->shownPages().size());
        EXPECT_TRUE(previewEnabled());
    }
    EXPECT_TRUE(ReportExampleFileName(9).endsWith("Ct009.rtm"));

    struct Case {
        bool example;
        int row;
        QString path, caption;
        bool rights;
    } cases[] = {
        {true, 8, layoutFile("Ct009.rtm"), "Designer For Report ", false},
        {false, 0, layoutFile("mine.rtm"), "Design " + layoutFile("mine.rtm"), true},
        {true, 11, layoutFile("Ct012.rtm"), "Designer For Report ", false},
    };
    int calls = 0;
    for (const Case &c : cases) {
        if (c.example)
            form->ExamplesListDblClick(c.row);
        else
            form->DesignListDblClick(c.row);
        EXPECT_EQ(designCalls, ++calls);
        EXPECT_EQ(designPath, c.path);
        EXPECT_EQ(designCaption, c.caption);
        EXPECT_EQ(designSave, c.rights);
        EXPECT_EQ(designData, c.rights);
        // the Design button does the same
        child<QPushButton>("btnDesign")->click();
        EXPECT_EQ(designCalls, ++calls);
        EXPECT_EQ(designPath, c.path);
    }
    // a registered layout the designer saved is previewed as saved
    form->setDesignHandler([](QWidget *, const QString &path, const QString &, bool save, bool) {
        ASSERT_TRUE(save);
        ReportLayout l = titleOnly();
        l.bands[0].elements[0].text = QStringLiteral("Changed");
        SaveReportLayout(l, path);
    });
    // Once the designer returns, the browser previews the file as it is on disk now.
    form->DesignListDblClick(0);
    ASSERT_TRUE(previewEnabled());
    child<QPushButton>("btnGo")->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(form->shownPages().value(0).texts(), QStringList{"Changed"});

    // without a designer "&Design" stays disabled
    open(false);
    form->ExamplesListClick(8);
    EXPECT_TRUE(previewEnabled());
    EXPECT_FALSE(designEnabled());
    // showing the other tab resets the viewer and the description
    ASSERT_TRUE(waitIdle());
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    EXPECT_TRUE(form->shownPages().isEmpty());
    EXPECT_TRUE(child<QTextEdit>("DescMemo")->toPlainText().isEmpty());
}

struct BigBrowser : Browser {
    // Adds table Big with rows 1 to 2000, inserted inside one transaction so they are committed
    // together.
    void SetUp() override
    {
        Browser::SetUp();
        QSqlDatabase c = plant.db.connection();
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("CREATE TABLE Big(N INTEGER)"));
        c.transaction();
        q.prepare("INSERT INTO Big(N) VALUES (?)");
        for (int i = 1; i <= 2000; ++i) {
            q.addBindValue(i);
            ASSERT_TRUE(q.exec());
        }
        c.commit();
    }
    void registerBig(int rows)
    {
        ReportLayout l = onePerPage();
        // Below 2000 rows, a filter "N <= rows" cuts the report down. registerBig(12) keeps rows 1
        // to 12 and so gives 12 pages.
        if (rows < 2000)
            l.data.filter << ReportFilterTerm{"N", "<=", QString::number(rows)};
        SaveReportLayout(l, layoutFile("big.rtm"));
        writeIni(QString("%1@Big##big\r\n").arg(layoutFile("big.rtm")).toUtf8());
    }
};

TEST_F(BigBrowser, ToolBarZoomsAndMovesThroughThePages)
{
    registerBig(12);
    open();
    auto *percent = child<QLineEdit>("PercentEdit");
    auto *page = child<QLineEdit>("PageNoEdit");
    // A fresh window starts at 100 % with Zoom100Btn checked.
    EXPECT_EQ(form->zoomPercent(), 100);
    EXPECT_EQ(percent->text(), "100 %");
    EXPECT_TRUE(child<QToolButton>("Zoom100Btn")->isChecked());
    EXPECT_EQ(percent->toolTip(), "Percentage");
    EXPECT_EQ(page->toolTip(), "PageNo.");

    form->DesignListClick(0);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(form->shownPages().size(), 12);
    EXPECT_EQ(form->currentPage(), 1);
    EXPECT_EQ(page->text(), "1");

    // the page buttons and the page field (out of range: the nearest page; empty: ignored)
    struct Step {
        const char *button; // or nullptr: type text into the page field and press Enter
        QString typed;
        int page;
    } steps[] = {
        {"LastPageBtn", {}, 12}, {"PriorPageBtn", {}, 11}, {"NextPageBtn", {}, 12}, {"NextPageBtn", {}, 12},
        {"FirstPageBtn", {}, 1}, {"PriorPageBtn", {}, 1},  {nullptr, "7", 7},       {nullptr, "99999", 12},
        {nullptr, "0", 1},       {nullptr, "5", 5},        {nullptr, "", 5},
    };
    plant.prompt.clear();
    for (const Step &s : steps) {
        if (s.button) {
            child<QToolButton>(s.button)->click();
        } else {
            page->clear();
            QTest::keyClicks(page, s.typed);
            QTest::keyClick(page, Qt::Key_Return);
        }
        EXPECT_EQ(form->currentPage(), s.page) << (s.button ? s.button : qPrintable(s.typed));
        // After empty text the field's contents are not checked.
        if (!s.typed.isEmpty() || s.button)
            EXPECT_EQ(page->text(), QString::number(s.page));
    }
    // Out-of-range page numbers are clamped without any prompt.
    EXPECT_TRUE(plant.prompt.shown.isEmpty());

    // zoom: whole page and page width report their percentage; a typed
    // percentage (100 when not a number) sets a custom zoom
    child<QToolButton>("WholePageBtn")->click();
    EXPECT_TRUE(child<QToolButton>("WholePageBtn")->isChecked());
    EXPECT_FALSE(child<QToolButton>("Zoom100Btn")->isChecked());
    EXPECT_EQ(percent->text(), QString::number(form->zoomPercent()) + " %");
    const int whole = form->zoomPercent();
    child<QToolButton>("WidthPageBtn")->click();
    EXPECT_TRUE(child<QToolButton>("WidthPageBtn")->isChecked());
    EXPECT_FALSE(child<QToolButton>("WholePageBtn")->isChecked());
    EXPECT_GT(form->zoomPercent(), whole); // the window is wider than a page is tall
    EXPECT_EQ(percent->text(), QString::number(form->zoomPercent()) + " %");
    child<QToolButton>("WholePageBtn")->click();
    struct Typed {
        QString text;
        int percent;
    } typed[] = {{"50", 50}, {"", 100}, {"250", 250}};
    for (const Typed &t : typed) {
        percent->selectAll();
        percent->del();
        QTest::keyClicks(percent, t.text);
        QTest::keyClick(percent, Qt::Key_Return);
        EXPECT_EQ(form->zoomPercent(), t.percent) << qPrintable(t.text);
        EXPECT_EQ(percent->text(), QString::number(t.percent) + " %");
        // A typed percentage checks Zoom100Btn and unchecks the fit buttons.
        EXPECT_TRUE(child<QToolButton>("Zoom100Btn")->isChecked());
        EXPECT_FALSE(child<QToolButton>("WholePageBtn")->isChecked());
    }
    child<QToolButton>("Zoom100Btn")->click();
    EXPECT_EQ(form->zoomPercent(), 100);
}

TEST_F(BigBrowser, ClearStopsALongGeneration)
{
    registerBig(2000);
    open();
    auto *clear = child<QPushButton>("ClearBtn");
    // Clear is enabled only while a generation runs.
    EXPECT_FALSE(clear->isEnabled());
    int seen = 0;
    // Cancels once at least 16 pages are done. The isEnabled test keeps progress signals that
    // still arrive from clicking again.
    QObject::connect(form->generation(), &ReportGeneration::progress, form.get(), [&](int done) {
        seen = done;
        if (done >= 16 && clear->isEnabled()) {
            EXPECT_FALSE(child<QLineEdit>("PercentEdit")->isEnabled());
            EXPECT_FALSE(child<QLineEdit>("PageNoEdit")->isEnabled());
            EXPECT_EQ(child<QToolBar>("ViewerToolBar")->cursor().shape(), Qt::WaitCursor);
            EXPECT_EQ(clear->cursor().shape(), Qt::ArrowCursor);
            keepScreenshot(*form, "report-browse-generating.png");
            clear->click();
        }
    });
    form->DesignListClick(0);
    EXPECT_TRUE(form->generation()->isBusy());
    // DesignListClick starts generation before it returns, and the total page count of 2000 is
    // already known.
    EXPECT_EQ(form->generation()->pageCount(), 2000);
    EXPECT_TRUE(clear->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(form->generation()->wasCancelled());
    EXPECT_LT(form->shownPages().size(), 2000);
    // The pages made before the cancel are kept: at least 16 and fewer than 2000.
    EXPECT_GE(form->shownPages().size(), 16);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("PercentEdit")->isEnabled());
    EXPECT_NE(child<QToolBar>("ViewerToolBar")->cursor().shape(), Qt::WaitCursor);
    // nothing more arrives after the cancel
    const int stopped = seen;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, stopped);
    EXPECT_TRUE(child<QLabel>("StatusLine")->text().startsWith("Cancelled"))
        << child<QLabel>("StatusLine")->text().toStdString();

    // choosing another layout while one is generating stops it, whether or not the new one loads
    form->DesignListClick(0);
    ASSERT_TRUE(form->generation()->isBusy());
    // Ct001.rtm does not exist in this plant, so the new choice fails to load, yet the running
    // generation is still stopped.
    form->ExamplesListClick(0); // not there in this plant
    EXPECT_FALSE(form->generation()->isBusy());
    EXPECT_TRUE(form->shownPages().isEmpty());
    EXPECT_EQ(child<QLabel>("StatusLine")->text(), layoutFile("Ct001.rtm"));
}

TEST(ReportPropertyDialog, ListsNoTablesWithAReasonAndTakesAChosenLayoutFile)
{
    struct Case {
        bool tableFolder; // without it the database cannot be opened
        QString message;
    } cases[] = {{true, "No Table In DuvUrovuDe Database !"}, {false, "Failed to open DuvurovuDe Database!"}};
    for (const Case &c : cases) {
        TempPlant dir;
        if (c.tableFolder)
            ASSERT_TRUE(QDir(dir.path()).mkpath("Table"));
        Database db(dir.path());
        FakePrompt prompt;
        TFormReportProperty d(db, dir.path(), prompt);
        // The entry's table "YxTable" stays shown as "YxTable.db" even though the table box lists
        // nothing.
        d.setEntry("Daily", "a.rtm", "YxTable");
        d.LoadTableNames();
        EXPECT_EQ(prompt.texts(), QStringList{c.message});
        EXPECT_EQ(d.findChild<QComboBox *>("TableNameEdit")->count(), 0);
        EXPECT_EQ(d.findChild<QComboBox *>("TableNameEdit")->currentText(), "YxTable.db");

        QString title, folder, filter;
        // Replaces the file dialog; this receives its title, starting folder and filter, and
        // returns the chosen path.
        d.chooseFile = [&](const QString &t, const QString &f, const QString &x) {
            title = t;
            folder = f;
            filter = x;
            return dir.file("Report/Mine.rtm");
        };
        d.findChild<QPushButton *>("OpenFileBtn")->click();
        EXPECT_EQ(title, "Open a *.rtm  report file!");
        EXPECT_EQ(folder, ReportFolder(dir.path()));
        EXPECT_TRUE(filter.startsWith("Report File") && filter.contains("*.rtm")) << filter.toStdString();
        // The chosen file becomes the entry's path.
        EXPECT_EQ(d.entry().path, dir.file("Report/Mine.rtm"));
        EXPECT_EQ(d.findChild<QPushButton *>("OpenFileBtn")->toolTip(), "Open File");
    }
}

TEST(BrowserOnDemoPlant, EveryExampleAndTheRegisteredLayoutPreviewOverThePlantsTables)
{
    TempPlant dir;
    ASSERT_TRUE(scadactl::WriteDemoPlant(dir.path(), 0, false).ok);
    Database db(dir.path());
    ASSERT_TRUE(db.open());
    FakePrompt prompt;
    // Real timers and the system clock are used here instead of the plant's fakes.
    QtTimerService timers(nullptr);
    SystemClock clock;
    TFormReportBrowse form(db, dir.path(), prompt, timers, clock);
    // A fixed window size keeps the zoom and the screenshots the same from run to run.
    form.resize(1280, 1000);
    form.show();
    auto idle = [&] { return waitFor([&] { return !form.generation()->isBusy(); }); };
    auto *list = form.findChild<QListWidget *>("DesignList");
    ASSERT_EQ(list->count(), 1); // the demo plant registers one layout
    form.DesignListClick(0);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(form.shownPages().isEmpty());
    // Every example must preview without being cancelled and give at least one page.
    for (int number = 1; number <= kReportExampleCount; ++number) {
        form.ExamplesListClick(number - 1);
        ASSERT_TRUE(idle());
        EXPECT_FALSE(form.generation()->wasCancelled()) << number;
        EXPECT_FALSE(form.shownPages().isEmpty()) << number;
    }
    // Not one prompt was shown across all the previews.
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.lastText().toStdString();

    // example 9 (grouped by unit): whole page, then the last page at 100 %
    form.ExamplesListClick(8);
    ASSERT_TRUE(idle());
    const int pages = int(form.shownPages().size());
    keepScreenshot(form, "report-browse-example9.png");
    form.WholePage();
    // Whole page fits a full page in the viewer, which here needs less than 100 %.
    EXPECT_LT(form.zoomPercent(), 100);
    keepScreenshot(form, "report-browse-example9-whole.png");
    form.Zoom100();
    form.LastPage();
    EXPECT_EQ(form.currentPage(), pages);
    EXPECT_EQ(form.findChild<QLineEdit *>("PageNoEdit")->text(), QString::number(pages));
    keepScreenshot(form, "report-browse-example9-last.png");
}

} // namespace
