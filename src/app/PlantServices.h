#pragma once
// The services of the plant the station runs: the database, the serial port,
// the run-time state with its link and poll cycle, the sound outputs and the
// video trigger, the recorders and the control commands. They are made in
// one place in the order they depend on each other and taken down in the
// reverse order, whatever order the members are declared in.

#include "acquisition/CommErrorLog.h"
#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "acquisition/ui/ControlCommands.h"
#include "history/Backup.h"
#include "platform/ComBytePort.h"
#include "platform/TimerService.h"
#include "platform/VideoCaptureLink.h"
#include "platform/ui/AlarmSoundPlayer.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QString>

#include <memory>

class QWidget;

namespace scada {

class Prompt;

struct PlantServices {
    // Creates the database folder (EFCreateError when it cannot be made),
    // opens the database and its missing start-up tables (a database that
    // cannot be used is reported once and named in databaseProblem; the
    // start goes on), then the link, the runtime, the sounds, the recorders
    // and the control commands (window: their dialogs' parent).
    PlantServices(const QString &programDir, Prompt &prompt, TimerService &timers, Clock &clock, QWidget *window);
    ~PlantServices();
    PlantServices(const PlantServices &) = delete;
    PlantServices &operator=(const PlantServices &) = delete;

    std::unique_ptr<Database> db;
    // Why the database cannot be used; empty when it can.
    QString databaseProblem;
    DatabaseFault databaseFault = DatabaseFault::None;
    // Tries again to open a database that was unavailable (locked, a full
    // disk, an I/O error); true when it opened now (the backup then starts).
    // databaseProblem says why not.
    bool reopenDatabase();
    // The shared datasets of the configuration forms and history views.
    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<ComBytePort> port;
    std::unique_ptr<StationRuntime> runtime;
    std::unique_ptr<QtAlarmSound> alarmSound;
    std::unique_ptr<QtAlarmSound> pictureSound;
    VideoCaptureLink videoLink;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<CommErrorLog> commErrorLog;
    std::unique_ptr<ControlCommands> control;
    // The monthly history backup, on its own 100 ms Timer1 (not the main
    // window's); absent when the database cannot be used.
    std::unique_ptr<MonthlyBackup> backup;

private:
    Clock *m_clock = nullptr;
    QWidget *m_window = nullptr;
};

} // namespace scada
