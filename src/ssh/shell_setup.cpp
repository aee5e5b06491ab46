/*
 * Prepares a login shell over an authenticated session: one function asks the server which shell
 * the user has, another uploads the matching integration script over SFTP. Each opens a session
 * channel of its own through open_session_channel and drives libssh's non-blocking calls under a
 * time limit and the cancel signal. Failures come back as an empty optional or false without a
 * reason, so a caller can tell that a step did not work but not why.
 */
#include "ssh/shell_setup.h"

#include "sftp/sftp_client.h"
#include "ssh/session_loop.h"

#include <libssh/callbacks.h>

namespace vaxel {

namespace {

// Gives an empty optional alike for a failed allocation, a refused open, a time-out and a cancel.
std::optional<SshChannel> open_session_channel(ssh_session session, const Deadline &deadline,
                                               const CancelSignal &cancel) {
    SshChannel channel(ssh_channel_new(session));
    if (!channel.get())
        return std::nullopt;
    ssh_channel raw = channel.get();
    std::optional<int> rc = drive_ssh_call(
        session, [raw] { return ssh_channel_open_session(raw); }, SSH_AGAIN, deadline, cancel);
    if (!rc || *rc != SSH_OK)
        return std::nullopt;
    return channel;
}

} // namespace

// Runs a printf of $SHELL on the server and maps what it prints to a ShellKind. The limit applies
// to the open, to the exec request and to each wait for a message separately, so the whole probe
// can last several times probe_wait.
std::optional<ShellKind> probe_login_shell(ssh_session session, const SshLimits &limits,
                                           const CancelSignal &cancel) {
    std::optional<SshChannel> channel =
        open_session_channel(session, deadline_after(limits.probe_wait), cancel);
    if (!channel)
        return std::nullopt;
    ssh_channel raw = channel->get();
    TerminalChannelState seen;
    ssh_channel_callbacks_struct callbacks;
    watch_terminal_channel(raw, seen, callbacks);
    // libssh may keep a dropped channel until the server closes it; it must not call back then.
    struct Unwatch {
        ssh_channel channel;
        ssh_channel_callbacks_struct *callbacks;
        // unwatch is declared after the channel, seen and callbacks, so it is destroyed before
        // them: the callbacks come off while the channel and both structures still exist, on the
        // early returns too.
        ~Unwatch() { ssh_remove_channel_callbacks(channel, callbacks); }
    } unwatch{raw, &callbacks};
    std::optional<int> rc = drive_ssh_call(
        session, [raw] { return ssh_channel_request_exec(raw, "printf '%s' \"$SHELL\""); },
        SSH_AGAIN, deadline_after(limits.probe_wait), cancel);
    if (!rc || *rc != SSH_OK)
        return std::nullopt;

    std::string output;
    char buffer[4096];
    bool complete = false;
    // Each wait for the next message is limited on its own: the limit restarts when data came.
    Deadline next_message = deadline_after(limits.probe_wait);
    while (!complete) {
        bool got = false;
        // Standard error goes into the same buffer as standard output, so whatever a login script
        // prints there also reaches shell_kind_from_probe.
        for (int is_stderr = 0; is_stderr < 2; ++is_stderr) {
            int n = ssh_channel_read_nonblocking(raw, buffer, sizeof buffer, is_stderr);
            if (n > 0) {
                output.append(buffer, std::size_t(n));
                got = true;
            }
        }
        if (got) {
            next_message = deadline_after(limits.probe_wait);
            continue;
        }
        if (ssh_channel_is_closed(raw)) {
            complete = true;
            break;
        }
        // A lost connection discards the output read so far, since it may be cut off in the middle
        // of the path.
        if (!ssh_is_connected(session))
            return std::nullopt;
        if (wait_for_socket(session, next_message, cancel) != WaitOutcome::Ready)
            return std::nullopt;
    }
    ssh_channel_close(raw);
    // A missing exit status is accepted, as a server need not send one; a received non-zero one,
    // such as 127, discards the output.
    if (seen.exit_status && *seen.exit_status != 0)
        return std::nullopt;
    return shell_kind_from_probe(output);
}

std::string integration_remote_path(std::string_view folder, std::string_view file_name) {
    // Strips trailing slashes so that exactly one separates folder and name: "/home/u/" and "a.sh"
    // give "/home/u/a.sh". The root "/" becomes empty here and gives "/a.sh", as does an empty
    // folder.
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    std::string path(folder);
    path.push_back('/');
    path.append(file_name);
    return path;
}

bool upload_shell_integration(ssh_session session, ShellKind kind, const SshLimits &limits,
                              const CancelSignal &cancel) {
    std::optional<SshChannel> channel =
        open_session_channel(session, deadline_after(limits.sftp_request), cancel);
    if (!channel)
        return false;
    ssh_channel raw = channel->get();
    std::optional<int> rc = drive_ssh_call(
        session, [raw] { return ssh_channel_request_subsystem(raw, "sftp"); }, SSH_AGAIN,
        deadline_after(limits.sftp_request), cancel);
    if (!rc || *rc != SSH_OK)
        return false; // the channel closes as it is dropped
    // The channel moves into the client here, so neither channel nor raw may be used below this
    // line.
    auto started = SftpClient::start(session, std::move(*channel), limits.sftp_start, cancel);
    if (!started.has_value())
        return false;
    std::unique_ptr<SftpClient> client = started.release_value();
    client->set_request_timeout(limits.sftp_request);

    const ShellIntegrationScript &script = shell_integration_script(kind);
    // The server resolves "." to the folder an SFTP session starts in, usually the user's home; if
    // that fails, the root folder is tried instead.
    Result<std::string> folder = client->realpath(".");
    std::string path =
        integration_remote_path(folder.has_value() ? folder.value() : "/", script.file_name);
    // Truncating matters when an earlier, longer script is already there: without it, the old tail
    // would remain after the new content.
    Result<std::string> handle =
        client->open(path, sftp::k_open_write | sftp::k_open_create | sftp::k_open_truncate);
    if (!handle.has_value())
        return false;
    if (!client->write(handle.value(), 0, script.content).has_value()) {
        (void)client->close_handle(handle.value());
        return false;
    }
    (void)client->close_handle(handle.value());
    client->close();
    return true;
}

} // namespace vaxel
