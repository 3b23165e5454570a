// Report layouts (.rtm) and the operator's report list (Report.ini). The
// first byte chooses the reader. A layout that loads is laid out over a few
// rows and must save and load back to the same file; a list written back
// reads as it was written.
#include "FuzzSupport.h"

#include "common/Errors.h"
#include "reports/ReportEngine.h"
#include "reports/ReportList.h"

#include <QJsonDocument>
#include <QTemporaryDir>

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 1) {
        const QStringList lines = ParseReportList(bytes);
        for (const QString &l : lines) {
            const ReportEntry e = SplitReportLine(l);
            (void)ShownReportTable(e.table);
            if (ReportFieldProblem(e).isEmpty()) {
                const ReportEntry back = SplitReportLine(ReportLine(e));
                fuzz::Expect(back.path == e.path && back.table == e.table && back.description == e.description,
                             "a report list entry reads back differently");
            }
        }
        // the first save may replace text code page 936 cannot hold
        const QStringList saved = ParseReportList(SerialiseReportList(lines));
        fuzz::Expect(saved.size() == lines.size(), "a report list loses or gains lines when written");
        fuzz::Expect(ParseReportList(SerialiseReportList(saved)) == saved, "a report list reads back differently");
        return 0;
    }
    ReportLayout layout;
    try {
        layout = ParseReportLayout(bytes, QStringLiteral("fuzz.rtm"));
    } catch (const ScadaError &) {
        return 0;
    }
    ReportData rows;
    rows.rowCount = [] { return 5; };
    rows.value = [](int row, const QString &field) { return field + QString::number(row / 2); };
    const QList<ReportPage> pages = LayOutReport(layout, rows, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    fuzz::Expect(!pages.isEmpty(), "a report lays out on no page");
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.rtm")), b = dir.filePath(QStringLiteral("b.rtm"));
    SaveReportLayout(layout, a);
    const ReportLayout back = LoadReportLayout(a);
    SaveReportLayout(back, b);
    QFile fa(a), fb(b);
    fuzz::Expect(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.readAll() == fb.readAll(),
                 "a report layout reads back differently");
    return 0;
}
