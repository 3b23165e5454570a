#include "reports/ui/ReportCommands.h"

#include "platform/ui/CommandTable.h"
#include "reports/ui/ReportBrowser.h"
#include "reports/ui/ReportDesigner.h"

namespace scada {

void RegisterReportCommands(CommandTable &commands, Database &db, Prompt &prompt, TimerService &timers,
                            const Clock &clock, const QString &programDir, QWidget *window)
{
    // The browser's "&Design" opens the designer with the rights the browser
    // gives: examples neither save nor change their data.
    commands.connectCommand(QStringLiteral("ReportBrowseCmd"), window, [=, &db, &prompt, &timers, &clock] {
        ReportBrowseCmdExecute(
            window, db, programDir, prompt, timers, clock,
            [=, &db, &prompt, &timers, &clock](QWidget *parent, const QString &path, const QString &caption,
                                               bool allowSave, bool allowDataSettings) {
                OpenReportDesigner(parent, db, prompt, timers, clock, programDir, DialogReportDesignerChoosers(), path,
                                   caption, allowSave, allowDataSettings);
            });
    });
    // An empty report in the designer, which may save it and change its data.
    commands.connectCommand(QStringLiteral("ReportCreateCmd"), window, [=, &db, &prompt, &timers, &clock] {
        OpenReportDesigner(window, db, prompt, timers, clock, programDir, DialogReportDesignerChoosers(), QString(),
                           QStringLiteral("Report Designer"), true, true);
    });
}

} // namespace scada
