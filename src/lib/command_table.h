// The command surface: the table of commands and the one door through which every call of the
// page reaches them.
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"

#include <span>
#include <string_view>

namespace vaxel {

// A synchronous body runs on the main thread inside the call.
using SyncBody = Result<Json> (*)(AppHandle &app, const CommandArgs &args);
// An asynchronous body runs as a task on the runtime and answers through the responder, once.
using AsyncBody = void (*)(AppHandle app, CommandArgs args, Responder respond);

// Where a body runs. By default a synchronous body runs on the main thread inside the call and
// an asynchronous one on the worker pool, which never sits in a long wait (timers and short steps
// only). A body that blocks on the network, the disk or a key derivation for long runs on the
// blocking pool, synchronous or not, so the window never waits for it.
enum class RunsOn { Default, BlockingPool };

struct CommandRow {
    std::string_view name;
    SyncBody sync = nullptr;
    AsyncBody async = nullptr;
    RunsOn runs_on = RunsOn::Default;
};

std::span<const CommandRow> command_table();

// True when the name is a command: the call has been handed to its wrapper, which answers it
// now or later. False otherwise; the call is then left unanswered for the shell to refuse.
bool dispatch_command(AppHandle app, CommandCall &call);

// The same over any table; tests use their own.
bool dispatch_from(std::span<const CommandRow> table, AppHandle app, CommandCall &call);

} // namespace vaxel
