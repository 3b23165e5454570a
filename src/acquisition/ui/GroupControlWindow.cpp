/*
 * Edits the batch for group control. FormShow rebuilds the unit list from the database each time
 * the window is shown. Opening a checked unit loads its outputs into the point panels, and the
 * panels and boxes then write straight into that unit's enable and state strings in m_units.
 * m_saved tracks unsaved edits, save writes both ini files, and Send saves first and then queues
 * the send handler. Panel colours come from controlcolor.set and are remembered in m_panelColours,
 * because the toggle logic compares against them.
 */
#include "acquisition/ui/GroupControlWindow.h"

#include "common/Colour.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace scada {

namespace {
// Flags are kept as the strings "1" and "0" inside QelGroupUnit. Any other value counts as not yet
// set and is normalised when the unit is opened.
const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

QString styleFor(uint32_t colour)
{
    // A flat button draws no background of its own, and a button's native
    // frame covers a bare background colour: the panel is styled whole, in
    // every state (a disabled output keeps showing its colour).
    return QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }")
        .arg(toQColor(colour).name());
}
} // namespace

TFormQelGroupControl::TFormQelGroupControl(Database &db, Prompt &prompt, const QString &programDir,
                                           const QString &unitWord, QWidget *parent)
    : QDialog(parent), m_db(db), m_prompt(prompt), m_programDir(programDir), m_unitWord(unitWord)
{
    setObjectName(QStringLiteral("FormQelGroupControl"));
    auto *menu = new QMenuBar(this);
    QMenu *options = menu->addMenu(QStringLiteral("Options"));
    QAction *colours = options->addAction(QStringLiteral("Set Control color "));
    colours->setObjectName(QStringLiteral("SetControlcolor1"));
    connect(colours, &QAction::triggered, this, &TFormQelGroupControl::SetControlcolor1Click);

    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("LabelTitle"));
    auto *listBox = new QGroupBox(this);
    listBox->setObjectName(QStringLiteral("GroupBoxList"));
    m_list = new QListWidget(listBox);
    m_list->setObjectName(QStringLiteral("clbQelName"));
    m_list->setToolTip(QStringLiteral("Click to Check Box"));
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_list);
    // Both a click and a change of check state reach clbQelNameClick. m_filling suppresses the
    // itemChanged calls that FormShow causes while it adds items and sets them unchecked.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { clbQelNameClick(m_list->row(item)); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            clbQelNameClick(m_list->row(item));
    });

    auto *info = new QGroupBox(this);
    info->setObjectName(QStringLiteral("GroupBoxInfo"));
    auto *general = new QGroupBox(QStringLiteral("General"), info);
    general->setObjectName(QStringLiteral("GroupBoxGeneral"));
    auto *nameLabel = new QLabel(general);
    nameLabel->setObjectName(QStringLiteral("LabelNameCaption"));
    m_name = new QLabel(general);
    m_name->setObjectName(QStringLiteral("LabelName"));
    m_address = new QLabel(general);
    m_address->setObjectName(QStringLiteral("LabelAddress"));
    m_type = new QLabel(general);
    m_type->setObjectName(QStringLiteral("LabelType"));
    m_currentPoint = new QLabel(general);
    m_currentPoint->setObjectName(QStringLiteral("LabelCurrentPoint"));
    auto *g = new QGridLayout(general);
    g->addWidget(nameLabel, 0, 0);
    g->addWidget(m_name, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Address:"), general), 1, 0);
    g->addWidget(m_address, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Type:"), general), 2, 0);
    g->addWidget(m_type, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Current Point:"), general), 3, 0);
    g->addWidget(m_currentPoint, 3, 1);

    m_outputArea = new QGroupBox(QStringLiteral("Point Setting"), info);
    m_outputArea->setObjectName(QStringLiteral("GroupBoxPoints"));
    // These filters drive the point name display in eventFilter. Entering a panel or box shows its
    // output's name, and leaving the area clears all names.
    m_outputArea->installEventFilter(this);
    auto *pg = new QGridLayout(m_outputArea);
    // All kGroupMaxOutputs columns are built once here. clbQelNameClick hides the columns beyond
    // the opened unit's output count.
    for (int k = 0; k < kGroupMaxOutputs; ++k) {
        m_pointNames[size_t(k)] = new QLabel(m_outputArea);
        m_pointNames[size_t(k)]->setObjectName(QStringLiteral("LabelPoint%1").arg(k + 1));
        m_panels[size_t(k)] = new QPushButton(m_outputArea);
        m_panels[size_t(k)]->setObjectName(QStringLiteral("Point%1").arg(k + 1));
        m_panels[size_t(k)]->setAutoFillBackground(true);
        m_panels[size_t(k)]->setMinimumSize(40, 28);
        m_panels[size_t(k)]->installEventFilter(this);
        m_boxes[size_t(k)] = new QCheckBox(m_outputArea);
        m_boxes[size_t(k)]->setObjectName(QStringLiteral("CheckBox%1").arg(k + 1));
        m_boxes[size_t(k)]->installEventFilter(this);
        // k is captured by value, so each column's handlers pass their own output index.
        connect(m_panels[size_t(k)], &QPushButton::clicked, this, [this, k] { Point1Click(k); });
        connect(m_boxes[size_t(k)], &QCheckBox::clicked, this, [this, k] { CheckBox1Click(k); });
        pg->addWidget(m_pointNames[size_t(k)], 0, k);
        pg->addWidget(m_panels[size_t(k)], 1, k);
        pg->addWidget(m_boxes[size_t(k)], 2, k, Qt::AlignHCenter);
    }
    auto *legend = new QHBoxLayout;
    legend->addWidget(new QLabel(QStringLiteral("From Off to On"), m_outputArea));
    legend->addWidget(new QLabel(QStringLiteral("From On to Off"), m_outputArea));
    pg->addLayout(legend, 3, 0, 1, kGroupMaxOutputs);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(general);
    infoLayout->addWidget(m_outputArea);

    m_btnSend = new QPushButton(QStringLiteral("Send"), this);
    m_btnSend->setObjectName(QStringLiteral("btnSend"));
    m_btnSave = new QPushButton(QStringLiteral("Save"), this);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnSave->setToolTip(QStringLiteral("Save Config to File"));
    m_btnClear = new QPushButton(QStringLiteral("Clear"), this);
    m_btnClear->setObjectName(QStringLiteral("btnClear"));
    m_btnClear->setToolTip(QStringLiteral("Clear Config"));
    m_btnClose = new QPushButton(QStringLiteral("Close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnClose->setToolTip(QStringLiteral("Close"));
    connect(m_btnSend, &QPushButton::clicked, this, &TFormQelGroupControl::btnSendClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TFormQelGroupControl::btnSaveClick);
    connect(m_btnClear, &QPushButton::clicked, this, &TFormQelGroupControl::btnClearClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_btnSend, m_btnSave, m_btnClear, m_btnClose})
        buttons->addWidget(b);

    auto *body = new QHBoxLayout;
    body->addWidget(listBox);
    body->addWidget(info, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(title);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // Captions with the unit word.
    setWindowTitle(QStringLiteral("Control for %1 Group").arg(m_unitWord));
    title->setText(QStringLiteral("Control for %1 Group").arg(m_unitWord));
    listBox->setTitle(QStringLiteral("Valid %1(s)").arg(m_unitWord));
    info->setTitle(QStringLiteral("%1 Infomation").arg(m_unitWord));
    nameLabel->setText(QStringLiteral("%1 Name:").arg(m_unitWord));
    m_btnSend->setToolTip(QStringLiteral("Send data to %1").arg(m_unitWord));

    // The colours are loaded once per window. SetControlcolor1Click replaces them and saves them.
    m_colours = LoadControlColours(QDir(m_programDir).filePath(QStringLiteral("controlcolor.set")));
}

void TFormQelGroupControl::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFormQelGroupControl::paintPanel(int output, uint32_t colour)
{
    // The colour is recorded here because Point1Click decides its toggle from the colour last
    // painted, not by reading anything back from the widget.
    m_panelColours[size_t(output)] = colour;
    m_panels[size_t(output)]->setStyleSheet(styleFor(colour));
}

void TFormQelGroupControl::FormShow()
{
    // Everything shown is rebuilt. Edits not saved before the window was hidden are dropped along
    // with the previous unit list.
    m_saved = true;
    m_current = -1;
    m_filling = true;
    m_list->clear();
    // The output area stays disabled until a checked unit is opened.
    m_outputArea->setEnabled(false);
    for (QLabel *l : {m_name, m_address, m_type, m_currentPoint})
        l->clear();
    for (int k = 0; k < kGroupMaxOutputs; ++k) {
        paintPanel(k, m_colours.off);
        m_pointNames[size_t(k)]->clear();
    }
    m_units = BuildQelGroupList(m_db);
    for (const QelGroupUnit &u : std::as_const(m_units)) {
        auto *item = new QListWidgetItem(u.name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_filling = false;
    updateSend();
}

void TFormQelGroupControl::updateSend()
{
    // Send is enabled only while at least one unit in m_units is checked.
    bool any = false;
    for (const QelGroupUnit &u : std::as_const(m_units))
        any = any || u.checked;
    m_btnSend->setEnabled(any);
}

void TFormQelGroupControl::clbQelNameClick(int row)
{
    // This rejects row -1, which QListWidget::row returns for an item not in the list.
    if (row < 0 || row >= m_units.size())
        return;
    m_saved = false;
    // Opening a unit first disables the area, and only a checked unit enables it again. Unchecking
    // a unit therefore keeps its stored flags but makes them uneditable.
    m_outputArea->setEnabled(false);
    QelGroupUnit &u = m_units[row];
    u.checked = m_list->item(row)->checkState() == Qt::Checked;
    m_current = row;
    if (u.checked) {
        u.visited = 1;
        m_outputArea->setEnabled(true);
        m_name->setText(u.name);
        m_address->setText(QString::number(u.address));
        // A unit with 4 outputs is labelled "10 Points", and any other count "20 Points".
        m_type->setText(u.outputs == 4 ? QStringLiteral("10 Points") : QStringLiteral("20 Points"));
        for (int k = 0; k < kGroupMaxOutputs; ++k) {
            const bool shown = k < u.outputs;
            m_panels[size_t(k)]->setVisible(shown);
            m_boxes[size_t(k)]->setVisible(shown);
            m_pointNames[size_t(k)]->setVisible(shown);
            m_pointNames[size_t(k)]->clear();
            if (!shown)
                continue;
            // What the window shows is what the files will hold: a flag not
            // yet set takes the value shown for it.
            QString &enable = u.enable[size_t(k)];
            QString &state = u.state[size_t(k)];
            // Example: an empty enable and an empty state both become "1", so a fresh output shows
            // as taking part and on. Only an explicit "0" is kept.
            enable = enable == kZero ? kZero : kOne;
            state = state == kZero ? kZero : kOne;
            const bool enabled = enable == kOne;
            m_boxes[size_t(k)]->setChecked(enabled);
            m_panels[size_t(k)]->setEnabled(enabled);
            // A disabled output is forced to state "0" so that it is painted in the off colour.
            if (!enabled)
                state = kZero;
            paintPanel(k, state == kOne ? m_colours.on : m_colours.off);
        }
    }
    updateSend();
}

void TFormQelGroupControl::showPointName(int output)
{
    // m_current is checked first, so m_units is indexed only after a unit has been opened. output
    // must also be below that unit's count.
    if (m_current < 0 || output < 0 || output >= m_units[m_current].outputs)
        return;
    const QString name = m_units[m_current].outputNames[size_t(output)];
    for (int k = 0; k < kGroupMaxOutputs; ++k)
        m_pointNames[size_t(k)]->setText(k == output ? name : QString());
    m_currentPoint->setText(name);
}

QString TFormQelGroupControl::currentPointText() const
{
    return m_currentPoint->text();
}

void TFormQelGroupControl::Point1Click(int output)
{
    if (m_current < 0 || output < 0 || output >= m_units[m_current].outputs)
        return;
    m_saved = false;
    QString &state = m_units[m_current].state[size_t(output)];
    // Only a panel that is both painted on and holding state "1" turns off. Any disagreement
    // between colour and state resolves to on.
    if (panelColour(output) == m_colours.on && state == kOne) {
        paintPanel(output, m_colours.off);
        state = kZero;
    } else {
        paintPanel(output, m_colours.on);
        state = kOne;
    }
    showPointName(output);
}

void TFormQelGroupControl::CheckBox1Click(int output)
{
    if (m_current < 0 || output < 0 || output >= m_units[m_current].outputs)
        return;
    m_saved = false;
    QelGroupUnit &u = m_units[m_current];
    // By the time clicked fires the box has already toggled, so isChecked gives the new value.
    const bool checked = m_boxes[size_t(output)]->isChecked();
    m_panels[size_t(output)]->setEnabled(checked);
    u.enable[size_t(output)] = checked ? kOne : kZero;
    // Unchecking also clears the state and paints the panel off, the same rule clbQelNameClick
    // applies when opening a unit. Checking the box again leaves the state at "0" until the panel
    // is clicked.
    if (!checked) {
        paintPanel(output, m_colours.off);
        u.state[size_t(output)] = kZero;
    }
}

bool TFormQelGroupControl::save()
{
    // The buttons are disabled during the writes and enabled again afterwards. updateSend then
    // restores Send to its proper state, since the loop switched it on unconditionally.
    for (QPushButton *b : {m_btnSend, m_btnSave, m_btnClear})
        b->setEnabled(false);
    const QDir dir(m_programDir);
    bool ok = SaveQelGroup(dir.filePath(QStringLiteral("QelGroup.ini")), m_units);
    // m_saved is set even when a write fails. The failure is reported through the prompt instead,
    // and the return value tells btnSendClick not to send.
    m_saved = true;
    // ok is on the right of && so SaveQelList runs whatever SaveQelGroup returned.
    ok = SaveQelList(dir.filePath(QStringLiteral("QelList.ini")), m_units) && ok;
    for (QPushButton *b : {m_btnSend, m_btnSave, m_btnClear})
        b->setEnabled(true);
    updateSend();
    if (!ok)
        m_prompt.error(QStringLiteral("Cannot write the batch files in \"%1\".").arg(m_programDir));
    return ok;
}

void TFormQelGroupControl::btnSaveClick()
{
    save();
}

void TFormQelGroupControl::btnSendClick()
{
    // A batch that could not be saved is not sent: the list on disk would
    // not be the one shown.
    if (!save())
        return;
    // The handler is queued, so it runs from the event loop after this click handler returns. It
    // checks m_send again at that point.
    if (m_send)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_send)
                    m_send();
            },
            Qt::QueuedConnection);
}

void TFormQelGroupControl::btnClearClick()
{
    if (!m_prompt.yesNo(QStringLiteral("Clear all current infomation,\rand get the new value when it display next !")))
        return;
    // Only QelGroup.ini is removed. m_saved is set so closeEvent does not offer to save what was
    // just cleared.
    QFile::remove(QDir(m_programDir).filePath(QStringLiteral("QelGroup.ini")));
    m_saved = true;
    close();
}

void TFormQelGroupControl::SetControlcolor1Click()
{
    ControlColours c = m_colours;
    // The dialog edits a copy, so a cancelled dialog leaves m_colours unchanged.
    if (!EditControlColours(this, c, m_colourRun, m_chooser))
        return;
    m_colours = c;
    // The new colours stay in use for this window even when the file cannot be written.
    if (!SaveControlColours(QDir(m_programDir).filePath(QStringLiteral("controlcolor.set")), m_colours))
        m_prompt.error(QStringLiteral("Cannot write \"controlcolor.set\"."));
    // The opened unit is repainted from its state strings, so its panels take the new colours at
    // once.
    if (m_current >= 0)
        for (int k = 0; k < m_units[m_current].outputs; ++k)
            paintPanel(k, m_units[m_current].state[size_t(k)] == kOne ? m_colours.on : m_colours.off);
}

void TFormQelGroupControl::closeEvent(QCloseEvent *e)
{
    // The question is asked only when something changed. Either answer marks the window saved, so
    // a later close does not ask again.
    if (!m_saved && m_prompt.yesNo(QStringLiteral("The Value was modified ,Save it ?")))
        save();
    m_saved = true;
    QDialog::closeEvent(e);
}

bool TFormQelGroupControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        for (int k = 0; k < kGroupMaxOutputs; ++k)
            if (watched == m_panels[size_t(k)] || watched == m_boxes[size_t(k)])
                showPointName(k);
    } else if (event->type() == QEvent::Leave && watched == m_outputArea) {
        for (QLabel *l : m_pointNames)
            l->clear();
        m_currentPoint->clear();
    }
    // Every event is passed on to the base class, so this filter never consumes one.
    return QDialog::eventFilter(watched, event);
}

int MonitorSetBatchCtrlCmdExecute(QWidget *parent, Database &db, Prompt &prompt, const QString &programDir,
                                  std::function<void()> sendBatch, const GroupDialogRunner &run)
{
    TFormQelGroupControl form(db, prompt, programDir, QStringLiteral("QEL"), parent);
    form.setSendHandler(std::move(sendBatch));
    // When run is set it receives the form in place of exec, and its return value is passed back.
    return run ? run(form) : form.exec();
}

} // namespace scada
