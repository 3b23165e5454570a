/*
 * Builds the main window's command table from a fixed array of definitions, then adds plain menu
 * items by name. Each definition holds a name, a caption, a hint, a flag and a standard icon. The
 * extra items include four checkable toggles with preset states. The returned table belongs to the
 * caller, which connects handlers to its actions afterwards.
 */
#include "app/CommandTable.h"

#include <QAction>

#include <tuple>

namespace scada {

namespace {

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

} // namespace

std::unique_ptr<CommandTable> MakeMainCommands(QWidget *owner)
{
    // The whole array is handed to the table together with the owner widget.
    auto table = std::make_unique<CommandTable>(owner, kCommands);
    // Plain menu items that carry rights or toggles.
    table->addItem("SeletedCOMM1", QStringLiteral("Seleted COM"), false);
    table->addItem("SetBatchCtrl1", QStringLiteral("Set Batch Control"), false);
    // Each tuple gives the item name, its caption and whether it starts checked. The captions are
    // char literals, hence the Latin-1 conversion below.
    for (auto [name, caption, checked] :
         {std::tuple{"ToolsSystemItem", "System Toolbar", true},
          std::tuple{"ToolsMointorItem", "Monitor toolbar", true}, std::tuple{"ToolsGroupItem", "Group state", true},
          std::tuple{"veiw_ListBox1", "Data box", false}}) {
        QAction *a = table->addItem(name, QString::fromLatin1(caption), true);
        a->setCheckable(true);
        // The check state is set before the main window connects its toggled handlers, so these
        // start values trigger no handler. Three toolbar and panel items start checked;
        // veiw_ListBox1 starts unchecked.
        a->setChecked(checked);
    }
    table->addItem("SetControlColor1", QStringLiteral("Set Control Color"), true);
    // Ownership passes to the caller.
    return table;
}

} // namespace scada
