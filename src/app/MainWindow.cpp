// Over 600 lines: the layout of the main window (tool bars, menus, panels, status bar) is built here.
#include "app/MainWindow.h"

#include "acquisition/ui/AlarmWindow.h"
#include "acquisition/ui/CommMonitor.h"
#include "acquisition/ui/PortsDialog.h"
#include "app/AboutDialog.h"
#include "app/CommandTable.h"
#include "app/DragFrame.h"
#include "common/Errors.h"
#include "config/ui/DesignerEditors.h"
#include "config/ui/EditorChoosers.h"
#include "config/ui/ObjectEditorForms.h"
#include "gateway/ui/GatewayDialog.h"
#include "history/ExceptionLog.h"
#include "history/Trend.h"
#include "history/ui/HistoryWindows.h"
#include "history/ui/TrendWindow.h"
#include "reports/ui/ReportBrowser.h"
#include "reports/ui/ReportDesigner.h"
#include "store/StoreSetup.h"
#include "users/UserRights.h"
#include "users/ui/UserCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

// The program's resources live in this static library.
static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace scada {

TMainForm::TMainForm(const QString &programDir, Prompt &prompt, QWidget *parent)
    : QMainWindow(parent), m_programDir(programDir), m_prompt(prompt)
{
    initAppResources();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Scada System"));
    m_timers = std::make_unique<QtTimerService>(this);

    m_commands = std::make_unique<CommandTable>(this);
    createMenus();
    createToolBars();
    createCentralArea();
    createFloatingPanels();
    createStatusBar();
    createTimers();
    connectCommands();

    // 1. The communication trace is off (its echo flag lives with the
    //    runtime) and hidden.
    m_memoComm->hide();
    // 2. Branding and unit word; the set-time question from the unit word.
    m_branding = 0;
    m_unitWord = QString::fromLatin1(kUnitWord);
    m_setTimeQuestion = QStringLiteral("Set all %1 time?").arg(m_unitWord);
    // 4. The program directory (file-type registration is the .desktop file
    //    and MIME type installed with the program; no serial control library
    //    needs registering here).
    // 9.-10. The database folder and the database with its missing
    //     start-up tables (a database that cannot be used is named once and
    //     the start goes on); 8. the link, the frame layer and the poll
    //     cycle, reset; 7. the alarm sound and the recorders; the control
    //     commands.
    m_plant = std::make_unique<PlantServices>(m_programDir, m_prompt, *m_timers, m_clock, this);
    m_databaseProblem = m_plant->databaseProblem;
    connectRuntime();
    connectRecording();
    connectControl();
    createAlarms();
    // 11. The live picture (empty until the main picture loads).
    createPicture();
    m_pictureRuntime->setRemoteControl(&m_plant->control->remote());
    m_pictureRuntime->setBlockProgram(&m_plant->control->blocks());
    createConfigWindows();
    RegisterGatewayCommands(action("ToolsGatewayCmd"), m_menuTools, m_programDir, *m_plant->runtime, m_plant->db.get(),
                            m_plant->recorder.get(), &m_plant->control->remote(), *m_timers, m_clock, m_prompt, this);
    connect(m_pictureRuntime.get(), &PictureRuntime::analogTrendRequested, this, [this] { openTrend(false); });
    connect(m_pictureRuntime.get(), &PictureRuntime::unitTrendRequested, this, [this] { openTrend(true); });
    // 11. The user file, the rights of nobody, unit-word captions (the save
    //     period and the picture-sound flag live with the point model and
    //     the sound window).
    EnsureUserFile(m_programDir, m_prompt);
    DisableRightsBoundCommands(this);
    setUnitWordCaptions();
    // 12. Polling may run. (13. The GIF library is the live picture's.)
    m_runMode = 1;
}

TMainForm::~TMainForm()
{
    shutdown();
    // What uses the plant's services goes before them; they go in the
    // reverse order of their making, the timers after them.
    delete m_playSoundForm;
    m_playSoundForm = nullptr;
    m_pictureSoundPlayer.reset();
    m_config.reset();
    m_picture.reset();
    m_pictureRuntime.reset();
    delete m_alarmDock;
    m_alarmDock = nullptr;
    m_alarms.reset();
    m_plant.reset();
}

QAction *TMainForm::action(const QString &name) const
{
    return m_commands->action(name);
}

QAction *TMainForm::proxy(QAction *target, const QString &caption, const QString &hint)
{
    return m_commands->proxy(target, caption, hint);
}

void TMainForm::createMenus()
{
    auto menu = [this](const char *name, const QString &title) {
        auto *m = new QMenu(title, this);
        m->setObjectName(QString::fromLatin1(name));
        m->setToolTipsVisible(true);
        return m;
    };
    m_menuSystem = menu("System1", QStringLiteral("System"));
    m_menuSystem->addAction(action("SysSetTimeCmd"));
    m_menuSystem->addAction(action("SysSetPrintCmd"));
    m_menuSystem->addSeparator();
    m_menuSystem->addAction(action("SysExitCmd"));

    m_menuMonitor = menu("Monitor1", QStringLiteral("Monitor"));
    for (const char *n : {"MonitorClearAlarmCmd", "MonitorDrawToolsCmd", "MonitorDesignStationCmd", "MonitorAddQelCmd",
                          "MonitorDesignQelCmd"})
        m_menuMonitor->addAction(action(n));
    auto hidden = [this](QAction *a) {
        a->setVisible(false);
        m_menuMonitor->addAction(a);
    };
    hidden(proxy(action("MonitorSetVideoCmd"), QStringLiteral("SetVideo")));
    hidden(proxy(action("MonitorDiaplayVideoCmd"), QStringLiteral("DiaplayVideo")));
    m_menuMonitor->addSeparator()->setVisible(false);
    hidden(proxy(action("MonitorCommStateCmd"), QStringLiteral("Communication")));
    m_menuMonitor->addAction(action("SeletedCOMM1"));
    m_menuMonitor->addAction(action("SetBatchCtrl1"));

    m_menuUser = menu("User1", QStringLiteral("User"));
    for (const char *n : {"UserModifyMangerCmd", "UserManageCmd", "UserLoginCmd"})
        m_menuUser->addAction(action(n));
    m_menuUser->addSeparator();
    m_menuUser->addAction(action("UserLogoutCmd"));

    m_menuQuery = menu("Query1", QStringLiteral("Query"));
    QMenu *history = m_menuQuery->addMenu(QStringLiteral("History"));
    history->setObjectName(QStringLiteral("History1"));
    history->addAction(proxy(action("QueryHisYcCmd"), QStringLiteral("Analog")));
    m_menuQuery->addAction(proxy(action("QuerySoeCmd"), QStringLiteral("SOE(Digital)")));

    m_menuReport = menu("Report1", QStringLiteral("Report"));
    m_menuReport->addAction(action("ReportCreateCmd"));
    m_menuReport->addAction(action("ReportBrowseCmd"));

    m_menuTools = menu("Tools1", QStringLiteral("Tools"));
    for (const char *n : {"ToolsSystemItem", "ToolsMointorItem", "ToolsGroupItem", "veiw_ListBox1"})
        m_menuTools->addAction(action(n));
    // The live picture's scale (Ctrl+wheel on the picture does the same).
    QMenu *view = m_menuTools->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    QAction *fit = view->addAction(QStringLiteral("Fit"));
    fit->setObjectName(QStringLiteral("ViewFit"));
    connect(fit, &QAction::triggered, this, [this] {
        if (m_picture)
            m_picture->ZoomToFit();
    });
    QAction *actual = view->addAction(QStringLiteral("Actual size"));
    actual->setObjectName(QStringLiteral("ViewActualSize"));
    connect(actual, &QAction::triggered, this, [this] {
        if (m_picture)
            m_picture->SetZoom(1.0);
    });

    m_menuOptions = menu("Options1", QStringLiteral("Options"));
    m_menuOptions->addAction(action("SetControlColor1"));
    m_menuOptions->menuAction()->setVisible(false);

    m_menuHelp = menu("Help1", QStringLiteral("Help"));
    m_menuHelp->addAction(action("HelpAboutCmd"));
}

void TMainForm::createToolBars()
{
    m_coolBar = new QWidget(this);
    m_coolBar->setObjectName(QStringLiteral("CoolBar1"));
    auto *bands = new QHBoxLayout(m_coolBar);
    bands->setContentsMargins(2, 2, 2, 2);
    bands->setSpacing(6);

    m_animate = new QLabel(m_coolBar);
    m_animate->setObjectName(QStringLiteral("Animate1"));
    m_animate->setFixedSize(40, 40);
    m_animate->setPixmap(windowIcon().pixmap(36, 36));
    bands->addWidget(m_animate);

    auto bar = [this](const char *name) {
        auto *t = new QToolBar(m_coolBar);
        t->setObjectName(QString::fromLatin1(name));
        t->setIconSize(QSize(20, 20));
        t->setMovable(false);
        return t;
    };
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *row1 = new QHBoxLayout;
    auto *row2 = new QHBoxLayout;
    column->addLayout(row1);
    column->addLayout(row2);
    bands->addLayout(column, 1);

    m_toolBarMainMenu = bar("ToolBarMainMenu");
    m_toolBarMainMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QMenu *m : {m_menuSystem, m_menuMonitor, m_menuUser, m_menuQuery, m_menuReport, m_menuTools, m_menuHelp}) {
        auto *b = new QToolButton(m_toolBarMainMenu);
        b->setObjectName(m->objectName() + QStringLiteral("Button"));
        b->setText(m->title());
        b->setMenu(m);
        b->setPopupMode(QToolButton::InstantPopup);
        m_toolBarMainMenu->addWidget(b);
    }
    row1->addWidget(m_toolBarMainMenu);

    m_toolBarPicName = bar("ToolBarPicName");
    auto *caption = new QLabel(QStringLiteral("Current picture"), m_toolBarPicName);
    m_toolBarPicName->addWidget(caption);
    m_pictureName = new QLineEdit(QStringLiteral("Main.pic"), m_toolBarPicName);
    m_pictureName->setObjectName(QStringLiteral("Edit1"));
    m_pictureName->setMinimumWidth(180);
    m_toolBarPicName->addWidget(m_pictureName);
    m_openPicture = new QPushButton(QStringLiteral("..."), m_toolBarPicName);
    m_openPicture->setObjectName(QStringLiteral("Button1"));
    m_openPicture->setFixedWidth(28);
    m_toolBarPicName->addWidget(m_openPicture);
    row1->addWidget(m_toolBarPicName);
    row1->addStretch(1);

    m_toolBarXiTong = bar("ToolBarXiTong");
    for (const char *n : {"SysSetTimeCmd", "SysSetPrintCmd", "", "MonitorClearAlarmCmd", "MonitorCommStateCmd", "",
                          "UserModifyMangerCmd", "UserManageCmd", "UserLoginCmd", "UserLogoutCmd", "", "HelpAboutCmd",
                          "HelpContextCmd"}) {
        if (*n)
            m_toolBarXiTong->addAction(action(n));
        else
            m_toolBarXiTong->addSeparator();
    }
    row2->addWidget(m_toolBarXiTong);

    m_toolBarCeKong = bar("ToolBarCeKong");
    for (const char *n :
         {"MonitorDrawToolsCmd", "MonitorDesignStationCmd", "MonitorAddQelCmd", "MonitorDesignQelCmd",
          "MonitorSetVideoCmd", "MonitorDiaplayVideoCmd", "", "MonitorSetBatchCtrlCmd", "MonitorBatchCtrlCmd", "",
          "QuerySoeCmd", "QueryHisYcCmd", "", "ReportCreateCmd", "ReportBrowseCmd"}) {
        if (!*n)
            m_toolBarCeKong->addSeparator();
        else if (QLatin1String(n) == QLatin1String("QueryHisYcCmd"))
            m_toolBarCeKong->addAction(proxy(action(n), action(n)->text(), QStringLiteral("Query history Analog")));
        else
            m_toolBarCeKong->addAction(action(n));
    }
    row2->addWidget(m_toolBarCeKong);
    row2->addStretch(1);

    setMenuWidget(m_coolBar);
    m_coolBar->hide();
}

void TMainForm::createCentralArea()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);

    m_panel1 = new QWidget(m_splitter);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    auto *dock = new QVBoxLayout(m_panel1);
    dock->setContentsMargins(0, 0, 0, 0);
    PictureTreeView::Environment treeEnv;
    treeEnv.ProgramDir = m_programDir;
    treeEnv.prompt = &m_prompt;
    treeEnv.choosePictureFile = [this] { return ChoosePictureFile(this, m_programDir); };
    treeEnv.openPicture = [this](const QString &path) { m_picture->OpenPictureQuietly(path); };
    m_tree = new PictureTreeView(treeEnv, m_panel1);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->hide();
    dock->addWidget(m_tree);
    m_panel1->setMinimumWidth(2);

    m_panel3 = new QWidget(m_splitter);
    m_panel3->setObjectName(QStringLiteral("Panel3"));
    auto *client = new QVBoxLayout(m_panel3);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    m_scrollBox = new QScrollArea(m_panel3);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollBox->setWidgetResizable(false);
    m_scrollBox->setFocusPolicy(Qt::ClickFocus);
    m_scrollBox->setBackgroundRole(QPalette::Base);
    client->addWidget(m_scrollBox, 1);
    m_memoComm = new QPlainTextEdit(m_panel3);
    m_memoComm->setObjectName(QStringLiteral("Memocomm"));
    m_memoComm->setReadOnly(true);
    m_memoComm->setMaximumHeight(120);
    client->addWidget(m_memoComm);

    m_splitter->addWidget(m_panel1);
    m_splitter->addWidget(m_panel3);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({2, 1000});
    setCentralWidget(m_splitter);
}

void TMainForm::createFloatingPanels()
{
    auto *panel = new DragFrame(this);
    m_panel2 = panel;
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *gif = new QLabel(panel);
    gif->setObjectName(QStringLiteral("Image1"));
    gif->setToolTip(QStringLiteral("View Tools"));
    gif->setStatusTip(QStringLiteral("View Tools"));
    gif->setPixmap(windowIcon().pixmap(24, 24));
    layout->addWidget(gif);
    auto *tools = new QToolBar(panel);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setIconSize(QSize(18, 18));
    auto button = [&](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        auto *a = new QAction(style()->standardIcon(icon), hint, panel);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        tools->addAction(a);
        m_commands->add(a);
        return a;
    };
    connect(button("ShowMainMenu", QStringLiteral("Show MainMenu"), QStyle::SP_TitleBarUnshadeButton),
            &QAction::triggered, this, &TMainForm::toggleToolBarArea);
    connect(button("ShowTreeView", QStringLiteral("Show TreeView"), QStyle::SP_FileDialogListView), &QAction::triggered,
            this, &TMainForm::togglePictureTree);
    // Reloads the main picture; connected when pictures are shown.
    button("LoadMainForm", QStringLiteral("Load Main Form"), QStyle::SP_DirHomeIcon);
    layout->addWidget(tools);
    panel->adjustSize();

    auto *list = new Draggable<QListWidget>(this);
    m_listBoxMsg = list;
    list->setObjectName(QStringLiteral("ListBoxmsg"));
    list->resize(520, 160);
    QPalette red = list->palette();
    red.setColor(QPalette::Text, Qt::red);
    list->setPalette(red);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *close = new QAction(QStringLiteral("Close"), list);
    close->setObjectName(QStringLiteral("Close1"));
    list->addAction(close);
    connect(close, &QAction::triggered, this, [this] {
        m_listClosedByOperator = true;
        m_listBoxMsg->hide();
    });
    list->hide();
}

void TMainForm::createStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("MSBar"));
    setStatusBar(bar);
    const int widths[] = {150, 150, 80, 130, 50, 50};
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("MSBarPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(widths[i]);
        if (i < 5)
            l->setFixedWidth(widths[i] + (i == 4 ? 20 : 0));
        bar->addPermanentWidget(l, i == 5 ? 1 : 0);
        m_panels << l;
    }
    m_panels[4]->setText(QString::fromLatin1(kVersionText));
    // After the six: unacknowledged alarms and the logged-in user.
    auto *alarms = new QLabel(bar);
    alarms->setObjectName(QStringLiteral("MSBarPanel%1").arg(StationStatus::kPanels));
    alarms->setFrameShape(QFrame::Panel);
    alarms->setFrameShadow(QFrame::Sunken);
    alarms->setMinimumWidth(170);
    bar->addPermanentWidget(alarms);
    m_panels << alarms;
}

QLabel *TMainForm::statusPanel(int index) const
{
    return m_panels.value(index);
}

void TMainForm::setStatusText(int panel, const QString &text)
{
    if (QLabel *l = statusPanel(panel))
        l->setText(text);
}

QString TMainForm::clockText(const QDateTime &when)
{
    return StationStatus::ClockText(when);
}

void TMainForm::createTimers()
{
    // Handlers arrive with the parts that own them; the timers exist by name.
    m_timers->define(QStringLiteral("Timer1"), 1000, {});
    m_timers->define(QStringLiteral("Timer2"), 1000, {});
    m_timers->define(QStringLiteral("Timer3"), 1000, [this] { m_timers->stop(QStringLiteral("Timer3")); });
    m_timers->define(QStringLiteral("Timer4"), 400, {});
    m_timers->define(QStringLiteral("Timer6"), 500, {});
}

void TMainForm::connectRuntime()
{
    connect(m_plant->runtime.get(), &StationRuntime::statusTextChanged, this, &TMainForm::setStatusText);
    connect(m_plant->runtime.get(), &StationRuntime::messageInserted, this, &TMainForm::showMessageLine);
    connect(m_plant->runtime.get(), &StationRuntime::messagesCleared, m_listBoxMsg, &QListWidget::clear);
    AttachMemocomm(*m_plant->runtime, m_memoComm);
    connect(action("SeletedCOMM1"), &QAction::triggered, this, [this] {
        m_runMode = 0;
        SeletedCOMM1Click(this, *m_plant->runtime, *m_plant->db, m_prompt, m_programDir);
        m_runMode = 1;
    });
    connect(action("MonitorCommStateCmd"), &QAction::triggered, this,
            [this] { MonitorCommStateCmdExecute(this, *m_plant->runtime, &m_prompt); });
}

void TMainForm::connectRecording()
{
    PrepareAlarmSound(*m_plant->alarmSound, m_programDir, m_prompt);
    m_playSoundForm = new TFormPlaySound(*m_plant->pictureSound, *m_timers, this);
    m_playSoundForm->setObjectName(QStringLiteral("FormPlaySound"));
    m_playSoundForm->hide();
    m_pictureSoundPlayer = std::make_unique<PlaySoundFormPlayer>(*m_playSoundForm);

    m_plant->recorder->pictureSoundPlaying = [this] { return m_playSoundForm->pictureSoundFlag(); };
    m_plant->recorder->dailyTables().setTerminateHandler([] {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
    // A recording error never waits for the operator: it goes to except.txt
    // at once (the recorder has put it in the message list and keeps the
    // records), and one box that holds nothing tells the operator, once per
    // outage, after the reply's handling has finished.
    connect(m_plant->recorder.get(), &Recorder::recordFailed, this, [this](const QString &text) {
        AppendExceptionLog(m_programDir, FormatExceptionLogLine(m_clock.now(), QStringLiteral("EDBEngineError"), text));
        if (m_recordFailureShown)
            return;
        m_recordFailureShown = true;
        QMetaObject::invokeMethod(
            this, [this, text] { showRecordFailure(text); }, Qt::QueuedConnection);
    });
    connect(m_plant->recorder.get(), &Recorder::recordingResumed, this, [this] { m_recordFailureShown = false; });
    connect(action("MonitorClearAlarmCmd"), &QAction::triggered, this,
            [this] { MonitorClearAlarmCmdExecute(m_prompt, *m_plant->alarmSound); });
}

QString TMainForm::currentUserName() const
{
    if (m_loggedOut)
        return {};
    for (const Tuserinfo &u : m_users)
        if (u.Active)
            return u.UserName;
    return {};
}

void TMainForm::createAlarms()
{
    m_alarms = std::make_unique<AlarmList>(*m_plant->runtime, *m_plant->db, m_clock);
    m_alarms->attach(*m_plant->recorder);
    auto *dock = new TAlarmWindow(
        *m_alarms, [this] { return currentUserName(); }, this);
    m_alarmDock = dock;
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    connect(m_alarms.get(), &AlarmList::changed, this, &TMainForm::updateAlarmPanel);
    updateAlarmPanel();
}

// A trend window per use: the selected analog point, or the selected
// unit's analog points (up to eight).
void TMainForm::openTrend(bool wholeUnit)
{
    const TStationRec *st = m_plant->runtime->model().station();
    const PictureSelection &sel = m_pictureRuntime->Selection();
    if (!st || sel.unit >= st->units.size())
        return;
    const TFtuRec &u = st->units[sel.unit];
    QList<TrendPen> pens;
    try {
        if (wholeUnit) {
            pens = TrendQuery::PensOfUnit(*m_plant->db, u.name);
        } else if (sel.point < u.yc.size() && !u.yc[sel.point].name.isEmpty()) {
            const QString point = u.yc[sel.point].name;
            pens.append({u.name, point, TrendQuery::MeasureOf(*m_plant->db, u.name, point)});
        }
    } catch (const ScadaError &e) {
        reportError(e);
        return;
    }
    if (pens.isEmpty())
        return;
    auto *w = new TFormTrend(*m_plant->db, m_clock, pens, this);
    w->show();
}

void TMainForm::updateAlarmPanel()
{
    const QString user = currentUserName();
    setStatusText(StationStatus::kPanels, QStringLiteral("Alarms: %1  User: %2")
                                              .arg(m_alarms ? m_alarms->unacknowledged() : 0)
                                              .arg(user.isEmpty() ? QStringLiteral("none") : user));
}

void TMainForm::connectControl()
{
    connect(action("SysSetTimeCmd"), &QAction::triggered, this, [this] { m_plant->control->SysSetTimeCmdExecute(); });
    auto setBatch = [this] {
        m_runMode = 0;
        m_plant->control->MonitorSetBatchCtrlCmdExecute();
        m_runMode = 1;
    };
    connect(action("MonitorSetBatchCtrlCmd"), &QAction::triggered, this, setBatch);
    connect(action("SetBatchCtrl1"), &QAction::triggered, this, setBatch);
    connect(action("MonitorBatchCtrlCmd"), &QAction::triggered, this,
            [this] { m_plant->control->MonitorBatchCtrlCmdExecute(); });
}

void TMainForm::createPicture()
{
    PictureEnvironment env;
    env.ProgramDir = m_programDir;
    env.prompt = &m_prompt;
    env.ScrollBox1 = m_scrollBox;
    env.Edit1 = m_pictureName;
    env.timers = m_timers.get();
    env.points = &m_plant->runtime->model();
    env.soundPlayer = m_pictureSoundPlayer.get();
    env.stationLoaded = [this] { return m_plant->runtime->model().stationCount > 0; };
    env.reportError = [this](const ScadaError &e) { reportError(e); };
    PictureRuntimeEnvironment live;
    live.window = this;
    live.points = &m_plant->runtime->model();
    live.timers = m_timers.get();
    live.clock = &m_clock;
    live.loggedIn = [this] {
        return std::any_of(m_users.begin(), m_users.end(), [](const Tuserinfo &u) { return u.Active; });
    };
    live.stationLoaded = env.stationLoaded;
    m_pictureRuntime = std::make_unique<PictureRuntime>(live);
    env.setupInstrument = [this](TfrIoCompView &obj, QWidget *surface) -> QWidget * {
        return m_pictureRuntime->SetUpInstrument(obj, surface);
    };
    m_picture = std::make_unique<LivePicture>(env);
    m_pictureRuntime->attach(*m_picture);
    m_plant->recorder->notifyEventInstruments = [this](int station, int unit, int point) {
        m_pictureRuntime->NotifyEventInstruments(station, unit, point);
    };
    connect(m_openPicture, &QPushButton::clicked, this,
            [this] { m_picture->OpenChosenPicture(ChoosePictureFile(this, m_programDir)); });
    connect(action("LoadMainForm"), &QAction::triggered, this, [this] { m_picture->LoadMainPicture(); });
    // "Draw tools": the designer only edits files, so polling and recording
    // go on while it is open; the live picture reloads when the picture it
    // shows was saved.
    m_designer = std::make_unique<TFormDrawPicture>(m_programDir, m_prompt, m_objectEditors, nullptr, this);
    connect(m_designer.get(), &QDialog::finished, this, [this] {
        const QString shown = m_picture->ShownFile();
        if (m_designer->session().SavedPicture(shown))
            m_picture->OpenPictureQuietly(shown);
    });
    m_commands->connectCommand(QStringLiteral("MonitorDrawToolsCmd"), this, [this] { m_designer->Start(); });
    connect(m_plant->runtime.get(), &StationRuntime::unitRefreshed, this, [this](int, int unit) {
        if (m_closing)
            return;
        m_pictureRuntime->RefreshPicture(unit);
    });
    connectHistoryWindows();
}

void TMainForm::connectHistoryWindows()
{
    m_history = new HistoryWindows(*m_plant->db, m_plant->recorder->dailyTables(), m_programDir, m_unitWord, m_prompt,
                                   m_clock, this);
    m_history->onError = [this](const QString &text) { reportError(ScadaError(text)); };
    m_history->onPurged = [this] { m_plant->recorder->forgetNextIndexes(); };
    m_commands->connectCommand(QStringLiteral("QuerySoeCmd"), this, [this] { m_history->QuerySoeCmdExecute(); });
    m_commands->connectCommand(QStringLiteral("QueryHisYcCmd"), this, [this] { m_history->QueryHisYcCmdExecute(); });
    // The browser's "&Design" opens the designer with the rights the browser
    // gives: examples neither save nor change their data.
    m_commands->connectCommand(QStringLiteral("ReportBrowseCmd"), this, [this] {
        ReportBrowseCmdExecute(this, *m_plant->db, m_programDir, m_prompt,
                               [this](QWidget *parent, const QString &path, const QString &caption, bool allowSave,
                                      bool allowDataSettings) {
                                   OpenReportDesigner(parent, *m_plant->db, m_prompt, m_programDir,
                                                      DialogReportDesignerChoosers(), path, caption, allowSave,
                                                      allowDataSettings);
                               });
    });
    // An empty report in the designer, which may save it and change its data.
    m_commands->connectCommand(QStringLiteral("ReportCreateCmd"), this, [this] {
        OpenReportDesigner(this, *m_plant->db, m_prompt, m_programDir, DialogReportDesignerChoosers(), QString(),
                           QStringLiteral("Report Designer"), true, true);
    });
    connect(m_pictureRuntime.get(), &PictureRuntime::unitTableRequested, this, [this] {
        const PictureSelection &sel = m_pictureRuntime->Selection();
        const PointModel &model = m_plant->runtime->model();
        if (sel.station < model.stations.size() && sel.unit < model.stations[sel.station].units.size()) {
            const TStationRec &station = model.stations[sel.station];
            m_history->PopBiaoDanClick(station.name, station.units[sel.unit].name);
        }
    });
}

void TMainForm::createConfigWindows()
{
    ConfigEnvironment env;
    env.window = this;
    env.programDir = m_programDir;
    env.unitWord = m_unitWord;
    env.db = m_plant->db.get();
    env.data = m_plant->dataModule.get();
    env.prompt = &m_prompt;
    env.runtime = m_plant->runtime.get();
    env.control = m_plant->control.get();
    env.tree = m_tree;
    env.pictures = m_pictureRuntime.get();
    m_config = std::make_unique<ConfigWindows>(env);
    m_config->connectPictureRuntime();
    static DialogChoosers choosers;
    const EditorContext editorContext{m_plant->dataModule.get(), m_programDir, &m_prompt, &choosers};
    RegisterConfigEditors(m_objectEditors, editorContext);
    RegisterDesignerEditors(m_objectEditors, editorContext);
    m_commands->connectCommand(QStringLiteral("MonitorDesignStationCmd"), this,
                               [this] { m_config->MonitorDesignStationCmdExecute(); });
    m_commands->connectCommand(QStringLiteral("MonitorAddQelCmd"), this,
                               [this] { m_config->MonitorAddQelCmdExecute(); });
    m_commands->connectCommand(QStringLiteral("MonitorDesignQelCmd"), this,
                               [this] { m_config->MonitorDesignQelCmdExecute(); });
}

void TMainForm::showRecordFailure(const QString &text)
{
    if (m_closing || m_recordFailureBox)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("scada:error"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("RecordFailedBox"));
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_recordFailureBox = box;
    box->show();
}

void TMainForm::reportError(const std::exception &e)
{
    if (m_reportError) {
        m_reportError(e);
        return;
    }
    const auto *own = dynamic_cast<const ScadaError *>(&e);
    m_prompt.error(own ? own->message() : QString::fromLocal8Bit(e.what()), QStringLiteral("scada:error"));
}

void TMainForm::setUnitWordCaptions()
{
    action("SeletedCOMM1")->setVisible(true);
    setStatusText(2, m_unitWord);
    m_commands->setUnitWord(m_unitWord);
}

void TMainForm::connectCommands()
{
    m_commands->connectCommand(QStringLiteral("HelpContextCmd"), this, [this] { openHelp(); });
    m_commands->connectCommand(QStringLiteral("HelpAboutCmd"), this, [this] { showAbout(); });
    m_commands->connectCommand(QStringLiteral("SysSetPrintCmd"), this, [this] { runPrinterSetup(); });
    m_commands->connectCommand(QStringLiteral("SysExitCmd"), this, [this] { close(); });
    m_commands->connectCommand(QStringLiteral("UserLoginCmd"), this, [this] {
        if (UserLoginCmd(this, this, m_programDir, m_prompt, m_users))
            m_loggedOut = false;
        updateAlarmPanel();
    });
    m_commands->connectCommand(QStringLiteral("UserLogoutCmd"), this, [this] {
        UserLogoutCmd(this);
        m_loggedOut = true;
        updateAlarmPanel();
    });
    m_commands->connectCommand(QStringLiteral("UserManageCmd"), this,
                               [this] { UserManageCmd(this, m_programDir, m_prompt, m_users); });
    m_commands->connectCommand(QStringLiteral("UserModifyMangerCmd"), this,
                               [this] { UserModifyMangerCmd(this, m_programDir, m_prompt, m_users); });

    connect(action("ToolsSystemItem"), &QAction::toggled, m_toolBarXiTong, &QWidget::setVisible);
    connect(action("ToolsMointorItem"), &QAction::toggled, m_toolBarCeKong, &QWidget::setVisible);
    connect(action("ToolsGroupItem"), &QAction::toggled, this, [this](bool on) {
        if (m_tree->isVisible() != on)
            togglePictureTree();
    });
    connect(action("veiw_ListBox1"), &QAction::toggled, this, [this](bool on) {
        m_listClosedByOperator = !on;
        m_listBoxMsg->setVisible(on);
    });
    // The check mark follows the list, also when its pop-up hides it.
    m_listBoxMsg->installEventFilter(this);
}

bool TMainForm::event(QEvent *e)
{
    if (e->type() == QEvent::StatusTip) {
        // Every hint is copied into panel 0.
        const QString tip = static_cast<QStatusTipEvent *>(e)->tip();
        setStatusText(0, tip);
        emit hintChanged(tip);
        return true;
    }
    return QMainWindow::event(e);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_listBoxMsg && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
        QSignalBlocker block(action("veiw_ListBox1"));
        action("veiw_ListBox1")->setChecked(e->type() == QEvent::Show);
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm::addMessageLine(const QString &line)
{
    // The runtime's list keeps the 1000-line rule; the widget mirrors it.
    m_plant->runtime->InsertMessage(line);
}

void TMainForm::showMessageLine(const QString &line)
{
    m_listBoxMsg->insertItem(0, line);
    // Coloured by meaning: to on, to off, errors.
    m_listBoxMsg->item(0)->setForeground(StationStatus::ColourOf(StationStatus::KindOf(line)));
    // A new line opens the list unless the operator has closed it.
    if (!m_listBoxMsg->isVisible() && !m_listClosedByOperator) {
        m_listBoxMsg->show();
        m_listBoxMsg->raise();
    }
    action("veiw_ListBox1")->setChecked(m_listBoxMsg->isVisible());
}

void TMainForm::toggleToolBarArea()
{
    m_coolBar->setVisible(!m_coolBar->isVisible());
}

void TMainForm::togglePictureTree()
{
    const bool show = !m_tree->isVisible();
    m_tree->setVisible(show);
    const int width = show ? 80 : 2;
    m_panel1->setMinimumWidth(width);
    m_panel1->setMaximumWidth(show ? QWIDGETSIZE_MAX : 2);
    m_splitter->setSizes({width, qMax(0, m_splitter->width() - width)});
    QSignalBlocker block(action("ToolsGroupItem"));
    action("ToolsGroupItem")->setChecked(show);
}

void TMainForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        runShowingSteps();
    }
}

void TMainForm::runShowingSteps()
{
    // 1. The menu stays detached: its menus are reached through the buttons
    //    of the tool bar area.
    // 2.-7. Tree shown while the plant loads, then hidden again.
    togglePictureTree();
    // 3. The point model; it opens the port and starts polling. A damaged
    //    database has been reported once: without its tables nothing is
    //    polled, but the tree and the pictures still run and status panel 0
    //    says what is wrong for as long as it lasts.
    if (m_databaseProblem.isEmpty()) {
        try {
            m_plant->runtime->LoadPointModel();
            // Today's alarms, acknowledged or not, as they were before a restart.
            m_alarms->Rebuild();
        } catch (const ScadaError &e) {
            if (!IsDamagedDatabaseError(e.message()))
                throw;
            m_databaseProblem = DamagedDatabaseText(m_plant->db->filePath(), e.message());
            m_prompt.error(m_databaseProblem);
        }
    }
    if (!m_databaseProblem.isEmpty())
        setStatusText(0, m_databaseProblem);
    // 4. The picture tree. A missing or unreadable tree file is reported and
    //    the tree stays empty; the main picture and the history timer still
    //    start, so that nothing goes unrecorded.
    try {
        m_tree->LoadTree();
    } catch (const std::exception &e) {
        reportError(e);
    }
    // 5. The main picture.
    m_picture->LoadMainPicture();
    // 6. Analog history.
    m_timers->start(QStringLiteral("Timer2"));
    togglePictureTree();
    // 9. The floating panel and the message list lie on the window itself.
    placeFloatingPanels();
    setStatusText(5, clockText(m_clock.now()));
}

void TMainForm::placeFloatingPanels()
{
    const QPoint origin = m_scrollBox->mapTo(this, QPoint(0, 0));
    m_panel2->move(origin + QPoint(m_scrollBox->width() - m_panel2->width() - 24, 8));
    m_panel2->raise();
    m_listBoxMsg->move(origin + QPoint(16, qMax(8, m_scrollBox->height() - m_listBoxMsg->height() - 16)));
    m_listBoxMsg->raise();
}

void TMainForm::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    if (m_shown) {
        // Keep the floating panels inside the window.
        for (QWidget *w : {m_panel2, static_cast<QWidget *>(m_listBoxMsg)}) {
            QPoint p = w->pos();
            p.setX(qBound(0, p.x(), qMax(0, width() - w->width())));
            p.setY(qBound(0, p.y(), qMax(0, height() - w->height())));
            w->move(p);
        }
    }
}

void TMainForm::openHelp()
{
    // The plant's own help page when it has one, else the page built into
    // the program (written out to a temporary file for the browser).
    QString help = QDir(m_programDir).filePath(QStringLiteral("Scada.html"));
    if (!QFileInfo::exists(help)) {
        help = TemporaryCopy(QStringLiteral(":/scada/Scada.html"), QStringLiteral("Scada.html"));
        if (help.isEmpty()) {
            m_prompt.information(QStringLiteral("The help page cannot be written to the temporary folder."));
            return;
        }
    }
    openUrl(QUrl::fromLocalFile(help));
}

void TMainForm::runPrinterSetup()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    dialog.exec();
}

void TMainForm::showAbout()
{
    TFormAbout about(m_unitWord, m_branding, this);
    about.exec();
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    shutdown();
    QMainWindow::closeEvent(e);
}

void TMainForm::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // 1.-2. Polling and history stop; a modem line is hung up ("+++",
    //       "ATH0\r" on every station).
    // 3. No picture refresh from here on; the live objects go.
    // 5.-6. Supervision stops and the port closes, errors ignored.
    m_closing = true;
    try {
        if (m_plant->runtime)
            m_plant->runtime->ShutdownLink();
    } catch (...) {
    }
    if (m_picture)
        m_picture->Clear();
    // 4. The alarm sound stops.
    if (m_plant->alarmSound && m_plant->alarmSound->isPlaying())
        m_plant->alarmSound->stop();
    m_timers->stop(QStringLiteral("Timer2"));
    m_timers->stop(QStringLiteral("Timer3"));
    // The history tables close, errors ignored.
    try {
        if (m_plant->recorder)
            m_plant->recorder->CloseTables();
    } catch (...) {
    }
}

} // namespace scada
