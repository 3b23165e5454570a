#pragma once
// A unit's day of analog records ("Yc Table"): one row per recorded time,
// the unit's first ten analog channels as the columns Ia ... Hz; columns
// shown and hidden by the "Fields" boxes; export to a spreadsheet file.

#include "reports/ReportEngine.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace scada {

class Clock;
class Database;

class TFormYcTable : public QDialog {
    Q_OBJECT
public:
    TFormYcTable(Database &db, const QString &programDir, const Clock &clock, QWidget *parent = nullptr);

    // Failures the window does not catch (the program-wide handler).
    std::function<void(const QString &text)> onError;

    // Opens the window on a unit (from the live picture): the query of that
    // unit and today; later changes of date or unit query again.
    void PopBiaoDanClick(const QString &station, const QString &unit);
    // Queries the chosen station, unit and date.
    void runQuery();
    void BtnExcelClick();
    void BtnDisConnectClick();
    // Prints the grid as shown (2 mm margins).
    void BtnPrintClick();
    // Shows the laid-out pages (production: a print preview); tests replace it.
    std::function<void(const ReportLayout &, const QList<ReportPage> &)> printPages;
    QStandardItemModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void fillStations();
    void fillUnits();

    Database &m_db;
    QString m_programDir;
    const Clock &m_clock;
    QStandardItemModel *m_model;
    QTableView *m_grid;
    QDateEdit *m_date;
    QComboBox *m_station, *m_unit;
    QPushButton *m_excel, *m_print, *m_close, *m_disconnect;
    QList<QCheckBox *> m_fields;
    bool m_filling = false;
};

} // namespace scada
