/*
 * Tests two history windows over a HistoryPlant database, with a ManualScheduler fixed at 09:00 on
 * 1 March 2024 so that dates do not depend on the wall clock. ReportWin seeds two stations, each
 * with one unit and one analog point, adds four samples to that day, and builds and shows the
 * analog report form. The tests then drive it only through child widgets looked up by object name.
 * Printing is captured by replacing printPages, so page texts and layout can be checked without a
 * printer. The day-table test builds its own plant to check column order, hour-record filtering
 * and printing of visible columns only.
 */
#include "HistoryPlant.h"
#include "history/AnalogViews.h"
#include "history/ui/AnalogDayWindow.h"
#include "history/ui/AnalogQueryWindow.h"
#include "platform/ManualScheduler.h"
#include "reports/ReportEngine.h"
#include "support/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

const QDate kDay(2024, 3, 1);

struct ReportWin : HistoryPlant {
    // The form receives this clock instead of reading the wall clock, so its dates are the same on
    // every run.
    ManualScheduler clock{QDateTime(kDay, QTime(9, 0))};
    std::unique_ptr<TFormDynamicReport> form;
    ReportWin()
    {
        for (const char *s : {"North", "South"})
            db.insert("MainTable", {{"Station", s}});
        db.insert("FtuTable", {{"Station", "North"}, {"FtuName", "U1"}});
        db.insert("FtuTable", {{"Station", "South"}, {"FtuName", "U2"}});
        db.insert("YcTable", {{"Station", "North"}, {"FtuName", "U1"}, {"Point", "Ia"}, {"OffIndex", 1}});
        db.insert("YcTable", {{"Station", "South"}, {"FtuName", "U2"}, {"Point", "Ub"}, {"OffIndex", 1}});
        // The default query window runs from 00:00:01 to 00:59:59. The sample at 00:00:00 falls
        // just outside it and the one at 00:59:59 sits on its edge. Sample 3 is added out of time
        // order so the tests can see that the results are sorted.
        addSample(1, "North", "U1", "Ia", kDay, "00:00:00", 1);
        addSample(2, "North", "U1", "Ia", kDay, "00:59:59", 2);
        addSample(3, "North", "U1", "Ia", kDay, "00:30:00", 3);
        addSample(4, "South", "U2", "Ub", kDay, "00:10:00", 4);
        form = std::make_unique<TFormDynamicReport>(db, "QEL", prompt, clock);
        form->show();
    }
    QTableView *grid() { return child<QTableView>(form.get(), "DBGridYc"); }
};

TEST(AnalogReportWindow, DefaultWindowAndButtons)
{
    ReportWin w;
    EXPECT_EQ(w.form->windowTitle(), "Report For Analog");
    EXPECT_EQ(child<QCheckBox>(w.form.get(), "cbQelName")->text(), "QEL name");
    // There is one entry per MainTable station, so North and South give 2.
    EXPECT_EQ(child<QComboBox>(w.form.get(), "ComStation")->count(), 2);
    // Print and Clear stay disabled until a query has produced a result.
    EXPECT_FALSE(child<QPushButton>(w.form.get(), "btnPrint")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w.form.get(), "btnClear")->isEnabled());
    child<QPushButton>(w.form.get(), "btnQuery")->click();
    // 00:00:01 to 00:59:59: the sample at 00:00:00 is out.
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
    // The rows come newest first across both stations: 00:59:59 and 00:30:00 of North, then
    // 00:10:00 of South.
    EXPECT_EQ(
        w.keys("tempyc", "PointName"),
        (QStringList{"2024-03-01 00:59:59 North/Ia", "2024-03-01 00:30:00 North/Ia", "2024-03-01 00:10:00 South/Ub"}));
    EXPECT_TRUE(child<QPushButton>(w.form.get(), "btnPrint")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w.form.get(), "btnClear")->isEnabled());
}

TEST(AnalogReportWindow, ReportPrintsTheResult)
{
    ReportWin w;
    QList<ReportPage> printed;
    // The capture replaces real printing, so the test only checks the pages that would be printed.
    w.form->printPages = [&printed](const ReportLayout &, const QList<ReportPage> &pages) { printed = pages; };
    child<QPushButton>(w.form.get(), "btnQuery")->click();
    child<QPushButton>(w.form.get(), "btnPrint")->click();
    ASSERT_EQ(printed.size(), 1);
    const QStringList texts = printed[0].texts();
    EXPECT_TRUE(texts.contains("Report For Analog Checking Result"));
    EXPECT_TRUE(texts.contains("QEL name"));
    EXPECT_TRUE(texts.contains("00:59:59"));
    EXPECT_TRUE(texts.contains("Ub"));
}

TEST(AnalogReportWindow, StartHeldBeforeEnd)
{
    ReportWin w;
    auto *ts = child<QTimeEdit>(w.form.get(), "TimeStart");
    ts->setTime(QTime(2, 0));
    // A start of 02:00 would lie after the end time of 00:59:59, so it is held at the end time.
    EXPECT_EQ(ts->time(), QTime(0, 59, 59));
    auto *de = child<QDateEdit>(w.form.get(), "DateEnd");
    de->setDate(kDay.addDays(-1));
    // An end date one day before the start date is pulled back to the start date, kDay.
    EXPECT_EQ(de->date(), kDay);
}

TEST(AnalogReportWindow, HourViewCountsPerStationAndUnit)
{
    ReportWin w;
    auto *station = child<QCheckBox>(w.form.get(), "cbStation");
    station->setChecked(true);
    child<QCheckBox>(w.form.get(), "cbHours")->click();
    // Ticking hours clears the station box, and the hourly grid replaces the record grid.
    EXPECT_FALSE(station->isChecked());
    auto *hours = child<QTableWidget>(w.form.get(), "StringGridYc");
    EXPECT_TRUE(hours->isVisible());
    EXPECT_FALSE(w.grid()->isVisible());
    EXPECT_TRUE(child<QPushButton>(w.form.get(), "btnDetail")->isEnabled());
    ASSERT_EQ(hours->rowCount(), 2);
    EXPECT_EQ(hours->item(0, 0)->text(), "North");
    EXPECT_EQ(hours->item(0, 2)->text(), "2024-03-01");
    // North has three samples in hour 0, but 00:00:00 is outside the window, which leaves 00:30:00
    // and 00:59:59, hence 2. South has 00:10:00 only, hence 1.
    EXPECT_EQ(hours->item(0, 4)->text(), "2"); // hour 0
    EXPECT_EQ(hours->item(0, 5)->text(), "0"); // hour 1
    EXPECT_EQ(hours->item(1, 4)->text(), "1");
    child<QCheckBox>(w.form.get(), "cbHours")->click();
    EXPECT_FALSE(hours->isVisible());
    // Turning hours off hides the hourly grid but does not restore the station tick that the hour
    // view cleared.
    EXPECT_FALSE(station->isChecked()); // not ticked again
}

TEST(AnalogReportWindow, ClearEmptiesTheTemplateOnly)
{
    ReportWin w;
    // This row is in the YcDataTable template. Clear must empty only that table and keep the four
    // samples in YC20240301.
    w.db.insert("YcDataTable", {{"Index", 1}, {"Station", "North"}});
    child<QPushButton>(w.form.get(), "btnQuery")->click();
    // The answer is queued before the click because the prompt takes it from the queue as soon as
    // Clear asks.
    w.prompt.queue(PromptAnswer::Yes);
    child<QPushButton>(w.form.get(), "btnClear")->click();
    EXPECT_TRUE(w.prompt.saw("Clear All Record,Yes or No?"));
    EXPECT_EQ(w.db.recordCount("YcDataTable"), 0);
    EXPECT_EQ(w.db.recordCount("YC20240301"), 4);
}

TEST(UnitDayTable, RowsPerTimeWithTheUnitsChannels)
{
    HistoryPlant p;
    ManualScheduler clock{QDateTime(kDay, QTime(9, 0))};
    p.db.insert("MainTable", {{"Station", "North"}});
    p.db.insert("FtuTable", {{"Station", "North"}, {"FtuName", "U1"}});
    // The quote in this unit name must not break the query that fills the unit combo, which is
    // expected to list both units.
    p.db.insert("FtuTable", {{"Station", "North"}, {"FtuName", "U'2"}});
    // Ib is inserted first but has OffIndex 2. The test expects Ia (OffIndex 1) in column 5 and Ib
    // in column 6, so channels follow OffIndex and not insertion order.
    p.db.insert("YcTable", {{"Station", "North"}, {"FtuName", "U1"}, {"Point", "Ib"}, {"OffIndex", 2}});
    p.db.insert("YcTable", {{"Station", "North"}, {"FtuName", "U1"}, {"Point", "Ia"}, {"OffIndex", 1}});
    p.addSample(1, "North", "U1", "Ia", kDay, "01:00:00", 10.5, 1);
    p.addSample(2, "North", "U1", "Ib", kDay, "01:00:00", 11, 1);
    // The last argument 0 marks a sample that is not an hour record. It is left out, so only
    // 01:00:00 and 02:00:00 make rows.
    p.addSample(3, "North", "U1", "Ia", kDay, "01:30:00", 12, 0); // not an hour record
    p.addSample(4, "North", "U1", "Ib", kDay, "02:00:00", 13, 1);

    TFormYcTable form(p.db, p.dir.path(), clock);
    form.PopBiaoDanClick("North", "U1");
    QStandardItemModel *m = form.model();
    ASSERT_EQ(m->rowCount(), 2);
    auto cell = [m](int r, int c) { return m->index(r, c).data().toString(); };
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(0, 4), "01:00:00");
    EXPECT_EQ(cell(0, 5), "10.5"); // Ia: first channel
    EXPECT_EQ(cell(0, 6), "11");
    // Column 7 is empty because unit U1 has no third channel.
    EXPECT_EQ(cell(0, 7), "");
    EXPECT_EQ(cell(1, 0), "2");
    EXPECT_EQ(cell(1, 5), "");
    EXPECT_EQ(cell(1, 6), "13");
    EXPECT_EQ(m->headerData(14, Qt::Horizontal).toString(), QString::fromUtf8("频率"));
    // The units of the station, with a quote in a name.
    EXPECT_EQ(child<QComboBox>(&form, "ComboBox2")->count(), 2);
    // Another day without a table: empty.
    child<QDateEdit>(&form, "DateTimePicker1")->setDate(kDay.addDays(1));
    // The next day has no YC table, which gives an empty model and not an error.
    EXPECT_EQ(m->rowCount(), 0);

    // Columns follow the field boxes, and the print follows the grid.
    child<QCheckBox>(&form, "CheckBox6")->click();
    // Hiding column 5 (Ia) lasts through the date change below that reloads the rows. The print
    // then leaves out Ia and its 10.5 but keeps Ib and 11.
    EXPECT_TRUE(child<QTableView>(&form, "DBGridEh1")->isColumnHidden(5));
    child<QDateEdit>(&form, "DateTimePicker1")->setDate(kDay);
    QList<ReportPage> printed;
    ReportLayout used;
    form.printPages = [&](const ReportLayout &l, const QList<ReportPage> &pages) {
        used = l;
        printed = pages;
    };
    child<QPushButton>(&form, "BtnPrint")->click();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(used.margin, 2);
    EXPECT_FALSE(printed[0].texts().contains("Ia"));
    EXPECT_TRUE(printed[0].texts().contains("Ib"));
    EXPECT_TRUE(printed[0].texts().contains("11"));
    EXPECT_FALSE(printed[0].texts().contains("10.5"));
}

} // namespace
