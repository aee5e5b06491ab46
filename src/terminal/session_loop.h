// The session loop: the one owner of a connected terminal session's libssh session and
// channel. It moves input, resizes and Close from the queue to the channel and the channel's
// output to the page as "ssh-data", and reports the end once with "ssh-exit".
#pragma once

#include "state/app_handle.h"
#include "terminal/session_queue.h"

#include <memory>
#include <optional>
#include <string>

namespace vaxel {

// What the terminal channel's callbacks have seen; set up as soon as the channel is open.
struct TerminalChannelState {
    std::optional<std::uint32_t> exit_status;
    std::optional<std::string> signal;
};

// Installs the exit-status and exit-signal callbacks of the channel into `state`, which must
// outlive the channel's use.
void watch_terminal_channel(ssh_channel channel, TerminalChannelState &state,
                            ssh_channel_callbacks_struct &callbacks);

struct TerminalSessionParts {
    AppHandle app;
    std::string session_id;
    SshConnection ssh;
    SshChannel channel;
    std::shared_ptr<TerminalSessionQueue> queue;
    std::unique_ptr<TerminalChannelState> channel_state;
    std::unique_ptr<ssh_channel_callbacks_struct> callbacks;
    bool shell_refused = false;    // the server refused the shell request
    std::string typed_source_line; // the integration's line typed into the shell, if any
};

void run_terminal_session(TerminalSessionParts parts);

// The signal name as the event carries it: the standard names bare, any other as
// Custom("<name>") with quotes and control characters escaped.
std::string signal_text(std::string_view name);

// The "ssh-exit" message for what the loop saw.
std::string session_exit_message(const TerminalChannelState &seen, std::string_view kept,
                                 std::uint64_t elapsed_seconds);

} // namespace vaxel
