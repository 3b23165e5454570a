// The main window's layout: menus reached through the tool bar buttons, the
// tool bars, the central area with the picture tree and the picture, the
// floating tool panel and message list, the status bar panels.
#include "app/CommandTable.h"
#include "app/DragFrame.h"
#include "app/MainWindow.h"

#include "app/WindowLayout.h"
#include "platform/ui/CachedTextDelegate.h"

#include <QAbstractItemView>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace scada {

void TMainForm::createMenus()
{
    // Every menu gets an object name, which createToolBars reuses to name the menu's tool bar
    // button, and shows its actions' tool tips.
    auto menu = [this](const char *name, const QString &title) {
        auto *m = new QMenu(title, this);
        m->setObjectName(QString::fromLatin1(name));
        m->setToolTipsVisible(true);
        return m;
    };
    m_menuSystem = menu("System1", QStringLiteral("System"));
    // Each command is looked up by its object name through action(), so a name with no matching
    // command goes into the menu as whatever action() returns for it.
    m_menuSystem->addAction(action("SysSetTimeCmd"));
    m_menuSystem->addAction(action("SysSetPrintCmd"));
    m_menuSystem->addSeparator();
    m_menuSystem->addAction(action("SysExitCmd"));

    m_menuMonitor = menu("Monitor1", QStringLiteral("Monitor"));
    for (const char *n : {"MonitorClearAlarmCmd", "MonitorDrawToolsCmd", "MonitorDesignStationCmd", "MonitorAddQelCmd",
                          "MonitorDesignQelCmd"})
        m_menuMonitor->addAction(action(n));
    // The proxies added here keep a place in the Monitor menu but are not shown. The tool bar in
    // createToolBars adds the original commands, so the video and communication commands stay
    // reachable there.
    auto hidden = [this](QAction *a) {
        a->setVisible(false);
        m_menuMonitor->addAction(a);
    };
    // proxy() gives the menu entry a caption of its own while it stands for the target command.
    hidden(proxy(action("MonitorSetVideoCmd"), QStringLiteral("SetVideo")));
    hidden(proxy(action("MonitorDiaplayVideoCmd"), QStringLiteral("DiaplayVideo")));
    // The separator between the hidden entries is hidden too, so the visible menu shows no stray
    // divider.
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
    // The History submenu holds one entry, the analog history query; the SOE query sits directly
    // in Query.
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
    // Choosing a scale here clears m_autoFit. fitPictureWhileLarger then leaves the zoom alone,
    // and saveLayout keeps the chosen zoom for the next start.
    QAction *fit = view->addAction(QStringLiteral("Fit"));
    fit->setObjectName(QStringLiteral("ViewFit"));
    connect(fit, &QAction::triggered, this, [this] {
        m_autoFit = false;
        if (m_picture)
            m_picture->ZoomToFit();
    });
    QAction *actual = view->addAction(QStringLiteral("Actual size"));
    actual->setObjectName(QStringLiteral("ViewActualSize"));
    // Actual size is zoom 1.0 and also ends auto-fitting, like Fit.
    connect(actual, &QAction::triggered, this, [this] {
        m_autoFit = false;
        if (m_picture)
            m_picture->SetZoom(1.0);
    });

    m_menuOptions = menu("Options1", QStringLiteral("Options"));
    m_menuOptions->addAction(action("SetControlColor1"));
    // Options gets no button in createToolBars' list, and its menu action is hidden as well, so
    // the menu is not shown anywhere.
    m_menuOptions->menuAction()->setVisible(false);

    // The docks and the picture's scale; filled when the docks exist.
    m_menuView = menu("ViewMenu", QStringLiteral("View"));

    m_menuHelp = menu("Help1", QStringLiteral("Help"));
    m_menuHelp->addAction(action("HelpAboutCmd"));
}

// Needs createMenus to have run first, because the main-menu bar reads the m_menu pointers. The
// bar is a plain widget: the icon on the left, then a column of two rows of tool bars.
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
    // The column takes all spare width (stretch 1), so the icon stays at its fixed 40-pixel size.
    bands->addLayout(column, 1);

    m_toolBarMainMenu = bar("ToolBarMainMenu");
    m_toolBarMainMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each menu becomes an instant-popup button captioned with the menu's title and named after
    // it, for example "System1" gives "System1Button". A click opens the menu at once rather than
    // running an action.
    for (QMenu *m :
         {m_menuSystem, m_menuMonitor, m_menuUser, m_menuQuery, m_menuReport, m_menuTools, m_menuView, m_menuHelp}) {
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
    // The picture-name field starts with "Main.pic"; the "..." button beside it is connected
    // elsewhere.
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
    // An empty string in the list marks a separator; *n is zero only for it.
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
        // Only QueryHisYcCmd is replaced by a proxy, which keeps the command's own caption but
        // shows the hint "Query history Analog".
        if (!*n)
            m_toolBarCeKong->addSeparator();
        else if (QLatin1String(n) == QLatin1String("QueryHisYcCmd"))
            m_toolBarCeKong->addAction(proxy(action(n), action(n)->text(), QStringLiteral("Query history Analog")));
        else
            m_toolBarCeKong->addAction(action(n));
    }
    row2->addWidget(m_toolBarCeKong);
    row2->addStretch(1);

    // setMenuWidget puts the bar where the menu bar would go. It starts hidden, and restoreLayout
    // or the ShowMainMenu button shows it.
    setMenuWidget(m_coolBar);
    m_coolBar->hide();
}

// The splitter holds the picture tree panel on the left and, on the right, the scrolling picture
// above the read-only communication text.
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
    // openPicture reads m_picture when it is called, not when it is set here, so the picture must
    // exist before the tree opens anything.
    treeEnv.choosePictureFile = [this] { return ChoosePictureFile(this, m_programDir); };
    treeEnv.openPicture = [this](const QString &path) { m_picture->OpenPictureQuietly(path); };
    m_tree = new PictureTreeView(treeEnv, m_panel1);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    // The tree starts hidden; togglePictureTree shows it.
    m_tree->hide();
    dock->addWidget(m_tree);
    // With collapsing off and a 2-pixel minimum, the left panel can shrink to a thin strip but
    // never disappears. setSizes {2, 1000} gives it almost no width at start.
    m_panel1->setMinimumWidth(2);

    m_panel3 = new QWidget(m_splitter);
    m_panel3->setObjectName(QStringLiteral("Panel3"));
    auto *client = new QVBoxLayout(m_panel3);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    m_scrollBox = new QScrollArea(m_panel3);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    // The picture keeps its own size, set by its zoom, instead of being stretched. Scroll bars
    // appear when it is larger than the view.
    m_scrollBox->setWidgetResizable(false);
    m_scrollBox->setFocusPolicy(Qt::ClickFocus);
    m_scrollBox->setBackgroundRole(QPalette::Base);
    client->addWidget(m_scrollBox, 1);
    m_memoComm = new QPlainTextEdit(m_panel3);
    m_memoComm->setObjectName(QStringLiteral("Memocomm"));
    m_memoComm->setReadOnly(true);
    // The communication text is capped at 120 pixels, so the picture takes most of the height.
    m_memoComm->setMaximumHeight(120);
    client->addWidget(m_memoComm);

    m_splitter->addWidget(m_panel1);
    m_splitter->addWidget(m_panel3);
    // Extra width from resizing the window goes to the picture side only.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({2, 1000});
    setCentralWidget(m_splitter);
}

// m_commands must already exist, because every button here is added to it. The panel is a child of
// the window with no layout placing it, so it floats over the other widgets.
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
    // No layout sizes the floating frame, so it is sized to its contents once, here.
    panel->adjustSize();

    // The message list has a dock of its own, beside the picture.
    m_messageDock = new QDockWidget(QStringLiteral("Data box"), this);
    m_messageDock->setObjectName(QStringLiteral("DockMessages"));
    // Limits how often the message dock repaints; the header sets this at most every
    // kPaintIntervalMs (200 ms).
    pacePaints(m_messageDock);
    // The lines are the runtime's message model (set in connectRuntime): a
    // line is one row inserted at the top, all rows of one height.
    auto *list = new QListView(m_messageDock);
    m_listBoxMsg = list;
    list->setObjectName(QStringLiteral("ListBoxmsg"));
    // Uniform row heights let the view lay out its rows from one row's height, which stays cheap
    // with up to 1000 lines.
    list->setUniformItemSizes(true);
    list->setItemDelegate(new CachedTextDelegate(list));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_messageDock->setWidget(list);
    addDockWidget(Qt::RightDockWidgetArea, m_messageDock);
    // The lines are drawn in red text through the list's palette.
    QPalette red = list->palette();
    red.setColor(QPalette::Text, Qt::red);
    list->setPalette(red);
    // A right-click shows the list's own actions, here only Close.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *close = new QAction(QStringLiteral("Close"), list);
    close->setObjectName(QStringLiteral("Close1"));
    list->addAction(close);
    connect(close, &QAction::triggered, this, [this] {
        // The flag keeps a new message line from reopening a list the operator closed.
        m_listClosedByOperator = true;
        m_messageDock->hide();
    });
    // The dock starts hidden; restoreLayout or a new message line shows it.
    m_messageDock->hide();
}

// Six panels come first. Panels 0 to 4 have fixed sizes, with panel 4 being 70 pixels and holding
// the version text. Panel 5 (the clock) has a minimum width of 50 and takes the remaining width
// through stretch 1.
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
        // a panel of fixed size takes a new text (panels 1 and 3 change on
        // every exchange) without laying out the whole window again
        if (i < 5)
            l->setFixedSize(widths[i] + (i == 4 ? 20 : 0), l->sizeHint().height());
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

// "View": a toggle for every dock, the bars, the picture's scale and a
// trend; the shortcuts work while the main menu is hidden.
void TMainForm::fillViewMenu()
{
    // The dock's toggle action shows or hides the alarm dock, and its check mark follows the dock.
    QAction *alarms = m_alarmDock->toggleViewAction();
    alarms->setObjectName(QStringLiteral("ViewAlarms"));
    m_menuView->addAction(alarms);
    m_menuView->addAction(action("veiw_ListBox1"));
    auto *goAlarms = new QAction(QStringLiteral("Go to alarm list"), this);
    goAlarms->setObjectName(QStringLiteral("ViewGoToAlarms"));
    goAlarms->setShortcut(QKeySequence(Qt::Key_F9));
    connect(goAlarms, &QAction::triggered, this, &TMainForm::showAlarmList);
    m_menuView->addAction(goAlarms);
    // A shortcut fires only while its action sits in a visible widget. The action is therefore
    // also added to the window itself, not only to the View menu, whose bar may be hidden.
    addAction(goAlarms);
    m_menuView->addSeparator();
    m_menuView->addAction(action("ShowMainMenu"));
    m_menuView->addAction(action("ToolsGroupItem"));
    m_menuView->addSeparator();
    // Fit and Actual size were made in createMenus without member pointers, so they are found by
    // object name. The same actions then appear in both Tools > View and View; a missing one is
    // skipped.
    for (const char *name : {"ViewFit", "ViewActualSize"})
        if (auto *a = findChild<QAction *>(QString::fromLatin1(name)))
            m_menuView->addAction(a);
    auto *trend = new QAction(QStringLiteral("Trend..."), this);
    trend->setObjectName(QStringLiteral("ViewTrend"));
    trend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // The keyboard trend opens with wholeUnit false and fromKeyboard true.
    connect(trend, &QAction::triggered, this, [this] { openTrend(false, true); });
    m_menuView->addAction(trend);
    addAction(trend);
    // Both the alarm panel and the picture viewport route their events through this window's
    // eventFilter.
    if (QLabel *panel = statusPanel(StationStatus::kPanels)) {
        panel->setToolTip(QStringLiteral("Open the alarm list (F9)"));
        panel->installEventFilter(this);
    }
    m_scrollBox->viewport()->installEventFilter(this);
}

// Shows and raises the alarm dock, which matters when it is tabbed behind another dock. It then
// puts keyboard focus on the first item view inside it.
void TMainForm::showAlarmList()
{
    m_alarmDock->show();
    m_alarmDock->raise();
    if (auto *view = m_alarmDock->findChild<QAbstractItemView *>())
        view->setFocus(Qt::ShortcutFocusReason);
}

// ReadWindowLayout gives no value when nothing was saved, which is treated as the first start.
void TMainForm::restoreLayout()
{
    const std::optional<WindowLayout> l = ReadWindowLayout(m_programDir);
    if (!l) {
        // First start: the message list in its dock, the picture fitted
        // while it is larger than the window.
        m_messageDock->show();
        m_autoFit = true;
        fitPictureWhileLarger();
        return;
    }
    // Empty geometry or state is skipped, so the window keeps its current placement instead of
    // restoring nothing.
    if (!l->geometry.isEmpty())
        restoreGeometry(l->geometry);
    if (!l->state.isEmpty())
        restoreState(l->state);
    m_messageDock->setVisible(l->dataBox);
    // The closed flag follows the saved visibility, so a list that was hidden at exit stays hidden
    // when new lines arrive.
    m_listClosedByOperator = !l->dataBox;
    m_coolBar->setVisible(l->mainMenu);
    action("ToolsSystemItem")->setChecked(l->systemBar);
    action("ToolsMointorItem")->setChecked(l->monitorBar);
    // togglePictureTree flips visibility, so it is called only when the current state differs from
    // the saved one.
    if (m_tree->isVisible() != l->pictureTree)
        togglePictureTree();
    // A saved zoom means the operator chose a scale. No saved zoom means auto-fit, as on the first
    // start.
    m_autoFit = !l->zoom;
    if (l->zoom)
        m_picture->SetZoom(*l->zoom);
    else
        fitPictureWhileLarger();
}

// Nothing is written before the window has been shown, so geometry that was never placed on screen
// does not replace the saved layout.
void TMainForm::saveLayout()
{
    if (!m_shown)
        return;
    WindowLayout l;
    l.geometry = saveGeometry();
    l.state = saveState();
    // While auto-fitting, zoom stays empty, so the next start fits the picture again instead of
    // keeping a computed scale.
    if (!m_autoFit && m_picture)
        l.zoom = m_picture->Zoom();
    l.dataBox = m_messageDock->isVisible();
    l.mainMenu = m_coolBar->isVisible();
    l.systemBar = action("ToolsSystemItem")->isChecked();
    l.monitorBar = action("ToolsMointorItem")->isChecked();
    l.pictureTree = m_tree->isVisible();
    WriteWindowLayout(m_programDir, l);
}

// The scale is the smaller of the width and height ratios, capped at 1, so the picture shrinks to
// fit but is never enlarged. For example, a 2000×1000 picture in a 1000×800 view gives min(1, 0.5,
// 0.8) = 0.5; an 800×600 picture gives 1.0.
void TMainForm::fitPictureWhileLarger()
{
    if (!m_autoFit || !m_picture)
        return;
    const QSize area = m_picture->Document().AreaSize();
    // The viewport size is taken as if no scroll bars were shown, so the fitted picture needs
    // none.
    const QSize view = m_scrollBox->maximumViewportSize();
    // An empty picture or view would mean dividing by zero, so the zoom is left unchanged.
    if (area.isEmpty() || view.isEmpty())
        return;
    m_picture->SetZoom(
        std::min(1.0, std::min(double(view.width()) / area.width(), double(view.height()) / area.height())));
}

} // namespace scada
