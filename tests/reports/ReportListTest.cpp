/*
 * Checks the report list format, in which a line is a report file path, then "@" and a table name,
 * then "##" and a description. Only the first of each separator splits the line. SplitReportLine
 * and ReportLine convert between lines and entries, and ShownReportTable adds ".db" to a table
 * name. ReportFieldProblem refuses entries that would not split back the same. The file functions
 * read and write the list in code page 936 with CRLF line ends. Example report file names and
 * their descriptions are checked too.
 */
#include "reports/ReportList.h"
#include "support/TempDir.h"

#include "common/Cp936.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace scada;

namespace {

TEST(ReportList, LinesSplitIntoPathTableAndDescription)
{
    struct Case {
        const char *line;
        const char *path, *table, *shownTable, *description;
    };
    // In "a.rtm@T##x##y@z" the path ends at the first "@" and the table at the first "##", so the
    // later separators stay in the description. A line with no "@" keeps everything before "##" as
    // its path and has an empty table.
    const Case cases[] = {
        {"D:\\r\\a.rtm@YxTable##Alarm list", "D:\\r\\a.rtm", "YxTable", "YxTable.db", "Alarm list"},
        {"a.rtm@YcTable.db##Daily 2", "a.rtm", "YcTable.db", "YcTable.db", "Daily 2"},
        {"a.rtm@T##x##y@z", "a.rtm", "T", "T.db", "x##y@z"}, // the first separators count
        {"no separators", "no separators", "", ".db", ""},
        {"b.rtm@T", "b.rtm", "T", "T.db", ""},
        {"c.rtm##only text", "c.rtm", "", ".db", "only text"},
    };
    for (const Case &c : cases) {
        const ReportEntry e = SplitReportLine(QString::fromUtf8(c.line));
        EXPECT_EQ(e.path, c.path) << c.line;
        EXPECT_EQ(e.table, c.table) << c.line;
        // ".db" is added only when it is absent: "YcTable.db" stays as it is, "T" becomes "T.db"
        // and an empty table becomes ".db".
        EXPECT_EQ(ShownReportTable(e.table), c.shownTable) << c.line;
        EXPECT_EQ(e.description, QString::fromUtf8(c.description)) << c.line;
    }
    EXPECT_EQ(ReportLine({"D:\\r\\a.rtm", "YxTable", "Alarm list"}), "D:\\r\\a.rtm@YxTable##Alarm list");
}

TEST(ReportList, FileRoundTripKeepsEveryLineInCodePage936WithCrLf)
{
    TempPlant dir;
    const QString file = dir.file("Report.ini");
    const QStringList lines{
        QStringLiteral("D:\\r\\a.rtm@YxTable##Alarm list"),
        QStringLiteral("b.rtm@YcTable##Daily report 7"),                       // a final digit stays
        QStringLiteral("a line without the separator"),                        // written back unchanged
        QStringLiteral("c.rtm@YcTable##\u65E5\u62A5\uFF08\u9065\u6D4B\uFF09"), // full-width text
    };
    ASSERT_TRUE(WriteReportList(file, lines));
    const QByteArray bytes = dir.read("Report.ini");
    // Every line, the last one included, ends with CRLF, and the whole text is encoded in code
    // page 936.
    EXPECT_EQ(bytes, toCp936(lines.join("\r\n")) + "\r\n");
    QStringList back;
    ASSERT_TRUE(ReadReportList(file, back));
    EXPECT_EQ(back, lines);
    // The description is the text after "##"; a line without it gives an empty string.
    EXPECT_EQ(ReportLineDescription(back[1]), "Daily report 7");
    EXPECT_EQ(ReportLineDescription(back[2]), "");

    // a file written elsewhere with LF ends and no final break reads the same
    EXPECT_EQ(ParseReportList("a@b##c\nd@e##f"), (QStringList{"a@b##c", "d@e##f"}));
    EXPECT_TRUE(ParseReportList("").isEmpty());
}

TEST(ReportList, FailedWriteKeepsTheOldFile)
{
    TempPlant dir;
    // A missing parent folder makes the write fail.
    EXPECT_FALSE(WriteReportList(dir.file("missing/Report.ini"), {"a@b##c"}));
    // the target is a folder: nothing can replace it, and it stays
    QDir(dir.path()).mkdir("Report.ini");
    EXPECT_FALSE(WriteReportList(dir.file("Report.ini"), {"a@b##c"}));
    EXPECT_TRUE(QFileInfo(dir.file("Report.ini")).isDir());
    QStringList lines;
    // Reading a file that does not exist returns false.
    EXPECT_FALSE(ReadReportList(dir.file("none.ini"), lines));
}

TEST(ReportList, FieldsThatWouldBreakTheLineAreRefused)
{
    struct Case {
        ReportEntry entry;
        bool ok;
    };
    const Case cases[] = {
        {{"D:\\r\\a.rtm", "YxTable", "Alarm list"}, true},
        {{"a.rtm", "T", "sum@max ## min"}, true}, // after the first "##" anything but a line break
        {{"a@b.rtm", "T", "d"}, false},
        {{"a##.rtm", "T", "d"}, false},
        {{"a.rtm", "T##", "d"}, false},
        {{"a.rtm", "T#", "d"}, false}, // "T###d" would read back as table "T", description "#d"
        {{"a.rtm", "T", "two\nlines"}, false},
        {{"a.rtm\r", "T", "d"}, false},
    };
    // An accepted entry must come back unchanged through ReportLine and SplitReportLine. Refused
    // entries have a separator in the path or table, a table ending in "#", or a line break in any
    // field.
    for (const Case &c : cases) {
        EXPECT_EQ(ReportFieldProblem(c.entry).isEmpty(), c.ok)
            << c.entry.path.toStdString() << " " << c.entry.description.toStdString();
        if (c.ok) {
            const ReportEntry back = SplitReportLine(ReportLine(c.entry));
            EXPECT_EQ(back.path, c.entry.path);
            EXPECT_EQ(back.table, c.entry.table);
            EXPECT_EQ(back.description, c.entry.description);
        }
    }
}

TEST(ReportList, ExampleFilesAreNumberedInThreeDigits)
{
    // The number is padded to three digits: 9 gives "009", and 100 already fills all three.
    EXPECT_EQ(ReportExampleFileName(9), "Ct009.rtm");
    EXPECT_EQ(ReportExampleFileName(12), "Ct012.rtm");
    EXPECT_EQ(ReportExampleFileName(100), "Ct100.rtm");
    const QStringList d = ReportExampleDescriptions();
    ASSERT_EQ(d.size(), kReportExampleCount);
    // Index 11 holds case 12, so the list is 0-based while case numbers start at 1.
    EXPECT_EQ(d[11], QStringLiteral("Case 12:Sort for one field\uFF08DESC\u3001AESC\uFF09"));
    EXPECT_EQ(d[2], "Case 3:Design a report with a Shape object "); // the trailing blank is the system's
}

} // namespace
