#include "app/CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QWidget>

#include <tuple>

namespace scada {

namespace {

struct CommandDef {
    const char *name;
    const char *caption; // may hold %s for the unit word
    const char *hint;    // may hold %s for the unit word
    bool onAtStart;
    QStyle::StandardPixmap icon;
};

// The commands in the order of the two action lists.
const CommandDef kCommands[] = {
    {"HelpContextCmd", "Context", "Help context", true, QStyle::SP_DialogHelpButton},
    {"HelpAboutCmd", "About...", "About Scada System", true, QStyle::SP_MessageBoxInformation},
    {"SysSetTimeCmd", "Set %s time", "Set %s time", false, QStyle::SP_BrowserReload},
    {"SysSetPrintCmd", "Printer...", "Set Printer", true, QStyle::SP_FileDialogDetailedView},
    {"SysDeployCmd", "Deploy", "Deploy project", false, QStyle::SP_ArrowUp},
    {"SysExitCmd", "Exit", "Exit Scada system", true, QStyle::SP_DialogCloseButton},
    {"MonitorClearAlarmCmd", "Clear alarm", "Clear alarm", false, QStyle::SP_MediaVolumeMuted},
    {"MonitorDrawToolsCmd", "Draw tools", "Draw tools", false, QStyle::SP_FileDialogContentsView},
    {"MonitorDesignStationCmd", "Station Design", "Create a station", false, QStyle::SP_ComputerIcon},
    {"MonitorAddQelCmd", "Add/delete %s", "Add or delete %s", false, QStyle::SP_FileDialogNewFolder},
    {"MonitorDesignQelCmd", "Design %s", "Design %s param", false, QStyle::SP_DriveHDIcon},
    {"MonitorCommStateCmd", "Communication", "Comm receive char", true, QStyle::SP_DriveNetIcon},
    {"MonitorSetVideoCmd", "SetVideo", "", false, QStyle::SP_MediaPlay},
    {"MonitorDiaplayVideoCmd", "MonitorDiaplayVideo", "", false, QStyle::SP_MediaSeekForward},
    {"MoniorDesignVar", "Design var", "Design variable", false, QStyle::SP_FileIcon},
    {"MonitorSetBatchCtrlCmd", "SetBatchCtrl", "Set Batch Control", false, QStyle::SP_FileDialogListView},
    {"MonitorBatchCtrlCmd", "BatchControl", "Batch Control", false, QStyle::SP_DialogApplyButton},
    {"QueryHisYcCmd", "Yc", "Query history Yc", true, QStyle::SP_FileDialogInfoView},
    {"QueryHisYmCmd", "Ym", "Query history Ym", false, QStyle::SP_FileDialogInfoView},
    {"QuerySoeCmd", "SOE", "", true, QStyle::SP_FileDialogStart},
    {"QueryLineCmd", "Line", "Yc run line", true, QStyle::SP_ArrowRight},
    {"ReportCreateCmd", "Create reprot", "Create report", false, QStyle::SP_FileDialogNewFolder},
    {"ReportBrowseCmd", "Browse", "Browse report", true, QStyle::SP_DirOpenIcon},
    {"UserManageCmd", "UserManage", "User manage", false, QStyle::SP_DirHomeIcon},
    {"UserLoginCmd", "UserLogin", "User login", true, QStyle::SP_DialogYesButton},
    {"UserModifyMangerCmd", "UserModifyManager", "", false, QStyle::SP_DialogResetButton},
    {"UserLogoutCmd", "UserLogout", "Logout", true, QStyle::SP_DialogNoButton},
    {"ToolsGatewayCmd", "Gateway", "Modbus server and MQTT publishing", false, QStyle::SP_DriveNetIcon},
};

QString fill(const char *pattern, const QString &word)
{
    QString p = QString::fromLatin1(pattern);
    return p.contains(QLatin1String("%s")) ? p.replace(QLatin1String("%s"), word) : p;
}

} // namespace

CommandTable::CommandTable(QWidget *owner) : m_owner(owner)
{
    QStyle *style = owner->style();
    for (const CommandDef &c : kCommands) {
        auto *a = new QAction(owner);
        a->setObjectName(QString::fromLatin1(c.name));
        a->setText(QString::fromLatin1(c.caption));
        const QString hint = QString::fromLatin1(c.hint);
        a->setToolTip(hint.isEmpty() ? a->text() : hint);
        a->setStatusTip(hint);
        a->setEnabled(c.onAtStart);
        a->setIcon(style->standardIcon(c.icon));
        add(a);
    }
    // Plain menu items that carry rights or toggles.
    auto item = [this, owner](const char *name, const QString &caption, bool enabled) {
        auto *a = new QAction(caption, owner);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        add(a);
        return a;
    };
    item("SeletedCOMM1", QStringLiteral("Seleted COM"), false);
    item("SetBatchCtrl1", QStringLiteral("Set Batch Control"), false);
    for (auto [name, caption, checked] :
         {std::tuple{"ToolsSystemItem", "System Toolbar", true},
          std::tuple{"ToolsMointorItem", "Monitor toolbar", true}, std::tuple{"ToolsGroupItem", "Group state", true},
          std::tuple{"veiw_ListBox1", "Data box", false}}) {
        QAction *a = item(name, QString::fromLatin1(caption), true);
        a->setCheckable(true);
        a->setChecked(checked);
    }
    item("SetControlColor1", QStringLiteral("Set Control Color"), true);
}

QAction *CommandTable::action(const QString &name) const
{
    return m_actions.value(name);
}

void CommandTable::add(QAction *a)
{
    m_actions.insert(a->objectName(), a);
}

void CommandTable::connectCommand(const QString &name, QObject *context, std::function<void()> handler) const
{
    if (QAction *a = action(name))
        QObject::connect(a, &QAction::triggered, context, [handler = std::move(handler)] { handler(); });
}

QAction *CommandTable::proxy(QAction *target, const QString &caption, const QString &hint) const
{
    auto *a = new QAction(target->icon(), caption, target->parent());
    a->setObjectName(target->objectName() + QStringLiteral("Item"));
    a->setEnabled(target->isEnabled());
    a->setStatusTip(hint.isEmpty() ? target->statusTip() : hint);
    a->setToolTip(hint.isEmpty() ? target->toolTip() : hint);
    QObject::connect(a, &QAction::triggered, target, &QAction::trigger);
    QObject::connect(target, &QAction::enabledChanged, a, &QAction::setEnabled);
    return a;
}

void CommandTable::setUnitWord(const QString &word)
{
    for (const CommandDef &c : kCommands) {
        if (QString::fromLatin1(c.caption).contains(QLatin1String("%s")) ||
            QString::fromLatin1(c.hint).contains(QLatin1String("%s"))) {
            QAction *a = action(QString::fromLatin1(c.name));
            a->setText(fill(c.caption, word));
            a->setToolTip(fill(c.hint, word));
            a->setStatusTip(fill(c.hint, word));
        }
    }
}

} // namespace scada
