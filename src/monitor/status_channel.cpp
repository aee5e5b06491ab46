#include "monitor/status_channel.h"

#include "base/format.h"
#include "monitor/messages.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace vaxel {

namespace t = monitor_text;

namespace {

constexpr std::size_t k_read_chunk = 64 * 1024;

bool stream_ended(ssh_session session) {
    return !ssh_is_connected(session) ||
           (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

// Takes what libssh holds for both streams. False when a buffer went over its cap.
bool drain(ssh_channel channel, StatusExecOutput &output, const StatusReadLimits &limits) {
    std::array<char, k_read_chunk> buffer;
    for (int is_stderr = 0; is_stderr < 2; ++is_stderr) {
        std::string &sink = is_stderr ? output.err : output.out;
        std::size_t cap = is_stderr ? limits.stderr_cap : limits.stdout_cap;
        for (;;) {
            int n = ssh_channel_read_nonblocking(channel, buffer.data(), buffer.size(), is_stderr);
            if (n <= 0)
                break;
            // Never keep more than one byte past the cap.
            sink.append(buffer.data(),
                        std::min<std::size_t>(std::size_t(n), cap + 1 - sink.size()));
            if (sink.size() > cap)
                return false;
        }
    }
    return true;
}

int remaining_ms(SteadyClock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return int(std::clamp<long long>(left.count(), 0, 1000));
}

Result<void> read_until_closed(ssh_session session, ssh_channel channel, StatusExecOutput &output,
                               SteadyClock::time_point deadline, const StatusReadLimits &limits) {
    ssh_event event = ssh_event_new();
    if (!event)
        return error(std::string(t::k_read_timeout));
    ssh_event_add_session(event, session);
    Result<void> outcome;
    for (;;) {
        if (!drain(channel, output, limits)) {
            outcome = error(std::string(t::k_output_too_large));
            break;
        }
        if (ssh_channel_is_closed(channel) || stream_ended(session)) {
            if (!drain(channel, output, limits))
                outcome = error(std::string(t::k_output_too_large));
            break;
        }
        int wait = remaining_ms(deadline);
        if (wait == 0) {
            outcome = error(std::string(t::k_read_timeout));
            break;
        }
        // Waiting through libssh keeps it reading what arrives, even after the channel's EOF.
        if (ssh_event_dopoll(event, wait) == SSH_ERROR && !stream_ended(session)) {
            // An interrupted poll: wait on the socket instead, so a failing poll cannot spin.
            if (wait_for_socket(session, deadline, CancelSignal{}) == WaitOutcome::TimedOut) {
                outcome = error(std::string(t::k_read_timeout));
                break;
            }
        }
    }
    ssh_event_remove_session(event, session);
    ssh_event_free(event);
    return outcome;
}

Result<void> exec_and_read(ssh_session session, ssh_channel channel, std::string_view command,
                           StatusExecOutput &output, const StatusReadLimits &limits) {
    std::string text(command);
    auto deadline = SteadyClock::now() + limits.read;
    // The reply to the request is waited for under the read deadline as well.
    std::optional<int> rc = drive_ssh_call(
        session, [&] { return ssh_channel_request_exec(channel, text.c_str()); }, SSH_AGAIN,
        deadline, CancelSignal{});
    if (!rc)
        return error(std::string(t::k_read_timeout));
    if (*rc != SSH_OK) {
        if (ssh_get_error_code(session) == SSH_REQUEST_DENIED)
            return error(std::string(t::k_exec_refused));
        return error(vaxel::fill(t::k_exec_not_sent, ssh_get_error(session)));
    }
    return read_until_closed(session, channel, output, deadline, limits);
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

} // namespace

Result<StatusExecOutput> run_status_command(SshConnection &ssh, std::string_view command,
                                            SteadyClock::time_point setup_deadline,
                                            const StatusReadLimits &limits) {
    ssh_session session = ssh.get();
    StatusExecOutput output;

    Result<void> outcome;
    SshChannel channel(ssh_channel_new(session));
    ssh_channel raw = channel.get();
    std::optional<int> opened;
    if (raw)
        opened = drive_ssh_call(
            session, [raw] { return ssh_channel_open_session(raw); }, SSH_AGAIN, setup_deadline,
            CancelSignal{});
    if (!raw || (opened && *opened != SSH_OK)) {
        outcome = error(vaxel::fill(t::k_channel_failed, ssh_get_error(session)));
    } else if (!opened) {
        outcome = error(std::string(t::k_handshake_timeout));
    } else {
        outcome = exec_and_read(session, raw, command, output, limits);
        if (outcome.has_value()) {
            // The channel has closed (or the transport ended): libssh answers at once with the
            // last exit status it kept, -1 when none came.
            int exit_status = ssh_channel_get_exit_status(raw);
            if (exit_status != -1)
                output.exit_status = std::uint32_t(exit_status);
        }
        ssh_channel_close(raw); // its answer does not matter any more
    }
    settle_output(session);
    // ssh_disconnect frees the session's channels itself.
    channel.release();
    ssh.disconnect();
    TRY(std::move(outcome));
    return output;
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
