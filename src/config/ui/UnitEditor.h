#pragma once
// The unit editor "Add %s ": adds, changes and deletes the field units of a
// station with their point rows. All writes go through ConfigStore (one
// transaction each); the grid shows the shared FtuTable of the station.

#include "config/ConfigStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;

namespace scada {

class Database;
class Prompt;
class TDataModule1;

class TFormZengJianFtu : public QDialog {
    Q_OBJECT
public:
    TFormZengJianFtu(Database &db, TDataModule1 &data, Prompt &prompt, const QString &programDir,
                     const QString &unitWord = QStringLiteral("QEL"), QWidget *parent = nullptr);
    ~TFormZengJianFtu() override;

    // True once a unit was added, changed or deleted.
    bool changed() const { return m_changed; }
    // The unit last clicked in the grid (empty when none).
    QString clickedUnit() const { return m_clicked; }
    bool editPageShown() const;

    void FormShow();
    void ComboBox1Change();
    void BtnAddClick();
    void BitBtn1Click();
    void BtnShanChuClick();
    void BitBtn5Click();
    void BitBtn6Click();
    void DBGrid1CellClick(int row);
    void Edit1Exit();
    void Edit1KeyPress();
    void SpinEdit1Change();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    UnitFields fields() const;
    void showList();
    void refreshGrid();
    void closeTables();
    void forgetClicked();
    QWidget *fieldWidget(const QString &field) const;

    Database &m_db;
    TDataModule1 &m_data;
    Prompt &m_prompt;
    ConfigStore m_store;
    bool m_add = true;
    bool m_changed = false;
    int m_loadedAddress = -1;
    QString m_clicked;
    QStringList m_gridTitles;

    QStackedWidget *m_pages;
    QComboBox *m_station;
    QTableView *m_grid;
    QPushButton *m_btnAdd, *m_btnModify, *m_btnDelete;
    QLineEdit *m_name, *m_describe, *m_phone, *m_password;
    QComboBox *m_type;
    QSpinBox *m_mark, *m_address, *m_protocol;
    QCheckBox *m_enabled;
    QPushButton *m_ok;
};

} // namespace scada
