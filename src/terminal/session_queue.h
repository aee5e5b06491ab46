// The queue of one terminal session, reserved when its connect starts. While connecting it
// takes only Close (which cancels the connect); once connected it carries input, resizes and
// Close to the session loop. It also counts the output that has not yet reached the page, so
// the loop stops reading from the channel while too much is waiting.
#pragma once

#include "ssh/ssh_connection.h"
#include "state/session_handle.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace vaxel {

class TerminalSessionQueue final : public SessionQueue {
public:
    // Output not yet handed to the page (or, once the page acknowledges writes, not yet
    // written) above which the loop stops reading.
    static constexpr std::int64_t k_output_budget = 8 * 1024 * 1024;

    TerminalSessionQueue();
    ~TerminalSessionQueue() override;

    bool send(SessionCommand command) override;
    bool is_connected() const override;
    void acknowledge_output(std::uint64_t bytes) override;

    // Owner side.
    bool cancelled() const;
    CancelSignal cancel_signal();
    // Connecting -> connected; false when the connect was cancelled first.
    bool mark_connected();
    // The loop has ended: every later send fails.
    void close_receiver();
    std::optional<SessionCommand> try_receive();
    int wake_fd() const { return m_wake_fd; }
    void drain_wake();

    void output_emitted(std::uint64_t bytes);
    void output_delivered(std::uint64_t bytes);
    bool output_paused() const;

private:
    enum class State { Connecting, Connected, Ended };
    void wake();

    mutable std::mutex m_mutex;
    State m_state = State::Connecting;
    bool m_cancelled = false;
    std::deque<SessionCommand> m_commands;
    int m_wake_fd = -1;

    std::atomic<std::int64_t> m_undelivered{0};
    std::atomic<std::int64_t> m_unwritten{0};
    std::atomic<bool> m_write_acks{false};
};

} // namespace vaxel
