#include "app/MainWindow.h"

#include "acquisition/ui/AlarmWindow.h"
#include "acquisition/ui/CommMonitor.h"
#include "app/AboutDialog.h"
#include "app/CommandTable.h"
#include "app/DragFrame.h"
#include "app/WindowLayout.h"
#include "common/Errors.h"
#include "gateway/ui/GatewayDialog.h"
#include "history/ExceptionLog.h"
#include "history/Trend.h"
#include "history/ui/BackupWindow.h"
#include "history/ui/HistoryWindows.h"
#include "history/ui/TrendWindow.h"
#include "platform/ui/PacedListModel.h"
#include "platform/ui/PaintThrottle.h"
#include "reports/ui/ReportCommands.h"
#include "store/StoreSetup.h"
#include "users/UserRights.h"
#include "users/ui/UserCommands.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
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
    // Replies come faster than an operator reads: the window (alarm list,
    // message list, status bar, picture) is painted at most every 200 ms,
    // five times a second, which still reads as live.
    pacePaints(this);

    m_commands = MakeMainCommands(this);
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
    RegisterControlCommands(*m_commands, *m_plant->control, *m_plant->runtime, *m_plant->db, *m_plant->alarmSound,
                            m_prompt, m_programDir, m_runMode, this);
    RegisterReportCommands(*m_commands, *m_plant->db, m_prompt, *m_timers, m_clock, m_programDir, this);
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
    // reverse order of their making, the timers after them. Trend windows
    // use the timers.
    qDeleteAll(findChildren<TFormTrend *>(QString(), Qt::FindDirectChildrenOnly));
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
    // An unavailable database is tried again at this pace.
    m_timers->define(QStringLiteral("DatabaseRetry"), kDatabaseRetryMs, [this] { retryDatabase(); });
}

// The window, or a dock the operator floats (then a window of its own),
// paints at most every kPaintIntervalMs; the recorder groups its commits,
// and what a window is about to show is committed first.
void TMainForm::pacePaints(QWidget *window)
{
    auto *throttle = new PaintThrottle(window, *m_timers, kPaintIntervalMs);
    throttle->beforePaint = [this] {
        if (m_plant && m_plant->recorder)
            m_plant->recorder->CommitWaiting();
    };
}

void TMainForm::connectRuntime()
{
    connect(m_plant->runtime.get(), &StationRuntime::statusTextChanged, this, &TMainForm::setStatusText);
    connect(m_plant->runtime.get(), &StationRuntime::messageInserted, this, &TMainForm::showMessageLine);
    // A burst of lines is laid out once per paint of the window, not once a line.
    auto *before = dynamic_cast<PacedListModel *>(m_listBoxMsg->model());
    m_listBoxMsg->setModel(
        new PacedListModel(m_plant->runtime->status().messageModel(), *m_timers, kPaintIntervalMs, m_listBoxMsg));
    delete before;
    AttachMemocomm(*m_plant->runtime, m_memoComm);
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
}

void TMainForm::createAlarms()
{
    m_alarms = std::make_unique<AlarmList>(*m_plant->runtime, *m_plant->db, m_clock);
    m_alarms->attach(*m_plant->recorder);
    m_alarms->setTimers(m_timers.get());
    auto *dock = new TAlarmWindow(
        *m_alarms, [this] { return currentUserName(); },
        [this] {
            const QString name = currentUserName();
            return std::any_of(m_users.users.cbegin(), m_users.users.cend(), [&](const Tuserinfo &u) {
                return u.Active && u.UserName == name && u.UserType == kManagerType;
            });
        },
        this);
    m_alarmDock = dock;
    pacePaints(dock);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    connect(m_alarms.get(), &AlarmList::changed, this, &TMainForm::updateAlarmPanel);
    updateAlarmPanel();
    fillViewMenu();
}

// A trend window per use: the selected analog point, or the selected
// unit's analog points (up to eight). From the keyboard (no pointer
// selection): the selected analog point, else the plant's first; more pens
// are added in the window.
void TMainForm::openTrend(bool wholeUnit, bool fromKeyboard)
{
    const TStationRec *st = m_plant->runtime->model().station();
    const PictureSelection &sel = m_pictureRuntime->Selection();
    if (!st || st->units.empty())
        return;
    QList<TrendPen> pens;
    try {
        if (sel.unit < st->units.size()) {
            const TFtuRec &u = st->units[sel.unit];
            if (wholeUnit) {
                pens = TrendQuery::PensOfUnit(*m_plant->db, u.name);
            } else if (sel.point < u.yc.size() && !u.yc[sel.point].name.isEmpty() &&
                       u.yc[sel.point].kind.compare(QLatin1String("Yc"), Qt::CaseInsensitive) == 0) {
                const QString point = u.yc[sel.point].name;
                pens.append({u.name, point, TrendQuery::MeasureOf(*m_plant->db, u.name, point)});
            }
        }
        if (pens.isEmpty() && fromKeyboard) {
            const QList<TrendPen> all = TrendQuery::AnalogPoints(*m_plant->db);
            if (!all.isEmpty())
                pens.append(all.first());
        }
    } catch (const ScadaError &e) {
        reportError(e);
        return;
    }
    if (pens.isEmpty())
        return;
    auto *w = new TFormTrend(*m_plant->db, *m_timers, m_clock, pens, this);
    w->setAnalogPoints(TrendQuery::AnalogPoints(*m_plant->db));
    w->show();
    w->activateWindow();
}

void TMainForm::updateAlarmPanel()
{
    const QString user = currentUserName();
    setStatusText(StationStatus::kPanels, QStringLiteral("Alarms: %1  User: %2")
                                              .arg(m_alarms ? m_alarms->unacknowledged() : 0)
                                              .arg(user.isEmpty() ? QStringLiteral("none") : user));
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
    live.loggedIn = [this] { return m_users.anyActive(); };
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
    m_designer = RegisterDesignerCommands(*m_commands, m_programDir, m_prompt, m_objectEditors, *m_picture, this);
    m_designer->setPointModel(&m_plant->runtime->model());
    connect(m_plant->runtime.get(), &StationRuntime::unitRefreshed, this, [this](int, int unit) {
        if (m_closing)
            return;
        m_pictureRuntime->RefreshPicture(unit);
    });
    connectHistoryWindows();
}

void TMainForm::connectHistoryWindows()
{
    m_history = RegisterHistoryCommands(*m_commands, *m_plant->db, m_plant->recorder->dailyTables(), m_programDir,
                                        m_unitWord, m_prompt, m_clock, *m_timers, this);
    m_history->onError = [this](const QString &text) { reportError(ScadaError(text)); };
    m_history->onPurged = [this] { m_plant->recorder->forgetNextIndexes(); };
    m_history->setBackup(m_plant->backup.get());
    m_commands->add(RegisterBackupCommands(this, m_plant->db.get(), m_plant->backup.get(), m_programDir));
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
    m_config = RegisterConfigCommands(*m_commands, env, m_objectEditors);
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
    RegisterUserCommands(*m_commands, m_users, m_programDir, m_prompt, this, [this] { updateAlarmPanel(); });

    connect(action("ToolsSystemItem"), &QAction::toggled, m_toolBarXiTong, &QWidget::setVisible);
    connect(action("ToolsMointorItem"), &QAction::toggled, m_toolBarCeKong, &QWidget::setVisible);
    connect(action("ToolsGroupItem"), &QAction::toggled, this, [this](bool on) {
        if (m_tree->isVisible() != on)
            togglePictureTree();
    });
    connect(action("veiw_ListBox1"), &QAction::toggled, this, [this](bool on) {
        m_listClosedByOperator = !on;
        m_messageDock->setVisible(on);
    });
    // The check mark follows the list, also when its pop-up or its dock's
    // close button hides it.
    m_messageDock->installEventFilter(this);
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
    if (watched == m_messageDock && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
        QSignalBlocker block(action("veiw_ListBox1"));
        action("veiw_ListBox1")->setChecked(e->type() == QEvent::Show);
        if (e->type() == QEvent::Hide && !m_closing && !m_messageDock->isVisible() && m_shown)
            m_listClosedByOperator = true;
    }
    // The picture stays whole while the window or the docks change, until
    // the operator chooses a scale.
    if (watched == m_scrollBox->viewport() && e->type() == QEvent::Resize) {
        fitPictureWhileLarger();
        if (m_shown)
            keepToolPanelOnPicture(static_cast<QResizeEvent *>(e)->oldSize().width());
    }
    // A click on the alarm count opens the alarm list.
    if (watched == statusPanel(StationStatus::kPanels) && e->type() == QEvent::MouseButtonRelease)
        showAlarmList();
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm::addMessageLine(const QString &line)
{
    // The runtime's list keeps the 1000-line rule; the widget mirrors it.
    m_plant->runtime->status().InsertMessage(line);
}

void TMainForm::showMessageLine(const QString &line)
{
    Q_UNUSED(line); // the list view shows it from the model, coloured by meaning
    // A new line opens the list unless the operator has closed it.
    if (!m_messageDock->isVisible() && !m_listClosedByOperator) {
        m_messageDock->show();
        m_messageDock->raise();
    }
    action("veiw_ListBox1")->setChecked(m_messageDock->isVisible());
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
    //    says what is wrong for as long as it lasts. One that is locked or
    //    on a full disk is tried again every few seconds; recording starts
    //    when it opens.
    startRecording();
    if (m_plant->databaseFault == DatabaseFault::Unavailable)
        m_timers->start(QStringLiteral("DatabaseRetry"));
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
    restoreLayout();
    setStatusText(5, clockText(m_clock.now()));
}

namespace {
// The tool panel's distance from the picture area's right edge.
constexpr int kToolPanelMargin = 24;
} // namespace

QRect TMainForm::pictureArea() const
{
    const QWidget *view = m_scrollBox->viewport();
    return QRect(view->mapTo(this, QPoint(0, 0)), view->size());
}

void TMainForm::startRecording()
{
    if (m_databaseProblem.isEmpty()) {
        try {
            // Records kept at the last end go into their tables before polling.
            replayJournal();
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
}

void TMainForm::retryDatabase()
{
    const bool opened = m_plant->reopenDatabase();
    m_databaseProblem = m_plant->databaseProblem;
    if (!opened) {
        if (m_plant->databaseFault != DatabaseFault::Unavailable)
            m_timers->stop(QStringLiteral("DatabaseRetry"));
        setStatusText(0, m_databaseProblem);
        return;
    }
    m_timers->stop(QStringLiteral("DatabaseRetry"));
    const QString line =
        QStringLiteral("Database open: recording starts (%1)").arg(QDir::toNativeSeparators(m_plant->db->filePath()));
    setStatusText(0, line);
    m_plant->runtime->status().InsertMessage(StationStatus::DatedLine(m_clock.now(), line));
    try {
        startRecording();
    } catch (const std::exception &e) {
        reportError(e);
    }
}

void TMainForm::placeFloatingPanels()
{
    const QRect area = pictureArea();
    m_panel2->move(area.right() + 1 - m_panel2->width() - kToolPanelMargin, area.top() + 8);
    m_panel2->raise();
}

void TMainForm::keepToolPanelOnPicture(int oldAreaWidth)
{
    // The tool panel floats over the picture, never over a dock: a panel
    // left at the area's right edge follows that edge when a dock opens or
    // closes or the window is resized; one dragged elsewhere is only kept
    // inside the area.
    const QRect area = pictureArea();
    QPoint p = m_panel2->pos();
    if (oldAreaWidth > 0 && p.x() + m_panel2->width() + kToolPanelMargin >= area.left() + oldAreaWidth)
        p.setX(area.right() + 1 - m_panel2->width() - kToolPanelMargin);
    p.setX(qBound(area.left(), p.x(), qMax(area.left(), area.right() + 1 - m_panel2->width())));
    p.setY(qBound(area.top(), p.y(), qMax(area.top(), area.bottom() + 1 - m_panel2->height())));
    m_panel2->move(p);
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
    saveLayout();
    m_closing = true;
    try {
        if (m_plant->runtime)
            m_plant->runtime->link().ShutdownLink();
    } catch (...) {
    }
    if (m_picture)
        m_picture->Clear();
    // 4. The alarm sound stops.
    if (m_plant->alarmSound && m_plant->alarmSound->isPlaying())
        m_plant->alarmSound->stop();
    m_timers->stop(QStringLiteral("Timer2"));
    m_timers->stop(QStringLiteral("Timer3"));
    // The history tables close, errors ignored. Records the database still
    // refuses are tried for a few seconds more, then go to the record
    // journal, which the next start writes into the tables.
    try {
        if (m_plant->recorder) {
            m_plant->recorder->CloseTables(kExitRetryMs);
            const Recorder::JournalCount kept = m_plant->recorder->WriteJournal();
            QString text;
            if (!kept.error.isEmpty())
                text = QStringLiteral("Records not written at the end are lost: ") + kept.error;
            else if (kept.events + kept.analog > 0)
                text = QStringLiteral("%1 events and %2 analog rows not written at the end are kept in %3 for the "
                                      "next start")
                           .arg(kept.events)
                           .arg(kept.analog)
                           .arg(QDir::toNativeSeparators(m_plant->recorder->journalPath()));
            if (!text.isEmpty())
                AppendExceptionLog(m_programDir,
                                   FormatExceptionLogLine(m_clock.now(), QStringLiteral("Record journal: "), text));
        }
    } catch (...) {
    }
}

void TMainForm::replayJournal()
{
    const Recorder::Replay replay = m_plant->recorder->ReplayJournal();
    const QString journal = QDir::toNativeSeparators(m_plant->recorder->journalPath());
    QStringList lines;
    if (!replay.damage.isEmpty())
        lines << QStringLiteral("%1 is damaged (%2): %3")
                     .arg(journal, replay.damage,
                          replay.setAside.isEmpty()
                              ? QStringLiteral("left where it is")
                              : QStringLiteral("kept as ") + QDir::toNativeSeparators(replay.setAside));
    if (replay.events + replay.analog > 0)
        lines << QStringLiteral("%1 events and %2 analog rows replayed from %3")
                     .arg(replay.events)
                     .arg(replay.analog)
                     .arg(journal);
    if (replay.pending > 0)
        lines << QStringLiteral("%1 records of %2 still wait for the database: they stay there for the next start")
                     .arg(replay.pending)
                     .arg(journal);
    for (const QString &line : lines) {
        AppendExceptionLog(m_programDir,
                           FormatExceptionLogLine(m_clock.now(), QStringLiteral("Record journal: "), line));
        m_plant->runtime->status().InsertMessage(StationStatus::DatedLine(m_clock.now(), line));
    }
}

} // namespace scada
