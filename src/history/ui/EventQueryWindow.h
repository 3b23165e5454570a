#pragma once
// The digital event query window "Query for digital": conditions, the
// date-and-time window, the result grid over tempyx, alarm switch-off,
// the purge window, export.

#include "history/HistoryQuery.h"
#include "platform/Desktop.h"
#include "reports/BuiltInReports.h"
#include "reports/ReportEngine.h"
#include "reports/ui/ReportDesigner.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace scada {

class Clock;
class TimerService;
class Prompt;
class ResultTableModel;
class TFormYxDeleteRecord;
class TimerService;

class TFormYxQuery : public QDialog {
    Q_OBJECT
public:
    // timers run the report designer's preview in slices.
    TFormYxQuery(Database &db, const QString &programDir, const QString &unitWord, Prompt &prompt, const Clock &clock,
                 TimerService &timers, QWidget *parent = nullptr);
    ~TFormYxQuery() override;

    // Failures the window does not catch (the program-wide handler).
    std::function<void(const QString &text)> onError;
    // After a purge changed the daily tables.
    std::function<void()> onPurged;

    enum Condition { StationList, UnitList, PointList, LevelList };
    // Fills one condition's combo box from its source table.
    void LoadConditionList(Condition which);
    // Removes repeated and empty entries and sorts (lists of two or more).
    static void SortDistinctItems(QComboBox *box);
    // The conditions and window as the controls show them.
    EventConditions conditions() const;
    QueryWindow window() const;
    HistorySql BuildEventSql(const QString &table) const;
    void RunEventQuery();
    void CopyEventsInWindow(const QString &table);

    void FormShow();
    void btnQueryClick();
    void btnDeleteClick();
    // Writes the grid to Export/"Digital events <from> - <to>.xlsx", opens
    // it and says where it went (ShowExportSaved).
    void BitBtnExcelClick();
    // Opens the written file and its folder (tests replace it).
    std::function<bool(const QString &path)> exportOpener = OpenWithDesktop;
    // Prints YxReport over the rows the grid shows; the caption becomes the
    // number of the last page.
    void btnPrintClick();
    // Shows the laid-out pages (production: a print preview with the
    // printer); tests replace it.
    std::function<void(const ReportLayout &, const QList<ReportPage> &)> printPages;
    // Opens the designer on the layout file Report/Report for
    // YxDataTable.rtm (data settings fixed); from then on Print uses that
    // layout with the operator's changes. The button stays disabled while
    // the designer is open. A missing or unreadable file goes to onError
    // and the button is enabled again.
    void btnDesignClick();
    // The file choices of the designer (tests script them).
    ReportDesignerChoosers designerChoosers = DialogReportDesignerChoosers();
    ReportDesigner *designer() const { return m_designer; }
    const ReportLayout &printLayout() const { return m_layout; }
    // Double click on a grid row: switches the event's alarm off.
    void DBGridEh1DblClick(int row);

    TFormYxDeleteRecord *deleteForm() const { return m_deleteForm; }
    ResultTableModel *resultModel() const { return m_model.get(); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void goToRow(int row);
    void setTodayWindow();
    void showResult();

    Database &m_db;
    QString m_programDir;
    Prompt &m_prompt;
    const Clock &m_clock;
    TimerService &m_timers;
    EventQuery m_query;
    ReportLayout m_layout = YxReport();
    std::unique_ptr<ResultTableModel> m_model;
    TFormYxDeleteRecord *m_deleteForm;
    bool m_queried = false;
    QueryWindow m_todayWindow; // the window as last set to today so far
    QPointer<ReportDesigner> m_designer;

    QCheckBox *m_cbtStation, *m_cbtFtuName, *m_cbtPoint, *m_cbtStateChange, *m_cbtLevel, *m_cbtAlarm;
    QComboBox *m_station, *m_ftuName, *m_point, *m_state, *m_levelCom, *m_alarm;
    QDateEdit *m_dateStart, *m_dateEnd;
    QSpinBox *m_sh, *m_sm, *m_ss, *m_eh, *m_em, *m_es;
    QPushButton *m_btnQuery, *m_btnDelete, *m_btnDesign, *m_btnPrint, *m_btnExcel, *m_btnCancel;
    QTableView *m_grid;
};

} // namespace scada
