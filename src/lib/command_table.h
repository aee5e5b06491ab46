// The command surface: the table of commands and the one door through which every call of the
// page reaches them.
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"

#include <span>
#include <string_view>

namespace vaxel {

// A synchronous body runs on the main thread inside the call.
using SyncBody = Result<Json> (*)(AppHandle& app, const CommandArgs& args);
// An asynchronous body runs as a task on the runtime and answers through the responder, once.
using AsyncBody = void (*)(AppHandle app, CommandArgs args, Responder respond);

// Where an asynchronous body runs. Workers never sit in a long wait (timers and short steps
// only); a body that blocks on the network or the disk for long runs on the blocking pool.
enum class RunsOn { Workers, BlockingPool };

struct CommandRow {
    std::string_view name;
    SyncBody sync = nullptr;
    AsyncBody async = nullptr;
    RunsOn runs_on = RunsOn::Workers;
};

std::span<const CommandRow> command_table();

// True when the name is a command: the call has been handed to its wrapper, which answers it
// now or later. False otherwise; the call is then left unanswered for the shell to refuse.
bool dispatch_command(AppHandle app, CommandCall& call);

// The same over any table; tests use their own.
bool dispatch_from(std::span<const CommandRow> table, AppHandle app, CommandCall& call);

} // namespace vaxel
