#pragma once
// The main window's report commands: "Browse" (the report browser, whose
// "&Design" opens the report designer) and "Create reprot" (an empty report
// in the designer).

#include <QString>

class QWidget;

namespace scada {

class Clock;
class CommandTable;
class Database;
class Prompt;
class TimerService;

// Connects "ReportBrowseCmd" and "ReportCreateCmd"; window is the parent of
// the windows they open.
void RegisterReportCommands(CommandTable &commands, Database &db, Prompt &prompt, TimerService &timers,
                            const Clock &clock, const QString &programDir, QWidget *window);

} // namespace scada
