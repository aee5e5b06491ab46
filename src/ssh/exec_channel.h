// One remote command on its own session channel of an authenticated connection: open the
// channel, exec the command, read standard output and standard error within byte caps and a
// deadline, and keep the exit status. Every wait goes through libssh's event poll, so the exit
// status and the close that follow the command's EOF are read as they arrive.
#pragma once

#include "ssh/ssh_connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

struct ExecLimits {
    // A buffer holding more than its cap (strictly more) ends the read with TooLarge.
    std::size_t stdout_cap = 2'000'000;
    std::size_t stderr_cap = 200'000;
    // The whole run: the channel open, the exec request and the read (but see after_exec).
    Deadline deadline;
    // Each wait for the next message from the server, on top of the deadline.
    std::optional<std::chrono::milliseconds> each_wait;
    // When set, the exec request's reply and the read must end this long after the request is
    // sent, and `deadline` bounds only the channel open.
    std::optional<std::chrono::milliseconds> after_exec;
};

enum class ExecEnd {
    Closed,     // the channel closed or the connection's stream ended: the read is complete
    OpenFailed, // no session channel (error: libssh's text)
    ExecFailed, // the exec request could not be sent (error: libssh's text)
    Refused,    // the server answered the exec request with a failure
    TimedOut,   // the deadline or a single wait ran out
    TooLarge,   // standard output or standard error went over its cap
    Cancelled,
    Failed, // the channel failed while reading (error: libssh's text)
};

struct ExecResult {
    ExecEnd end = ExecEnd::Failed;
    std::string error;
    std::string out; // standard output, in arrival order
    std::string err; // extended data of every type, in arrival order
    std::optional<std::uint32_t> exit_status;
    std::optional<std::string> exit_signal;
    // The exec request was sent: a time-out from then on is the exec reply's or the read's.
    bool exec_requested = false;
};

// Runs `command` and closes its channel again on every outcome. The server sees end of input
// right after the exec request: nothing is ever written to the command.
ExecResult run_exec(ssh_session session, std::string_view command, const ExecLimits &limits,
                    const CancelSignal &cancel);

} // namespace vaxel
