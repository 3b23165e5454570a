#pragma once
// The history windows of the main window: the digital event query (with
// its purge window), the analog report window and a unit's day of analog
// records, created once and shown by the main window's commands.

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace scada {

class Clock;
class CommandTable;
class DailyTables;
class Database;
class MonthlyBackup;
class Prompt;
class TFormYcTable;
class TFormYxQuery;
class TimerService;

class HistoryWindows : public QObject {
    Q_OBJECT
public:
    // Makes sure the statistics working tables exist.
    HistoryWindows(Database &db, DailyTables &daily, const QString &programDir, const QString &unitWord, Prompt &prompt,
                   const Clock &clock, TimerService &timers, QWidget *parent);
    ~HistoryWindows() override;

    // Failures for the program-wide handler.
    std::function<void(const QString &text)> onError;
    // After a purge renumbered the event tables.
    std::function<void()> onPurged;

    // Prepares the history tables and shows the event query.
    void QuerySoeCmdExecute();
    // Prepares the history tables and shows a new analog report window.
    void QueryHisYcCmdExecute();
    // Shows a unit's day of analog records.
    void PopBiaoDanClick(const QString &station, const QString &unit);

    // The monthly backup the purge window offers to run when it refuses tables.
    void setBackup(MonthlyBackup *backup);

    TFormYxQuery *yxQuery() const { return m_yxQuery; }
    TFormYcTable *ycTable() const { return m_ycTable; }

private:
    bool prepare();

    Database &m_db;
    DailyTables &m_daily;
    QString m_unitWord;
    Prompt &m_prompt;
    const Clock &m_clock;
    QWidget *m_parent;
    TFormYxQuery *m_yxQuery;
    TFormYcTable *m_ycTable;
};

// Makes the history windows (children of window) and connects "SOE" and "Yc"
// of the query commands to them.
HistoryWindows *RegisterHistoryCommands(CommandTable &commands, Database &db, DailyTables &daily,
                                        const QString &programDir, const QString &unitWord, Prompt &prompt,
                                        const Clock &clock, TimerService &timers, QWidget *window);

} // namespace scada
