// The owner of one libssh session and the waits that every SSH step shares. All calls on a
// session run on one thread, its owner; the session runs in non-blocking mode, and each wait
// is one libssh event poll over the session and the cancel descriptor, with a deadline, so
// libssh reads and dispatches whatever arrives while its owner waits.
#pragma once

#include "base/result.h"
#include "ssh/startup_pacing.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vaxel {

using SteadyClock = std::chrono::steady_clock;
using Deadline = std::optional<SteadyClock::time_point>;

// The time limits of one connection; tests shorten them.
struct SshLimits {
    std::chrono::milliseconds tcp{15'000};
    std::chrono::milliseconds handshake{180'000};
    std::chrono::milliseconds host_key_wait{170'000};
    std::chrono::milliseconds probe_wait{2'000};  // each wait for the probe's next message
    std::chrono::milliseconds probe_total{6'000}; // the whole probe
    std::chrono::milliseconds sftp_start{5'000};
    std::chrono::milliseconds sftp_request{10'000};
};

// A way for another thread to stop the owner's waits: a descriptor that becomes readable and
// the flag that says whether it means "stop".
struct CancelSignal {
    int fd = -1;
    std::function<bool()> is_cancelled;
    bool cancelled() const { return is_cancelled && is_cancelled(); }
};

enum class WaitOutcome { Ready, TimedOut, Cancelled };

Deadline deadline_after(std::chrono::milliseconds limit);

// Waits until libssh has processed something that arrived on the session's socket (or flushed
// output it had queued), the deadline passes or the cancel signal fires. Ready means the
// caller retries its call. The session must not be part of another ssh_event at the time.
WaitOutcome wait_for_socket(ssh_session session, const Deadline &deadline,
                            const CancelSignal &cancel);

// Repeats a non-blocking libssh call while it answers `again`, waiting on the socket between
// tries. Returns the call's last answer, or nullopt when timed out or cancelled (`outcome` says
// which).
std::optional<int> drive_ssh_call(ssh_session session, const std::function<int()> &call, int again,
                                  const Deadline &deadline, const CancelSignal &cancel,
                                  WaitOutcome *outcome = nullptr);

// Sends all bytes as channel data, waiting for window space; false on a channel error.
Result<void> write_channel_all(ssh_session session, ssh_channel channel, std::string_view bytes,
                               const Deadline &deadline, const CancelSignal &cancel);

// Ends a channel in the order every server takes: end of file, then (until the deadline) the
// server's own close, then our close. NOTE: Dropbear fails an assertion and drops the whole
// connection when a close arrives while the program behind the channel still runs.
void finish_channel(ssh_session session, ssh_channel channel, const Deadline &deadline,
                    const CancelSignal &cancel);

// A libssh session and the socket it owns. Dropping it frees everything without a disconnect
// message; `disconnect` sends one first.
class SshConnection {
public:
    SshConnection() = default;
    explicit SshConnection(ssh_session session) : m_session(session) {}
    SshConnection(SshConnection &&other) noexcept
        : m_session(other.m_session), m_turn(std::move(other.m_turn)) {
        other.m_session = nullptr;
    }
    SshConnection &operator=(SshConnection &&other) noexcept;
    SshConnection(const SshConnection &) = delete;
    SshConnection &operator=(const SshConnection &) = delete;
    ~SshConnection();

    ssh_session get() const { return m_session; }
    // The disconnect convention: reason 11 (by application), an empty description; the result
    // is ignored.
    // Closes the socket too, exactly once.
    void disconnect();
    // libssh turns the socket to blocking when its connect completes; a peer that stops
    // reading must not block the owner's thread in a write, so this turns it back.
    void make_socket_nonblocking();
    // The server's start-up turn, held from the TCP connect until authentication ends.
    void hold_startup_turn(StartupTurn turn) { m_turn = std::move(turn); }
    void end_startup_turn() { m_turn.end(); }

private:
    ssh_session m_session = nullptr;
    StartupTurn m_turn; // after the session: given back once the socket is closed
};

// A channel freed when dropped.
class SshChannel {
public:
    SshChannel() = default;
    explicit SshChannel(ssh_channel channel) : m_channel(channel) {}
    SshChannel(SshChannel &&other) noexcept : m_channel(other.m_channel) {
        other.m_channel = nullptr;
    }
    SshChannel &operator=(SshChannel &&other) noexcept;
    SshChannel(const SshChannel &) = delete;
    SshChannel &operator=(const SshChannel &) = delete;
    ~SshChannel() { reset(); }

    ssh_channel get() const { return m_channel; }
    void reset();
    // Forgets the channel without freeing it: ssh_disconnect frees a session's channels itself.
    void release() { m_channel = nullptr; }

private:
    ssh_channel m_channel = nullptr;
};

} // namespace vaxel
