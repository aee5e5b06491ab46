// The window shell: one GTK window holding one WebKit web view that shows the embedded page,
// and the page's bridge to the commands. The only code that touches GTK or WebKit.
#pragma once

#include "base/command_args.h"
#include "base/ports.h"
#include "base/result.h"
#include "shell/application_context.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vaxel {

// What the shell calls back into; every call arrives on the main thread.
class ShellHost {
public:
    virtual ~ShellHost() = default;
    // The start-up hook: the window exists, no command has been delivered yet.
    virtual void on_window_created(WindowPort &window, EventSink &events) = 0;
    // A command call of the page with the right key. False: no such command.
    virtual bool invoke(CommandCall &call, WindowPort *window) = 0;
    // The page has written this many bytes of a session's output.
    virtual void on_output_written(std::string_view session_id, std::uint64_t bytes) = 0;
    // The page that made the calls is gone: it was reloaded or its web process ended.
    virtual void on_page_lost() = 0;
};

struct ShellOptions {
    std::string invoke_key;
    bool automation = false; // let WebKitWebDriver drive the window
};

class Shell {
public:
    // Fails when the window cannot be built (no display, for example).
    static Result<std::unique_ptr<Shell>> create(const ApplicationContext &context,
                                                 ShellOptions options, ShellHost &host);
    virtual ~Shell() = default;

    virtual EventSink &events() = 0;
    // Runs the event loop until the window closes.
    virtual void run() = 0;
};

// Sets what the page's helper processes inherit from the environment. Call it first in main,
// before any thread starts: it may change the environment.
void prepare_web_process_environment();

// Media type of a served file by its extension.
std::string_view mime_type_for_path(std::string_view path);

} // namespace vaxel
