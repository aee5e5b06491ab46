#include "ssh/ssh_connection.h"

#include "base/format.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace vaxel {

namespace {
constexpr int k_wait_slice_ms = 100;
}

Deadline deadline_after(std::chrono::milliseconds limit) {
    return SteadyClock::now() + limit;
}

WaitOutcome wait_for_socket(ssh_session session, const Deadline &deadline,
                            const CancelSignal &cancel) {
    for (;;) {
        if (cancel.cancelled())
            return WaitOutcome::Cancelled;
        // NOTE: libssh may already hold the awaited reply in its own buffer (read together
        // with an earlier packet), and then the socket never becomes readable again. The wait
        // is therefore sliced: after each slice the caller retries its libssh call, which
        // processes whatever is buffered.
        int timeout_ms = k_wait_slice_ms;
        if (deadline) {
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
            if (left.count() <= 0)
                return WaitOutcome::TimedOut;
            timeout_ms = int(std::min<long long>(left.count(), k_wait_slice_ms));
        }
        pollfd fds[2] = {};
        fds[0].fd = ssh_get_fd(session);
        fds[0].events = POLLIN;
        if (ssh_get_poll_flags(session) & SSH_WRITE_PENDING)
            fds[0].events |= POLLOUT;
        fds[1].fd = cancel.fd;
        fds[1].events = POLLIN;
        int count = cancel.fd >= 0 ? 2 : 1;
        int rc = ::poll(fds, nfds_t(count), timeout_ms);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return WaitOutcome::Ready; // let the next libssh call report the socket's state
        if (count == 2 && (fds[1].revents & POLLIN) && cancel.cancelled())
            return WaitOutcome::Cancelled;
        if (fds[0].revents != 0) {
            if (fds[0].revents & POLLOUT)
                ssh_blocking_flush(session, 0);
            return WaitOutcome::Ready;
        }
        // A wake-up on the cancel descriptor that was not a cancel, or the end of a slice.
        return WaitOutcome::Ready;
    }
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

SshConnection &SshConnection::operator=(SshConnection &&other) noexcept {
    if (this != &other) {
        if (m_session)
            ssh_free(m_session);
        m_session = other.m_session;
        other.m_session = nullptr;
    }
    return *this;
}

SshConnection::~SshConnection() {
    if (m_session)
        ssh_free(m_session);
}

void SshConnection::disconnect() {
    if (!m_session)
        return;
    ssh_session_set_disconnect_message(m_session, "");
    ssh_disconnect(m_session);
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
