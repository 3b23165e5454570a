#pragma once
// The main window: picture area, tool bars, menus reached through the tool
// bar buttons, status bar panels, the floating tool panel and message list,
// the commands, the timers, start-up and shutdown steps.

#include "acquisition/Alarms.h"
#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "acquisition/ui/ControlCommands.h"
#include "acquisition/ui/PictureSoundWindow.h"
#include "app/PlantServices.h"
#include "config/ui/ConfigWindows.h"
#include "designer/ObjectEditors.h"
#include "designer/ui/DesignerWindow.h"
#include "live/ui/LivePicture.h"
#include "live/ui/PictureRuntime.h"
#include "live/ui/PictureSoundAdapter.h"
#include "live/ui/PictureTree.h"
#include "platform/Desktop.h"
#include "platform/Prompt.h"
#include "platform/QtTimerService.h"
#include "platform/SerialBytePort.h"
#include "platform/VideoCaptureLink.h"
#include "platform/ui/AlarmSoundPlayer.h"
#include "store/Database.h"
#include "users/ui/UserCommands.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <memory>

class QDockWidget;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QToolBar;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace scada {

class CommandTable;
class HistoryWindows;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Why the plant database cannot be used; empty when it can.
    QString databaseProblem() const { return m_databaseProblem; }
    static constexpr const char *kUnitWord = "QEL";
    static constexpr const char *kVersionText = "Ver " SCADA_VERSION;

    // Runs the creation steps. programDir is the plant folder; prompt shows
    // every message of the window. Throws EFCreateError when the database
    // folder cannot be created.
    TMainForm(const QString &programDir, Prompt &prompt, QWidget *parent = nullptr);
    ~TMainForm() override;

    const QString &programDir() const { return m_programDir; }
    QString unitWord() const { return m_unitWord; }
    QString setTimeQuestion() const { return m_setTimeQuestion; }
    int runMode() const { return m_runMode; }
    void setRunMode(int mode) { m_runMode = mode; }
    TimerService &timers() { return *m_timers; }
    Database &database() { return *m_plant->db; }
    StationRuntime &runtime() { return *m_plant->runtime; }
    LivePicture &picture() { return *m_picture; }
    PictureRuntime &pictureRuntime() { return *m_pictureRuntime; }
    Recorder &recorder() { return *m_plant->recorder; }
    ControlCommands &control() { return *m_plant->control; }
    AlarmSound &alarmSound() { return *m_plant->alarmSound; }
    PictureTreeView &pictureTree() { return *m_tree; }
    // The configuration commands and the point property views.
    ConfigWindows &configWindows() { return *m_config; }
    void onPopShuXin() { m_config->onPopShuXin(); }
    void PopYxShuXinClick() { m_config->PopYxShuXinClick(); }
    void PopYmPropertyClick() { m_config->PopYmPropertyClick(); }
    void YcShuXingClick() { m_config->YcShuXingClick(); }
    // Errors the window reports without stopping (a missing picture tree
    // file): main() hands them to the program-wide exception handler.
    // Opens a link or file in the desktop's default application; replaceable
    // for tests.
    std::function<bool(const QUrl &)> openUrl = OpenUrlWithDesktop;
    void setErrorReporter(std::function<void(const std::exception &)> report) { m_reportError = std::move(report); }
    const TUserList &users() const { return m_users.users; }
    // The logged-in user's name; empty when nobody is logged in.
    QString currentUserName() const { return m_users.currentUserName(); }
    AlarmList *alarms() const { return m_alarms.get(); }

    QAction *action(const QString &name) const;
    QLabel *statusPanel(int index) const;
    void setStatusText(int panel, const QString &text);
    // The clock of panel 5: "yyyy-m-d  dddd  hh:mm:ss AM/PM".
    static QString clockText(const QDateTime &when);

    // Inserts a line at the top of the message list (cleared first when it
    // holds more than 1000 lines) and shows the list.
    void addMessageLine(const QString &line);
    // The list widget's side of a line the runtime took.
    void showMessageLine(const QString &line);

    // Toggles of the floating panel and the Tools menu.
    void toggleToolBarArea();
    void togglePictureTree();

    // Shutdown steps; also run by closeEvent. Safe to call twice. Records
    // the database refuses are tried for up to kExitRetryMs, then kept in
    // the record journal (a line in except.txt says how many).
    void shutdown();
    static constexpr int kExitRetryMs = 5000;
    // Writes the record journal of the last end into the tables (a line in
    // except.txt and the message list says how many; a damaged journal is
    // kept aside and named). Runs before the point model starts polling.
    void replayJournal();
    static constexpr int kDatabaseRetryMs = 3000;
    // The window (and its message list's layout) changes on screen at most this often.
    static constexpr int kPaintIntervalMs = 200;
    bool closing() const { return m_closing; }

signals:
    void hintChanged(const QString &hint);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void pacePaints(QWidget *window);
    void createMenus();
    void createToolBars();
    void createCentralArea();
    void createFloatingPanels();
    void createStatusBar();
    void createTimers();
    void connectRuntime();
    void createPicture();
    void createConfigWindows();
    void connectRecording();
    void createAlarms();
    void openTrend(bool wholeUnit, bool fromKeyboard = false);
    void updateAlarmPanel();
    void reportError(const std::exception &e);
    // A box about records not written that does not hold the poll.
    void showRecordFailure(const QString &text);
    void setUnitWordCaptions();
    void connectCommands();
    void connectHistoryWindows();
    void runShowingSteps();
    void placeFloatingPanels();
    QRect pictureArea() const;
    void keepToolPanelOnPicture(int oldAreaWidth);
    void openHelp();
    void runPrinterSetup();
    void showAbout();
    QAction *proxy(QAction *target, const QString &caption, const QString &hint = {});

    QString m_programDir;
    Prompt &m_prompt;
    std::unique_ptr<QtTimerService> m_timers;
    SystemClock m_clock;
    std::unique_ptr<PlantServices> m_plant;
    HistoryWindows *m_history = nullptr;
    TFormPlaySound *m_playSoundForm = nullptr;
    std::unique_ptr<PlaySoundFormPlayer> m_pictureSoundPlayer;
    // Why the database cannot be used (empty when it can).
    QString m_databaseProblem;
    // Replays the journal and loads the point model (which starts polling)
    // when the database can be used; else status panel 0 says why.
    void startRecording();
    // "DatabaseRetry": opens an unavailable database; recording starts when it does.
    void retryDatabase();
    UserSession m_users;
    QString m_unitWord;
    QString m_setTimeQuestion;
    int m_runMode = 0;
    int m_branding = 0;
    bool m_closing = false;
    bool m_recordFailureShown = false; // once per recording outage
    QPointer<QWidget> m_recordFailureBox;
    bool m_shown = false;
    bool m_shutDown = false;

    std::unique_ptr<CommandTable> m_commands;
    QMenu *m_menuSystem = nullptr;
    QMenu *m_menuMonitor = nullptr;
    QMenu *m_menuUser = nullptr;
    QMenu *m_menuQuery = nullptr;
    QMenu *m_menuReport = nullptr;
    QMenu *m_menuTools = nullptr;
    QMenu *m_menuOptions = nullptr;
    QMenu *m_menuView = nullptr;
    QMenu *m_menuHelp = nullptr;

    QWidget *m_coolBar = nullptr;
    QLabel *m_animate = nullptr;
    QToolBar *m_toolBarMainMenu = nullptr;
    QToolBar *m_toolBarXiTong = nullptr;
    QToolBar *m_toolBarCeKong = nullptr;
    QToolBar *m_toolBarPicName = nullptr;
    QLineEdit *m_pictureName = nullptr;
    QPushButton *m_openPicture = nullptr;

    QSplitter *m_splitter = nullptr;
    QWidget *m_panel1 = nullptr;
    PictureTreeView *m_tree = nullptr;
    QWidget *m_panel3 = nullptr;
    QScrollArea *m_scrollBox = nullptr;
    std::unique_ptr<LivePicture> m_picture;
    std::unique_ptr<TFormDrawPicture> m_designer;
    std::unique_ptr<PictureRuntime> m_pictureRuntime;
    std::unique_ptr<ConfigWindows> m_config;
    // The picture designer's object editors, by type code (filled by the
    // features that provide editors).
    ObjectEditorRegistry m_objectEditors;
    std::function<void(const std::exception &)> m_reportError;
    QPlainTextEdit *m_memoComm = nullptr;
    QWidget *m_panel2 = nullptr;
    QListView *m_listBoxMsg = nullptr;
    bool m_listClosedByOperator = false; // a new line does not reopen it
    QList<QLabel *> m_panels;
    std::unique_ptr<AlarmList> m_alarms;
    QDockWidget *m_alarmDock = nullptr;
    QDockWidget *m_messageDock = nullptr;
    // The picture is fitted to the window while it is larger, until the
    // operator chooses a scale (first start, or no scale kept).
    bool m_autoFit = false;
    void fillViewMenu();
    void showAlarmList();
    void restoreLayout();
    void saveLayout();
    void fitPictureWhileLarger();
};

} // namespace scada
