#include "terminal/shell_setup.h"

#include "sftp/sftp_client.h"
#include "ssh/exec_channel.h"
#include "ssh/subsystem_channel.h"

#include <libssh/callbacks.h>

namespace vaxel {

std::optional<ShellKind> probe_login_shell(ssh_session session, const SshLimits &limits,
                                           const CancelSignal &cancel) {
    // A login shell's path is short; a server that answers with more is not believed, and
    // it is not given the memory to try.
    ExecLimits exec;
    exec.stdout_cap = k_probe_output_cap;
    exec.stderr_cap = k_probe_output_cap;
    exec.deadline = deadline_after(limits.probe_total);
    exec.each_wait = limits.probe_wait;
    ExecResult result = run_exec(session, k_probe_command, exec, cancel);
    if (result.end != ExecEnd::Closed)
        return std::nullopt;
    if (result.exit_status && *result.exit_status != 0)
        return std::nullopt;
    if (result.out.size() + result.err.size() > k_probe_output_cap)
        return std::nullopt;
    return shell_kind_from_probe(result.out + result.err);
}

std::string integration_remote_path(std::string_view folder, std::string_view file_name) {
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    std::string path(folder);
    path.push_back('/');
    path.append(file_name);
    return path;
}

bool upload_shell_integration(ssh_session session, ShellKind kind, const SshLimits &limits,
                              const CancelSignal &cancel) {
    // Any failure only leaves the integration out: the texts are never shown.
    Result<SshChannel> channel =
        open_subsystem_channel(session, "sftp", limits.sftp_request, SubsystemTexts{}, cancel);
    if (!channel.has_value())
        return false;
    auto started = SftpClient::start(session, channel.release_value(), limits.sftp_start, cancel);
    if (!started.has_value())
        return false;
    std::unique_ptr<SftpClient> client = started.release_value();
    client->set_request_timeout(limits.sftp_request);

    const ShellIntegrationScript &script = shell_integration_script(kind);
    Result<std::string> folder = client->realpath(".");
    std::string path =
        integration_remote_path(folder.has_value() ? folder.value() : "/", script.file_name);
    // NOTE: no truncation on open. Sessions of one account connecting together write the same
    // bytes over each other, so a shell sourcing the file meanwhile never finds it empty or
    // half written; a longer old version is cut to length afterwards.
    Result<std::string> handle = client->open(path, sftp::k_open_write | sftp::k_open_create);
    if (!handle.has_value())
        return false;
    if (!client->write(handle.value(), 0, script.content).has_value() ||
        !client->set_size(handle.value(), script.content.size()).has_value()) {
        (void)client->close_handle(handle.value());
        return false;
    }
    (void)client->close_handle(handle.value());
    client->close(limits.probe_wait);
    return true;
}

} // namespace vaxel
