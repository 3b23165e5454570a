#pragma once
// What the runtime shares with its parts (SerialLink, PollCycle) and with the
// features attached to it: the acquisition mode, which decides the handler of
// a complete frame, and the attachment points of the recorders, remote
// control and block-program reading.

#include "acquisition/Frames.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace scada {

enum AcquisitionMode : uint8_t {
    ModePaused = 0,
    ModePolling = 1,
    ModeProgramRead = 2,
    ModeParamWrite = 3,
    ModeSwitchPending = 4,
    ModeSingleBlockRead = 5,
};

// The subscribers of one attachment point, called in the order they were
// added. add() returns the id that remove() takes.
template <typename... Args> class HookList {
public:
    using Fn = std::function<void(Args...)>;
    int add(Fn fn)
    {
        m_fns.emplace_back(++m_next, std::move(fn));
        return m_next;
    }
    void remove(int id)
    {
        std::erase_if(m_fns, [id](const auto &e) { return e.first == id; });
    }
    explicit operator bool() const { return !m_fns.empty(); }
    void operator()(Args... args) const
    {
        for (size_t i = 0; i < m_fns.size(); ++i)
            m_fns[i].second(args...);
    }

private:
    std::vector<std::pair<int, Fn>> m_fns;
    int m_next = 0;
};

// Attachment points of the recorders, remote control and block-program
// reading. Each is called where the cycle reaches that work; one without
// subscribers means the feature is not attached. Several may listen.
struct AcquisitionHooks {
    // After the digital states of a unit were decoded.
    HookList<int, int, const QString &> recordDigitalChanges; // station, unit, event time
    // After the analog readings of a unit were decoded (called with 1).
    HookList<int> recordAnalogHistory;
    // Complete frames in program read, parameter write and single block read mode.
    HookList<const Frame &> programReply;
    HookList<const Frame &> paramReply;
    HookList<const Frame &> blockReply;
    // A block record (0x0E) arriving while polling.
    HookList<const Frame &> blockRecordWhilePolling;
    // Supervision gave up on a program read.
    HookList<> programReadError;
};

} // namespace scada
