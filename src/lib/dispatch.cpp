/*
 * Finds a command's row by name and runs its body, either inside the caller's call or as a task on
 * the runtime. Both paths run through one exception guard, so a throwing body still gives the page
 * an error answer. The task takes the arguments and the responder with it, which lets the body
 * answer after the call has returned.
 */
#include "lib/command_table.h"

#include "base/format.h"
#include "base/log.h"
#include "base/runtime.h"

#include <cstring>
#include <exception>

namespace vaxel {

namespace {

// The pointer aims into the table, so it is good only while the table lives.
const CommandRow *find_command(std::span<const CommandRow> table, std::string_view name) {
    for (const auto &row : table) {
        if (row.name.size() == name.size() &&
            std::memcmp(row.name.data(), name.data(), name.size()) == 0)
            return &row;
    }
    return nullptr;
}

CommandError escaped(std::string_view command, std::string_view what) {
    std::string text = fill("command {} failed unexpectedly: {}", command, what);
    log_line(text);
    return error(std::move(text));
}

// Runs a body and keeps any exception from crossing the dispatcher.
template <typename F> void guarded_run(std::string_view name, const Responder &respond, F &&body) {
    try {
        body();
    } catch (const std::exception &e) {
        respond(escaped(name, e.what()));
    } catch (...) {
        respond(escaped(name, "unknown exception"));
    }
}

} // namespace

bool dispatch_command(AppHandle app, CommandCall &call) {
    return dispatch_from(command_table(), app, call);
}

// The call is moved from only after a row is found, so on false the caller still holds it whole. A
// queued task keeps the row's name as a view, so the name's characters must outlive the task.
bool dispatch_from(std::span<const CommandRow> table, AppHandle app, CommandCall &call) {
    const CommandRow *row = find_command(table, call.name);
    if (!row)
        return false;
    if (row->sync && row->runs_on == RunsOn::Default) {
        CommandArgs args(call.name, std::move(call.args), std::move(call.ill_formed));
        guarded_run(row->name, call.respond, [&] { call.respond(row->sync(app, args)); });
        return true;
    }
    // Nothing but moving the call happens on the main thread for the other commands.
    auto task = [app, sync = row->sync, body = row->async, name = row->name,
                 args = std::move(call.args), ill_formed = std::move(call.ill_formed),
                 respond = std::move(call.respond)]() mutable {
        guarded_run(name, respond, [&] {
            // Built inside the guard, so a throw while the arguments are wrapped is answered too.
            CommandArgs read(std::string(name), std::move(args), std::move(ill_formed));
            if (sync)
                respond(sync(app, read));
            else
                body(app, std::move(read), respond);
        });
    };
    if (row->runs_on == RunsOn::BlockingPool)
        Runtime::global().spawn_blocking(std::move(task));
    else
        Runtime::global().spawn(std::move(task));
    return true;
}

} // namespace vaxel
