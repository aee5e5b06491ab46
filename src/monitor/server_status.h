// server_status: what one saved server looks like right now. Each request opens its own SSH
// connection (accepting only the host key a terminal has already saved), runs the status
// script, reads its output under a deadline and within caps, disconnects and parses.
#pragma once

#include "base/command_args.h"
#include "monitor/status_channel.h"
#include "monitor/status_parser.h"
#include "ssh/connect_sequence.h"
#include "state/app_handle.h"

namespace vaxel {

struct MonitorLimits {
    SshLimits ssh;
    StatusReadLimits read;
};

struct MonitorHostKeyHandler {
    AppState *state = nullptr;
    std::string host;
    std::uint16_t port = 22;
};

// Accepts only the saved key (check_saved_host_key); never prompts, emits or saves.
Result<void> verify_monitor_host_key(const MonitorHostKeyHandler &handler, ssh_key server_key);

// The body, on the calling thread: it waits for the network.
Result<ServerStatus> collect_server_status(AppHandle app, std::string_view connection_id,
                                           const MonitorLimits &limits = {});

// The command; its row runs it on the blocking pool, since it waits for the network.
Result<Json> server_status(AppHandle &app, const CommandArgs &args);

} // namespace vaxel
