#pragma once
// The operator's list of registered report layouts, Report/Report.ini, and
// the fifteen example layouts beside it.
//
// Report.ini holds one entry a line: the layout path, "@", the table the
// layout reports on, "##" and the description shown in the browser. The
// file is in code page 936 with CR LF line ends. A line without "##" is
// listed with an empty description and written back unchanged, so a list
// position is always the line number. Writing goes through a temporary
// file and a rename: a failed write leaves the old file as it was.

#include <QString>
#include <QStringList>

namespace scada {

struct ReportEntry {
    QString path;        // the layout file (before the first "@")
    QString table;       // as stored (between "@" and the first "##")
    QString description; // after the first "##"
};

// Splits a line of Report.ini. A line without "@" has no table; a line
// without "##" has no description.
ReportEntry SplitReportLine(const QString &line);
// Joins an entry into a line: path "@" table "##" description.
QString ReportLine(const ReportEntry &entry);
// The description a line is listed under (empty without "##").
QString ReportLineDescription(const QString &line);
// The table as the property dialog shows it: ".db" appended when the name
// holds no ".db".
QString ShownReportTable(const QString &table);
// Why a field cannot go into a line ("@", "##" or a line break in it), or
// an empty text when it can. Separators in the description are harmless
// after the first "##" but a line break never is; "@" is harmless in the
// table and the description, "##" in the description.
QString ReportFieldProblem(const ReportEntry &entry);

// Reads Report.ini. false when the file cannot be read.
bool ReadReportList(const QString &file, QStringList &lines);
// Writes the lines, each ended by CR LF, through a temporary file. false
// when the file cannot be written or is marked read-only (for every user,
// the administrator too); the old file is then unchanged.
bool WriteReportList(const QString &file, const QStringList &lines);
// Decodes Report.ini bytes into lines (a final line break ends the last
// line, it does not open another).
QStringList ParseReportList(const QByteArray &bytes);
QByteArray SerialiseReportList(const QStringList &lines);

// <programDir>/Report and <programDir>/Report/Report.ini.
QString ReportFolder(const QString &programDir);
QString ReportListFile(const QString &programDir);
// A layout path as written in an entry: relative paths are relative to
// the program directory.
QString ResolveReportPath(const QString &programDir, const QString &path);

// The examples, numbered from 1: "Ct" + the number in three digits + ".rtm".
constexpr int kReportExampleCount = 15;
QString ReportExampleFileName(int number);
QStringList ReportExampleDescriptions();

} // namespace scada
