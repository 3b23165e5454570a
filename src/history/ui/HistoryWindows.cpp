/*
 * Creates the event query window and the analog table window once, as children of the main window,
 * and shows them on command after preparing the history tables. Errors from both windows, and the
 * purge notice, are forwarded to this object's onError and onPurged, which the caller may set
 * after construction. The analog report window is different: it is built fresh for each command.
 */
#include "history/ui/HistoryWindows.h"

#include "common/Errors.h"
#include "history/ui/AnalogDayWindow.h"
#include "history/ui/AnalogQueryWindow.h"
#include "history/ui/EventQueryWindow.h"
#include "history/ui/PurgeWindow.h"
#include "platform/ui/CommandTable.h"
#include "store/StoreSetup.h"

namespace scada {

HistoryWindows::HistoryWindows(Database &db, DailyTables &daily, const QString &programDir, const QString &unitWord,
                               Prompt &prompt, const Clock &clock, TimerService &timers, QWidget *parent)
    : QObject(parent), m_db(db), m_daily(daily), m_unitWord(unitWord), m_prompt(prompt), m_clock(clock),
      m_parent(parent)
{
    // The statistics tables are created only on an open database; a refusal here is swallowed.
    if (db.isOpen()) {
        try {
            CreateStatisticsTables(db);
        } catch (const ScadaError &) {
            // A database that refuses tables is reported where it is used.
        }
    }
    m_yxQuery = new TFormYxQuery(db, programDir, unitWord, prompt, clock, timers, parent);
    // The lambdas read onError and onPurged at call time, so handlers set later still take effect.
    m_yxQuery->onError = [this](const QString &t) {
        if (onError)
            onError(t);
    };
    m_yxQuery->onPurged = [this] {
        if (onPurged)
            onPurged();
    };
    m_ycTable = new TFormYcTable(db, programDir, clock, parent);
    // Copies the forwarding lambda, so the analog table's errors reach the same onError.
    m_ycTable->onError = m_yxQuery->onError;
}

HistoryWindows::~HistoryWindows() = default;

void HistoryWindows::setBackup(MonthlyBackup *backup)
{
    m_yxQuery->deleteForm()->setBackup(backup);
}

bool HistoryWindows::prepare()
{
    try {
        m_daily.PrepareHistoryTables();
    } catch (const ScadaError &e) {
        if (onError)
            onError(e.message());
        return false;
    }
    // A failure goes to onError and blocks the window. Otherwise the window opens only if no
    // termination was requested during preparation.
    return !m_daily.terminateRequested();
}

void HistoryWindows::QuerySoeCmdExecute()
{
    if (prepare())
        m_yxQuery->exec();
}

void HistoryWindows::QueryHisYcCmdExecute()
{
    if (!prepare())
        return;
    // A new report window is built on the stack each time and destroyed when its modal loop ends.
    TFormDynamicReport form(m_db, m_unitWord, m_prompt, m_clock, m_parent);
    form.exec();
}

void HistoryWindows::PopBiaoDanClick(const QString &station, const QString &unit)
{
    // The unit's records are loaded before the window is maximized and shown modally.
    m_ycTable->PopBiaoDanClick(station, unit);
    m_ycTable->setWindowState(m_ycTable->windowState() | Qt::WindowMaximized);
    m_ycTable->exec();
}

HistoryWindows *RegisterHistoryCommands(CommandTable &commands, Database &db, DailyTables &daily,
                                        const QString &programDir, const QString &unitWord, Prompt &prompt,
                                        const Clock &clock, TimerService &timers, QWidget *window)
{
    // Parented to window, so it lives as long as the main window does.
    auto *history = new HistoryWindows(db, daily, programDir, unitWord, prompt, clock, timers, window);
    commands.connectCommand(QStringLiteral("QuerySoeCmd"), history, [history] { history->QuerySoeCmdExecute(); });
    commands.connectCommand(QStringLiteral("QueryHisYcCmd"), history, [history] { history->QueryHisYcCmdExecute(); });
    return history;
}

} // namespace scada
