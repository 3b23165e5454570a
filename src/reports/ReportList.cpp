/*
 * Handles the report list. Each line splits into path, table and description at the first "@" and
 * the first "##". An entry joins back into a line only after ReportFieldProblem finds nothing that
 * would make it split differently. Bytes are decoded from and encoded to code page 936 with CR LF
 * line ends. The paths of the report folder, the list file, the layouts and the examples derive
 * from the program directory.
 */
#include "reports/ReportList.h"

#include "common/Cp936.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace scada {

// An "@" after the first "##" belongs to the description. So "a.rtm@T##x@y" gives path a.rtm,
// table T, description x@y, while "a.rtm##d@e" gives no table.
ReportEntry SplitReportLine(const QString &line)
{
    ReportEntry e;
    const int at = int(line.indexOf(QLatin1Char('@')));
    const int hashes = int(line.indexOf(QLatin1String("##")));
    if (hashes >= 0)
        e.description = line.mid(hashes + 2);
    const QString head = hashes >= 0 ? line.left(hashes) : line;
    if (at >= 0 && (hashes < 0 || at < hashes)) {
        e.path = head.left(at);
        e.table = head.mid(at + 1);
    } else {
        e.path = head;
    }
    return e;
}

QString ReportLine(const ReportEntry &e)
{
    // Always writes both separators, even with an empty table, so a line read without "@" or "##"
    // gains them when its entry is rewritten.
    return e.path + QLatin1Char('@') + e.table + QLatin1String("##") + e.description;
}

QString ReportLineDescription(const QString &line)
{
    return SplitReportLine(line).description;
}

QString ShownReportTable(const QString &table)
{
    // For example, "YcTable" becomes "YcTable.db", and "a.db.bak" is kept as it is because it
    // holds ".db".
    return table.contains(QLatin1String(".db")) ? table : table + QLatin1String(".db");
}

// The checks run in order, and the first problem found is returned.
QString ReportFieldProblem(const ReportEntry &e)
{
    auto lineBreak = [](const QString &s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); };
    if (lineBreak(e.path) || lineBreak(e.table) || lineBreak(e.description))
        return QStringLiteral("A field may not hold a line break.");
    // An "@" in the path would move the split point and push the rest of the path into the table.
    if (e.path.contains(QLatin1Char('@')))
        return QStringLiteral("The file name may not hold \"@\".");
    // A "##" in the path or the table would start the description too early.
    if (e.path.contains(QLatin1String("##")) || e.table.contains(QLatin1String("##")))
        return QStringLiteral("The file name and the table name may not hold \"##\".");
    // A table ending in "#" would join the "##" that follows into "###",
    // which reads back with a "#" moved into the description.
    if (e.table.endsWith(QLatin1Char('#')) || (e.table.isEmpty() && e.path.endsWith(QLatin1Char('#'))))
        return QStringLiteral("The table name may not end in \"#\".");
    return {};
}

QStringList ParseReportList(const QByteArray &bytes)
{
    QString text = fromCp936(bytes);
    // CR LF and bare CR both become LF before splitting.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty file gives no lines, not one empty line.
    if (text.isEmpty())
        return {};
    // Example: "a\r\nb\r\n" gives "a" and "b", while "a\r\n\r\n" gives "a" and "", keeping the
    // blank line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QByteArray SerialiseReportList(const QStringList &lines)
{
    QByteArray out;
    // Every line ends with CR LF, so parsing the result gives back the same lines when none of
    // them holds a line break.
    for (const QString &l : lines)
        out += toCp936(l) + "\r\n";
    return out;
}

bool ReadReportList(const QString &file, QStringList &lines)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // When the file cannot be opened, lines is left untouched.
    lines = ParseReportList(f.readAll());
    return true;
}

bool WriteReportList(const QString &file, const QStringList &lines)
{
    // A file marked read-only stays as it is, whoever runs the program
    // (the temporary file and rename would otherwise replace it).
    if (QFileInfo::exists(file) && !(QFile::permissions(file) & QFileDevice::WriteOwner))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so every early
    // return leaves the old file.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = SerialiseReportList(lines);
    // A short write returns without commit, so the temporary file is discarded.
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

QString ReportFolder(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Report"));
}

QString ReportListFile(const QString &programDir)
{
    return QDir(ReportFolder(programDir)).filePath(QStringLiteral("Report.ini"));
}

QString ResolveReportPath(const QString &programDir, const QString &path)
{
    // An empty path stays empty rather than becoming the program directory.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir(programDir).filePath(path);
}

QString ReportExampleFileName(int number)
{
    // For example, 7 gives "Ct007.rtm".
    return QStringLiteral("Ct%1.rtm").arg(number, 3, 10, QLatin1Char('0'));
}

QStringList ReportExampleDescriptions()
{
    // Row i of this list describes example file i + 1.
    return {
        QStringLiteral("Case 1:Introduce region for report(no dadabase)"),
        QStringLiteral("Case 2:Design a simple report(Table\uFF1AYcTable.db)"),
        QStringLiteral("Case 3:Design a report with a Shape object "),
        QStringLiteral("Case 4:Uses query function,elg. Index=1"),
        QStringLiteral("Case 5:Uses Cals function ,elg. Total record"),
        QStringLiteral("Case 6:Uses Cals function step-by-step,Sum for Quotiety field"),
        QStringLiteral("Case 7:Uses Cals function ,elg. Sum\u3001Max\u3001Min and Avg"),
        QStringLiteral("Case 8:Uses System variable ,elg. Date\u3001Time\u3001PageNo"),
        QStringLiteral("Case 9:Uses Grouping function,elg. Grouping for Uint field"),
        QStringLiteral("Case 10:Uses Grouping and Sum for each group,Total for record in each group"),
        QStringLiteral("Case 11:Uses Image Object,Place a Picture in report"),
        QStringLiteral("Case 12:Sort for one field\uFF08DESC\u3001AESC\uFF09"),
        QStringLiteral("Case 13:Join a lot of fields,elg. Point+Station"),
        QStringLiteral("Case 14:Design a report with personal style"),
        QStringLiteral("Case 15:Design a complicated report:Grouping\u3001Sort\u3001Cals"),
    };
}

} // namespace scada
