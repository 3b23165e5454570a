#pragma once
// Names and intervals of the runtime's timers and the continuation helper,
// shared by the files of StationRuntime (link, frame layer, poll cycle).

#include "platform/TimerService.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace scada::runtime {

inline const QString kTimer1 = QStringLiteral("Timer1");
inline const QString kTimer2 = QStringLiteral("Timer2");
inline const QString kTimer4 = QStringLiteral("Timer4");
inline const QString kTimer6 = QStringLiteral("Timer6");
inline constexpr int kPollInterval = 400;
inline constexpr int kSupervisionInterval = 500;
inline constexpr int kConnectionInterval = 1000;

// Schedules a continuation that is cancelled if the runtime goes away first
// (pending holds the ids still due).
inline int scheduleOn(TimerService *timers, QList<int> &pending, int ms, std::function<void()> fn)
{
    auto id = std::make_shared<int>(0);
    *id = timers->singleShot(ms, [&pending, id, fn = std::move(fn)] {
        pending.removeOne(*id);
        fn();
    });
    pending.append(*id);
    return *id;
}

} // namespace scada::runtime
