/*
 * Tests the report engine without widgets. LayOutReport turns a layout and a ReportData source
 * into pages of placed elements, which are read back as texts in placement order. SaveReportLayout
 * and LoadReportLayout round-trip layouts and throw typed errors on bad files, and WriteReportPdf
 * renders the pages to a file.
 */
#include "common/Errors.h"
#include "history/HistoryPlant.h"
#include "history/HistoryQuery.h"
#include "history/ResultTableModel.h"
#include "reports/BuiltInReports.h"

#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

TEST(ReportEngine, YxReportOverAResultReadsBackFromThePages)
{
    HistoryPlant p;
    const QDate day(2024, 3, 1);
    // Adds 120 events one second apart, named P1 to P120, enough to fill three pages.
    for (int i = 1; i <= 120; ++i)
        p.addEvent({i, "North", "U1", QString("P%1").arg(i), day, QTime(0, 0).addSecs(i).toString("HH:mm:ss"),
                    "from Off to On", 1, 30, QVariant()});
    EventQuery q(p.db);
    q.window = {day, QTime(0, 0), day, QTime(23, 59, 59)};
    q.RunEventQuery();
    // The model reads the rows the query left in the tempyx table and supplies them as report
    // data.
    ResultTableModel model(p.db, "tempyx");
    const QDateTime at(QDate(2024, 3, 2), QTime(9, 30));
    // This fixed time is what the date-time element prints as 2024-03-02 09:30:00.
    const QList<ReportPage> pages = LayOutReport(YxReport(), model.reportData(), at);

    ASSERT_EQ(pages.size(), 3);
    const QStringList first = pages[0].texts();
    EXPECT_EQ(first.first(), "Report for digital ");
    for (const char *t :
         {"Index", "Station", "FtuName", "Point", "Date", "Time", "Property", "StateChange", "Level", "Days"})
        EXPECT_TRUE(first.contains(t)) << t;
    EXPECT_TRUE(first.contains("2024-03-02 09:30:00"));
    // The page number element is the last placed text on each page.
    EXPECT_EQ(first.last(), "Page 1 of 3");
    EXPECT_FALSE(pages[1].texts().contains("Report for digital ")); // the title is the first page's
    EXPECT_TRUE(pages[1].texts().contains("StateChange"));          // the header is every page's
    EXPECT_EQ(pages[2].texts().last(), "Page 3 of 3");

    // Every row once, in order, each inside the page.
    QStringList points;
    for (const ReportPage &page : pages)
        for (const PlacedElement &e : page.elements) {
            if (e.kind == ReportElement::Field && e.text.startsWith('P'))
                points << e.text;
            // Every element's bottom stays within this bound, with 0.01 allowed for rounding.
            EXPECT_LE(e.rect.bottom(), 279.4 - 6.35 + 0.01);
        }
    ASSERT_EQ(points.size(), 120);
    EXPECT_EQ(points.first(), "P1");
    EXPECT_EQ(points.last(), "P120");
}

TEST(ReportEngine, EmptyDataGivesOnePage)
{
    // A row count of 0 with a getter that throws makes the test fail if the engine reads any row.
    // It still gets one page with the header and the page count.
    ReportData none{[] { return 0; },
                    [](int r, const QString &) -> QString { throw std::out_of_range(std::to_string(r)); }};
    const QList<ReportPage> pages = LayOutReport(ReportYc("QEL"), none, QDateTime());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].texts().contains("QEL name"));
    EXPECT_TRUE(pages[0].texts().contains("Page 1 of 1"));
}

TEST(ReportEngine, LayoutFilesRoundTripAndRefuseOthers)
{
    TempPlant dir;
    const QString file = dir.file("Report for YxDataTable.rtm");
    ReportLayout l = YxReport();
    // Band 0, element 0 is the title. The changed text and the other elements' bold font and blue
    // fill must survive the file.
    l.bands[0].elements[0].text = "Changed title";
    SaveReportLayout(l, file);
    const ReportLayout back = LoadReportLayout(file);
    ASSERT_EQ(back.bands.size(), l.bands.size());
    EXPECT_EQ(back.bands[0].elements[0].text, "Changed title");
    EXPECT_TRUE(back.bands[0].elements[0].font.bold);
    EXPECT_EQ(back.bands[1].elements[0].fill, QColor(Qt::blue));
    EXPECT_EQ(back.bands[2].elements.size(), l.bands[2].elements.size());

    dir.write("bad.rtm", "not json");
    EXPECT_THROW(LoadReportLayout(dir.file("bad.rtm")), EReadError);
    // A known format with an unsupported version is refused just like unparseable text.
    dir.write("new.rtm", R"({"format":"scada-report","version":99})");
    EXPECT_THROW(LoadReportLayout(dir.file("new.rtm")), EReadError);
    EXPECT_THROW(LoadReportLayout(dir.file("missing.rtm")), EReadError);
    // Saving into a missing folder throws EFCreateError, not the read error.
    EXPECT_THROW(SaveReportLayout(l, dir.file("no/such/dir/x.rtm")), EFCreateError);
}

TEST(ReportEngine, PdfIsWritten)
{
    TempPlant dir;
    // Each of the 50 rows returns the field name followed by the row number.
    ReportData rows{[] { return 50; }, [](int r, const QString &f) { return f + QString::number(r); }};
    const ReportLayout l = YxReport();
    EXPECT_TRUE(WriteReportPdf(l, LayOutReport(l, rows, QDateTime()), dir.file("r.pdf")));
    // Only the PDF header is checked, not the content.
    EXPECT_TRUE(dir.read("r.pdf").startsWith("%PDF"));
}

} // namespace
