// DeadlineSignal: a deadline in the form of a cancel signal.
#pragma once

#include "ssh/ssh_connection.h"

namespace vaxel {

// A cancel signal that fires at a point on the monotonic clock, so that the shared waits
// (which know no deadline of their own) end there.
class DeadlineSignal {
public:
    explicit DeadlineSignal(SteadyClock::time_point deadline);
    ~DeadlineSignal();
    DeadlineSignal(const DeadlineSignal &) = delete;
    DeadlineSignal &operator=(const DeadlineSignal &) = delete;

    const CancelSignal &signal() const { return m_signal; }
    bool passed() const { return SteadyClock::now() >= m_deadline; }

private:
    SteadyClock::time_point m_deadline;
    int m_fd = -1;
    CancelSignal m_signal;
};

} // namespace vaxel
