/*
 * Owns the state and the secret store, and passes commands and page events on to the functions
 * that work on them.
 */
#include "lib/application.h"

#include "lib/command_table.h"
#include "state/load.h"
#include "terminal/terminal_commands.h"

namespace vaxel {

Application::Application(std::unique_ptr<SecretStore> secrets) : m_secrets(std::move(secrets)) {}

// Lends raw pointers, so the handle must not outlive this object; its event sink is null until
// start() has run.
AppHandle Application::handle(WindowPort *window) {
    return AppHandle{&m_state, m_secrets.get(), m_events, window};
}

void Application::start(WindowPort *window, EventSink &events) {
    // Kept as a pointer, so the sink must outlive its use here.
    m_events = &events;
    load_app_state(m_state);
    if (window)
        window->set_title("Vaxel SSH");
}

bool Application::invoke(CommandCall &call, WindowPort *window) {
    return dispatch_command(handle(window), call);
}

void Application::on_page_lost() {
    end_all_terminal_sessions(m_state);
}

void Application::on_output_written(std::string_view session_id, std::uint64_t bytes) {
    acknowledge_session_output(m_state, session_id, bytes);
}

} // namespace vaxel
