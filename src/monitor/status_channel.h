// The monitor's one exec over an authenticated connection, on the shared exec helper: the
// channel open within the setup deadline, the exec reply and the read within the read deadline
// and the caps, then the channel close and the disconnect, with the monitor's texts.
#pragma once

#include "base/result.h"
#include "ssh/ssh_connection.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

struct StatusReadLimits {
    std::chrono::milliseconds read{15'000}; // from the exec request to the channel's close
    std::size_t stdout_cap = 2'000'000;
    std::size_t stderr_cap = 200'000;
};

struct StatusExecOutput {
    std::string out;
    std::string err;
    std::optional<std::uint32_t> exit_status; // the last one received
};

// Opens the channel before `setup_deadline`, runs `command` and reads it. Whatever the outcome,
// the connection is disconnected (reason 11) before this returns.
Result<StatusExecOutput> run_status_command(SshConnection &ssh, std::string_view command,
                                            SteadyClock::time_point setup_deadline,
                                            const StatusReadLimits &limits);

} // namespace vaxel
