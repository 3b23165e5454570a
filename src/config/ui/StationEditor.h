#pragma once
// The station editor "Set Station": creates, changes and deletes the one
// station record of MainTable. All writes go through ConfigStore.

#include "config/ConfigStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;

namespace scada {

class Database;
class Prompt;
class TDataModule1;

class TFormChangZhan : public QDialog {
    Q_OBJECT
public:
    // ports: lists the usable port names ("COMn") on every show.
    TFormChangZhan(Database &db, TDataModule1 &data, Prompt &prompt, const QString &programDir,
                   std::function<QStringList()> ports, QWidget *parent = nullptr);

    // True once a station was saved or deleted since the last show.
    bool changed() const { return m_changed; }
    bool editPageShown() const;

    void FormShow();
    void BtnZengJiaClick();
    void BtnModifyClick();
    void BtnShanChuClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void DBGrid1CellClick();
    void Edit1Exit();
    void Edit1KeyPress();
    void CheckBox1Click();
    void CheckBox2Click();

signals:
    // A save changed the station's port (the old port is to be closed).
    void portChanged(const QString &before, const QString &after);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void showList();
    void refreshGrid();
    QString currentStation() const;

    Database &m_db;
    TDataModule1 &m_data;
    Prompt &m_prompt;
    ConfigStore m_store;
    std::function<QStringList()> m_ports;
    bool m_add = true;
    bool m_changed = false;
    QString m_original;
    QString m_originalPort;

    QStackedWidget *m_pages;
    QTableView *m_grid;
    QPushButton *m_btnCreate, *m_btnModify, *m_btnDelete;
    QLineEdit *m_name;
    QComboBox *m_port;
    QSpinBox *m_saveTime, *m_delay, *m_cycle;
    QCheckBox *m_useModem, *m_allTime, *m_custom;
    QGroupBox *m_modemGroup, *m_directGroup;
    QPushButton *m_ok;
};

} // namespace scada
