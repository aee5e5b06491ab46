// The application builder: the managed state, the command handler and the start-up hook,
// shared by the window and by the command harness.
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"

#include <memory>

namespace vaxel {

class Application {
public:
    Application(std::unique_ptr<SecretStore> secrets);

    // The start-up hook: fills AppState from the data files and sets the window title.
    void start(WindowPort *window, EventSink &events);
    // False when the name is no command.
    bool invoke(CommandCall &call, WindowPort *window);
    void on_output_written(std::string_view session_id, std::uint64_t bytes);
    // The page was reloaded or its web process ended.
    void on_page_lost();

    AppState &state() { return m_state; }

private:
    AppHandle handle(WindowPort *window);

    AppState m_state;
    std::unique_ptr<SecretStore> m_secrets;
    EventSink *m_events = nullptr;
};

} // namespace vaxel
