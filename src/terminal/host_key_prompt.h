// Host-key confirmation of terminal connections: a known, identical key passes; a new or
// changed key is shown to the page as "ssh-host-key" and the handshake waits (on a timer, not a
// sleeping worker) for `ssh_host_key_response`, at most the prompt's limit.
#pragma once

#include "base/command_args.h"
#include "ssh/connect_sequence.h"
#include "ssh/host_key.h"
#include "state/app_handle.h"

#include <string>

namespace vaxel {

struct TerminalHandler {
    AppHandle app;
    std::string session_id;
    std::string host;
    std::uint16_t port = 22;
};

// The terminal's server-key check, with the prompt's limit; a cancel refuses the key.
HostKeyCheck terminal_host_key_check(TerminalHandler handler,
                                     std::chrono::milliseconds prompt_limit,
                                     CancelSignal cancel = {});

// Removes a waiter left by a failed connect; its answer channel closes without an answer.
void drop_pending_host_key(AppState &state, const std::string &session_id);

// Removes the waiter and answers false (ssh_disconnect); no waiter, nothing happens.
void refuse_pending_host_key(AppState &state, const std::string &session_id);

Result<Json> ssh_host_key_response(AppHandle &app, const CommandArgs &args);

} // namespace vaxel
