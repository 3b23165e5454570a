#pragma once
// Names and intervals of the runtime's timers and the continuations of its
// parts (link, frame layer, poll cycle), cancelled together when the link is
// shut down or the runtime goes away.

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

// The single shots still due; each leaves the list when it runs.
class Continuations {
public:
    explicit Continuations(TimerService *timers) : m_timers(timers) {}
    ~Continuations() { cancelAll(); }
    Continuations(const Continuations &) = delete;
    Continuations &operator=(const Continuations &) = delete;

    int schedule(int ms, std::function<void()> fn)
    {
        auto id = std::make_shared<int>(0);
        *id = m_timers->singleShot(ms, [this, id, fn = std::move(fn)] {
            m_pending.removeOne(*id);
            fn();
        });
        m_pending.append(*id);
        return *id;
    }
    void cancel(int id)
    {
        m_timers->cancelSingleShot(id);
        m_pending.removeOne(id);
    }
    void cancelAll()
    {
        for (int id : std::as_const(m_pending))
            m_timers->cancelSingleShot(id);
        m_pending.clear();
    }

private:
    TimerService *m_timers;
    QList<int> m_pending;
};

} // namespace scada::runtime
