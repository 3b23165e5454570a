#pragma once
// A station runtime on the real timers and clock of the event loop, over a
// port of the test's choosing (a real serial port on a pty), with a prompt
// that only records.

#include "acquisition/StationRuntime.h"
#include "platform/Prompt.h"
#include "platform/QtTimerService.h"

#include <QObject>

namespace scada::test {

template <typename Port> struct LiveStation {
    LiveStation(const QString &programDir, Database *db) : rt(programDir, db, &port, &timers, &clock, &prompt) {}

    QObject owner;
    QtTimerService timers{&owner};
    SystemClock clock;
    FakePrompt prompt;
    Port port;
    StationRuntime rt;
};

} // namespace scada::test
