#include "terminal/session_loop.h"

#include "base/base64.h"
#include "base/format.h"
#include "base/log.h"
#include "ssh/connect_sequence.h"
#include "ssh/messages.h"
#include "terminal/messages.h"
#include "terminal/source_echo_filter.h"

#include <libssh/callbacks.h>
#include <poll.h>

#include <array>
#include <cstdio>
#include <random>

namespace vaxel {

namespace t = terminal_text;

namespace {

constexpr std::uint32_t k_read_chunk = 32 * 1024;
// The most that one "ssh-data" event carries of output that arrived together.
constexpr std::size_t k_event_bytes = 64 * 1024;
// How long output that may begin the echo of the typed source line waits for the rest.
constexpr int k_echo_hold_ms = 250;

void on_exit_status(ssh_session, ssh_channel, int status, void *userdata) {
    static_cast<TerminalChannelState *>(userdata)->exit_status = std::uint32_t(status);
}

void on_exit_signal(ssh_session, ssh_channel, const char *signal, int, const char *, const char *,
                    void *userdata) {
    static_cast<TerminalChannelState *>(userdata)->signal = signal_text(signal ? signal : "");
}

void emit_ssh_data(const TerminalSessionParts &parts, const char *bytes, std::size_t length) {
    auto queue = parts.queue;
    queue->output_emitted(length);
    if (!parts.app.events) {
        queue->output_delivered(length);
        return;
    }
    Json payload{{"sessionId", parts.session_id},
                 {"data", encode_base64(std::string_view(bytes, length))}};
    parts.app.events->emit("ssh-data", std::move(payload),
                           [queue, length] { queue->output_delivered(length); });
}

// One blocking libssh event poll per turn over the socket and the queue's wake-up descriptor.
// libssh's data callback inside that poll collects the output, which reaches the page at the
// turn's end; a paused page leaves it in libssh's buffer, which closes the channel window and
// holds the server back. Queued input is written at the start of the next turn.
class SessionLoop {
public:
    explicit SessionLoop(TerminalSessionParts &parts)
        : m_parts(parts), m_echo_filter(parts.typed_source_line) {
        m_callbacks.userdata = this;
        m_callbacks.channel_data_function = on_data;
        m_callbacks.channel_close_function = on_close;
        ssh_callbacks_init(&m_callbacks);
    }

    // Returns the kept message once the loop has ended.
    std::string run() {
        if (m_parts.shell_refused)
            return std::string(t::k_shell_refused); // EXIT POINT: shell request refused
        ssh_session session = m_parts.ssh.get();
        ssh_channel channel = m_parts.channel.get();
        int wake_fd = m_parts.queue->wake_fd();
        ssh_event event = ssh_event_new();
        ssh_event_add_session(event, session);
        ssh_event_add_fd(event, wake_fd, POLLIN, on_wake, this);
        ssh_add_channel_callbacks(channel, &m_callbacks);
        while (!m_end) {
            if (m_woken) {
                // NOTE: drained only after a wake-up was seen, and before the queue is read:
                // a command queued after this point wakes the next poll again.
                m_woken = false;
                m_parts.queue->drain_wake();
            }
            serve_queue();
            if (m_end)
                break;
            // What came before the callbacks were installed, or while the page was paused.
            if (m_backlog && !m_parts.queue->output_paused())
                read_backlog(false);
            if (channel_ended()) {
                read_backlog(true); // what arrived before the end still goes to the page
                show(m_echo_filter.release());
                end(t::k_connection_closed); // EXIT POINT: channel closed or transport ended
                break;
            }
            // The reads above may have handled a window adjustment after the flush found the
            // window full: then the input goes now, as nothing else may come to wake the poll.
            if (!m_pending_input.empty() && ssh_channel_window_size(channel) > m_window_when_full)
                continue;
            // An error shows in the next turn's checks.
            if (ssh_event_dopoll(event, m_echo_filter.holding() ? k_echo_hold_ms : -1) ==
                    SSH_AGAIN &&
                m_echo_filter.holding())
                show(m_echo_filter.release()); // it was not the echo after all
            // What else has already arrived joins this turn's output: under a flood the
            // server's packets carry a few hundred bytes each, and an event per packet costs
            // more than its bytes. Nothing waits for more, and typed input ends the turn.
            while (!m_output.empty() && m_output.size() < k_event_bytes && !m_woken && !m_end &&
                   ssh_event_dopoll(event, 0) == SSH_OK) {
            }
            emit_output();
        }
        ssh_remove_channel_callbacks(channel, &m_callbacks);
        ssh_event_remove_fd(event, wake_fd);
        ssh_event_remove_session(event, session);
        ssh_event_free(event);
        return m_kept;
    }

private:
    static int on_wake(socket_t, int, void *userdata) {
        static_cast<SessionLoop *>(userdata)->m_woken = true;
        return 0;
    }

    static int on_data(ssh_session, ssh_channel, void *data, std::uint32_t length, int,
                       void *userdata) {
        auto *loop = static_cast<SessionLoop *>(userdata);
        if (loop->m_end || loop->m_parts.queue->output_paused()) {
            loop->m_backlog = true;
            return 0; // stays in libssh's buffer
        }
        loop->m_backlog = false;
        loop->m_output.append(static_cast<const char *>(data), length);
        if (loop->m_output.size() >= k_event_bytes)
            loop->emit_output();
        return int(length);
    }

    void emit_output() {
        show(m_output);
        m_output.clear();
    }

    // Every output goes to the page through here, in arrival order.
    void show(std::string_view bytes) {
        if (!m_echo_filter.passing()) {
            std::string shown = m_echo_filter.pass(bytes);
            emit_pieces(shown);
        } else {
            emit_pieces(bytes);
        }
    }
    void emit_pieces(std::string_view bytes) {
        for (std::size_t done = 0; done < bytes.size(); done += k_event_bytes)
            emit_ssh_data(m_parts, bytes.data() + done,
                          std::min(k_event_bytes, bytes.size() - done));
    }

    static void on_close(ssh_session, ssh_channel, void *userdata) {
        static_cast<SessionLoop *>(userdata)->m_closed = true;
    }

    bool channel_ended() {
        ssh_session session = m_parts.ssh.get();
        // NOTE: a peer that drops the TCP connection only leaves a fatal error behind: libssh
        // then stops polling the socket, and the next poll would wait for ever.
        return m_closed || ssh_channel_is_closed(m_parts.channel.get()) ||
               !ssh_is_connected(session) ||
               (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) ||
               ssh_get_error_code(session) == SSH_FATAL;
    }

    void serve_queue() {
        ssh_session session = m_parts.ssh.get();
        ssh_channel channel = m_parts.channel.get();
        for (;;) {
            if (!flush_input() || !m_pending_input.empty())
                return; // keep queue order: nothing passes input that waits for window space
            std::optional<SessionCommand> command = m_parts.queue->try_receive();
            if (!command)
                return;
            if (auto *input = std::get_if<SessionInput>(&*command)) {
                m_pending_input.append(input->bytes);
            } else if (auto *resize = std::get_if<SessionResize>(&*command)) {
                if (ssh_channel_change_pty_size(channel, int(resize->cols), int(resize->rows)) !=
                    SSH_OK)
                    log_line(vaxel::fill(t::k_log_resize, ssh_get_error(session)));
            } else {
                ssh_channel_send_eof(channel);
                ssh_channel_close(channel);
                end(ssh_text::k_disconnected); // EXIT POINT: Close from ssh_disconnect
                return;
            }
        }
    }

    bool flush_input() {
        if (m_pending_input.empty())
            return true;
        int n = ssh_channel_write(m_parts.channel.get(), m_pending_input.data(),
                                  std::uint32_t(m_pending_input.size()));
        if (n == SSH_ERROR) {
            // EXIT POINT: input could not be sent
            end(vaxel::fill(t::k_input_failed, describe_ssh_error(m_parts.ssh.get())));
            return false;
        }
        if (n > 0)
            m_pending_input.erase(0, std::size_t(n));
        if (!m_pending_input.empty())
            m_window_when_full = ssh_channel_window_size(m_parts.channel.get());
        return true;
    }

    // Hands what libssh keeps in its buffer to the page (its reads also reopen the window).
    void read_backlog(bool all) {
        for (int is_stderr = 0; is_stderr < 2; ++is_stderr) {
            for (;;) {
                if (!all && m_parts.queue->output_paused())
                    return;
                int n = ssh_channel_read_nonblocking(m_parts.channel.get(), m_buffer.data(),
                                                     k_read_chunk, is_stderr);
                if (n <= 0)
                    break;
                show(std::string_view(m_buffer.data(), std::size_t(n)));
            }
        }
        m_backlog = false;
    }

    void end(std::string kept) {
        if (m_end)
            return;
        m_end = true;
        if (kept != t::k_connection_closed)
            m_kept = std::move(kept);
    }
    void end(std::string_view kept) { end(std::string(kept)); }

    TerminalSessionParts &m_parts;
    ssh_channel_callbacks_struct m_callbacks{};
    std::string m_pending_input;
    std::string m_output; // arrived in this turn, not yet emitted
    SourceEchoFilter m_echo_filter;
    // The channel window when input last stayed behind.
    std::uint32_t m_window_when_full = 0;
    std::string m_kept{t::k_connection_closed};
    bool m_end = false;
    bool m_woken = true;
    bool m_closed = false;
    bool m_backlog = true;
    std::array<char, k_read_chunk> m_buffer{};
};

} // namespace

void watch_terminal_channel(ssh_channel channel, TerminalChannelState &state,
                            ssh_channel_callbacks_struct &callbacks) {
    callbacks = {};
    callbacks.userdata = &state;
    callbacks.channel_exit_status_function = on_exit_status;
    callbacks.channel_exit_signal_function = on_exit_signal;
    ssh_callbacks_init(&callbacks);
    ssh_set_channel_callbacks(channel, &callbacks);
}

std::string signal_text(std::string_view name) {
    static constexpr std::array<std::string_view, 12> standard = {
        "ABRT", "ALRM", "FPE", "HUP", "ILL", "INT", "KILL", "PIPE", "QUIT", "SEGV", "TERM", "USR1"};
    for (std::string_view known : standard)
        if (name == known)
            return std::string(name);
    std::string text = "Custom(\"";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text.push_back('\\');
            text.push_back(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
            text += escaped;
        } else {
            text.push_back(c);
        }
    }
    text += "\")";
    return text;
}

std::string session_exit_message(const TerminalChannelState &seen, std::string_view kept,
                                 std::uint64_t elapsed_seconds) {
    std::string elapsed = std::to_string(elapsed_seconds);
    if ((seen.exit_status && *seen.exit_status == 0) || seen.signal)
        return vaxel::fill(t::k_exit_ended, elapsed);
    if (seen.exit_status)
        return vaxel::fill(t::k_exit_exited, elapsed);
    return std::string(kept);
}

void run_terminal_session(TerminalSessionParts parts) {
    auto started = SteadyClock::now();
    std::string kept = SessionLoop(parts).run();

    parts.app.state->sessions.with([&](auto &map) {
        auto it = map.find(parts.session_id);
        if (it != map.end() && it->second.get() == parts.queue.get())
            map.erase(it);
    });
    parts.queue->close_receiver();
    ssh_remove_channel_callbacks(parts.channel.get(), parts.callbacks.get());
    parts.ssh.disconnect();
    parts.channel.release(); // freed with the disconnect
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - started);
    const TerminalChannelState &seen = *parts.channel_state;
    Json payload{{"sessionId", parts.session_id},
                 {"code", seen.exit_status ? Json(*seen.exit_status) : Json(nullptr)},
                 {"signal", seen.signal ? Json(*seen.signal) : Json(nullptr)},
                 {"message", session_exit_message(seen, kept, std::uint64_t(elapsed.count()))}};
    if (parts.app.events)
        parts.app.events->emit("ssh-exit", std::move(payload));
}

} // namespace vaxel
