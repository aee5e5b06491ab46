#include "ssh/ssh_connection.h"

#include "base/format.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace vaxel {

namespace {

int on_cancel_fd(socket_t, int, void *) {
    return 0; // only wakes the poll; the flag says whether it means "stop"
}

// The poll timeout until the deadline: -1 without one, 0 once it has passed.
int timeout_until(const Deadline &deadline) {
    if (!deadline)
        return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
    return int(std::clamp<long long>(left.count(), 0, 24 * 3600 * 1000));
}

// Used only when libssh has no poll context for the session yet (before its first call).
WaitOutcome wait_bare(ssh_session session, int timeout_ms, const CancelSignal &cancel) {
    pollfd fds[2] = {{ssh_get_fd(session), POLLIN, 0}, {cancel.fd, POLLIN, 0}};
    if (ssh_get_poll_flags(session) & SSH_WRITE_PENDING)
        fds[0].events |= POLLOUT;
    int rc = ::poll(fds, cancel.fd >= 0 ? 2 : 1, timeout_ms);
    if (rc == 0)
        return WaitOutcome::TimedOut;
    if (cancel.cancelled())
        return WaitOutcome::Cancelled;
    return WaitOutcome::Ready;
}

} // namespace

Deadline deadline_after(std::chrono::milliseconds limit) {
    return SteadyClock::now() + limit;
}

WaitOutcome wait_for_socket(ssh_session session, const Deadline &deadline,
                            const CancelSignal &cancel) {
    if (cancel.cancelled())
        return WaitOutcome::Cancelled;
    int timeout_ms = timeout_until(deadline);
    if (timeout_ms == 0)
        return WaitOutcome::TimedOut;
    // NOTE: the wait goes through libssh's own poll, so that whatever arrives is read and
    // handed to its channels. A bare poll on the socket would leave packets unread once a
    // channel has seen its EOF (libssh stops reading for it then), and spin on a socket that
    // stays readable.
    ssh_event event = ssh_event_new();
    if (!event)
        return wait_bare(session, timeout_ms, cancel);
    if (ssh_event_add_session(event, session) != SSH_OK) {
        ssh_event_free(event);
        return wait_bare(session, timeout_ms, cancel);
    }
    if (cancel.fd >= 0)
        ssh_event_add_fd(event, cancel.fd, POLLIN, on_cancel_fd, nullptr);
    int rc = ssh_event_dopoll(event, timeout_ms);
    if (cancel.fd >= 0)
        ssh_event_remove_fd(event, cancel.fd);
    ssh_event_remove_session(event, session);
    ssh_event_free(event);
    if (cancel.cancelled())
        return WaitOutcome::Cancelled;
    if (rc == SSH_AGAIN && timeout_until(deadline) == 0)
        return WaitOutcome::TimedOut;
    // Something arrived (now processed), the socket failed (the caller's next call reports
    // it), or the cancel descriptor woke without a cancel.
    return WaitOutcome::Ready;
}

std::optional<int> drive_ssh_call(ssh_session session, const std::function<int()> &call, int again,
                                  const Deadline &deadline, const CancelSignal &cancel,
                                  WaitOutcome *outcome) {
    for (;;) {
        int rc = call();
        if (rc != again)
            return rc;
        WaitOutcome waited = wait_for_socket(session, deadline, cancel);
        if (waited != WaitOutcome::Ready) {
            if (outcome)
                *outcome = waited;
            return std::nullopt;
        }
    }
}

Result<void> write_channel_all(ssh_session session, ssh_channel channel, std::string_view bytes,
                               const Deadline &deadline, const CancelSignal &cancel) {
    while (!bytes.empty()) {
        int n = ssh_channel_write(channel, bytes.data(), std::uint32_t(bytes.size()));
        if (n == SSH_ERROR)
            return error(ssh_get_error(session));
        bytes.remove_prefix(std::size_t(n));
        if (bytes.empty())
            break;
        WaitOutcome waited = wait_for_socket(session, deadline, cancel);
        if (waited == WaitOutcome::TimedOut)
            return error("timed out");
        if (waited == WaitOutcome::Cancelled)
            return error("cancelled");
    }
    return {};
}

void finish_channel(ssh_session session, ssh_channel channel, const Deadline &deadline,
                    const CancelSignal &cancel) {
    if (!channel)
        return;
    ssh_channel_send_eof(channel);
    char discard[4096];
    while (ssh_is_connected(session) && !ssh_channel_is_closed(channel)) {
        // Unread data would hold libssh's close back; nobody wants it any more.
        bool got = false;
        for (int is_stderr = 0; is_stderr < 2; ++is_stderr)
            while (ssh_channel_read_nonblocking(channel, discard, sizeof discard, is_stderr) > 0)
                got = true;
        if (!got && wait_for_socket(session, deadline, cancel) != WaitOutcome::Ready)
            break;
    }
    ssh_channel_close(channel);
}

SshConnection &SshConnection::operator=(SshConnection &&other) noexcept {
    if (this != &other) {
        if (m_session)
            ssh_free(m_session);
        m_turn.end();
        m_session = other.m_session;
        other.m_session = nullptr;
        m_turn = std::move(other.m_turn);
    }
    return *this;
}

// NOTE: ssh_free closes the socket that libssh still counts as open, also one handed over
// with SSH_OPTIONS_FD, so a dropped connection needs nothing more.
SshConnection::~SshConnection() {
    if (m_session)
        ssh_free(m_session);
}

void SshConnection::disconnect() {
    if (!m_session)
        return;
    // ssh_disconnect leaves a descriptor handed over with SSH_OPTIONS_FD open and forgets it.
    // Clearing the option makes libssh close it there, exactly once, whichever path it takes
    // (it may already have closed it after a failed write). The option call itself reports
    // the missing value as an error, which is expected.
    ssh_options_set(m_session, SSH_OPTIONS_FD, nullptr);
    ssh_session_set_disconnect_message(m_session, "");
    ssh_disconnect(m_session);
}

void SshConnection::make_socket_nonblocking() {
    if (!m_session)
        return;
    int fd = ssh_get_fd(m_session);
    if (fd < 0)
        return;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

SshChannel &SshChannel::operator=(SshChannel &&other) noexcept {
    if (this != &other) {
        reset();
        m_channel = other.m_channel;
        other.m_channel = nullptr;
    }
    return *this;
}

void SshChannel::reset() {
    if (m_channel)
        ssh_channel_free(m_channel);
    m_channel = nullptr;
}

} // namespace vaxel
