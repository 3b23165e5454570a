#pragma once
// Export of data grids to a spreadsheet file that the desktop then opens.
//
// Each grid becomes one worksheet named after its objectName, holding the
// visible columns in their on-screen order: the column titles in row 1, then
// one row per data row (numbers and dates typed, see XlsxExport.h). The
// workbook is written to <programDir>/Export/<fileBase>.xlsx, by default
// <first sheet>_<yyyyMMdd_HHmmss> (a "_2", "_3", ... suffix keeps an
// existing file) and opened with the desktop's default application.
//
// A grid without a model (its data set closed) ends the export there: the
// grids before it stay in the file, and the file is not opened. When the
// opener fails the export ends silently. A file that cannot be written
// throws (EFCreateError), for the program-wide handler to report.
// The wait cursor is shown for the duration.

#include "platform/Desktop.h"
#include "platform/TimerService.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class QTableView;
class QWidget;

namespace scada {

// Opens a written file; returns false when no application could be started.
using FileOpener = std::function<bool(const QString &path)>;

// Returns the path of the written file, or an empty string when nothing was
// written (no grids, or the first grid's data set is closed).
QString ExportGridsToExcel(const QList<QTableView *> &grids, const QString &programDir,
                           const FileOpener &open = OpenWithDesktop, const QDateTime &now = SystemClock().now(),
                           const QString &fileBase = {});

// Tells where an export went: a box "Saved to <path>" that does not wait,
// parented to `parent`, with "Open folder" (the file's folder through
// `open`) and "OK". objectName "ExportSavedBox"; its button "btOpenFolder".
void ShowExportSaved(QWidget *parent, const QString &path, const FileOpener &open = OpenWithDesktop);

// The file name for an export of a query over a time window:
// "<query> yyyy-MM-dd HH.mm.ss - yyyy-MM-dd HH.mm.ss".
QString ExportFileBase(const QString &query, const QDateTime &from, const QDateTime &to);

} // namespace scada
