// A terminal session driven through the command harness process, as the page would drive it:
// JSON lines in, answers and events out.
#include "base/base64.h"
#include "base/json.h"
#include "ssh/sshd_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

// POSIX leaves this declaration to the program. Harness copies the list for its child.
extern char **environ;

namespace vaxel::test {
namespace {

// build/command-harness, beside the test's own build folder.
std::string harness_path() {
    // Starts from the running test binary, so the current directory does not matter. For a binary
    // at /w/build/tests/ssh/t the folder is /w/build/tests/ssh, and two levels up gives
    // /w/build/command-harness.
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / "../.." /
            "command-harness")
        .lexically_normal()
        .string();
}

// Runs the command harness as a child with pipes on its stdin and stdout. A reader thread sorts
// what comes back: terminal output is decoded into one string, and every other line is kept for
// wait_for to search. The mutex guards both stores.
class Harness {
public:
    Harness() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vaxel-harness.XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern then holds the real folder name.
        m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string();
        // In each pair index 0 is the reading end and 1 the writing end. The child gets in[0] as
        // stdin and out[1] as stdout; the parent keeps the other two.
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // If the child kept the writing end of its own stdin, it would never see the end of its
        // input.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // An inherited XDG_CONFIG_HOME is dropped in the loop, so the child sees this one value
        // only and uses the temporary folder.
        std::vector<std::string> env_text = {"XDG_CONFIG_HOME=" + m_dir};
        for (char **e = environ; *e; ++e)
            if (std::string_view(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
                env_text.emplace_back(*e);
        // These pointers lead into the strings of env_text, which must not change from here until
        // the spawn.
        std::vector<char *> env;
        for (auto &e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        std::string path = harness_path();
        char flag[] = "--memory-secrets";
        char *argv[] = {path.data(), flag, nullptr};
        EXPECT_EQ(::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, env.data()), 0)
            << path;
        // The parent closes the child's ends next. If it kept out[1], the reader would not see end
        // of file when the child dies, and the join in the destructor would hang.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = ::fdopen(out[0], "r");
        // Started last, because the thread uses m_out at once.
        m_reader = std::thread([this] { read_lines(); });
    }
    // The order matters: killing the child closes its end of the pipe, which ends the reader's
    // loop, so the join returns. Only then may m_out be closed, and the folder goes once the
    // process can no longer write to it.
    ~Harness() {
        ::close(m_in);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_reader.join();
        std::fclose(m_out);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // The id returns in the matching answer, so use a new one for each command. A failed assertion
    // here leaves only this function; the test itself goes on.
    void send(int id, const std::string &cmd, Json args) {
        std::string line = Json{{"id", id}, {"cmd", cmd}, {"args", std::move(args)}}.dump() + "\n";
        ASSERT_EQ(::write(m_in, line.data(), line.size()), ssize_t(line.size()));
    }
    // Looks through every stored line from the first one, so a line that came before the call
    // counts too. Lines are never removed: the same match finds the same earliest line again. The
    // match runs with the mutex held and must not call back into this object. Empty when the time
    // runs out.
    std::optional<Json> wait_for(const std::function<bool(const Json &)> &match,
                                 std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(m_mutex);
        std::optional<Json> found;
        m_changed.wait_for(lock, limit, [&] {
            for (const auto &line : m_lines)
                if (match(line)) {
                    found = line;
                    return true;
                }
            return false;
        });
        return found;
    }
    std::optional<Json> answer(int id) {
        return wait_for([id](const Json &l) { return l.contains("id") && l["id"] == id; });
    }
    // Returns a copy made under the lock; the reader cannot store new lines meanwhile.
    std::string output() {
        std::lock_guard lock(m_mutex);
        return m_output;
    }
    // Slows the reading of the harness's output down, like a page that is busy.
    void set_read_delay(std::chrono::microseconds delay) { m_delay = delay; }
    pid_t pid() const { return m_pid; }

private:
    void read_lines() {
        char *buffer = nullptr;
        size_t size = 0;
        // getline allocates the buffer and grows it as needed, and it is freed after the loop. The
        // loop ends when the child's end of the pipe is closed.
        while (::getline(&buffer, &size, m_out) > 0) {
            // Parsing without exceptions turns a bad line into a discarded value. It is no object,
            // so it is stored as it is, and value() is not called on it.
            Json line = Json::parse(buffer, nullptr, false);
            {
                std::lock_guard lock(m_mutex);
                if (line.is_object() && line.value("event", "") == "ssh-data") {
                    if (auto bytes = decode_base64(line["payload"]["data"].get<std::string>()))
                        m_output.append(bytes->begin(), bytes->end());
                } else {
                    m_lines.push_back(std::move(line));
                }
            }
            // Both the wake-up and the delay come after the lock is released, so a slow reader
            // does not block the test thread. While it sleeps, the pipe can fill up and hold the
            // harness back.
            m_changed.notify_all();
            if (m_delay.load().count() > 0)
                std::this_thread::sleep_for(m_delay.load());
        }
        std::free(buffer);
    }

    std::string m_dir;
    pid_t m_pid = -1;
    int m_in = -1;
    FILE *m_out = nullptr;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Json> m_lines;
    std::string m_output;
    // Atomic because the test thread sets it while the reader runs.
    std::atomic<std::chrono::microseconds> m_delay{std::chrono::microseconds(0)};
};

// VmHWM is the peak resident size, which the kernel gives in kB. substr(6) skips the six
// characters of "VmHWM:", and stol skips the blanks and stops before the unit. Returns -1 if there
// is no such line.
long peak_rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST(HarnessSession, ConnectTypeFloodAndClose) {
    REQUIRE_SSHD();
    Harness h;
    h.send(1, "save_connection",
           Json{{"input",
                 {{"name", "fixture"},
                  {"host", "127.0.0.1"},
                  {"port", sshd->port()},
                  {"username", sshd->get("USER")},
                  {"authType", "key"},
                  {"keyPath", sshd->key("openssh_ed25519")}}}});
    auto saved = h.answer(1);
    ASSERT_TRUE(saved && (*saved)["ok"] == true) << (saved ? saved->dump() : "no answer");
    std::string id = (*saved)["value"]["id"];

    h.send(2, "ssh_connect",
           Json{{"sessionId", "h1"}, {"connectionId", id}, {"cols", 90}, {"rows", 20}});
    ASSERT_TRUE(h.wait_for([](const Json &l) { return l.value("event", "") == "ssh-host-key"; }));
    // The connect waits for this decision, so its own answer, id 2, is read only afterwards.
    h.send(3, "ssh_host_key_response", Json{{"sessionId", "h1"}, {"accept", true}});
    auto connected = h.answer(2);
    ASSERT_TRUE(connected);
    EXPECT_EQ((*connected)["ok"], true) << connected->dump();
    EXPECT_TRUE((*connected)["value"].is_null());

    // 200 MB through a reader that is slower than the server: the harness stays small.
    h.set_read_delay(std::chrono::microseconds(200));
    constexpr std::size_t k_total = 200 * 1000 * 1000;
    // The terminal echoes the typed line, which holds $((40+2)) and not 42. The marker
    // HARNESS-42-END can therefore come only from the shell having run the last command.
    h.send(4, "ssh_write",
           Json{{"sessionId", "h1"},
                {"data", "stty size; head -c " + std::to_string(k_total) +
                             " /dev/zero | tr '\\0' Z; echo; echo HARNESS-$((40+2))-END\r"}});
    auto deadline = std::chrono::steady_clock::now() + 150s;
    while (std::chrono::steady_clock::now() < deadline &&
           h.output().find("HARNESS-42-END") == std::string::npos) {
        // After the first 20 MB the delay ends, so that the rest can arrive before the deadline.
        if (h.output().size() > 20 * 1000 * 1000)
            h.set_read_delay(std::chrono::microseconds(0));
        std::this_thread::sleep_for(50ms);
    }
    std::string out = h.output();
    ASSERT_NE(out.find("HARNESS-42-END"), std::string::npos);
    // stty prints rows before columns, so 90 columns and 20 rows read "20 90".
    EXPECT_NE(out.find("20 90"), std::string::npos);
    // A lost or doubled byte changes the length of the run, and a foreign byte splits it. The
    // single Z in the echoed command is too short to matter.
    std::size_t longest = 0, run = 0;
    for (char c : out) {
        run = c == 'Z' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, k_total);
    // Read before the disconnect, while the child still runs and has its status file.
    long peak = peak_rss_kib(h.pid());
    std::printf("harness peak RSS during a 200 MB flood: %ld KiB\n", peak);
    // The limit is 96 MiB, about half of the flood, so a harness that stored the output would
    // fail.
    EXPECT_LT(peak, 96 * 1024);

    h.send(5, "ssh_disconnect", Json{{"sessionId", "h1"}});
    auto exit = h.wait_for([](const Json &l) { return l.value("event", "") == "ssh-exit"; });
    ASSERT_TRUE(exit);
    EXPECT_EQ((*exit)["payload"]["message"], "已断开连接");
}

} // namespace
} // namespace vaxel::test
