/*
 * Runs the example layouts against a demo plant database and compares what the engine prints with
 * SQL over the same tables. DemoReports builds one plant for the whole suite in SetUpTestSuite and
 * opens a fresh Database on it for each test. Its helpers lay out a layout over its data at a
 * fixed time and pick texts out of the pages. The last two tests cover the report list file and
 * the list and render commands, including their exact error messages.
 */
#include "reports/BuiltInReports.h"
#include "reports/ReportEngine.h"
#include "reports/ReportList.h"

#include "DemoPlant.h"
#include "ReportCommands.h"
#include "common/Errors.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace scada;

namespace {

struct DemoReports : ::testing::Test {
    // Shared by every test in the suite and created before any instance, so the db member below
    // can read its path.
    static inline TempPlant *plant = nullptr;
    static void SetUpTestSuite()
    {
        plant = new TempPlant;
        ASSERT_TRUE(scadactl::WriteDemoPlant(plant->path(), 0, false).ok);
    }
    static void TearDownTestSuite()
    {
        delete plant;
        plant = nullptr;
    }
    // Built for each test from the shared plant; SetUp fails the test if the database cannot open.
    Database db{plant->path()};
    void SetUp() override { ASSERT_TRUE(db.open()); }

    QList<ReportPage> run(const ReportLayout &l)
    {
        // A fixed time makes the system variables print known values, the 2024-05-06 and 07:08:09
        // checked below.
        return LayOutReport(l, LoadReportData(db, l.data), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    }
    static QStringList all(const QList<ReportPage> &pages)
    {
        QStringList out;
        for (const ReportPage &p : pages)
            out << p.texts();
        return out;
    }
    // The texts placed by elements of one kind, in order.
    static QStringList of(const QList<ReportPage> &pages, ReportElement::Kind kind)
    {
        QStringList out;
        for (const ReportPage &p : pages)
            for (const PlacedElement &e : p.elements)
                if (e.kind == kind)
                    out << e.text;
        return out;
    }
    // The text placed right after a label.
    static QString after(const QStringList &texts, const QString &label)
    {
        const int i = int(texts.lastIndexOf(label));
        return i >= 0 && i + 1 < texts.size() ? texts[i + 1] : QString("<none>");
    }
    QVariant sql(const QString &statement)
    {
        QSqlQuery q = db.exec(statement);
        // Returns the first column of the first row, or an invalid QVariant when no row comes
        // back.
        return q.next() ? q.value(0) : QVariant();
    }
};

TEST_F(DemoReports, EveryExampleIsWrittenReloadsEqualAndRenders)
{
    const QStringList written = WriteReportExamples(plant->path());
    // One file per example plus the YxDataTable layout, which comes last; the ninth entry is
    // Ct009.
    ASSERT_EQ(written.size(), kReportExampleCount + 1);
    EXPECT_TRUE(written[8].endsWith("/Report/Ct009.rtm"));
    EXPECT_TRUE(written.last().endsWith("/Report/Report for YxDataTable.rtm"));
    const int points = sql("SELECT COUNT(*) FROM YcTable").toInt();
    ASSERT_GT(points, 10);
    for (int n = 1; n <= kReportExampleCount; ++n) {
        SCOPED_TRACE(n);
        const ReportLayout l = LoadReportLayout(written[n - 1]);
        EXPECT_EQ(l.name, ReportExampleDescriptions()[n - 1]);
        // saved again it writes the same file: nothing is lost on the way
        const QString again = plant->file(QString("again%1.rtm").arg(n));
        SaveReportLayout(l, again);
        // Comparing the bytes shows that saving after loading reproduces the file exactly.
        EXPECT_EQ(plant->read(QDir(plant->path()).relativeFilePath(again)),
                  plant->read(QDir(plant->path()).relativeFilePath(written[n - 1])));
        const QList<ReportPage> pages = run(l);
        ASSERT_FALSE(pages.isEmpty());
        // Examples 1 and 4 are left out of the full-table row check; example 4 filters on Index,
        // as the filter test shows.
        if (n != 1 && n != 4) {
            EXPECT_EQ(LoadReportData(db, l.data).rowCount(), points);
        }
        const QString pdf = plant->file(QString("Ct%1.pdf").arg(n));
        EXPECT_TRUE(WriteReportPdf(l, pages, pdf));
    }
}

TEST_F(DemoReports, CalculationsEqualTheDatabaseOnes)
{
    const QStringList texts = all(run(ReportExample(7)));
    for (const char *f : {"SUM", "MAX", "MIN", "AVG"}) {
        const double v = sql(QString("SELECT %1(Quotiety) FROM YcTable").arg(f)).toDouble();
        // Builds the label from the function name, so "MAX" becomes "Max:", and expects the value
        // after it to two decimals.
        const QString label = QString(f).left(1) + QString(f).mid(1).toLower() + ":";
        EXPECT_EQ(after(texts, label), QString::number(v, 'f', 2)) << f;
    }
    // the running sum ends at the total, the record count is the table's
    const QStringList running = of(run(ReportExample(6)), ReportElement::Calc);
    EXPECT_EQ(running.last(), QString::number(sql("SELECT SUM(Quotiety) FROM YcTable").toDouble(), 'f', 2));
    EXPECT_EQ(after(all(run(ReportExample(5))), "Total record:"), sql("SELECT COUNT(*) FROM YcTable").toString());
}

TEST_F(DemoReports, FilterSortAndGroupsFollowTheDataSettings)
{
    // Case 4: Index = 1, a value bound as the field's type
    const QList<ReportPage> one = run(ReportExample(4));
    const QStringList fields = of(one, ReportElement::Field);
    ASSERT_FALSE(fields.isEmpty());
    // Stepping by six reads the first field of each row, assuming six fields per row.
    for (int i = 0; i < fields.size(); i += 6)
        EXPECT_EQ(fields[i], "1");

    // Case 12: factor A descending, then point ascending
    ReportLayout sorted = ReportExample(12);
    ReportData d = LoadReportData(db, sorted.data);
    // Checks each adjacent pair: Quotiety_A never rises, and ties are ordered by Point ascending.
    for (int r = 1; r < d.rowCount(); ++r) {
        const double a = d.value(r - 1, "Quotiety_A").toDouble(), b = d.value(r, "Quotiety_A").toDouble();
        EXPECT_GE(a, b) << r;
        if (a == b) {
            EXPECT_LE(d.value(r - 1, "Point"), d.value(r, "Point")) << r;
        }
    }

    // Case 10: one header per unit, its count and sum are the group's
    const QList<ReportPage> groups = run(ReportExample(10));
    const QStringList texts = all(groups);
    QSqlQuery q = db.exec("SELECT FtuName, COUNT(*), SUM(Quotiety) FROM YcTable GROUP BY FtuName ORDER BY FtuName");
    int units = 0;
    while (q.next()) {
        ++units;
        // The search starts at the first "Unit:" label, and the group's footer must follow the
        // unit name. The count sits one text after the footer label and the sum three texts after
        // it.
        const int at = int(texts.indexOf(q.value(0).toString(), texts.indexOf("Unit:")));
        ASSERT_GE(at, 0) << q.value(0).toString().toStdString();
        const int footer = int(texts.indexOf("Records in unit:", at));
        ASSERT_GT(footer, at);
        EXPECT_EQ(texts[footer + 1], q.value(1).toString());
        EXPECT_EQ(texts[footer + 3], QString::number(q.value(2).toDouble(), 'f', 2));
    }
    EXPECT_GT(units, 1);
    // There is exactly one "Unit:" header per distinct FtuName.
    EXPECT_EQ(texts.count("Unit:"), units);
}

TEST_F(DemoReports, FilterValuesAreBoundAndNamesChecked)
{
    ReportDataSettings s;
    s.table = "YcTable.db"; // the suffix is accepted
    // A value full of quotes is bound as data, so it matches no row instead of changing the query.
    s.filter = {{"Point", "=", "x' OR '1'='1"}};
    EXPECT_EQ(LoadReportData(db, s).rowCount(), 0);
    s.filter = {{"Index", "<=", "3"}};
    EXPECT_EQ(LoadReportData(db, s).rowCount(), 3);
    // An unknown operator, an odd field name, an unknown sort field and an unknown table all throw
    // EDBEngineError, and YcTable still exists at the end.
    s.filter = {{"Index", "; DROP TABLE YcTable", "3"}};
    EXPECT_THROW(LoadReportData(db, s), EDBEngineError);
    s.filter = {{"Index) OR (1", "=", "3"}};
    EXPECT_THROW(LoadReportData(db, s), EDBEngineError);
    s.filter.clear();
    s.sort = {{"NoSuchField", false}};
    EXPECT_THROW(LoadReportData(db, s), EDBEngineError);
    s.sort.clear();
    s.table = "NoSuchTable";
    EXPECT_THROW(LoadReportData(db, s), EDBEngineError);
    EXPECT_TRUE(db.hasTable("YcTable"));
}

TEST_F(DemoReports, VariablesAndSystemVariables)
{
    const QStringList joined = of(run(ReportExample(13)), ReportElement::Variable);
    ASSERT_FALSE(joined.isEmpty());
    ReportData d = LoadReportData(db, ReportExample(13).data);
    // A variable joins the row's Point, Station and FtuName as "Point+Station (FtuName)".
    EXPECT_EQ(joined[0], d.value(0, "Point") + "+" + d.value(0, "Station") + " (" + d.value(0, "FtuName") + ")");
    const QList<ReportPage> pages = run(ReportExample(8));
    const QStringList sys = of(pages, ReportElement::SystemVar);
    // Each page has four system variables: date, time, page number and page count.
    ASSERT_EQ(sys.size(), 4 * pages.size());
    EXPECT_EQ(sys.mid(0, 4), (QStringList{"2024-05-06", "07:08:09", "1", QString::number(pages.size())}));
    EXPECT_EQ(sys.last(), QString::number(pages.size()));
}

// A demo plant made from a relative folder name lists its own layout by a
// path that resolves from the plant folder, wherever the station starts.
TEST(ReportCommands, DemoPlantListsItsLayoutFromThePlantFolder)
{
    TempPlant parent;
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(parent.path()));
    // The demo plant is made from the relative name "plant" inside the temp folder. The working
    // directory is restored before any assertion can return early.
    const bool made = scadactl::WriteDemoPlant("plant", 0, false).ok;
    QDir::setCurrent(was);
    ASSERT_TRUE(made);
    const QString dir = QDir(parent.path()).filePath("plant");
    QStringList lines;
    ASSERT_TRUE(ReadReportList(ReportListFile(dir), lines));
    ASSERT_EQ(lines.size(), 1);
    // The listed path resolves against the plant folder and must name an existing file.
    const QString path = ResolveReportPath(dir, SplitReportLine(lines[0]).path);
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

TEST(ReportCommands, ListAndRenderReportTheBrowsersMessages)
{
    TempPlant plant;
    QString o, e;
    QTextStream out(&o), err(&e);
    // list exits with 1 and this message when Report.ini is absent.
    EXPECT_EQ(ctl::RunReport({"list", plant.path()}, out, err), 1);
    EXPECT_EQ(e, "Not found file :Report.ini!\n");
    QDir(plant.path()).mkdir("Report");
    ASSERT_TRUE(WriteReportList(ReportListFile(plant.path()),
                                {"D:\\r\\a.rtm@YxTable##Alarm list", "loose line", "b.rtm@T.db##\u65E5\u62A5"}));
    e.clear();
    EXPECT_EQ(ctl::RunReport({"list", plant.path()}, out, err), 0);
    out.flush();
    EXPECT_EQ(o, "1\tAlarm list\tD:\\r\\a.rtm\tYxTable.db\n2\t\tloose line\t.db\n3\t\u65E5\u62A5\tb.rtm\tT.db\n");

    // A list that is there but cannot be read is not called missing.
    TempPlant unreadable;
    // A folder named Report.ini cannot be read as a file, which gives a separate message from a
    // missing list.
    QDir(unreadable.path()).mkpath("Report/Report.ini");
    e.clear();
    EXPECT_EQ(ctl::RunReport({"list", unreadable.path()}, out, err), 1);
    EXPECT_EQ(e, QDir::toNativeSeparators(ReportListFile(unreadable.path())) + " cannot be read\n");

    e.clear();
    // render reports a missing layout and a version it cannot load with the same texts the
    // designer uses.
    EXPECT_EQ(ctl::RunReport({"render", plant.path(), "Report/none.rtm", plant.file("x.pdf")}, out, err), 1);
    EXPECT_EQ(e, "File" + plant.file("Report/none.rtm") + " not exist!\n");
    plant.write("Report/bad.rtm", "{\"format\":\"scada-report\",\"version\":99}");
    e.clear();
    EXPECT_EQ(ctl::RunReport({"render", plant.path(), "Report/bad.rtm", plant.file("x.pdf")}, out, err), 1);
    EXPECT_EQ(e, "Failed to load file:" + plant.file("Report/bad.rtm") + " !\n");
}

} // namespace
