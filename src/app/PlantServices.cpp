#include "app/PlantServices.h"

#include "common/Errors.h"
#include "platform/Prompt.h"
#include "store/StoreSetup.h"

#include <QDir>
#include <QFileInfo>

namespace scada {

PlantServices::PlantServices(const QString &programDir, Prompt &prompt, TimerService &timers, Clock &clock,
                             QWidget *window)
{
    // The database directory.
    const QString tableDir = QDir(programDir).filePath(QStringLiteral("Table"));
    if (!QFileInfo(tableDir).isDir() && !QDir().mkpath(tableDir))
        throw EFCreateError(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(tableDir));
    // The database and its missing start-up tables. A database missing or
    // empty beside a plant in use is named and left alone unless the
    // operator asks for a new one; a damaged one is named with what to do;
    // one that is locked, on a full disk or not readable now is tried again
    // (reopenDatabase) without a box.
    db = std::make_unique<Database>(programDir);
    const QString file = QDir::toNativeSeparators(db->filePath());
    if (DatabaseMissingFromUsedPlant(programDir, db->filePath())) {
        const QString what =
            QFileInfo::exists(db->filePath()) ? QStringLiteral("is empty") : QStringLiteral("is missing");
        const QString question =
            QStringLiteral("The database %1 %2, but this plant has pictures or a user file: its history and "
                           "configuration may have been moved or lost. It is left as it is and nothing is recorded "
                           "until it is back; restore it and start again.\n\nOr create a new, empty database?")
                .arg(file, what);
        if (!prompt.confirm(question, QStringLiteral("Create a new database"))) {
            databaseFault = DatabaseFault::Damaged;
            databaseProblem =
                QStringLiteral("database %1: %2, left alone; nothing is recorded until it is back").arg(what, file);
        }
    }
    if (databaseFault == DatabaseFault::None) {
        const DatabaseOpening opening = OpenDataBase(*db);
        databaseFault = opening.fault;
        databaseProblem = opening.text;
        if (opening.fault == DatabaseFault::Damaged || opening.fault == DatabaseFault::NoDriver)
            prompt.error(opening.text);
    }
    dataModule = std::make_unique<TDataModule1>(*db);
    dataModule->setObjectName(QStringLiteral("DataModule1"));
    // The link, the frame layer and the poll cycle, reset.
    port = std::make_unique<ComBytePort>();
    port->setObjectName(QStringLiteral("MSComm"));
    runtime = std::make_unique<StationRuntime>(programDir, db.get(), port.get(), &timers, &clock, &prompt);
    // The sound outputs and the recorders (the recorder defines and handles
    // Timer2, the analog history).
    alarmSound = std::make_unique<QtAlarmSound>();
    alarmSound->setObjectName(QStringLiteral("MediaPlayer1"));
    pictureSound = std::make_unique<QtAlarmSound>();
    recorder = std::make_unique<Recorder>(*runtime, *db, prompt, timers, clock);
    commErrorLog = std::make_unique<CommErrorLog>(*runtime, *db);
    recorder->setAlarmSound(alarmSound.get());
    recorder->setVideoLink(&videoLink);
    // Switching, parameter writes, block programs, batch control.
    control = std::make_unique<ControlCommands>(window, *runtime, timers, clock, prompt, *db, programDir);
    // The background backup of the history, closing past months at once.
    m_clock = &clock;
    m_window = window;
    if (databaseProblem.isEmpty())
        backup = std::make_unique<MonthlyBackup>(*db, clock, programDir, nullptr, window);
}

bool PlantServices::reopenDatabase()
{
    if (databaseFault != DatabaseFault::Unavailable)
        return false;
    // A short wait for another program's lock: this runs on the event loop.
    const DatabaseOpening opening = OpenDataBase(*db, 200);
    databaseFault = opening.fault;
    databaseProblem = opening.text;
    if (opening.fault != DatabaseFault::None)
        return false;
    backup = std::make_unique<MonthlyBackup>(*db, *m_clock, db->programDir(), nullptr, m_window);
    return true;
}

PlantServices::~PlantServices()
{
    backup.reset();
    control.reset();
    commErrorLog.reset();
    recorder.reset();
    pictureSound.reset();
    alarmSound.reset();
    runtime.reset();
    port.reset();
    dataModule.reset();
    db.reset();
}

} // namespace scada
