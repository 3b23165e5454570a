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
    // The database and its missing start-up tables.
    db = std::make_unique<Database>(programDir);
    if (!CreateDataBase(*db, prompt))
        databaseProblem = Database::driverAvailable() ? DamagedDatabaseText(db->filePath(), db->lastError())
                                                      : QStringLiteral("No BDE,Install it!");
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
    if (databaseProblem.isEmpty())
        backup = std::make_unique<MonthlyBackup>(*db, clock, programDir, nullptr, window);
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
