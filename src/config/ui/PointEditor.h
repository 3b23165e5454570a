#pragma once
// The point editor "Design %s": analog and digital point settings of the
// units, channel by channel, and the block programs read from the units.
// Saves go through ConfigStore (the row and its partner in one
// transaction). The "Blocks" page edits a copy of the runtime's block lists
// that the main window takes back when the editor closes.

#include "acquisition/PointModel.h"
#include "config/ConfigStore.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableView;

namespace scada {

class Database;
class Prompt;
class TDataModule1;

class TFormDingYiFtu : public QDialog {
    Q_OBJECT
public:
    TFormDingYiFtu(Database &db, TDataModule1 &data, Prompt &prompt, const QString &programDir,
                   const QString &unitWord = QStringLiteral("QEL"), QWidget *parent = nullptr);

    // The copy of the block lists (one per unit position).
    void setBlocks(const std::vector<TBlocks> &blocks) { m_blocks = blocks; }
    const std::vector<TBlocks> &blocks() const { return m_blocks; }
    // Starts a program read of the unit at address into unitPosition; set
    // by the main window.
    std::function<void(int address, int unitPosition)> readBlocks;
    // The read ended: the list shows the blocks found, the copy takes them.
    void programRead(int unitPosition, const QStringList &lines, const TBlocks &blocks);
    void readFailed();
    bool reading() const { return m_reading; }

    void FormShow();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void ComboBox4Change();
    void ComboBox8Change();
    void ComboBox9Change();
    void DBGrid2CellClick(int row);
    void DBGrid1CellClick(int row);
    void BtnYcModifyClick();
    void BtnYxModifyClick();
    void BtnYcQueREnClick();
    void BitYxQueRenClick();
    void Edit1Exit();
    void Edit9Exit();
    void Edit5Change();
    void ButreadblocksClick();
    void ListBox1Click();
    void Edit15Change();

    // Closing is refused while a read runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *buildAnalogPage(const QString &w);
    QWidget *buildDigitalPage(const QString &w);
    QWidget *buildBlocksPage();
    void fillUnits(QComboBox *station, QComboBox *units, QList<int> *addresses);
    void filterPoints(bool analog);
    void refreshGrid(bool analog);
    int selectedBlockUnit() const;
    // Whether the edit can be saved as it stands (Ok follows it).
    bool ycEditValid() const;
    bool yxEditValid() const;
    // Asks before a save turns a channel from digital to analog or back.
    bool confirmKindChange(const QString &point, const QString &unit, bool toAnalog);

    Database &m_db;
    TDataModule1 &m_data;
    Prompt &m_prompt;
    ConfigStore m_store;
    std::vector<TBlocks> m_blocks;
    bool m_reading = false;
    int m_ycIndex = -1, m_yxIndex = -1; // Index of the row being edited
    QString m_ycStation, m_ycUnit, m_yxStation, m_yxUnit;
    bool m_ycWasAnalog = false, m_yxWasDigital = false; // the kind of the row being edited
    QList<int> m_blockAddresses;

    QTabWidget *m_tabs;
    // analog
    QStackedWidget *m_ycPages;
    QComboBox *m_cb1, *m_cb2;
    QTableView *m_grid2;
    QPushButton *m_ycModify, *m_ycOk;
    QLineEdit *m_ycName, *m_ycProperty, *m_ycUnitText, *m_ycLow, *m_ycHigh, *m_ycQuotiety, *m_ycA, *m_ycB;
    QCheckBox *m_ycNumeric;
    // digital
    QStackedWidget *m_yxPages;
    QComboBox *m_cb3, *m_cb4;
    QTableView *m_grid1;
    QPushButton *m_yxModify, *m_yxOk;
    QLineEdit *m_yxName, *m_yxMeaning;
    QCheckBox *m_alarm, *m_control, *m_sound, *m_yxNumeric;
    QButtonGroup *m_alarmKind, *m_touchKind, *m_video;
    QSpinBox *m_soundOn, *m_soundOff, *m_saveDays;
    QPushButton *m_normalColor, *m_alarmColor;
    quint32 m_normal = 65280, m_alarmC = 255;
    // blocks
    QComboBox *m_cb8, *m_cb9;
    QPushButton *m_read;
    QListWidget *m_list;
    QLineEdit *m_edit15;
    QList<QLabel *> m_quotietyLabels;
};

} // namespace scada
