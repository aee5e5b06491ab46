// The terminal commands of the command table and the page's output acknowledgement.
#pragma once

#include "base/command_args.h"
#include "ssh/ssh_connection.h"
#include "state/app_handle.h"

namespace vaxel {

struct TerminalConnectRequest {
    std::string session_id;
    std::string connection_id;
    std::uint32_t cols = 0;
    std::uint32_t rows = 0;
};

struct TerminalSize {
    std::uint32_t cols = 80;
    std::uint32_t rows = 24;
};
TerminalSize terminal_size(std::uint32_t cols, std::uint32_t rows);

// ssh_connect with the given limits; answers once through `respond`.
void start_terminal_connect(AppHandle app, TerminalConnectRequest request, SshLimits limits,
                            Responder respond);

void ssh_connect(AppHandle app, CommandArgs args, Responder respond);
Result<Json> ssh_write(AppHandle &app, const CommandArgs &args);
Result<Json> ssh_resize(AppHandle &app, const CommandArgs &args);
Result<Json> ssh_disconnect(AppHandle &app, const CommandArgs &args);
// ssh_host_key_response: host_key.h.

void acknowledge_session_output(AppState &state, std::string_view session_id, std::uint64_t bytes);

// The page that knew the sessions is gone (reloaded, or its web process ended): every open
// host-key wait is answered with a refusal and every session, connected or connecting, closes.
void end_all_terminal_sessions(AppState &state);

} // namespace vaxel
