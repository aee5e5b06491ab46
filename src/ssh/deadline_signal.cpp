/*
 * Turns a point in time into a CancelSignal backed by a kernel timer: the descriptor becomes
 * readable at the deadline, while the callback compares the clock itself and so needs no
 * descriptor.
 */
#include "ssh/deadline_signal.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

namespace vaxel {

DeadlineSignal::DeadlineSignal(SteadyClock::time_point deadline) : m_deadline(deadline) {
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        auto since_epoch = deadline.time_since_epoch();
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
        auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
        itimerspec spec{};
        spec.it_value.tv_sec = std::max<long long>(seconds.count(), 0);
        // An all-zero it_value would disarm the timer, so at least one nanosecond is set: a
        // deadline of exactly 5 s is armed as 5 s and 1 ns.
        spec.it_value.tv_nsec = std::max<long long>(nanos.count(), 1);
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
    }
    m_signal.fd = m_fd;
    m_signal.is_cancelled = [deadline] { return SteadyClock::now() >= deadline; };
}

DeadlineSignal::~DeadlineSignal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace vaxel
