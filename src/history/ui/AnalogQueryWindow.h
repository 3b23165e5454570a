#pragma once
// The analog history report window "Report For Analog": conditions, the
// date-and-time window (start held before end), the result grid over
// tempyc, the hour view, Clear.

#include "history/HistoryQuery.h"
#include "reports/ReportEngine.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimeEdit;

namespace scada {

class Clock;
class Prompt;
class ResultTableModel;

class TFormDynamicReport : public QDialog {
    Q_OBJECT
public:
    TFormDynamicReport(Database &db, const QString &unitWord, Prompt &prompt, const Clock &clock,
                       QWidget *parent = nullptr);
    ~TFormDynamicReport() override;

    // Fills a combo box with one field of every record of a table.
    void LoadComboFromTable(QComboBox *box, const QString &table, const QString &field);
    HistorySql BuildAnalogSql(const QString &table) const;
    void CopySamplesInWindow(const QString &table);
    void LoadPointList();
    AnalogConditions conditions() const;
    QueryWindow window() const;

    void btnQueryClick();
    void btnClearClick();
    void cbHoursClick();
    // Prints ReportYc over the result (the hour view prints nothing).
    void btnPrintClick();
    // Shows the laid-out pages (production: a print preview); tests replace it.
    std::function<void(const ReportLayout &, const QList<ReportPage> &)> printPages;

private:
    void runQuery();
    void fillHours();

    Database &m_db;
    Prompt &m_prompt;
    const Clock &m_clock;
    AnalogQuery m_query;
    ReportLayout m_layout;
    std::unique_ptr<ResultTableModel> m_model;
    QCheckBox *m_cbStation, *m_cbQelName, *m_cbHours, *m_cbtPoint;
    QComboBox *m_station, *m_unit, *m_point;
    QDateEdit *m_dateStart, *m_dateEnd;
    QTimeEdit *m_timeStart, *m_timeEnd;
    QTableView *m_grid;
    QTableWidget *m_hours;
    QPushButton *m_btnQuery, *m_btnPrint, *m_btnClear, *m_btnClose, *m_btnDetail;
};

} // namespace scada
