#include "monitor/server_status.h"

#include "base/format.h"
#include "base/log.h"
#include "base/text.h"
#include "monitor/messages.h"
#include "monitor/status_script.h"
#include "state/known_hosts.h"

#include <cstdio>

namespace vaxel {

namespace t = monitor_text;

namespace {

SequenceTexts monitor_sequence_texts() {
    return {t::k_tcp_timeout, t::k_tcp_failed, t::k_handshake_timeout};
}

// On success, `handshake_deadline` is the end of the handshake's limit, which the key check
// is told.
Result<SshConnection> open_monitor_connection(AppHandle app, const Connection &connection,
                                              const MonitorLimits &limits,
                                              SteadyClock::time_point &handshake_deadline) {
    MonitorHostKeyHandler handler{app.state, connection.host, connection.port};
    HostKeyCheck check = [handler, &handshake_deadline](ssh_key key,
                                                        SteadyClock::time_point deadline) {
        handshake_deadline = deadline;
        return verify_monitor_host_key(handler, key);
    };
    TransportOutcome opened =
        open_ssh_transport(connection, check, monitor_sequence_texts(), limits.ssh, CancelSignal{});
    if (!opened.ssh.has_value() && failed_inside_handshake(opened.step))
        return error(vaxel::fill(t::k_handshake_failed, opened.ssh.error().message));
    return std::move(opened.ssh);
}

void add_collection_warnings(ServerStatus &status, const std::string &err,
                             std::optional<std::uint32_t> exit_status) {
    if (!err.empty())
        status.warnings.push_back(vaxel::fill(t::k_warn_stderr, first_characters(err, 180)));
    if (exit_status && *exit_status != 0 && status.warnings.empty())
        status.warnings.push_back(vaxel::fill(t::k_warn_exit_status, std::to_string(*exit_status)));
}

} // namespace

Result<void> verify_monitor_host_key(const MonitorHostKeyHandler &handler, ssh_key server_key) {
    std::string text = TRY(openssh_public_key_text(server_key));
    std::optional<KnownHost> saved =
        find_known_host(*handler.state, known_host_key(handler.host, handler.port));
    if (!saved)
        return error(std::string(t::k_host_key_unknown));
    if (saved->public_key != text)
        return error(std::string(t::k_host_key_changed));
    return {};
}

Result<ServerStatus> collect_server_status(AppHandle app, std::string_view connection_id,
                                           const MonitorLimits &limits) {
    auto started = SteadyClock::now();
    Connection connection = TRY(copy_saved_connection(*app.state, connection_id));
    // Authentication and the channel open share the handshake's limit: a server that stalls
    // after the key exchange must not hold the request for ever.
    SteadyClock::time_point setup_deadline{};
    SshConnection ssh = TRY(open_monitor_connection(app, connection, limits, setup_deadline));
    {
        DeadlineSignal until(setup_deadline);
        Result<void> authenticated =
            authenticate_connection(ssh, connection, *app.secrets, until.signal());
        if (!authenticated.has_value())
            return until.passed() ? error(std::string(t::k_handshake_timeout))
                                  : authenticated.release_error(); // dropped, no disconnect
    }
    StatusExecOutput output =
        TRY(run_status_command(ssh, status_remote_command(), setup_deadline, limits.read));

    std::string out = trim(decode_utf8_lossy(output.out));
    std::string err = trim(decode_utf8_lossy(output.err));
    if (out.empty()) {
        if (!err.empty())
            return error(vaxel::fill(t::k_no_output_stderr, first_characters(err, 260)));
        return error(std::string(t::k_no_output));
    }
    ServerStatus status = TRY(parse_server_status_output(out));
    add_collection_warnings(status, err, output.exit_status);
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started);
    log_line(vaxel::fill(t::k_log_collected, std::to_string(elapsed.count()),
                         escape_for_log(status.hostname), std::to_string(status.disks.size()),
                         std::to_string(status.processes.size())));
    return status;
}

void server_status(AppHandle app, CommandArgs args, Responder respond) {
    Result<std::string> id = args.text("connectionId");
    if (!id.has_value()) {
        respond(id.release_error());
        return;
    }
    Result<ServerStatus> status = collect_server_status(app, id.value());
    if (status.has_value())
        respond(server_status_json(status.value()));
    else
        respond(status.release_error());
}

std::string escape_for_log(std::string_view text) {
    std::string escaped;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t c = next_code_point(text, pos);
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, c < 0x80 ? "\\x%02x" : "\\u%04x", unsigned(c));
            escaped += buffer;
        } else {
            escaped.append(text.substr(start, pos - start));
        }
    }
    return escaped;
}

std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

std::string decode_utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t start = pos;
        char32_t c = next_code_point(bytes, pos);
        std::string_view piece = bytes.substr(start, pos - start);
        if (c == 0xFFFD && piece != k_replacement)
            text.append(k_replacement);
        else
            text.append(piece);
    }
    return text;
}

} // namespace vaxel
