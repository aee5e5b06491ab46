// The shared transport's failed step, the exec helper and the shell probe on real connections to
// the fixture's servers.
#include "harness/memory_secret_store.h"
#include "ssh/connect_sequence.h"
#include "ssh/exec_channel.h"
#include "ssh/sshd_fixture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <thread>

namespace vaxel::test {
namespace {

// Counts CPU time of the calling thread only: time asleep in a poll, other threads and the
// server's processes add nothing. Only the difference of two readings on the same thread means
// anything.
double thread_cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The same cap goes to each stream on its own, not to their sum. The deadline is fixed when this
// is called and not when the command starts, so build the limits right before the run they are
// for.
ExecLimits limits_of(std::chrono::milliseconds total, std::size_t cap = 1'000'000) {
    ExecLimits limits;
    limits.stdout_cap = cap;
    limits.stderr_cap = cap;
    limits.deadline = deadline_after(total);
    return limits;
}

// A listening socket on 127.0.0.1; its port and descriptor.
struct Listener {
    // The object owns this descriptor. Do not copy a Listener: both copies would close the same
    // number.
    int fd = -1;
    std::uint16_t port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so bind lets the kernel pick a free one, and getsockname below
        // reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(fd, 4);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
};

// Each case makes one connection attempt fail at a different step, or succeed, and checks that the
// step is named, that a session exists only after Done, and which steps count as failing inside
// the handshake.
TEST(Transport, SaysWhichStepFailed) {
    REQUIRE_SSHD();
    std::uint16_t refused_port = Listener().port; // closed again at once
    // Nobody accepts on this socket, yet connecting to it works, because the kernel completes
    // connections into the listen backlog. Only the wait for the banner can then run out.
    Listener silent;                              // connects, never sends a banner
    Listener not_ssh;                             // answers with a line that is no banner
    // Serves exactly one connection, so only one case may use this port. The write leaves out the
    // terminating zero that sizeof counts.
    std::thread answer([&] {
        int peer = ::accept(not_ssh.fd, nullptr, nullptr);
        if (peer >= 0) {
            const char text[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
            (void)!::write(peer, text, sizeof text - 1);
            ::close(peer);
        }
    });
    // Both replace the host-key decision. The text "no" must come back unchanged as the
    // transport's error, which the end of the loop checks.
    auto accept = [](ssh_key, SteadyClock::time_point) { return Result<void>(); };
    auto refuse = [](ssh_key, SteadyClock::time_point) { return Result<void>(error("no")); };
    struct Case {
        std::string name;
        std::string host;
        std::uint16_t port;
        HostKeyCheck check;
        TransportStep step;
        bool inside_handshake;
    };
    std::uint16_t real = std::uint16_t(sshd->port());
    // The .invalid domain is reserved and does not resolve. A handshake that runs out of time does
    // not count as failing inside it, while a refused host key does.
    std::vector<Case> cases = {
        {"resolve", "no-such-host.invalid", 22, accept, TransportStep::Resolve, false},
        {"refused", "127.0.0.1", refused_port, accept, TransportStep::Connect, false},
        {"silent", "127.0.0.1", silent.port, accept, TransportStep::HandshakeTimedOut, false},
        {"not ssh", "127.0.0.1", not_ssh.port, accept, TransportStep::Handshake, true},
        {"key refused", "127.0.0.1", real, refuse, TransportStep::HostKey, true},
        {"accepted", "127.0.0.1", real, accept, TransportStep::Done, false},
    };
    SshLimits limits;
    // Sets how long the silent case takes; the cases on the real server must finish their
    // handshake within it too.
    limits.handshake = 1500ms;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        connection.host = c.host;
        connection.port = c.port;
        connection.username = sshd->get("USER");
        TransportOutcome opened =
            open_ssh_transport(connection, c.check, terminal_sequence_texts(), limits, {});
        EXPECT_EQ(opened.step, c.step);
        EXPECT_EQ(opened.ssh.has_value(), c.step == TransportStep::Done);
        EXPECT_EQ(failed_inside_handshake(opened.step), c.inside_handshake);
        if (c.step == TransportStep::HostKey) {
            EXPECT_EQ(opened.ssh.error().message, "no");
        }
    }
    // The thread sits in accept until the "not ssh" case connects. Without that case in the table
    // this join would never return.
    answer.join();
}

TEST(ExecChannel, EndsAtTheCloseThatFollowsAnEarlyEndOfOutput) {
    REQUIRE_SSHD();
    auto ssh = open_fixture_connection(*sshd, std::uint16_t(sshd->port()), sshd->get("USER"));
    ASSERT_TRUE(ssh.has_value()) << ssh.error().message;
    // The server sends its end of file at once, and the exit status and close a second
    // later: the read must still see them, without spinning on the readable socket meanwhile.
    auto wall = SteadyClock::now();
    double cpu = thread_cpu_seconds();
    // The exec closes the shell's own stdout and stderr while the shell lives on for another
    // second.
    ExecResult r = run_exec(ssh.value().get(), "printf early; exec >&- 2>&-; sleep 1; exit 3",
                            limits_of(20s), CancelSignal{});
    double cpu_used = thread_cpu_seconds() - cpu;
    double wall_used = std::chrono::duration<double>(SteadyClock::now() - wall).count();
    EXPECT_EQ(r.end, ExecEnd::Closed) << r.error;
    EXPECT_EQ(r.out, "early");
    EXPECT_EQ(r.exit_status, 3u);
    // A read that stopped at the end of file would return almost at once; 0.9 leaves a little room
    // below the one second of sleep.
    EXPECT_GE(wall_used, 0.9);
    // For a wait of 1.0 s the thread may use less than 0.25 s of CPU; a busy loop would use nearly
    // all of it.
    EXPECT_LT(cpu_used, wall_used / 4) << "the wait spun";
}

// All blocks share one session and run in turn, so each command also depends on the earlier
// channels, even those cut off by a cap or a deadline, having left the session usable.
TEST(ExecChannel, StreamsStatusSignalCapsAndDeadline) {
    REQUIRE_SSHD();
    auto ssh = open_fixture_connection(*sshd, std::uint16_t(sshd->port()), sshd->get("USER"));
    ASSERT_TRUE(ssh.has_value()) << ssh.error().message;
    ssh_session session = ssh.value().get();
    {
        ExecResult r = run_exec(session, "printf out; printf err >&2", limits_of(20s), {});
        EXPECT_EQ(r.end, ExecEnd::Closed) << r.error;
        EXPECT_EQ(r.out, "out");
        EXPECT_EQ(r.err, "err");
        EXPECT_EQ(r.exit_status, 0u);
    }
    {
        // $$ is the remote shell's own process id. A command ended by a signal has no exit status,
        // and the signal's name comes without the SIG prefix.
        ExecResult r = run_exec(session, "kill -TERM $$", limits_of(20s), {});
        EXPECT_EQ(r.end, ExecEnd::Closed) << r.error;
        EXPECT_FALSE(r.exit_status);
        EXPECT_EQ(r.exit_signal, "TERM");
    }
    struct Cap {
        const char *command;
        std::size_t cap;
        ExecEnd end;
    };
    // The cap is the largest size allowed: 4096 bytes pass and 4097 do not. The third case sends
    // the extra byte to stderr, to show that this stream has its own check.
    for (const Cap &c : {Cap{"head -c 4096 /dev/zero", 4096, ExecEnd::Closed},
                         Cap{"head -c 4097 /dev/zero", 4096, ExecEnd::TooLarge},
                         Cap{"head -c 4097 /dev/zero >&2", 4096, ExecEnd::TooLarge},
                         // A hostile answer of 3 GB stops at the cap.
                         Cap{"head -c 3000000000 /dev/zero", 4096, ExecEnd::TooLarge}}) {
        SCOPED_TRACE(c.command);
        ExecResult r = run_exec(session, c.command, limits_of(20s, c.cap), {});
        EXPECT_EQ(r.end, c.end) << r.error;
        // With a cap of 4096 the result may hold at most 4096 + 16384 = 20480 bytes, so some
        // overshoot is allowed but not a growing buffer.
        EXPECT_LE(r.out.size() + r.err.size(), c.cap + 16 * 1024);
    }
    {
        ExecResult r = run_exec(session, "sleep 30", limits_of(400ms), {});
        EXPECT_EQ(r.end, ExecEnd::TimedOut);
    }
    {
        // With after_exec, the read's time counts from the exec request on.
        ExecLimits limits = limits_of(60s);
        // The whole deadline is 60 s and the command itself takes 30 s, so only this shorter limit
        // can end the run in time.
        limits.after_exec = 400ms;
        auto started = SteadyClock::now();
        ExecResult r = run_exec(session, "sleep 30", limits, {});
        EXPECT_EQ(r.end, ExecEnd::TimedOut);
        EXPECT_TRUE(r.exec_requested);
        EXPECT_LT(SteadyClock::now() - started, 30s);
    }
    {
        // A command that trickles output forever is still bounded by the whole deadline.
        ExecLimits limits = limits_of(1500ms);
        // Output comes about every 0.1 s, so no single wait gets near 500 ms. Only the 1500 ms in
        // total can stop the loop, and what was read until then is kept in the result.
        limits.each_wait = 500ms;
        ExecResult r = run_exec(session, "while :; do printf x; sleep 0.1; done", limits, {});
        EXPECT_EQ(r.end, ExecEnd::TimedOut);
        EXPECT_FALSE(r.out.empty());
    }
    // The connection is still good for the next command.
    ExecResult again = run_exec(session, "printf again", limits_of(20s), {});
    EXPECT_EQ(again.out, "again");
}

} // namespace
} // namespace vaxel::test
