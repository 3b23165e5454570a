// Over 600 lines: the three pages of the point editor (analog, digital, blocks)
// share the unit's rows and the read of the block programs.
#include "config/ui/PointEditor.h"

#include "config/ui/ConfigWidgets.h"
#include "platform/Prompt.h"
#include "platform/ui/Widgets.h"
#include "store/DataModule.h"
#include "store/Database.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace scada {

namespace {
// Shared by the kind check boxes of the analog and the digital edit pages.
const QString kKindToolTip = QStringLiteral(
    "Whether the unit measures this channel as analog or reads it as digital. Changing it changes the unit's "
    "channel mask: the unit's replies are checked against it.");
} // namespace

namespace {

// A max of 0 or less leaves the edit's default length limit in place.
QLineEdit *lineEdit(const char *name, int max, QWidget *parent)
{
    auto *e = named(new QLineEdit(parent), name);
    if (max > 0)
        e->setMaxLength(max);
    return e;
}

// Each radio's id is its position in items, so checkedId() gives the 0-based choice, or -1 when
// none is checked; the group box is added to the form as a full-width row.
QButtonGroup *radioGroup(const char *name, const QString &title, const QStringList &items, QWidget *parent,
                         QFormLayout *form)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name) + QStringLiteral("Buttons"));
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        r->setObjectName(QLatin1String(name) + QString::number(i));
        group->addButton(r, i);
        layout->addWidget(r);
    }
    form->addRow(box);
    return group;
}

void paintPanel(QPushButton *panel, quint32 colour)
{
    // The colour keeps red in the low byte, green in the next and blue in bits 16 to 23: 0x123456
    // paints #563412.
    const QColor c(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    panel->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

// Grid columns of the Analog page; the title at position 1 is replaced with the unit word.
const QStringList kYcFields{"Index",    "FtuName",       "Point",        "Quotiety",     "Property",
                            "Unit",     "AlarmLowLimit", "AlarmUpLimit", "HeGeLowLimit", "HeGeUpLimit",
                            "YxYcFlag", "Quotiety_A",    "Quotiety_B"};
// Grid columns of the Digital page; the title at position 2 is replaced with the unit word.
const QStringList kYxFields{"Index", "Station", "FtuName", "Point", "Property", "YxYcFlag"};
// Block type whose timeUnit the Blocks page edits as the quotiety.
constexpr int kAnalogComparator = 17;

} // namespace

TFormDingYiFtu::TFormDingYiFtu(Database &db, TDataModule1 &data, Prompt &prompt, const QString &programDir,
                               const QString &unitWord, QWidget *parent)
    : QDialog(parent), m_db(db), m_data(data), m_prompt(prompt), m_store(db, programDir, ConfigTexts(unitWord))
{
    setObjectName(QStringLiteral("FormDingYiFtu"));
    setWindowTitle(QStringLiteral("Design %1").arg(unitWord));
    auto *top = new QVBoxLayout(this);
    m_tabs = named(new QTabWidget(this), "PageControl1");
    top->addWidget(m_tabs);
    m_tabs->addTab(buildAnalogPage(unitWord), QStringLiteral("Analog"));
    m_tabs->addTab(buildDigitalPage(unitWord), QStringLiteral("Digital"));
    m_tabs->addTab(buildBlocksPage(), QStringLiteral("Blocks"));
}

QWidget *TFormDingYiFtu::buildAnalogPage(const QString &w)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // Two pages: 0 lists the points, 1 edits one; Modify goes to 1, while Cancel and a successful
    // save return to 0.
    m_ycPages = named(new QStackedWidget(page), "YcPages");
    v->addWidget(m_ycPages);
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    auto *row = new QHBoxLayout;
    m_cb1 = named(new QComboBox(list), "ComboBox1");
    m_cb2 = named(new QComboBox(list), "ComboBox2");
    row->addWidget(new QLabel(QStringLiteral("Station"), list));
    row->addWidget(m_cb1, 1);
    row->addWidget(new QLabel(QStringLiteral("%1 Name").arg(w), list));
    row->addWidget(m_cb2, 1);
    lv->addLayout(row);
    QStringList titles = kYcFields;
    // The grid columns keep their field names; only the shown title changes.
    titles[1] = QStringLiteral("%1 Name").arg(w);
    m_grid2 = DataGrid(QStringLiteral("DBGrid2"), m_data.YcTable, kYcFields, titles, list);
    lv->addWidget(m_grid2, 1);
    auto *buttons = new QHBoxLayout;
    m_ycModify = NamedButton(QStringLiteral("BtnYcModify"), QStringLiteral("Modify"), list);
    auto *close = NamedButton(QStringLiteral("BtnYcClose"), QStringLiteral("Close"), list);
    buttons->addWidget(m_ycModify);
    buttons->addWidget(close);
    lv->addLayout(buttons);
    m_ycPages->addWidget(list);

    auto *edit = new QGroupBox(QStringLiteral("Information for Analog"));
    auto *form = new QFormLayout(edit);
    m_ycName = lineEdit("Edit1", kPointNameMax, edit);
    m_ycProperty = lineEdit("Edit2", kAnalogPropertyMax, edit);
    m_ycUnitText = lineEdit("Edit3", 8, edit);
    m_ycLow = lineEdit("Edit4", 0, edit);
    // The high limit takes at most 5 characters, in line with its 0 ~ 99999 tooltip.
    m_ycHigh = lineEdit("Edit5", 5, edit);
    m_ycHigh->setToolTip(QStringLiteral("0 ~ 99999"));
    m_ycQuotiety = lineEdit("Edit6", 0, edit);
    // The quotiety is not typed: Edit5Change derives it from the high limit.
    m_ycQuotiety->setReadOnly(true);
    m_ycA = lineEdit("Edit7", 0, edit);
    m_ycB = lineEdit("Edit8", 0, edit);
    m_ycNumeric = named(new QCheckBox(QStringLiteral("Analog"), edit), "cbYcNumeric");
    form->addRow(QStringLiteral("PointName:"), m_ycName);
    form->addRow(QStringLiteral("Property:"), m_ycProperty);
    form->addRow(QStringLiteral("Unit:"), m_ycUnitText);
    form->addRow(QStringLiteral("Low Limit:"), m_ycLow);
    form->addRow(QStringLiteral("High Limit:"), m_ycHigh);
    form->addRow(QStringLiteral("Quotiety:"), m_ycQuotiety);
    auto *expr = new QGroupBox(QStringLiteral("expressions:  Y = a *X +b "), edit);
    auto *ef = new QFormLayout(expr);
    ef->addRow(QStringLiteral("A"), m_ycA);
    ef->addRow(QStringLiteral("B"), m_ycB);
    form->addRow(expr);
    form->addRow(m_ycNumeric);
    m_ycOk = NamedButton(QStringLiteral("BtnYcQueREn"), QStringLiteral("Ok"), edit);
    auto *cancel = NamedButton(QStringLiteral("YcCancel"), QStringLiteral("Cancel"), edit);
    auto *eb = new QHBoxLayout;
    eb->addWidget(m_ycOk);
    eb->addWidget(cancel);
    form->addRow(eb);
    m_ycPages->addWidget(edit);

    connect(m_cb1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(m_cb2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    connect(m_grid2, &QTableView::clicked, this, [this](const QModelIndex &i) { DBGrid2CellClick(i.row()); });
    connect(m_ycModify, &QPushButton::clicked, this, [this] { BtnYcModifyClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ycOk, &QPushButton::clicked, this, [this] { BtnYcQueREnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_ycPages->setCurrentIndex(0); });
    // Ok follows whether the edit can be saved; the kind box only says what
    // the channel becomes (asked about at Ok when it changes).
    m_ycNumeric->setToolTip(kKindToolTip);
    // Each change of these fields reruns the whole check, including the database lookup for a
    // taken name.
    for (QLineEdit *e : {m_ycName, m_ycLow, m_ycHigh, m_ycA, m_ycB})
        connect(e, &QLineEdit::textChanged, this, [this] { m_ycOk->setEnabled(ycEditValid()); });
    connect(m_ycName, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
    connect(m_ycHigh, &QLineEdit::textChanged, this, [this] { Edit5Change(); });
    // Leaving the high limit with an invalid value sends the focus back to it.
    connect(m_ycHigh, &QLineEdit::editingFinished, this, [this] {
        if (!ValidHighLimit(m_ycHigh->text()))
            m_ycHigh->setFocus();
    });
    return page;
}

QWidget *TFormDingYiFtu::buildDigitalPage(const QString &w)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // Same two-page stack as the Analog page: 0 lists, 1 edits.
    m_yxPages = named(new QStackedWidget(page), "YxPages");
    v->addWidget(m_yxPages);
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    auto *row = new QHBoxLayout;
    m_cb3 = named(new QComboBox(list), "ComboBox3");
    m_cb4 = named(new QComboBox(list), "ComboBox4");
    row->addWidget(new QLabel(QStringLiteral("Station"), list));
    row->addWidget(m_cb3, 1);
    row->addWidget(new QLabel(QStringLiteral("%1 Name").arg(w), list));
    row->addWidget(m_cb4, 1);
    lv->addLayout(row);
    QStringList titles = kYxFields;
    titles[2] = QStringLiteral("%1 Name").arg(w);
    m_grid1 = DataGrid(QStringLiteral("DBGrid1"), m_data.YxTable, kYxFields, titles, list);
    lv->addWidget(m_grid1, 1);
    auto *buttons = new QHBoxLayout;
    m_yxModify = NamedButton(QStringLiteral("BtnYxModify"), QStringLiteral("Modify"), list);
    auto *close = NamedButton(QStringLiteral("BtnYxClose"), QStringLiteral("Close"), list);
    buttons->addWidget(m_yxModify);
    buttons->addWidget(close);
    lv->addLayout(buttons);
    m_yxPages->addWidget(list);

    auto *edit = new QGroupBox(QStringLiteral("Information For Digital"));
    auto *form = new QFormLayout(edit);
    m_yxName = lineEdit("Edit9", kPointNameMax, edit);
    m_yxMeaning = lineEdit("Edit10", 20, edit);
    m_alarm = named(new QCheckBox(QStringLiteral("Alarm"), edit), "CheckBoxAlarm");
    m_control = named(new QCheckBox(QStringLiteral("RemoteControl"), edit), "CheckBoxControl");
    m_sound = named(new QCheckBox(QStringLiteral("Sound"), edit), "CheckBoxSound");
    form->addRow(QStringLiteral("Point"), m_yxName);
    form->addRow(QStringLiteral("Explain"), m_yxMeaning);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_alarm);
    checks->addWidget(m_control);
    checks->addWidget(m_sound);
    form->addRow(checks);
    m_alarmKind = radioGroup("RadioGroupAlarmState", QStringLiteral("Alarm State"),
                             {"From off to on", "From on to off", "Both"}, edit, form);
    m_touchKind =
        radioGroup("RadioGroupContact", QStringLiteral("Contact"), {"Normal Open", "Normal Close"}, edit, form);
    m_video = radioGroup("RadioGroupVideo", QStringLiteral("Video"), {"None", "On", "Off"}, edit, form);
    m_soundOn = named(new QSpinBox(edit), "SpinEditSoundOn");
    m_soundOff = named(new QSpinBox(edit), "SpinEditSoundOff");
    m_saveDays = named(new QSpinBox(edit), "SpinEditSaveDays");
    // The whole int range except its lowest value.
    for (QSpinBox *s : {m_soundOn, m_soundOff, m_saveDays})
        s->setRange(-2147483647, 2147483647);
    // 30 is what the form shows before a row is loaded; Modify overwrites it.
    m_saveDays->setValue(30);
    form->addRow(QStringLiteral("SoundOnAddress"), m_soundOn);
    form->addRow(QStringLiteral("SoundOffAddress"), m_soundOff);
    form->addRow(QStringLiteral("Save days:"), m_saveDays);
    auto *colours = new QGroupBox(QStringLiteral("AlarmColor"), edit);
    auto *cl = new QHBoxLayout(colours);
    m_normalColor = NamedButton(QStringLiteral("Panel1"), QStringLiteral("NormalColor"), colours);
    m_alarmColor = NamedButton(QStringLiteral("Panel2"), QStringLiteral("AlarmColor "), colours);
    cl->addWidget(m_normalColor);
    cl->addWidget(m_alarmColor);
    form->addRow(colours);
    m_yxNumeric = named(new QCheckBox(QStringLiteral("Digital"), edit), "cbYxNumeric");
    form->addRow(m_yxNumeric);
    m_yxOk = NamedButton(QStringLiteral("BitYxQueRen"), QStringLiteral("Ok"), edit);
    auto *cancel = NamedButton(QStringLiteral("BtnYxCancel"), QStringLiteral("Cancel"), edit);
    auto *eb = new QHBoxLayout;
    eb->addWidget(m_yxOk);
    eb->addWidget(cancel);
    form->addRow(eb);
    m_yxPages->addWidget(edit);

    // Converts the stored colour to a QColor and back in the same byte order as paintPanel; a
    // cancelled colour dialog returns an invalid colour and leaves the value as it was.
    auto chooser = [this](QPushButton *panel, quint32 *colour) {
        const QColor start(int(*colour & 0xFF), int((*colour >> 8) & 0xFF), int((*colour >> 16) & 0xFF));
        const QColor c = QColorDialog::getColor(start, this);
        if (!c.isValid())
            return;
        *colour = quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
        paintPanel(panel, *colour);
    };
    // The chooser lambda is captured by copy, the colour field through this.
    connect(m_normalColor, &QPushButton::clicked, this, [=, this] { chooser(m_normalColor, &m_normal); });
    connect(m_alarmColor, &QPushButton::clicked, this, [=, this] { chooser(m_alarmColor, &m_alarmC); });
    connect(m_cb3, &QComboBox::currentIndexChanged, this, [this] { ComboBox3Change(); });
    connect(m_cb4, &QComboBox::currentIndexChanged, this, [this] { ComboBox4Change(); });
    connect(m_grid1, &QTableView::clicked, this, [this](const QModelIndex &i) { DBGrid1CellClick(i.row()); });
    connect(m_yxModify, &QPushButton::clicked, this, [this] { BtnYxModifyClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yxOk, &QPushButton::clicked, this, [this] { BitYxQueRenClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_yxPages->setCurrentIndex(0); });
    m_yxNumeric->setToolTip(kKindToolTip);
    connect(m_yxName, &QLineEdit::textChanged, this, [this] { m_yxOk->setEnabled(yxEditValid()); });
    connect(m_yxName, &QLineEdit::editingFinished, this, [this] { Edit9Exit(); });
    return page;
}

QWidget *TFormDingYiFtu::buildBlocksPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    m_cb8 = named(new QComboBox(page), "ComboBox8");
    m_cb9 = named(new QComboBox(page), "ComboBox9");
    m_read = NamedButton(QStringLiteral("Butreadblocks"), QStringLiteral("Read blocks"), page);
    row->addWidget(m_cb8, 1);
    row->addWidget(m_cb9, 1);
    row->addWidget(m_read);
    v->addLayout(row);
    m_list = named(new QListWidget(page), "ListBox1");
    v->addWidget(m_list, 1);
    auto *q = new QHBoxLayout;
    // The labels are kept so they can be enabled and disabled together with the quotiety edit.
    for (const char *t : {"Quotiety", "Qel analog input 0--10v ,", "if the max value is 100 then the Quotiety is 10."})
        m_quotietyLabels << new QLabel(QLatin1String(t), page);
    m_edit15 = named(new QLineEdit(page), "Edit15");
    // digits, one '.', one '-'
    m_edit15->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), m_edit15));
    q->addWidget(m_quotietyLabels[0]);
    q->addWidget(m_edit15);
    v->addLayout(q);
    v->addWidget(m_quotietyLabels[1]);
    v->addWidget(m_quotietyLabels[2]);
    connect(m_cb8, &QComboBox::currentIndexChanged, this, [this] { ComboBox8Change(); });
    connect(m_cb9, &QComboBox::currentIndexChanged, this, [this] { ComboBox9Change(); });
    connect(m_read, &QPushButton::clicked, this, [this] { ButreadblocksClick(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(m_edit15, &QLineEdit::textChanged, this, [this] { Edit15Change(); });
    return page;
}

void TFormDingYiFtu::FormShow()
{
    // Each showing starts on the first tab and on the list pages.
    m_tabs->setCurrentIndex(0);
    m_ycPages->setCurrentIndex(0);
    m_yxPages->setCurrentIndex(0);
    const QStringList stations = m_store.stationNames();
    for (QComboBox *cb : {m_cb1, m_cb3, m_cb8}) {
        // Signals are blocked while the station lists refill, so the change handlers run once
        // each, explicitly, at the end.
        const QSignalBlocker block(cb);
        cb->clear();
        cb->addItems(stations);
        cb->setCurrentIndex(stations.isEmpty() ? -1 : 0);
    }
    m_list->clear();
    m_list->setEnabled(false);
    {
        // Blocked so clearing the quotiety does not reach Edit15Change.
        const QSignalBlocker block(m_edit15);
        m_edit15->clear();
    }
    m_edit15->setEnabled(false);
    for (QLabel *l : m_quotietyLabels)
        l->setEnabled(false);
    // Each call fills its unit list and then refreshes its grid or block list.
    ComboBox1Change();
    ComboBox3Change();
    ComboBox8Change();
}

void TFormDingYiFtu::fillUnits(QComboBox *station, QComboBox *units, QList<int> *addresses)
{
    // Signals are blocked so the caller runs its unit handler once, after the list is complete.
    const QSignalBlocker block(units);
    units->clear();
    if (addresses)
        addresses->clear();
    // Units are the FtuTable rows whose Station equals the station list's text, in query order.
    for (const QVariantMap &r :
         m_db.rows(QStringLiteral("FtuTable"), QStringLiteral("Station = ?"), {station->currentText()})) {
        units->addItem(r.value(QStringLiteral("FtuName")).toString());
        if (addresses)
            *addresses << (r.value(QStringLiteral("FtuAddress")).toInt() & 0xFF);
    }
    // The first unit is chosen, or none when the station has no units.
    units->setCurrentIndex(units->count() > 0 ? 0 : -1);
}

void TFormDingYiFtu::refreshGrid(bool analog)
{
    DataTable *t = analog ? m_data.YcTable : m_data.YxTable;
    QTableView *grid = analog ? m_grid2 : m_grid1;
    t->open();
    // Detaching first makes the view take the reopened table again, since setting the model it
    // already holds is ignored.
    grid->setModel(nullptr);
    grid->setModel(t);
    QStringList titles = analog ? kYcFields : kYxFields;
    titles[analog ? 1 : 2] = QStringLiteral("%1 Name").arg(m_store.texts().unitWord);
    // Columns and titles are applied again for the new model.
    ShowGridFields(grid, t, analog ? kYcFields : kYxFields, titles);
}

void TFormDingYiFtu::filterPoints(bool analog)
{
    QComboBox *station = analog ? m_cb1 : m_cb3;
    QComboBox *unit = analog ? m_cb2 : m_cb4;
    DataTable *t = analog ? m_data.YcTable : m_data.YxTable;
    // Both the station and the unit text must match.
    t->setFilterEquals(
        {{QStringLiteral("Station"), station->currentText()}, {QStringLiteral("FtuName"), unit->currentText()}});
    refreshGrid(analog);
    (analog ? m_ycModify : m_yxModify)->setEnabled(false);
}

void TFormDingYiFtu::ComboBox1Change()
{
    // A new station refills the units, and the unit handler then filters the grid.
    fillUnits(m_cb1, m_cb2, nullptr);
    ComboBox2Change();
}

void TFormDingYiFtu::ComboBox2Change()
{
    filterPoints(true);
}

void TFormDingYiFtu::ComboBox3Change()
{
    fillUnits(m_cb3, m_cb4, nullptr);
    ComboBox4Change();
}

void TFormDingYiFtu::ComboBox4Change()
{
    filterPoints(false);
}

void TFormDingYiFtu::ComboBox8Change()
{
    // The addresses are kept for the Read blocks button.
    fillUnits(m_cb8, m_cb9, &m_blockAddresses);
    ComboBox9Change();
}

void TFormDingYiFtu::ComboBox9Change()
{
    // The list of another unit's blocks is cleared; reading is allowed only with a unit chosen and
    // no read in progress.
    m_list->clear();
    m_read->setEnabled(m_cb9->currentIndex() >= 0 && !m_reading);
}

void TFormDingYiFtu::DBGrid2CellClick(int row)
{
    // The row's Index field is kept, not the row number; a row outside the table gives -1.
    m_ycIndex = row >= 0 && row < m_data.YcTable->rowCount()
                    ? m_data.YcTable->record(row).value(QStringLiteral("Index")).toInt()
                    : -1;
    m_ycModify->setEnabled(m_ycIndex >= 0);
}

void TFormDingYiFtu::DBGrid1CellClick(int row)
{
    m_yxIndex = row >= 0 && row < m_data.YxTable->rowCount()
                    ? m_data.YxTable->record(row).value(QStringLiteral("Index")).toInt()
                    : -1;
    m_yxModify->setEnabled(m_yxIndex >= 0);
}

void TFormDingYiFtu::BtnYcModifyClick()
{
    // The row is read again from the database by Index rather than from the grid; no matching row
    // does nothing.
    const QList<QVariantMap> rows = m_db.rows(QStringLiteral("YcTable"), QStringLiteral("\"Index\" = ?"), {m_ycIndex});
    if (rows.isEmpty())
        return;
    const QVariantMap &r = rows.front();
    // Station and unit are kept for the duplicate-name check.
    m_ycStation = r.value("Station").toString();
    m_ycUnit = r.value("FtuName").toString();
    m_ycPages->setCurrentIndex(1);
    m_ycName->setFocus();
    m_ycName->setText(r.value("Point").toString());
    m_ycProperty->setText(r.value("Property").toString());
    m_ycUnitText->setText(r.value("Unit").toString());
    m_ycLow->setText(RealText(r.value("AlarmLowLimit").toDouble()));
    m_ycHigh->setText(RealText(r.value("AlarmUpLimit").toDouble()));
    m_ycQuotiety->setText(RealText(r.value("Quotiety").toDouble()));
    m_ycA->setText(RealText(r.value("Quotiety_A").toDouble()));
    m_ycB->setText(RealText(r.value("Quotiety_B").toDouble()));
    // Every flag other than "Yx", an empty one included, counts as analog.
    m_ycWasAnalog = r.value("YxYcFlag").toString() != QLatin1String("Yx");
    m_ycNumeric->setChecked(m_ycWasAnalog);
    m_ycOk->setEnabled(ycEditValid());
}

void TFormDingYiFtu::BtnYxModifyClick()
{
    const QList<QVariantMap> rows = m_db.rows(QStringLiteral("YxTable"), QStringLiteral("\"Index\" = ?"), {m_yxIndex});
    if (rows.isEmpty())
        return;
    const QVariantMap &r = rows.front();
    m_yxStation = r.value("Station").toString();
    m_yxUnit = r.value("FtuName").toString();
    m_yxPages->setCurrentIndex(1);
    m_yxName->setFocus();
    m_yxName->setText(r.value("Point").toString());
    m_yxMeaning->setText(r.value("AlarmMeaning").toString());
    m_alarm->setChecked(r.value("AlarmEnabled").toBool());
    m_control->setChecked(r.value("ControlEnabled").toBool());
    m_sound->setChecked(r.value("SoundEnabled").toBool());
    // An id with no button (a stored value out of range) unchecks the group; exclusivity is lifted
    // briefly because an exclusive group does not let its checked button be unchecked.
    auto check = [](QButtonGroup *g, int id) {
        if (QAbstractButton *b = g->button(id)) {
            b->setChecked(true);
        } else if (QAbstractButton *c = g->checkedButton()) {
            g->setExclusive(false);
            c->setChecked(false);
            g->setExclusive(true);
        }
    };
    check(m_video, r.value("AlarmLevel").toInt());
    check(m_alarmKind, r.value("AlarmKind").toInt());
    check(m_touchKind, r.value("TouchKind").toInt());
    // Colours use the byte order of paintPanel.
    m_normal = quint32(r.value("NormalColor").toInt());
    m_alarmC = quint32(r.value("AlarmColor").toInt());
    paintPanel(m_normalColor, m_normal);
    paintPanel(m_alarmColor, m_alarmC);
    m_soundOn->setValue(r.value("SoundOnAddress").toInt());
    m_soundOff->setValue(r.value("SoundOffAddress").toInt());
    m_saveDays->setValue(r.value("SaveDays").toInt());
    // Every flag other than "Yc" counts as digital.
    m_yxWasDigital = r.value("YxYcFlag").toString() != QLatin1String("Yc");
    m_yxNumeric->setChecked(m_yxWasDigital);
    m_yxOk->setEnabled(yxEditValid());
}

bool TFormDingYiFtu::ycEditValid() const
{
    // Invalid when the name is blank or the high limit is refused, when low, A or B does not parse
    // (ParseReal throws ScadaError), or when the name is taken in the same station and unit by
    // another row than m_ycIndex.
    if (m_ycName->text().trimmed().isEmpty() || !ValidHighLimit(m_ycHigh->text()))
        return false;
    for (const QLineEdit *e : {m_ycLow, m_ycA, m_ycB}) {
        try {
            ParseReal(e->text());
        } catch (const ScadaError &) {
            return false;
        }
    }
    return !m_store.pointNameTaken(QStringLiteral("YcTable"), m_ycStation, m_ycUnit, m_ycName->text(), m_ycIndex);
}

bool TFormDingYiFtu::yxEditValid() const
{
    // Valid with a non-blank name not used by another row of the same station and unit.
    return !m_yxName->text().trimmed().isEmpty() &&
           !m_store.pointNameTaken(QStringLiteral("YxTable"), m_yxStation, m_yxUnit, m_yxName->text(), m_yxIndex);
}

bool TFormDingYiFtu::confirmKindChange(const QString &point, const QString &unit, bool toAnalog)
{
    // Yes returns true; toAnalog decides which kind is named as the old one and which as the new.
    return m_prompt.yesNo(
        QStringLiteral("%1 of %2 changes from %3 to %4. The unit's channel mask changes with it, so the unit's "
                       "replies will be checked against the new mask: unless the unit itself is set up the same "
                       "way, every reply it sends is rejected and its values and events are no longer recorded.\n\n"
                       "Change the channel to %4?")
            .arg(point, unit, toAnalog ? QStringLiteral("digital") : QStringLiteral("analog"),
                 toAnalog ? QStringLiteral("analog") : QStringLiteral("digital")));
}

void TFormDingYiFtu::BtnYcQueREnClick()
{
    // Checked again here, since the button can be reached without a fresh text change.
    if (!ycEditValid())
        return;
    AnalogFields f{m_ycName->text(), m_ycProperty->text(), m_ycUnitText->text(), m_ycLow->text(),
                   m_ycHigh->text(), m_ycQuotiety->text(), m_ycA->text(),        m_ycB->text()};
    f.analog = m_ycNumeric->isChecked();
    // Only a change of kind is asked about; "No" keeps the edit page as it is.
    if (f.analog != m_ycWasAnalog && !confirmKindChange(f.point, m_ycUnit, f.analog))
        return; // the edit view stays as it is
    // A refusal shows its message, focuses the name and disables Ok until the next edit; a write
    // failure shows the generic text and keeps Ok enabled for another try.
    try {
        m_store.saveAnalogPoint(m_ycIndex, f);
    } catch (const ConfigRefusal &r) {
        m_prompt.information(r.message());
        m_ycName->setFocus();
        m_ycOk->setEnabled(false);
        return;
    } catch (const PartnerWriteError &) {
        m_prompt.information(ConfigTexts::saveFailed());
        return; // the edit view stays
    }
    // After a save both grids are reloaded and the list page is shown.
    m_ycPages->setCurrentIndex(0);
    refreshGrid(true);
    refreshGrid(false);
}

void TFormDingYiFtu::BitYxQueRenClick()
{
    if (!yxEditValid())
        return;
    DigitalFields f;
    f.point = m_yxName->text();
    f.digital = m_yxNumeric->isChecked();
    // The kind is asked about before the other fields are read; the confirmation takes "to analog"
    // as the opposite of digital.
    if (f.digital != m_yxWasDigital && !confirmKindChange(f.point, m_yxUnit, !f.digital))
        return;
    f.meaning = m_yxMeaning->text();
    f.alarmEnabled = m_alarm->isChecked();
    f.controlEnabled = m_control->isChecked();
    f.soundEnabled = m_sound->isChecked();
    // checkedId is -1 with no button checked, which is stored as 0.
    f.alarmKind = std::max(0, m_alarmKind->checkedId());
    f.touchKind = std::max(0, m_touchKind->checkedId());
    f.alarmLevel = std::max(0, m_video->checkedId());
    f.soundOn = m_soundOn->value();
    f.soundOff = m_soundOff->value();
    f.saveDays = m_saveDays->value();
    f.normalColor = m_normal;
    f.alarmColor = m_alarmC;
    try {
        m_store.saveDigitalPoint(m_yxIndex, f);
    } catch (const ConfigRefusal &r) {
        m_prompt.information(r.message());
        m_yxName->setFocus();
        m_yxOk->setEnabled(false);
        return;
    } catch (const PartnerWriteError &) {
        m_prompt.information(ConfigTexts::saveFailed());
        return;
    }
    m_yxPages->setCurrentIndex(0);
    refreshGrid(false);
    refreshGrid(true);
}

void TFormDingYiFtu::Edit1Exit()
{
    // Only while the edit page is shown; leaving the box elsewhere does not warn.
    if (m_ycPages->currentIndex() != 1)
        return;
    // A taken name is reported and Ok stays off until the next change makes the edit valid.
    if (m_store.pointNameTaken(QStringLiteral("YcTable"), m_ycStation, m_ycUnit, m_ycName->text(), m_ycIndex)) {
        m_prompt.information(ConfigTexts::pointExists());
        m_ycOk->setEnabled(false);
    }
}

void TFormDingYiFtu::Edit9Exit()
{
    if (m_yxPages->currentIndex() != 1)
        return;
    if (m_store.pointNameTaken(QStringLiteral("YxTable"), m_yxStation, m_yxUnit, m_yxName->text(), m_yxIndex)) {
        m_prompt.information(ConfigTexts::pointExists());
        m_yxOk->setEnabled(false);
    }
}

void TFormDingYiFtu::Edit5Change()
{
    // The quotiety changes only when QuotietyFromHighLimit returns a value; otherwise the old text
    // stays.
    if (const auto q = QuotietyFromHighLimit(m_ycHigh->text()))
        m_ycQuotiety->setText(*q);
}

int TFormDingYiFtu::selectedBlockUnit() const
{
    // the block lists are those of the first station, by unit position
    if (m_cb8->currentIndex() != 0)
        return -1;
    return m_cb9->currentIndex();
}

void TFormDingYiFtu::ButreadblocksClick()
{
    // No unit, no choice, or a read in progress does nothing.
    if (m_cb9->count() == 0 || m_cb9->currentIndex() < 0 || m_reading)
        return;
    // The address of the chosen unit; value() gives 0 past the end of the list.
    const int address = m_blockAddresses.value(m_cb9->currentIndex());
    // The flag stays set until programRead or readFailed; meanwhile reject and closeEvent refuse
    // to end the dialog.
    m_reading = true;
    m_read->setEnabled(false);
    if (readBlocks)
        readBlocks(address, selectedBlockUnit());
}

void TFormDingYiFtu::programRead(int unitPosition, const QStringList &lines, const TBlocks &blocks)
{
    m_reading = false;
    m_read->setEnabled(m_cb9->currentIndex() >= 0);
    // A position of -1 shows the lines without keeping the blocks, so ListBox1Click then finds no
    // record to edit.
    if (unitPosition >= 0) {
        // The store grows to hold the position; positions below it that were never read stay
        // empty.
        if (m_blocks.size() <= size_t(unitPosition))
            m_blocks.resize(size_t(unitPosition) + 1);
        m_blocks[size_t(unitPosition)] = blocks;
    }
    m_list->clear();
    m_list->addItems(lines);
    m_list->setEnabled(true);
}

void TFormDingYiFtu::readFailed()
{
    m_reading = false;
    // Reading is allowed again when a unit is chosen; the list keeps what it showed.
    m_read->setEnabled(m_cb9->currentIndex() >= 0);
}

void TFormDingYiFtu::ListBox1Click()
{
    {
        // The quotiety is first reset to 1.0 and disabled, so any row that is not an analog
        // comparator leaves it that way.
        const QSignalBlocker block(m_edit15);
        m_edit15->setText(QStringLiteral("1.0"));
    }
    m_edit15->setEnabled(false);
    for (QLabel *l : m_quotietyLabels)
        l->setEnabled(false);
    const int unit = selectedBlockUnit();
    const int row = m_list->currentRow();
    // The chosen row must exist both as a kept unit and as a block of that unit.
    if (unit < 0 || row < 0 || size_t(unit) >= m_blocks.size() || size_t(row) >= m_blocks[size_t(unit)].size())
        return;
    const TBlockRec &b = m_blocks[size_t(unit)][size_t(row)];
    if (b.type != kAnalogComparator)
        return;
    {
        const QSignalBlocker block(m_edit15);
        // A timeUnit within 0.001 of zero shows as 1.0: 0.0005 shows 1.0, 2.5 shows 2.5.
        m_edit15->setText(std::fabs(b.timeUnit) < 0.001f ? QStringLiteral("1.0") : RealText(b.timeUnit));
    }
    m_edit15->setEnabled(true);
    for (QLabel *l : m_quotietyLabels)
        l->setEnabled(true);
}

void TFormDingYiFtu::Edit15Change()
{
    const int unit = selectedBlockUnit();
    const int row = m_list->currentRow();
    // Typing only counts for an enabled box over an existing kept block.
    if (!m_edit15->isEnabled() || unit < 0 || row < 0 || size_t(unit) >= m_blocks.size() ||
        size_t(row) >= m_blocks[size_t(unit)].size())
        return;
    bool ok = false;
    const double v = QLocale::c().toDouble(m_edit15->text(), &ok);
    if (!ok)
        return; // an incomplete number ("-", ".") is not stored
    // The value goes into the kept blocks only; near-zero input is stored as 1.0: "0" becomes 1.0
    // and "2.5" stays 2.5.
    m_blocks[size_t(unit)][size_t(row)].timeUnit = std::fabs(v) < 0.001 ? 1.0f : float(v);
}

void TFormDingYiFtu::closeEvent(QCloseEvent *e)
{
    // While a read is in progress the window refuses to close.
    if (m_reading) {
        e->ignore();
        return;
    }
    // All five tables are closed before the dialog closes.
    for (DataTable *t : {m_data.MainTable, m_data.FtuTable, m_data.YcTable, m_data.YxTable, m_data.YmTable})
        t->close();
    QDialog::closeEvent(e);
}

void TFormDingYiFtu::reject()
{
    // Escape and the Close buttons do nothing during a read.
    if (m_reading)
        return;
    QDialog::reject();
}

} // namespace scada
