/*
 * Carries commands from other threads to the one loop that owns a session, and tells that loop
 * when to stop and resume reading output. A mutex guards the state and the commands, atomics count
 * the output, and an eventfd wakes the poll for both. The state moves from Connecting to Connected
 * to Ended, or straight to Ended, and never back.
 */
#include "terminal/session_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

namespace vaxel {

TerminalSessionQueue::TerminalSessionQueue() {
    // Non-blocking, so draining a counter that is already zero returns at once instead of hanging
    // the loop.
    m_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake_fd < 0)
        std::abort(); // no descriptors left: the process cannot run sessions at all
}

TerminalSessionQueue::~TerminalSessionQueue() {
    ::close(m_wake_fd);
}

void TerminalSessionQueue::wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_wake_fd, &one, sizeof one);
}

void TerminalSessionQueue::drain_wake() {
    std::uint64_t count = 0;
    // One read resets the counter, so three wakes before it cost a single drain.
    [[maybe_unused]] auto n = ::read(m_wake_fd, &count, sizeof count);
}

bool TerminalSessionQueue::send(SessionCommand command) {
    {
        std::lock_guard lock(m_mutex);
        switch (m_state) {
        case State::Ended:
            return false;
        case State::Connecting:
            if (!std::holds_alternative<SessionClose>(command))
                return false;
            // A Close during the connect is kept as a flag, not queued; the wake below reaches the
            // connect through cancel_signal().
            m_cancelled = true;
            break;
        case State::Connected:
            m_commands.push_back(std::move(command));
            break;
        }
    }
    wake();
    return true;
}

bool TerminalSessionQueue::is_connected() const {
    std::lock_guard lock(m_mutex);
    return m_state == State::Connected;
}

bool TerminalSessionQueue::cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

CancelSignal TerminalSessionQueue::cancel_signal() {
    // The signal borrows this queue and its descriptor, so it must not be used after the queue is
    // destroyed.
    return CancelSignal{m_wake_fd, [this] { return cancelled(); }};
}

bool TerminalSessionQueue::mark_connected() {
    std::lock_guard lock(m_mutex);
    // Decided under the mutex that send() takes: a Close either comes first and makes this fail,
    // or comes later and is queued for the loop.
    if (m_cancelled || m_state != State::Connecting)
        return false;
    m_state = State::Connected;
    return true;
}

void TerminalSessionQueue::close_receiver() {
    std::lock_guard lock(m_mutex);
    m_state = State::Ended;
    m_commands.clear();
}

std::optional<SessionCommand> TerminalSessionQueue::try_receive() {
    std::lock_guard lock(m_mutex);
    if (m_commands.empty())
        return std::nullopt;
    SessionCommand command = std::move(m_commands.front());
    m_commands.pop_front();
    return command;
}

void TerminalSessionQueue::output_emitted(std::uint64_t bytes) {
    m_undelivered += std::int64_t(bytes);
    m_unwritten += std::int64_t(bytes);
}

void TerminalSessionQueue::output_delivered(std::uint64_t bytes) {
    std::int64_t before = m_undelivered.fetch_sub(std::int64_t(bytes));
    // Wakes only on the step that crosses the budget of 8388608: from 8400000, delivering 20000
    // leaves 8380000 and wakes, while the next delivery starts below and does not.
    if (before > k_output_budget && before - std::int64_t(bytes) <= k_output_budget)
        wake();
}

void TerminalSessionQueue::acknowledge_output(std::uint64_t bytes) {
    m_write_acks = true;
    std::int64_t before = m_unwritten.fetch_sub(std::int64_t(bytes));
    if (before > k_output_budget && before - std::int64_t(bytes) <= k_output_budget)
        wake();
}

bool TerminalSessionQueue::output_paused() const {
    if (m_undelivered.load() > k_output_budget)
        return true;
    // Unwritten bytes count from the start but hold the loop back only after the first
    // acknowledgement, so a page that never acknowledges is not paused for good.
    return m_write_acks.load() && m_unwritten.load() > k_output_budget;
}

} // namespace vaxel
