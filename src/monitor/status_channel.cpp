#include "monitor/status_channel.h"

#include "base/format.h"
#include "monitor/messages.h"
#include "ssh/exec_channel.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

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

DeadlineSignal::DeadlineSignal(SteadyClock::time_point deadline) : m_deadline(deadline) {
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        auto since_epoch = deadline.time_since_epoch();
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
        auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
        itimerspec spec{};
        spec.it_value.tv_sec = std::max<long long>(seconds.count(), 0);
        spec.it_value.tv_nsec = std::max<long long>(nanos.count(), 1);
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr);
    }
    m_signal.fd = m_fd;
    m_signal.is_cancelled = [deadline] { return SteadyClock::now() >= deadline; };
}

DeadlineSignal::~DeadlineSignal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<std::string> openssh_public_key_text(ssh_key key) {
    const char *type = ssh_key_type_to_char(ssh_key_type(key));
    char *base64 = nullptr;
    if (!type || ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK || !base64)
        return error(vaxel::fill(t::k_host_key_unreadable, "ssh_pki_export_pubkey_base64"));
    std::string text = std::string(type) + " " + base64;
    ssh_string_free_char(base64);
    return text;
}

} // namespace vaxel
