#include "ssh/exec_channel.h"

#include <libssh/callbacks.h>

#include <algorithm>

namespace vaxel {

namespace {

struct ExecSeen {
    std::optional<std::uint32_t> exit_status;
    std::optional<std::string> exit_signal;
    bool closed = false;
};

void on_exit_status(ssh_session, ssh_channel, int status, void *userdata) {
    static_cast<ExecSeen *>(userdata)->exit_status = std::uint32_t(status);
}

void on_exit_signal(ssh_session, ssh_channel, const char *signal, int, const char *, const char *,
                    void *userdata) {
    static_cast<ExecSeen *>(userdata)->exit_signal = signal ? signal : "";
}

void on_close(ssh_session, ssh_channel, void *userdata) {
    static_cast<ExecSeen *>(userdata)->closed = true;
}

ExecEnd from_wait(WaitOutcome outcome) {
    return outcome == WaitOutcome::Cancelled ? ExecEnd::Cancelled : ExecEnd::TimedOut;
}

class ExecRun {
public:
    ExecRun(ssh_session session, const ExecLimits &limits, const CancelSignal &cancel)
        : m_session(session), m_limits(limits), m_cancel(cancel), m_deadline(limits.deadline) {
        m_callbacks.userdata = &m_seen;
        m_callbacks.channel_exit_status_function = on_exit_status;
        m_callbacks.channel_exit_signal_function = on_exit_signal;
        m_callbacks.channel_close_function = on_close;
        ssh_callbacks_init(&m_callbacks);
    }
    ~ExecRun() {
        if (!m_opened)
            return;
        // libssh may keep the channel until the server's close arrives: no callback into this
        // frame after it is gone.
        ssh_remove_channel_callbacks(m_channel.get(), &m_callbacks);
        ssh_channel_close(m_channel.get()); // a failure is of no use to anyone now
    }

    ExecResult run(std::string_view command) {
        if (!open() || !exec(command) || !read())
            return finish();
        m_result.end = ExecEnd::Closed;
        return finish();
    }

private:
    // The earlier of the current deadline and the end of one wait from now.
    Deadline next_wait() const {
        if (!m_limits.each_wait)
            return m_deadline;
        auto wait_end = SteadyClock::now() + *m_limits.each_wait;
        return m_deadline ? std::min(*m_deadline, wait_end) : wait_end;
    }

    bool fail(ExecEnd end, bool with_error) {
        m_result.end = end;
        if (with_error)
            m_result.error = ssh_get_error(m_session);
        return false;
    }

    // A non-blocking request repeated until answered; false after a failed wait.
    bool step(const std::function<int()> &call, int &rc) {
        WaitOutcome waited = WaitOutcome::Ready;
        std::optional<int> answer =
            drive_ssh_call(m_session, call, SSH_AGAIN, next_wait(), m_cancel, &waited);
        if (!answer)
            return fail(from_wait(waited), false);
        rc = *answer;
        return true;
    }

    bool open() {
        m_channel = SshChannel(ssh_channel_new(m_session));
        ssh_channel channel = m_channel.get();
        if (!channel)
            return fail(ExecEnd::OpenFailed, true);
        int rc = SSH_ERROR;
        if (!step([channel] { return ssh_channel_open_session(channel); }, rc))
            return false;
        if (rc != SSH_OK)
            return fail(ExecEnd::OpenFailed, true);
        m_opened = true;
        ssh_set_channel_callbacks(channel, &m_callbacks);
        return true;
    }

    bool exec(std::string_view command) {
        ssh_channel channel = m_channel.get();
        std::string text(command);
        if (m_limits.after_exec)
            m_deadline = deadline_after(*m_limits.after_exec);
        m_result.exec_requested = true;
        int rc = SSH_ERROR;
        if (!step([&] { return ssh_channel_request_exec(channel, text.c_str()); }, rc))
            return false;
        if (rc != SSH_OK)
            return fail(ssh_get_error_code(m_session) == SSH_REQUEST_DENIED ? ExecEnd::Refused
                                                                            : ExecEnd::ExecFailed,
                        true);
        // NOTE: the command gets no input. Saying so now, and not together with the close,
        // keeps an end of file from ever following the server's own close of the channel,
        // which some servers do not take.
        ssh_channel_send_eof(channel);
        return true;
    }

    // Moves what libssh holds for one stream into its buffer; false when over the cap or on a
    // channel error.
    bool drain(int is_stderr, bool &got) {
        std::string &into = is_stderr ? m_result.err : m_result.out;
        std::size_t cap = is_stderr ? m_limits.stderr_cap : m_limits.stdout_cap;
        char buffer[16 * 1024];
        for (;;) {
            int n = ssh_channel_read_nonblocking(m_channel.get(), buffer, sizeof buffer, is_stderr);
            if (n == SSH_ERROR)
                return fail(ExecEnd::Failed, true);
            if (n <= 0)
                return true;
            got = true;
            into.append(buffer, std::size_t(n));
            if (into.size() > cap)
                return fail(ExecEnd::TooLarge, false);
        }
    }

    bool read() {
        Deadline wait_end = next_wait();
        auto ended = [this] {
            return m_seen.closed || ssh_channel_is_closed(m_channel.get()) ||
                   !ssh_is_connected(m_session);
        };
        for (;;) {
            // NOTE: each read also handles the packets that arrived meanwhile, so the last
            // standard output and the close can come in while standard error is read. Only an
            // end seen before two empty reads leaves nothing unread.
            bool ended_before = ended();
            bool got = false;
            if (!drain(0, got) || !drain(1, got))
                return false;
            if (got) {
                wait_end = next_wait();
                continue;
            }
            if (ended_before)
                return true;
            if (ended())
                continue; // the end came in during the reads: read once more, do not wait
            WaitOutcome waited = wait_for_socket(m_session, wait_end, m_cancel);
            if (waited != WaitOutcome::Ready)
                return fail(from_wait(waited), false);
            // Another message than data (an exit status, a window change) also counts as one.
            wait_end = next_wait();
        }
    }

    ExecResult finish() {
        m_result.exit_status = m_seen.exit_status;
        m_result.exit_signal = m_seen.exit_signal;
        return std::move(m_result);
    }

    ssh_session m_session;
    const ExecLimits &m_limits;
    const CancelSignal &m_cancel;
    Deadline m_deadline;
    SshChannel m_channel;
    bool m_opened = false;
    ssh_channel_callbacks_struct m_callbacks{};
    ExecSeen m_seen;
    ExecResult m_result;
};

} // namespace

ExecResult run_exec(ssh_session session, std::string_view command, const ExecLimits &limits,
                    const CancelSignal &cancel) {
    return ExecRun(session, limits, cancel).run(command);
}

} // namespace vaxel
