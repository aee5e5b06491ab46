/*
 * Collects one status report from a saved server, start to finish, on the calling thread. The
 * saved connection is looked up, a transport is opened and its host key checked, the user is
 * authenticated, the script is run and its output parsed. One deadline, handed out by the key
 * check, covers everything up to the channel open; the read then has a limit of its own. Each step
 * returns its error at once, so later steps can rely on the earlier ones.
 */
#include "monitor/server_status.h"

#include "base/format.h"
#include "base/log.h"
#include "base/text.h"
#include "monitor/messages.h"
#include "monitor/status_script.h"
#include "ssh/deadline_signal.h"
#include "ssh/host_key.h"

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
    // The check is the one place where the deadline is passed out. It is stored before the key is
    // judged, and through a reference, so the caller's variable must outlive the handshake.
    HostKeyCheck check = [handler, &handshake_deadline](ssh_key key,
                                                        SteadyClock::time_point deadline) {
        handshake_deadline = deadline;
        return verify_monitor_host_key(handler, key);
    };
    TransportOutcome opened =
        open_ssh_transport(connection, check, monitor_sequence_texts(), limits.ssh, CancelSignal{});
    // Only failures inside the handshake get the prefix; others already carry their full text.
    if (!opened.ssh.has_value() && failed_inside_handshake(opened.step))
        return error(vaxel::fill(t::k_handshake_failed, opened.ssh.error().message));
    return std::move(opened.ssh);
}

void add_collection_warnings(ServerStatus &status, const std::string &err,
                             std::optional<std::uint32_t> exit_status) {
    if (!err.empty())
        status.warnings.push_back(vaxel::fill(t::k_warn_stderr, first_characters(err, 180)));
    // A bare exit code says little, so it is reported only when nothing else was. With status 1,
    // no error output and a missing disk list, the disk warning stands alone.
    if (exit_status && *exit_status != 0 && status.warnings.empty())
        status.warnings.push_back(vaxel::fill(t::k_warn_exit_status, std::to_string(*exit_status)));
}

} // namespace

Result<void> verify_monitor_host_key(const MonitorHostKeyHandler &handler, ssh_key server_key) {
    return check_saved_host_key(*handler.state, handler.host, handler.port, server_key,
                                {t::k_host_key_unknown, t::k_host_key_changed});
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
        // Once the deadline has passed, the authentication error is only a result of being cut
        // off, so the timeout is reported instead.
        if (!authenticated.has_value())
            return until.passed() ? error(std::string(t::k_handshake_timeout))
                                  : authenticated.release_error(); // dropped, no disconnect
    }
    StatusExecOutput output =
        TRY(run_status_command(ssh, status_remote_command(), setup_deadline, limits.read));

    // Repaired before trimming, as the server may send any bytes. Output of white space alone then
    // counts as empty.
    std::string out = trim(to_valid_utf8(output.out));
    std::string err = trim(to_valid_utf8(output.err));
    // The exit status is not consulted here: a script that printed something and then failed is
    // still parsed.
    if (out.empty()) {
        if (!err.empty())
            return error(vaxel::fill(t::k_no_output_stderr, first_characters(err, 260)));
        return error(std::string(t::k_no_output));
    }
    ServerStatus status = TRY(parse_server_status_output(out));
    add_collection_warnings(status, err, output.exit_status);
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started);
    // The host name comes from the server, so it is escaped before it reaches the log.
    log_line(vaxel::fill(t::k_log_collected, std::to_string(elapsed.count()),
                         escape_for_log(status.hostname), std::to_string(status.disks.size()),
                         std::to_string(status.processes.size())));
    return status;
}

Result<Json> server_status(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    ServerStatus status = TRY(collect_server_status(app, id));
    return server_status_json(status);
}

} // namespace vaxel
