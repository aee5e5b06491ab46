#include "monitor/status_channel.h"

#include "base/format.h"
#include "monitor/messages.h"
#include "ssh/exec_channel.h"

namespace vaxel {

namespace t = monitor_text;

namespace {

bool stream_ended(ssh_session session) {
    return !ssh_is_connected(session) ||
           (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

// NOTE: libssh writes a packet at once only after a poll has seen the socket writable; a close
// or disconnect queued behind an earlier write would otherwise be dropped with the socket. A few
// short polls send what is queued and leave the socket marked writable for the disconnect.
void settle_output(ssh_session session) {
    ssh_event event = ssh_event_new();
    if (!event)
        return;
    ssh_event_add_session(event, session);
    for (int i = 0; i < 10 && !stream_ended(session); ++i) {
        ssh_event_dopoll(event, 100);
        if (!(ssh_get_poll_flags(session) & SSH_WRITE_PENDING))
            break;
    }
    ssh_event_remove_session(event, session);
    ssh_event_free(event);
}

Result<StatusExecOutput> outcome_of(ExecResult &&result) {
    switch (result.end) {
    case ExecEnd::Closed:
    case ExecEnd::Failed: // the channel's message stream ended: what came is the output
        return StatusExecOutput{std::move(result.out), std::move(result.err), result.exit_status};
    case ExecEnd::OpenFailed:
        return error(vaxel::fill(t::k_channel_failed, result.error));
    case ExecEnd::ExecFailed:
        return error(vaxel::fill(t::k_exec_not_sent, result.error));
    case ExecEnd::Refused:
        return error(std::string(t::k_exec_refused));
    case ExecEnd::TooLarge:
        return error(std::string(t::k_output_too_large));
    case ExecEnd::TimedOut:
    case ExecEnd::Cancelled:
        break;
    }
    // Before the exec request, the channel open ran out of the handshake's limit.
    return error(std::string(result.exec_requested ? t::k_read_timeout : t::k_handshake_timeout));
}

} // namespace

Result<StatusExecOutput> run_status_command(SshConnection &ssh, std::string_view command,
                                            SteadyClock::time_point setup_deadline,
                                            const StatusReadLimits &limits) {
    ExecLimits exec;
    exec.stdout_cap = limits.stdout_cap;
    exec.stderr_cap = limits.stderr_cap;
    exec.deadline = setup_deadline;
    exec.after_exec = limits.read;
    // The helper closes its channel on every outcome; the close is flushed before the
    // disconnect, which also frees what libssh keeps of the channel.
    ExecResult result = run_exec(ssh.get(), command, exec, CancelSignal{});
    settle_output(ssh.get());
    ssh.disconnect();
    return outcome_of(std::move(result));
}

} // namespace vaxel
