/*
 * Runs the report subcommand along one of three paths, each returning 0 on success, 1 after a
 * message on err, and 2 for bad usage. list reads the report list file under DIR and prints its
 * entries. examples writes the example layouts and prints each written path. render loads a layout
 * and fetches rows from DIR's database only when the layout names a table. It then lays out pages
 * against the current time and writes them as a PDF.
 */
#include "ReportCommands.h"

#include "common/Errors.h"
#include "reports/BuiltInReports.h"
#include "reports/ReportEngine.h"
#include "reports/ReportList.h"
#include "store/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scada::ctl {

namespace {

int usage(QTextStream &err)
{
    err << "usage: scadactl report (list DIR|examples DIR|render DIR LAYOUT OUT.pdf)\n";
    return 2;
}

int list(const QString &dir, QTextStream &out, QTextStream &err)
{
    const QString file = ReportListFile(dir);
    QStringList lines;
    // Existence is checked before reading, so a missing list and an unreadable one get different
    // messages.
    if (!QFileInfo::exists(file)) {
        err << "Not found file :Report.ini!\n";
        return 1;
    }
    if (!ReadReportList(file, lines)) {
        err << QDir::toNativeSeparators(file) << " cannot be read\n";
        return 1;
    }
    // UTF-8 is set before the loop, so every description and path printed below goes out in that
    // encoding.
    out.setEncoding(QStringConverter::Utf8);
    for (int i = 0; i < lines.size(); ++i) {
        const ReportEntry e = SplitReportLine(lines[i]);
        // Numbering starts at 1: the entry at index 2 prints as 3, matching its line in the file.
        out << (i + 1) << '\t' << e.description << '\t' << e.path << '\t' << ShownReportTable(e.table) << '\n';
    }
    return 0;
}

int render(const QString &dir, const QString &layoutPath, const QString &pdf, QTextStream &out, QTextStream &err)
{
    const QString path = ResolveReportPath(dir, layoutPath);
    if (!QFileInfo::exists(path)) {
        err << "File" << path << " not exist!\n";
        return 1;
    }
    ReportLayout layout;
    try {
        layout = LoadReportLayout(path);
    } catch (const std::exception &) {
        err << "Failed to load file:" << path << " !\n";
        return 1;
    }
    ReportData data;
    Database db(dir);
    // A layout whose data table is empty renders with a default ReportData and never opens the
    // database.
    if (!layout.data.table.isEmpty()) {
        if (!db.open()) {
            err << "Failed to open DuvurovuDe Database!\n";
            return 1;
        }
        try {
            data = LoadReportData(db, layout.data);
        } catch (const std::exception &e) {
            err << "scadactl: " << e.what() << "\n";
            return 1;
        }
    }
    // The current time is taken once here, so every page of this run is laid out against the same
    // moment.
    const QList<ReportPage> pages = LayOutReport(layout, data, QDateTime::currentDateTime());
    if (!WriteReportPdf(layout, pages, pdf)) {
        err << "scadactl: cannot write " << pdf << "\n";
        return 1;
    }
    out << "PAGES " << pages.size() << "\n";
    return 0;
}

} // namespace

int RunReport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() == 2 && args[0] == "list")
        return list(args[1], out, err);
    if (args.size() == 2 && args[0] == "examples") {
        try {
            for (const QString &p : WriteReportExamples(args[1]))
                out << p << "\n";
        } catch (const std::exception &e) {
            err << "scadactl: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (args.size() == 4 && args[0] == "render")
        return render(args[1], args[2], args[3], out, err);
    return usage(err);
}

} // namespace scada::ctl
