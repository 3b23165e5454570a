/*
 * Connects the operator's control commands to the objects that carry them out. The constructor
 * builds a RemoteControl, a BlockProgram that reads through it, and a BatchControl bound to
 * QelList.ini in the program folder. It also gives the remote control a password dialog runner
 * over the main window. RegisterControlCommands maps command names in a CommandTable to these
 * objects and to dialog functions. It sets runMode to 0 around the modal batch and ports dialogs
 * and to 1 afterwards.
 */
#include "acquisition/ui/ControlCommands.h"

#include "acquisition/ui/CommMonitor.h"
#include "acquisition/ui/ControlPasswordDialog.h"
#include "acquisition/ui/GroupControlWindow.h"
#include "acquisition/ui/PortsDialog.h"
#include "acquisition/ui/ReadBlockDialog.h"
#include "platform/AlarmSound.h"
#include "platform/ui/CommandTable.h"

#include <QDir>

namespace scada {

// m_blocks is handed m_remote, which only works because m_remote is declared before m_blocks and
// is therefore constructed first. Reordering those members would pass an unconstructed object.
ControlCommands::ControlCommands(QWidget *window, StationRuntime &rt, TimerService &timers, Clock &clock,
                                 Prompt &prompt, Database &db, const QString &programDir, QObject *parent)
    : QObject(parent), m_window(window), m_db(db), m_prompt(prompt), m_programDir(programDir),
      m_remote(rt, timers, clock, prompt), m_blocks(rt, m_remote, timers, prompt, programDir),
      m_batch(rt, timers, clock, prompt, QDir(programDir).filePath(QStringLiteral("QelList.ini")))
{
    m_remote.setPasswordDialog(MakePasswordDialogRunner(window, prompt));
}

int ControlCommands::MonitorSetBatchCtrlCmdExecute(const GroupDialogRunner &run)
{
    // The group window's Send ends up here through the lambda, which runs this object's
    // BatchControl. An empty run lets the window run modally.
    return scada::MonitorSetBatchCtrlCmdExecute(
        m_window, m_db, m_prompt, m_programDir, [this] { m_batch.MonitorBatchCtrlCmdExecute(); }, run);
}

TDlgReadBlock *ControlCommands::ReadBlocks(int address, int unitPosition)
{
    return StartProgramRead(m_window, m_blocks, address, unitPosition);
}

void RegisterControlCommands(CommandTable &commands, ControlCommands &control, StationRuntime &rt, Database &db,
                             AlarmSound &alarmSound, Prompt &prompt, const QString &programDir, int &runMode,
                             QWidget *window)
{
    commands.connectCommand(QStringLiteral("SysSetTimeCmd"), window, [&control] { control.SysSetTimeCmdExecute(); });
    // runMode is set to 1 when the dialog returns, whatever its value was before. The same lambda
    // serves both command names that follow.
    auto setBatch = [&control, &runMode] {
        runMode = 0;
        control.MonitorSetBatchCtrlCmdExecute();
        runMode = 1;
    };
    commands.connectCommand(QStringLiteral("MonitorSetBatchCtrlCmd"), window, setBatch);
    commands.connectCommand(QStringLiteral("SetBatchCtrl1"), window, setBatch);
    commands.connectCommand(QStringLiteral("MonitorBatchCtrlCmd"), window,
                            [&control] { control.MonitorBatchCtrlCmdExecute(); });
    // window and programDir are copied because the lambda outlives this call. rt, db, prompt and
    // runMode are referenced, so they must outlive the command table's connections.
    commands.connectCommand(QStringLiteral("SeletedCOMM1"), window, [=, &rt, &db, &prompt, &runMode] {
        runMode = 0;
        SeletedCOMM1Click(window, rt, db, prompt, programDir);
        runMode = 1;
    });
    commands.connectCommand(QStringLiteral("MonitorCommStateCmd"), window,
                            [=, &rt, &prompt] { MonitorCommStateCmdExecute(window, rt, &prompt); });
    commands.connectCommand(QStringLiteral("MonitorClearAlarmCmd"), window,
                            [&prompt, &alarmSound] { MonitorClearAlarmCmdExecute(prompt, alarmSound); });
}

} // namespace scada
