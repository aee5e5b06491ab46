#include "lib/run_application.h"
#include "lib/secret_store_choice.h"

#include "base/z85.h"
#include "lib/app_context_builder.h"
#include "lib/application.h"
#include "shell/shell.h"

#include "terminal/session_threads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vaxel {

namespace {

constexpr std::chrono::milliseconds k_session_stop_limit{2'000};

class WindowHost final : public ShellHost {
public:
    explicit WindowHost(Application &app) : m_app(app) {}
    void on_window_created(WindowPort &window, EventSink &events) override {
        m_app.start(&window, events);
    }
    bool invoke(CommandCall &call, WindowPort *window) override {
        return m_app.invoke(call, window);
    }
    void on_output_written(std::string_view session_id, std::uint64_t bytes) override {
        m_app.on_output_written(session_id, bytes);
    }
    void on_page_lost() override { m_app.on_page_lost(); }

private:
    Application &m_app;
};

} // namespace

int run_application(const RunOptions &options) {
    ShellOptions shell_options{make_invoke_key(), options.automation};
    Application app(make_secret_store());
    WindowHost host(app);
    ApplicationContext context = run_context_creation_thread();
    auto shell = Shell::create(context, std::move(shell_options), host);
    if (!shell.has_value()) {
        std::fprintf(stderr, "failed to run Vaxel SSH: %s\n", shell.error().message.c_str());
        return 1;
    }
    shell.value()->run();
    // The session threads use the state, the secrets and the shell's event sink: they end
    // before any of these is destroyed. One that cannot end in time (a name lookup that
    // hangs) must not touch them afterwards, so the process leaves at once.
    if (!stop_terminal_sessions(app.state(), k_session_stop_limit)) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

} // namespace vaxel
