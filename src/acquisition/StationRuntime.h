#pragma once
// The run-time state of the master station: the point model, the acquisition
// mode and the status texts, and the parts that work on them: the serial link
// with its frame layer (SerialLink, link()) and the poll cycle (PollCycle,
// poll()). Each part is given at construction what it works on and reports
// through a small interface (LinkEvents, PollEvents) that the runtime turns
// into its signals. It owns no widgets; the main window connects to its
// signals (status panel texts, message-list lines, refreshed units, monitor
// statistics) and hands commands to it and its parts.

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/Frames.h"
#include "acquisition/PointModel.h"
#include "acquisition/PollCycle.h"
#include "acquisition/RuntimeTimers.h"
#include "acquisition/SerialLink.h"
#include "acquisition/StationStatus.h"
#include "platform/BytePort.h"
#include "platform/TimerService.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

namespace scada {

class Database;
class Prompt;

class StationRuntime : public QObject, private LinkEvents, private PollEvents {
    Q_OBJECT
public:
    using Mode = AcquisitionMode;
    using enum AcquisitionMode;

    // timers: the runtime defines "Timer1", "Timer4" and "Timer6" on it.
    // db may be null when the model is installed with InstallPointModel.
    StationRuntime(const QString &programDir, Database *db, BytePort *port, TimerService *timers, Clock *clock,
                   Prompt *prompt, QObject *parent = nullptr);
    ~StationRuntime() override;

    // --- point model -----------------------------------------------------
    PointModel &model() { return m_model; }
    const PointModel &model() const { return m_model; }
    // Rebuilds the model from the tables and the block file
    // (LoadPointModelFrom), then opens the port and prepares polling.
    void LoadPointModel();
    // The block file beside the program; a missing file leaves empty lists.
    void LoadBlocks();
    // Throws EFCreateError when the file cannot be written.
    void SaveBlocks();
    void ClearBlocks();
    // Installs a model built elsewhere (tools, tests) and runs the link part
    // of a load: open the port, clear the lists, set up the poll timer.
    void InstallPointModel(PointModel model);
    QString blocksPath() const;

    // --- the parts -------------------------------------------------------
    // The serial link and its frame layer: the port of the station's "COMn"
    // on the device ComPorts.ini maps it to, line events, the modem call and
    // its schedule ("Timer1"), frames out and bytes in, the link part of
    // closing the program (ShutdownLink).
    SerialLink &link() { return m_link; }
    const SerialLink &link() const { return m_link; }
    // The poll cycle: the poll step ("Timer4", held while a command owns
    // the line), the data reply, supervision and resends ("Timer6"), the
    // switch queued behind the running request, the reply statistics.
    PollCycle &poll() { return m_poll; }
    const PollCycle &poll() const { return m_poll; }
    // The status panels and the message list (newest first).
    StationStatus &status() { return m_status; }
    const StationStatus &status() const { return m_status; }

    // Configuration windows hold acquisition while they are open: mode
    // paused, Timer2, Timer4 and Timer6 stopped.
    void PauseAcquisition();
    // Reloads the model, restarts the link, starts Timer2 (where defined)
    // and Timer4 and returns to polling.
    void ResumeAcquisition();

    // --- state -----------------------------------------------------------
    Mode mode() const { return m_mode; }
    // The acquisition mode decides which handler a complete frame goes to;
    // the runtime owns it and the commands move it by name.
    void enterProgramRead() { m_mode = ModeProgramRead; }
    void enterParamWrite() { m_mode = ModeParamWrite; }
    void enterSingleBlockRead() { m_mode = ModeSingleBlockRead; }
    void backToPolling() { m_mode = ModePolling; }
    // Any mode, for tests that put the runtime in a state directly.
    void setMode(Mode m) { m_mode = m; }

    // Current date and time in the clock format of status panel 5.
    QString clockText() const;

    AcquisitionHooks hooks;

signals:
    void statusTextChanged(int panel, const QString &text);
    void messageInserted(const QString &line);
    void messagesCleared();
    void unitRefreshed(int station, int unit);
    // A point model was loaded or installed (polling starts afresh on it).
    void modelLoaded();
    // A frame handed to the data-reply handler: its text, length and checksum byte.
    void monitorFrame(const QString &text, int length, quint8 checksum);
    void badFramesChanged(quint32 count);
    // Echo lines of sent and received frames.
    void monitorLine(const QString &line);
    void controlFailed();
    // A queued switch was acknowledged by its unit.
    void controlSucceeded();
    // A unit stopped answering its polls (once per outage, not per retry).
    void unitWentSilent(int unit, const QDateTime &since);
    void timeoutsChanged(quint32 count);
    void rejectedChanged(quint32 count);

private:
    // LinkEvents and PollEvents: what the parts report, as signals.
    void echo(const QString &line) override;
    void refreshUnit(int unit) override;
    void unitSilent(int unit, const QDateTime &since) override;
    void frameReceived(const QString &text, int length, quint8 checksum) override;
    void badFramesCounted(quint32 count) override;
    void timeoutsCounted(quint32 count) override;
    void rejectionsCounted(quint32 count) override;
    void controlEnded(bool ok) override;
    void programReadFailed() override;

    void finishLoad();

    QString m_programDir;
    Database *m_db;
    BytePort *m_port;
    TimerService *m_timers;
    Clock *m_clock;
    Prompt *m_prompt;

    PointModel m_model;
    Mode m_mode = ModePolling;
    StationStatus m_status;
    // Declared before the parts, which schedule on it.
    runtime::Continuations m_later;
    SerialLink m_link;
    PollCycle m_poll;
};

// Holds acquisition for a scope: paused when made, resumed by resume() or,
// when the scope is left by an exception, by the destructor, so that nothing
// can leave the station paused.
class AcquisitionPause {
public:
    explicit AcquisitionPause(StationRuntime &rt) : m_rt(rt) { m_rt.PauseAcquisition(); }
    ~AcquisitionPause()
    {
        if (m_paused) {
            try {
                m_rt.ResumeAcquisition();
            } catch (...) {
                // already on the way out with another error
            }
        }
    }
    AcquisitionPause(const AcquisitionPause &) = delete;
    AcquisitionPause &operator=(const AcquisitionPause &) = delete;
    // Resumes now; errors of the reload reach the caller.
    void resume()
    {
        m_paused = false;
        m_rt.ResumeAcquisition();
    }

private:
    StationRuntime &m_rt;
    bool m_paused = true;
};

} // namespace scada
