#include "base/format.h"
#include "base/log.h"
#include "ssh/messages.h"
#include "terminal/host_key_prompt.h"
#include "terminal/messages.h"
#include "terminal/session_loop.h"
#include "terminal/session_threads.h"
#include "terminal/shell_setup.h"
#include "terminal/terminal_commands.h"

#include <libssh/callbacks.h>

#include <algorithm>
#include <thread>

namespace vaxel {

namespace t = terminal_text;

namespace {

void emit_ssh_status(const AppHandle &app, const std::string &session_id, std::string_view status,
                     std::string message) {
    if (app.events)
        app.events->emit("ssh-status", Json{{"sessionId", session_id},
                                            {"status", std::string(status)},
                                            {"message", std::move(message)}});
}

void release_reservation(AppState &state, const std::string &session_id,
                         const std::shared_ptr<TerminalSessionQueue> &queue) {
    state.sessions.with([&](auto &map) {
        auto it = map.find(session_id);
        if (it != map.end() && it->second.get() == queue.get())
            map.erase(it);
    });
    queue->close_receiver();
}

// The connect from the handshake on, on the session's own thread: every libssh call of this
// session from here to the end of its loop runs on it.
class TerminalConnect {
public:
    TerminalConnect(AppHandle app, TerminalConnectRequest request, Connection connection,
                    SshLimits limits, std::shared_ptr<TerminalSessionQueue> queue,
                    Responder respond)
        : m_app(app), m_request(std::move(request)), m_connection(std::move(connection)),
          m_limits(limits), m_queue(std::move(queue)), m_respond(std::move(respond)),
          m_cancel(m_queue->cancel_signal()) {}

    void run() {
        Result<TerminalSessionParts> parts = connect();
        if (!parts.has_value()) {
            fail(parts.release_error());
            return;
        }
        emit_ssh_status(m_app, m_request.session_id, "connected",
                        vaxel::fill(t::k_status_connected, m_connection.username, m_connection.host,
                                    std::to_string(m_connection.port)));
        m_respond(Json(nullptr));
        run_terminal_session(parts.release_value());
    }

private:
    // A cancel seen before a step turns into the disconnect answer.
    Result<void> check_cancel() {
        if (m_queue->cancelled())
            return error(std::string(ssh_text::k_disconnected));
        return {};
    }

    Result<TerminalSessionParts> connect() {
        TerminalSize size = terminal_size(m_request.cols, m_request.rows);
        TerminalHandler handler{m_app, m_request.session_id, m_connection.host, m_connection.port};
        TRY(check_cancel());
        m_ssh = TRY(
            open_ssh_transport(m_connection,
                               terminal_host_key_check(handler, m_limits.host_key_wait, m_cancel),
                               terminal_sequence_texts(), m_limits, m_cancel)
                .ssh);
        ssh_session session = m_ssh.get();
        TRY(check_cancel());
        emit_ssh_status(m_app, m_request.session_id, "connecting",
                        std::string(t::k_status_authenticating));
        TRY(authenticate_connection(m_ssh, m_connection, *m_app.secrets, m_cancel));
        TRY(check_cancel());
        std::optional<ShellKind> kind = probe_login_shell(session, m_limits, m_cancel);
        TRY(check_cancel());
        bool uploaded = kind && upload_shell_integration(session, *kind, m_limits, m_cancel);
        TRY(check_cancel());
        emit_ssh_status(m_app, m_request.session_id, "connecting",
                        std::string(t::k_status_opening));

        TerminalSessionParts parts;
        parts.app = m_app;
        parts.session_id = m_request.session_id;
        parts.queue = m_queue;
        parts.channel_state = std::make_unique<TerminalChannelState>();
        parts.callbacks = std::make_unique<ssh_channel_callbacks_struct>();
        parts.channel = SshChannel(ssh_channel_new(session));
        ssh_channel channel = parts.channel.get();
        // Dropped parts must not leave callbacks behind in a channel that libssh keeps.
        struct Unwatch {
            TerminalSessionParts *parts;
            ~Unwatch() {
                if (parts && parts->channel.get())
                    ssh_remove_channel_callbacks(parts->channel.get(), parts->callbacks.get());
            }
        } unwatch{&parts};
        auto step = [&](std::function<int()> call) {
            return drive_ssh_call(session, call, SSH_AGAIN, std::nullopt, m_cancel);
        };
        std::optional<int> rc =
            channel ? step([&] { return ssh_channel_open_session(channel); }) : SSH_ERROR;
        TRY(check_cancel());
        if (!rc || *rc != SSH_OK)
            return error(vaxel::fill(t::k_channel_open_failed, describe_ssh_error(session)));
        watch_terminal_channel(channel, *parts.channel_state, *parts.callbacks);
        rc = step([&] {
            return ssh_channel_request_pty_size(channel, "xterm-256color", int(size.cols),
                                                int(size.rows));
        });
        TRY(check_cancel());
        // A server that refuses the pseudo-terminal (a no-pty key) still gets its shell.
        bool pty_refused = rc && *rc != SSH_OK && ssh_get_error_code(session) == SSH_REQUEST_DENIED;
        if (!pty_refused && (!rc || *rc != SSH_OK))
            return error(vaxel::fill(t::k_pty_failed, describe_ssh_error(session)));
        rc = step([&] { return ssh_channel_request_shell(channel); });
        TRY(check_cancel());
        if (rc && *rc != SSH_OK && ssh_get_error_code(session) == SSH_REQUEST_DENIED)
            parts.shell_refused = true; // the loop reports it
        else if (!rc || *rc != SSH_OK)
            return error(vaxel::fill(t::k_shell_failed, describe_ssh_error(session)));
        // Without a terminal the shell has no line editing that turns the typed carriage
        // return into a line end, so the source line would only garble the first command.
        if (uploaded && !parts.shell_refused && !pty_refused) {
            std::string_view line = shell_integration_script(*kind).source_line;
            if (write_channel_all(session, channel, line, deadline_after(m_limits.sftp_request),
                                  m_cancel)
                    .has_value()) // a failure only costs the directory reports
                parts.typed_source_line = line;
        }
        if (!m_queue->mark_connected())
            return error(std::string(ssh_text::k_disconnected));
        unwatch.parts = nullptr;
        parts.ssh = std::move(m_ssh);
        return parts;
    }

    // Every cancelled step already fails with the disconnect text; a host-key prompt that
    // ssh_disconnect answered keeps the refusal text.
    void fail(CommandError failure) {
        drop_pending_host_key(*m_app.state, m_request.session_id);
        if (m_queue->cancelled())
            m_ssh.disconnect(); // does nothing before the handshake
        release_reservation(*m_app.state, m_request.session_id, m_queue);
        m_respond(std::move(failure));
    }

    AppHandle m_app;
    TerminalConnectRequest m_request;
    Connection m_connection;
    SshLimits m_limits;
    std::shared_ptr<TerminalSessionQueue> m_queue;
    Responder m_respond;
    CancelSignal m_cancel;
    SshConnection m_ssh;
};

} // namespace

TerminalSize terminal_size(std::uint32_t cols, std::uint32_t rows) {
    TerminalSize size;
    size.cols = cols == 0 ? 80 : std::clamp<std::uint32_t>(cols, 20, 500);
    size.rows = rows == 0 ? 24 : std::clamp<std::uint32_t>(rows, 5, 300);
    return size;
}

void start_terminal_connect(AppHandle app, TerminalConnectRequest request, SshLimits limits,
                            Responder respond) {
    Result<Connection> connection = copy_saved_connection(*app.state, request.connection_id);
    if (!connection.has_value()) {
        respond(connection.release_error());
        return;
    }
    // The id is reserved from here on: a second connect with it fails, and ssh_disconnect
    // finds the connect to cancel.
    auto queue = std::make_shared<TerminalSessionQueue>();
    bool reserved = app.state->sessions.with(
        [&](auto &map) { return map.emplace(request.session_id, queue).second; });
    if (!reserved) {
        respond(error(std::string(t::k_session_exists)));
        return;
    }
    emit_ssh_status(app, request.session_id, "connecting",
                    vaxel::fill(t::k_status_connecting, connection.value().host,
                                std::to_string(connection.value().port)));
    std::string session_id = request.session_id;
    auto task = std::make_shared<TerminalConnect>(
        app, std::move(request), connection.release_value(), limits, queue, respond);
    if (!start_session_thread(*app.state, [task] { task->run(); })) {
        release_reservation(*app.state, session_id, queue);
        respond(error(std::string(ssh_text::k_disconnected)));
    }
}

void ssh_connect(AppHandle app, CommandArgs args, Responder respond) {
    TerminalConnectRequest request;
    auto read = [&]() -> Result<void> {
        request.session_id = TRY(args.text("sessionId"));
        request.connection_id = TRY(args.text("connectionId"));
        request.cols = TRY(args.count32("cols"));
        request.rows = TRY(args.count32("rows"));
        return {};
    };
    Result<void> ok = read();
    if (!ok.has_value()) {
        respond(ok.release_error());
        return;
    }
    start_terminal_connect(app, std::move(request), SshLimits{}, std::move(respond));
}

} // namespace vaxel
