/*
 * Collects each grid's model and visible columns and writes them as one workbook under Export,
 * then opens the file. ExportGridsToExcel first drains lazily loaded models with fetchMore so that
 * every row is written. It then picks a free file name, writes the workbook, moves each written
 * grid to its last row, and opens the file only when the write was complete. ShowExportSaved and
 * ExportFileBase give callers the after-export box and a file name built from a query and its time
 * window.
 */
#include "history/ui/GridExport.h"

#include "common/Errors.h"
#include "history/XlsxExport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

namespace scada {

namespace {

// Sets the wait cursor for its lifetime. The destructor restores it even when the export throws,
// and copying is deleted so that one restore matches one set.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QList<int> shownColumns(const QTableView *view)
{
    QList<int> columns;
    const QHeaderView *header = view->horizontalHeader();
    const int count = view->model()->columnCount();
    // Walks visual positions and maps each one to its logical column, so the result follows the
    // on-screen order. If logical column 2 was dragged to the front, the list starts with 2.
    // Hidden columns are left out.
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !view->isColumnHidden(logical))
            columns.append(logical);
    }
    return columns;
}

QString fileBaseName(const QString &sheet)
{
    QString s = sheet;
    // Slashes, backslashes and control characters become '_' so the name cannot point into another
    // folder.
    for (QChar &c : s)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return s;
}

QString uniquePath(const QDir &dir, const QString &base)
{
    QString path = dir.filePath(base + QStringLiteral(".xlsx"));
    // Tries base.xlsx, then base_2.xlsx, base_3.xlsx and so on, and returns the first path that
    // does not exist yet.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.xlsx").arg(base).arg(n));
    return path;
}

} // namespace

QString ExportGridsToExcel(const QList<QTableView *> &grids, const QString &programDir, const FileOpener &open,
                           const QDateTime &now, const QString &fileBase)
{
    WaitCursor wait;

    // A missing grid counts as a closed data set.
    QList<NamedModel> sources;
    for (QTableView *grid : grids) {
        // A null grid or model is still appended, so the writer sees the export end at that
        // position.
        NamedModel src{grid ? grid->objectName() : QString(), grid ? grid->model() : nullptr, {}};
        if (src.model) {
            while (src.model->canFetchMore(QModelIndex()))
                src.model->fetchMore(QModelIndex());
            src.columns = shownColumns(grid);
        }
        sources.append(src);
    }
    // When the first grid has no model, nothing is created, not even the Export folder.
    if (sources.isEmpty() || !sources.first().model)
        return {};

    QDir dir(programDir);
    if (!dir.mkpath(QStringLiteral("Export")))
        throw EFCreateError(QStringLiteral("Cannot create folder \"%1\".").arg(dir.filePath(QStringLiteral("Export"))));
    dir.cd(QStringLiteral("Export"));

    const QString first = SanitizeSheetName(sources.first().name, 1, {});
    const QString path = uniquePath(dir, fileBase.isEmpty() ? fileBaseName(first) + QLatin1Char('_') +
                                                                  now.toString(QStringLiteral("yyyyMMdd_HHmmss"))
                                                            : fileBaseName(fileBase));

    const XlsxExportResult result = ExportModelsToXlsx(sources, path);

    // Exported grids show their last row as current.
    for (int k = 0; k < result.sheetsWritten && k < sources.size(); ++k) {
        QTableView *grid = grids.at(k);
        QAbstractItemModel *m = sources.at(k).model;
        if (grid && m && m->rowCount() > 0) {
            const int column = grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
            grid->setCurrentIndex(m->index(m->rowCount() - 1, column));
        }
    }

    // The path is returned even when the write stopped early, but the file is opened only when the
    // write was complete.
    if (result.complete && open)
        open(path);
    return path;
}

void ShowExportSaved(QWidget *parent, const QString &path, const FileOpener &open)
{
    auto *box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Export"),
                        QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("ExportSavedBox"));
    // The box is non-modal and deleted on close, so this function returns at once and the box
    // frees itself.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton *folder = box->addButton(QStringLiteral("Open folder"), QMessageBox::ActionRole);
    folder->setObjectName(QStringLiteral("btOpenFolder"));
    // The box stays open after the folder is opened.
    folder->disconnect();
    const QString dir = QFileInfo(path).absolutePath();
    // open and dir are captured by value because the box outlives this call.
    QObject::connect(folder, &QPushButton::clicked, box, [open, dir] {
        if (open)
            open(dir);
    });
    box->show();
}

QString ExportFileBase(const QString &query, const QDateTime &from, const QDateTime &to)
{
    // Dots separate the time parts because a colon cannot appear in a Windows file name.
    const QString f = QStringLiteral("yyyy-MM-dd HH.mm.ss");
    return QStringLiteral("%1 %2 - %3").arg(query, from.toString(f), to.toString(f));
}

} // namespace scada
