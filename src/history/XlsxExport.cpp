/*
 * Exports item models to an .xlsx workbook through libxlsxwriter in two passes. The planning pass
 * walks the sources, loads every row of lazily filled models, picks the columns, checks the sheet
 * limits and settles a unique sheet name for each; it stops at the first source without a model.
 * Only then is the workbook created and each plan written: the header row first, then every cell,
 * typed from its edit role or written as display text. WorkbookGuard closes the workbook on every
 * exit, so a throw mid-write still releases it, and a failed close removes the file.
 */
#include "history/XlsxExport.h"

#include "common/Errors.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

#include <cmath>

namespace scada {

namespace {

constexpr int kSheetNameMax = 31;
constexpr int kCellTextMax = 32767;

// Cuts to at most max UTF-16 units without splitting a surrogate pair: with max 31 and a high
// surrogate at index 30, n drops to 30 and the result has 30 units.
QString cut(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    int n = max;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// Case-insensitive, matching the uniqueness rule for sheet names; the scan is linear, so naming n
// sheets costs about n² comparisons.
bool takenIgnoringCase(const QString &name, const QStringList &taken)
{
    for (const QString &t : taken)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Closes (and frees) the workbook on every path out of the export.
struct WorkbookGuard {
    lxw_workbook *book;
    bool closed = false;
    // closed is set before workbook_close runs, so the destructor never closes a second time, even
    // when this close reports an error.
    lxw_error close()
    {
        closed = true;
        return workbook_close(book);
    }
    ~WorkbookGuard()
    {
        if (!closed)
            workbook_close(book);
    }
};

struct CellFormats {
    lxw_format *date = nullptr;
    lxw_format *time = nullptr;
    lxw_format *dateTime = nullptr;
};

// Writes a number or a date/time cell; false for anything else (written as text).
bool writeTyped(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const QVariant &v, const CellFormats &f)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        worksheet_write_number(ws, row, col, d, nullptr);
        return true;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // Spreadsheet dates start in 1900.
        if (!d.isValid() || d.year() < 1900 || d.year() > 9999)
            return false;
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
        worksheet_write_datetime(ws, row, col, &dt, f.date);
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (!t.isValid())
            return false;
        // A bare time gets a zero date, so the cell holds only a fraction of a day; milliseconds
        // go into the seconds: 12:30:05.250 gives 5.25.
        lxw_datetime dt{0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        worksheet_write_datetime(ws, row, col, &dt, f.time);
        return true;
    }
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid() || t.date().year() < 1900 || t.date().year() > 9999)
            return false;
        // The date and time fields are taken as the value holds them; its time zone is not
        // written.
        lxw_datetime dt{t.date().year(), t.date().month(),  t.date().day(),
                        t.time().hour(), t.time().minute(), t.time().second() + t.time().msec() / 1000.0};
        worksheet_write_datetime(ws, row, col, &dt, f.dateTime);
        return true;
    }
    default:
        return false;
    }
}

QString cellText(const QVariant &v)
{
    return cut(v.toString(), kCellTextMax);
}

} // namespace

QString SanitizeSheetName(const QString &name, int position, const QStringList &taken)
{
    QString s = name;
    for (QChar &c : s) {
        switch (c.unicode()) {
        case '[':
        case ']':
        case ':':
        case '*':
        case '?':
        case '/':
        case '\\':
            c = QLatin1Char('_');
            break;
        default:
            if (c.unicode() < 0x20)
                c = QLatin1Char('_');
        }
    }
    // Only the leading apostrophe is replaced before the cut; the trailing one is checked after
    // it, because cutting can leave an apostrophe at the new end.
    if (s.startsWith(QLatin1Char('\'')))
        s[0] = QLatin1Char('_');
    s = cut(s, kSheetNameMax);
    if (s.endsWith(QLatin1Char('\'')))
        s[s.size() - 1] = QLatin1Char('_');
    if (s.isEmpty())
        s = QStringLiteral("Sheet%1").arg(position);
    // "History" is refused in any case; appending '_' gives "History_", still within the limit.
    if (s.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        s += QLatin1Char('_');

    if (!takenIgnoringCase(s, taken))
        return s;
    // With "Data" taken, the loop tries "Data~2", then "Data~3". A 31-character base is cut to 29
    // for "~2", so the candidate never exceeds the limit.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral("~%1").arg(n);
        const QString candidate = cut(s, kSheetNameMax - int(suffix.size())) + suffix;
        if (!takenIgnoringCase(candidate, taken))
            return candidate;
    }
}

XlsxExportResult ExportModelsToXlsx(const QList<NamedModel> &sources, const QString &path)
{
    XlsxExportResult result;

    // Settle the sheets first: which sources are exported and their shape.
    struct Plan {
        QString sheet;
        QAbstractItemModel *model;
        QList<int> columns;
    };
    QList<Plan> plans;
    for (int k = 0; k < sources.size(); ++k) {
        const NamedModel &src = sources.at(k);
        // A null model ends the planning: later sources are ignored, the sheets planned before it
        // are still written, and complete becomes false.
        if (!src.model) {
            result.stoppedAt = k;
            break;
        }
        QAbstractItemModel *m = src.model;
        // Fetching until nothing is left makes rowCount below count every row, not only those
        // loaded so far.
        while (m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
        QList<int> columns = src.columns;
        if (columns.isEmpty())
            for (int c = 0; c < m->columnCount(); ++c)
                columns.append(c);
        if (columns.size() > LXW_COL_MAX)
            throw EInOutError(QStringLiteral("Grid %1 has %2 columns; a worksheet holds at most %3.")
                                  .arg(src.name)
                                  .arg(columns.size())
                                  .arg(LXW_COL_MAX));
        // The count adds one for the header row and is computed in 64 bits. Both limit checks
        // throw before any file is created.
        if (qint64(m->rowCount()) + 1 > LXW_ROW_MAX)
            throw EInOutError(QStringLiteral("Grid %1 has %2 rows; a worksheet holds at most %3.")
                                  .arg(src.name)
                                  .arg(m->rowCount())
                                  .arg(LXW_ROW_MAX - 1));
        // Each name is checked against the names settled for earlier sources, so two sources named
        // "Data" become "Data" and "Data~2"; an empty name at index 0 becomes "Sheet1".
        const QString sheet = SanitizeSheetName(src.name, k + 1, result.sheetNames);
        result.sheetNames.append(sheet);
        plans.append({sheet, m, columns});
    }
    result.complete = result.stoppedAt < 0;
    // With no plans (no sources, or a first source without a model) no file is made and
    // fileWritten stays false.
    if (plans.isEmpty())
        return result;

    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(fileName.constData());
    if (!book)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(path));
    // From here every throw leaves through the guard, which closes the workbook.
    WorkbookGuard guard{book};
    CellFormats formats;
    formats.date = workbook_add_format(book);
    format_set_num_format(formats.date, "yyyy-mm-dd");
    formats.time = workbook_add_format(book);
    format_set_num_format(formats.time, "hh:mm:ss");
    formats.dateTime = workbook_add_format(book);
    format_set_num_format(formats.dateTime, "yyyy-mm-dd hh:mm:ss");

    for (const Plan &plan : plans) {
        const QByteArray sheetName = plan.sheet.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(book, sheetName.constData());
        if (!ws)
            throw EFCreateError(QStringLiteral("Cannot add worksheet \"%1\" to \"%2\".").arg(plan.sheet, path));
        for (int c = 0; c < plan.columns.size(); ++c) {
            const QByteArray title = cellText(plan.model->headerData(plan.columns.at(c), Qt::Horizontal)).toUtf8();
            worksheet_write_string(ws, 0, lxw_col_t(c), title.constData(), nullptr);
        }
        const int rows = plan.model->rowCount();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < plan.columns.size(); ++c) {
                const QModelIndex idx = plan.model->index(r, plan.columns.at(c));
                const lxw_row_t row = lxw_row_t(r + 1);
                const lxw_col_t col = lxw_col_t(c);
                // The edit role is tried first so values keep their type. Only when writeTyped
                // declines is the display text written, and an empty text writes no cell at all.
                const QVariant typed = plan.model->data(idx, Qt::EditRole);
                if (writeTyped(ws, row, col, typed, formats))
                    continue;
                const QByteArray text = cellText(plan.model->data(idx, Qt::DisplayRole)).toUtf8();
                if (!text.isEmpty())
                    worksheet_write_string(ws, row, col, text.constData(), nullptr);
            }
        }
    }

    // The workbook reaches the disk only at close; a failure there removes what it left and throws
    // with the library's error text.
    const lxw_error err = guard.close();
    if (err != LXW_NO_ERROR) {
        QFile::remove(path);
        throw EFCreateError(
            QStringLiteral("Cannot write file \"%1\": %2").arg(path, QString::fromUtf8(lxw_strerror(err))));
    }
    result.sheetsWritten = int(plans.size());
    result.fileWritten = true;
    return result;
}

} // namespace scada
