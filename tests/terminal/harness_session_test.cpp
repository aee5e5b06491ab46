// A terminal session driven through the command harness process, as the page would drive it:
// JSON lines in, answers and events out.
#include "base/base64.h"
#include "base/json.h"
#include "harness/harness_client.h"
#include "ssh/messages.h"
#include "ssh/sshd_fixture.h"
#include "support/temp_dir.h"
#include "terminal/messages.h"
#include "terminal/shell_integration.h"

#include <gtest/gtest.h>

#include <pwd.h>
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
    // Starting from the running test binary makes the path independent of the working folder: for
    // a test in build/tests/terminal, two steps up give build/command-harness. lexically_normal
    // folds the dots as text and does not check that the file exists.
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / "../.." /
            "command-harness")
        .lexically_normal()
        .string();
}

// Runs the command harness as a child process with pipes on its standard input and output. Tests
// write requests with send; the reader thread takes the lines that come back, adds decoded
// ssh-data to m_text, keeps the other lines in m_lines, and wakes whoever waits on m_changed.
// m_mutex guards the lines, the text and the counts. Terminal output is condensed here, which lets
// one session carry a flood that would be too much to store as events.
class Harness {
public:
    Harness() {
        // in carries requests to the child and out brings its lines back; index 0 is the reading
        // end and index 1 the writing end.
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the parent's ends. With in[1] still open in the child itself,
        // its standard input would not reach end of file when the test closes its side.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The test's own XDG_CONFIG_HOME is left out of the copy, because with two entries of one
        // name it is unclear which the child would see.
        std::vector<std::string> env_text = {"XDG_CONFIG_HOME=" + m_dir};
        for (char **e = environ; *e; ++e)
            if (std::string_view(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
                env_text.emplace_back(*e);
        // posix_spawn takes an array of char pointers that ends with a null. The pointers lead
        // into env_text, so that vector must not change from here on.
        std::vector<char *> env;
        for (auto &e : env_text)
            env.push_back(e.data());
        env.push_back(nullptr);
        std::string path = harness_path();
        char flag[] = "--memory-secrets";
        char *argv[] = {path.data(), flag, nullptr};
        EXPECT_EQ(::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, env.data()), 0)
            << path;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The parent has just closed its copies of the child's ends. With out[1] still open here,
        // getline would not see end of file after the child is gone.
        m_in = in[1];
        m_out = ::fdopen(out[0], "r");
        // Started last, since the thread reads from m_out right away.
        m_reader = std::thread([this] { read_lines(); });
    }
    // The kill closes the child's output, which ends getline and with it the reader thread. The
    // join must therefore follow the kill, and fclose must follow the join, as the thread uses
    // m_out until it returns. waitpid collects the child so that no zombie remains.
    ~Harness() {
        ::close(m_in);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_reader.join();
        std::fclose(m_out);
    }

    // A request is one line: dump escapes line feeds inside strings, so the newline added here is
    // the one that ends it. The line has to go out in a single write; a short write fails the
    // check.
    void send(int id, const std::string &cmd, Json args) {
        std::string line = Json{{"id", id}, {"cmd", cmd}, {"args", std::move(args)}}.dump() + "\n";
        ASSERT_EQ(::write(m_in, line.data(), line.size()), ssize_t(line.size()));
    }
    // Looks through the stored lines from the first one on each wake and does not remove them. A
    // line that came before the call is found as well, and the same line can match again later. A
    // timeout gives nullopt.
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
    // contains has to come first: on a const object, reading a key that is not there is undefined.
    std::optional<Json> answer(int id) {
        return wait_for([id](const Json &l) { return l.contains("id") && l["id"] == id; });
    }
    // What the terminal showed, with every run of 'Z' cut to its first k_run_kept bytes: a flood
    // is counted as it arrives instead of being kept, so checking it costs no more than reading.
    static constexpr std::size_t k_run_kept = 16;
    std::string text() {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    // A run moves to m_longest_run when a different byte follows it. One that is still open is in
    // m_run alone, so both have to be compared.
    std::size_t longest_z_run() {
        std::lock_guard lock(m_mutex);
        return std::max(m_longest_run, m_run);
    }
    // Searches all the text on each wake. That stays cheap because long runs of Z are not kept in
    // m_text.
    bool wait_text(const std::string &expected, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit,
                                  [&] { return m_text.find(expected) != std::string::npos; });
    }
    // Slows the reading of the harness's output down, like a page that is busy, until this many
    // bytes of terminal output have been read.
    void read_slowly(std::chrono::microseconds delay, std::size_t bytes) {
        // The limit counts from the first terminal byte of this process, not from this call.
        m_delay = delay;
        m_slow_bytes = bytes;
    }
    pid_t pid() const { return m_pid; }

private:
    void read_lines() {
        char *buffer = nullptr;
        size_t size = 0;
        // getline grows the buffer as needed and reuses it, so it is freed once after the loop.
        // End of file makes it return -1, which ends the thread.
        while (::getline(&buffer, &size, m_out) > 0) {
            // The false turns exceptions off: text that is not JSON becomes a discarded value,
            // fails is_object and is kept with the other lines.
            Json line = Json::parse(buffer, nullptr, false);
            bool slow = false;
            {
                std::lock_guard lock(m_mutex);
                if (line.is_object() && line.value("event", "") == "ssh-data") {
                    if (auto bytes = decode_base64(line["payload"]["data"].get<std::string>()))
                        add_output(*bytes);
                    // Decided under the lock, but the sleep comes after its release, so a test can
                    // read the text while the reader is held up.
                    slow = m_received < m_slow_bytes;
                } else {
                    m_lines.push_back(std::move(line));
                }
            }
            m_changed.notify_all();
            if (slow)
                std::this_thread::sleep_for(m_delay);
        }
        std::free(buffer);
    }
    // The caller holds m_mutex. The run count lives on between calls, so a run split over two
    // events counts as one. With 20 Z in a row the first 16 go into m_text, the last 4 are
    // skipped, and m_run ends at 20; the next different byte moves that 20 to m_longest_run if it
    // is the largest so far.
    template <typename Bytes> void add_output(const Bytes &bytes) {
        m_received += bytes.size();
        for (auto byte : bytes) {
            char c = char(byte);
            if (c != 'Z') {
                m_longest_run = std::max(m_longest_run, m_run);
                m_run = 0;
            } else if (++m_run > k_run_kept) {
                continue;
            }
            m_text.push_back(c);
        }
    }

    // Declared first because m_dir is built from it. It is also destroyed last, so the child's
    // data folder is removed after the destructor has ended the child.
    test_support::TempDir m_temp{"vaxel-harness"};
    std::string m_dir = m_temp.path().string();
    pid_t m_pid = -1;
    int m_in = -1;
    FILE *m_out = nullptr;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Json> m_lines;
    std::string m_text;
    // m_received counts the terminal bytes as they arrive, including each Z that m_text leaves
    // out.
    std::size_t m_received = 0, m_run = 0, m_longest_run = 0;
    std::chrono::microseconds m_delay{0};
    std::size_t m_slow_bytes = 0;
};

// VmHWM is the kernel's high-water mark of resident memory, so one reading after the flood covers
// the whole run. stol skips the blanks after the colon and stops before the unit. The result is -1
// when the line cannot be found.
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

    // The connect gets its answer after the host key is confirmed. So the test sends call 2, waits
    // for the prompt event, accepts with call 3 and then collects the answer to call 2.
    h.send(2, "ssh_connect",
           Json{{"sessionId", "h1"}, {"connectionId", id}, {"cols", 90}, {"rows", 20}});
    ASSERT_TRUE(h.wait_for([](const Json &l) { return l.value("event", "") == "ssh-host-key"; }));
    h.send(3, "ssh_host_key_response", Json{{"sessionId", "h1"}, {"accept", true}});
    auto connected = h.answer(2);
    ASSERT_TRUE(connected);
    EXPECT_EQ((*connected)["ok"], true) << connected->dump();
    EXPECT_TRUE((*connected)["value"].is_null());

    // 200 MB through a reader that is slower than the server: the harness stays small.
    constexpr std::size_t k_total = 200 * 1000 * 1000;
    // A pause of 200 microseconds after each ssh-data line, until 20 MB have come in; the other
    // 180 MB are read at full speed.
    h.read_slowly(std::chrono::microseconds(200), 20 * 1000 * 1000);
    // The mark is typed as $((40+2)), so the terminal's echo of this line does not contain
    // HARNESS-42-END. Finding that text means that the shell has run the whole line, the flood
    // included.
    h.send(4, "ssh_write",
           Json{{"sessionId", "h1"},
                {"data", "stty size; head -c " + std::to_string(k_total) +
                             " /dev/zero | tr '\\0' Z; echo; echo HARNESS-$((40+2))-END\r"}});
    ASSERT_TRUE(h.wait_text("HARNESS-42-END", 150s)) << h.text();
    // stty prints rows before columns, so the 90 columns and 20 rows asked for in the connect come
    // back as 20 90.
    EXPECT_NE(h.text().find("20 90"), std::string::npos) << h.text();
    // One run of exactly this length shows that no byte was lost or doubled and that nothing else
    // was written in between.
    EXPECT_EQ(h.longest_z_run(), k_total);
    long peak = peak_rss_kib(h.pid());
    std::printf("harness peak RSS during a 200 MB flood: %ld KiB\n", peak);
    // 96 MiB is about half of what passed through, so the harness cannot have held the whole flood
    // while the reader lagged behind.
    EXPECT_LT(peak, 96 * 1024);

    h.send(5, "ssh_disconnect", Json{{"sessionId", "h1"}});
    auto exit = h.wait_for([](const Json &l) { return l.value("event", "") == "ssh-exit"; });
    ASSERT_TRUE(exit);
    EXPECT_EQ((*exit)["payload"]["message"], "已断开连接");
}

using testing_harness::Answer;
using testing_harness::HarnessClient;
using testing_harness::SpawnOptions;
namespace t = terminal_text;

// The harness with a data folder of its own and in-memory secrets, and what a page would do
// with its events.
class Page {
public:
    Page()
        : m_client(
              SpawnOptions{{{"XDG_CONFIG_HOME", m_dir.path().string()}}, {"--memory-secrets"}}) {}
    // Leaves a file named failed in the fixture's STATE folder when the current test has a failure
    // by the time the page goes. Without a fixture environment nothing is written.
    ~Page() {
        if (::testing::Test::HasFailure())
            if (const SshdEnv *env = sshd_env())
                std::ofstream(env->get("STATE") + "/failed") << "failed\n";
    }

    HarnessClient &client() { return m_client; }

    // Saves a connection to the fixture and returns its id.
    std::string save(const std::string &user, std::uint16_t port,
                     std::optional<std::string> password, std::optional<std::string> key = {}) {
        Json input{{"name", user}, {"host", "127.0.0.1"}, {"port", port}, {"username", user}};
        // A key path decides the type: when both are given, the connection uses the key and the
        // password is sent along with it.
        input["authType"] = key ? "key" : "password";
        if (key)
            input["keyPath"] = *key;
        if (password)
            input["password"] = *password;
        Answer saved = m_client.call("save_connection", Json{{"input", input}});
        EXPECT_TRUE(saved.ok) << saved.error;
        // After a failed save the id is empty, and the failure itself is already recorded above.
        return saved.ok ? saved.value["id"].get<std::string>() : std::string();
    }

    // Connects, accepting a host-key prompt of this session when one comes. Input typed before
    // the shell reads its terminal could race its start: with `settle`, wait for the
    // integration's first report (or a moment, for shells without it).
    Answer connect(const std::string &session, const std::string &connection, bool settle = true) {
        Answer answer = connect_once(session, connection);
        // The outcome of the wait is dropped on purpose: a shell that sends no OSC 7 report within
        // three seconds is used all the same.
        if (answer.ok && settle)
            (void)wait_output(session, "\x1b]7;", 3s);
        return answer;
    }
    // Sends the request without blocking on it, because the connect cannot finish while its
    // host-key prompt is open. The loop then switches between a 20 ms wait for the answer and a
    // look for a new prompt, which it accepts once at most. After 30 seconds the last short wait
    // hands back whatever there is, so a caller must expect an Answer that is not answered.
    Answer connect_once(const std::string &session, const std::string &connection) {
        long call = m_client.send(
            "ssh_connect",
            Json{{"sessionId", session}, {"connectionId", connection}, {"cols", 80}, {"rows", 24}});
        auto deadline = std::chrono::steady_clock::now() + 30s;
        // The client keeps its events, so a session id that is used again still shows its old
        // prompts. With one prompt from before, a count of two is what tells of a new one.
        std::size_t prompts = events("ssh-host-key", session).size(); // of earlier connects
        bool accepted = false;
        while (std::chrono::steady_clock::now() < deadline) {
            Answer answer = m_client.wait_answer(call, 20ms);
            if (answer.answered)
                return answer;
            if (!accepted && events("ssh-host-key", session).size() > prompts) {
                m_client.send("ssh_host_key_response",
                              Json{{"sessionId", session}, {"accept", true}});
                accepted = true;
            }
        }
        return m_client.wait_answer(call, 1ms);
    }

    // Payloads come in the order of arrival and cover the whole life of the client, not just what
    // is new since the last look. An event without a sessionId is treated as having an empty one.
    std::vector<Json> events(const std::string &name, const std::string &session) {
        std::vector<Json> out;
        for (const Json &e : m_client.events())
            if (e["event"] == name && e["payload"].value("sessionId", "") == session)
                out.push_back(e["payload"]);
        return out;
    }

    // The decoded bytes of every "ssh-data" of the session, in order.
    std::vector<std::string> chunks(const std::string &session) {
        std::vector<std::string> out;
        for (const Json &payload : events("ssh-data", session))
            if (auto bytes = decode_base64(payload["data"].get<std::string>()))
                out.emplace_back(bytes->begin(), bytes->end());
        return out;
    }
    // Joined before any search, because a chunk may end in the middle of the expected text or of a
    // character.
    std::string output(const std::string &session) {
        std::string out;
        for (const std::string &chunk : chunks(session))
            out += chunk;
        return out;
    }

    // Looks at all the output of the session so far, so text printed before the call matches too;
    // a test needs a mark it has not used in that session. The loop checks once before it looks at
    // the clock, even with a limit of zero.
    bool wait_output(const std::string &session, const std::string &expected,
                     std::chrono::milliseconds limit = 15s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            if (output(session).find(expected) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // The answer says that the input was taken, not that the shell has acted on it. Callers wait
    // for output to learn that. A carriage return at the end is the Enter key.
    bool type(const std::string &session, const std::string &input) {
        Answer written = m_client.call("ssh_write", Json{{"sessionId", session}, {"data", input}});
        EXPECT_TRUE(written.ok) << written.error;
        return written.ok;
    }

private:
    test_support::TempDir m_dir{"vaxel-harness"};
    HarnessClient m_client;
};

// getpwnam returns a record that a later call may overwrite, so the folder is copied into a string
// at once. A user without a record gets /home/ and the name.
std::string home_of(const std::string &user) {
    const passwd *entry = ::getpwnam(user.c_str());
    return entry ? entry->pw_dir : "/home/" + user;
}

// Reads straight from the local disk, which works because the fixture's server runs on this
// machine. A file that cannot be opened gives an empty string.
std::string sftp_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The report by which a shell tells the terminal its working folder: OSC 7 with a file URL, ended
// by BEL. The folder is put in as it is, so this suits paths without characters that a URL would
// have to escape.
std::string osc7(const std::string &folder) {
    return "\x1b]7;file://localhost" + folder + "\x07";
}

TEST(HarnessSession, StatusesUtf8SplitsAndASecondConnectWithoutPrompt) {
    REQUIRE_SSHD();
    Page page;
    std::string user = sshd->get("USER");
    std::string id = page.save(user, std::uint16_t(sshd->port()), {}, sshd->key("openssh_ed25519"));
    Answer connected = page.connect("u1", id);
    ASSERT_TRUE(connected.ok) << connected.error;
    EXPECT_TRUE(connected.value.is_null());
    EXPECT_EQ(page.events("ssh-host-key", "u1").size(), 1u);
    std::vector<std::string> statuses;
    for (const Json &e : page.events("ssh-status", "u1"))
        statuses.push_back(e["status"].get<std::string>() + " " + e["message"].get<std::string>());
    std::string port = std::to_string(sshd->port());
    // Compared as one list, so a status that is missing, repeated or out of order fails the test.
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "connecting 正在连接 127.0.0.1:" + port + "…",
                            "connecting 正在进行身份认证…", "connecting 正在打开远程终端…",
                            "connected 已连接 " + user + "@127.0.0.1:" + port}));

    // 30000 times a 3, 3 and 4 byte character: the chunks of "ssh-data" cut through some of
    // them, and the bytes still join up unchanged.
    const std::string unit = "\xe2\x82\xac\xe6\xbc\xa2\xf0\x9f\x98\x80"; // €漢😀
    constexpr int k_units = 30000;
    // The characters are typed as octal escapes, so the echo of the command does not hold them.
    // yes prints the unit on lines of its own, head keeps 30000 of them and tr takes the line
    // feeds out, which leaves 300000 bytes in one piece.
    ASSERT_TRUE(page.type("u1", "yes \"$(printf '\\342\\202\\254\\346\\274\\242\\360\\237\\230"
                                "\\200')\" | head -n " +
                                    std::to_string(k_units) +
                                    " | tr -d '\\n'; echo; echo UTF8-$((40+2))-END\r"));
    ASSERT_TRUE(page.wait_output("u1", "UTF8-42-END", 30s)) << page.output("u1").substr(0, 3000);
    std::string expected;
    for (int i = 0; i < k_units; ++i)
        expected += unit;
    std::string out = page.output("u1");
    EXPECT_NE(out.find(expected), std::string::npos);
    int cut = 0;
    for (const std::string &chunk : page.chunks("u1")) {
        // A chunk that ends inside a character: its last lead byte starts more than it holds.
        std::size_t lead = chunk.size();
        // Steps back over continuation bytes, whose top bits are 10. For a chunk that ends in e2
        // 82, it stops with lead just past e2; that byte starts a character of 3 bytes, the chunk
        // holds 2 of them, and so it counts as cut.
        while (lead > 0 && (static_cast<unsigned char>(chunk[lead - 1]) & 0xc0) == 0x80)
            --lead;
        // An empty chunk, or one of nothing but continuation bytes, has no lead byte to judge by
        // and is not counted.
        if (lead == 0)
            continue;
        unsigned char c = static_cast<unsigned char>(chunk[lead - 1]);
        std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        cut += chunk.size() - (lead - 1) < length ? 1 : 0;
    }
    EXPECT_GT(cut, 0) << "no chunk ended inside a character: the case was not exercised";

    Answer closed = page.client().call("ssh_disconnect", Json{{"sessionId", "u1"}});
    EXPECT_TRUE(closed.ok) << closed.error;
    // The key was kept: the next connect to the host asks nothing.
    Answer again = page.connect("u2", id);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(page.events("ssh-host-key", "u2").empty());
    // The sum is worked out by the shell, so again-42 is its output and not the echo of the typed
    // line.
    EXPECT_TRUE(page.type("u2", "echo again-$((6*7))\r"));
    EXPECT_TRUE(page.wait_output("u2", "again-42"));
}

// Sessions of one server started all at once, against the server's own limits on connections
// that have not logged in yet: OpenSSH's default MaxStartups drops from the tenth on, Dropbear
// drops a sixth of one address. Every one connects, and one disconnected while it waits its
// turn ends at once without holding the others up.
TEST(HarnessSession, ManySessionsOfOneServerStartedTogether) {
    REQUIRE_SSHD();
    struct Case {
        const char *server;
        const char *port_key;
        int sessions;
    };
    // Servers of their own: connections of tests running meanwhile count against the limits too.
    for (const Case &c :
         {Case{"openssh", "MANY_PORT", 24}, Case{"dropbear", "DROPBEAR_MANY_PORT", 12}}) {
        SCOPED_TRACE(c.server);
        if (sshd->get(c.port_key).empty()) {
            std::printf("%s is not installed: case skipped\n", c.server);
            continue;
        }
        Page page;
        std::string id = page.save(sshd->get("USER"), sshd->port_of(c.port_key), {},
                                   sshd->key("openssh_ed25519"));
        // Has to be done before the rest: the connects below are sent without anyone to accept a
        // prompt, so an unknown host key would leave them waiting.
        Answer first = page.connect("first", id); // confirms the host key
        ASSERT_TRUE(first.ok) << first.error;
        // Returns the number of the call at once and leaves the answer for wait_answer.
        // Page::connect would wait for one session before it starts the next, and nothing would
        // overlap.
        auto connect = [&](const std::string &session) {
            return page.client().send(
                "ssh_connect",
                Json{{"sessionId", session}, {"connectionId", id}, {"cols", 80}, {"rows", 24}});
        };
        std::vector<std::pair<std::string, long>> calls;
        for (int i = 0; i < c.sessions; ++i) {
            std::string session = "many-" + std::to_string(i);
            calls.emplace_back(session, connect(session));
        }
        // Goes out behind all the others, which makes it likely to be still waiting its turn when
        // the disconnect arrives.
        long dropped = connect("dropped");
        // Once its connect has begun (the first status), while it is still queued.
        auto until = std::chrono::steady_clock::now() + 10s;
        while (page.events("ssh-status", "dropped").empty() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        page.client().send("ssh_disconnect", Json{{"sessionId", "dropped"}});
        Answer gone = page.client().wait_answer(dropped, 60s);
        EXPECT_TRUE(gone.answered && !gone.ok) << gone.error;
        // The exact text tells a connect that was cancelled from one that failed because the
        // server dropped it.
        EXPECT_EQ(gone.error, ssh_text::k_disconnected);
        for (const auto &[session, call] : calls) {
            SCOPED_TRACE(session);
            Answer answer = page.client().wait_answer(call, 60s);
            EXPECT_TRUE(answer.ok) << answer.error;
            if (!answer.ok)
                continue;
            // The server may have turned a connection away in between, so the check covers the
            // first and the last status and leaves open how many came between them.
            std::vector<Json> statuses = page.events("ssh-status", session);
            ASSERT_FALSE(statuses.empty());
            EXPECT_EQ(statuses.front()["status"], "connecting");
            EXPECT_EQ(statuses.back()["status"], "connected");
            EXPECT_TRUE(page.type(session, "echo many-$((6*7))\r"));
        }
        // A second pass, after the input has gone to every session that connected, so the sessions
        // have to be usable side by side and not one at a time.
        for (const auto &[session, call] : calls)
            EXPECT_TRUE(page.wait_output(session, "many-42")) << session;
    }
}

// The rows a terminal shows for the output: text, carriage return, line feed, cursor up and
// forward, erase in line; every other sequence is skipped. Enough for a shell's start.
std::vector<std::string> screen_rows(std::string_view bytes) {
    // Rows are added as the cursor moves down, and no width is kept, so long lines do not wrap.
    // Columns count bytes, not characters.
    std::vector<std::string> rows(1);
    std::size_t row = 0, col = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        // Moves the cursor and erases nothing, so later text overwrites: abc, a carriage return
        // and x leave xbc.
        if (c == '\r') {
            col = 0;
        } else if (c == '\n') {
            // A line feed keeps the column; the carriage return the server sends with it is what
            // goes back to the start.
            if (++row == rows.size())
                rows.emplace_back();
        } else if (c == '\b') {
            col -= col > 0 ? 1 : 0;
        } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
            // i is left on the last byte of the sequence, and the loop's own step moves past it.
            // BEL is that last byte itself, while for ESC backslash one more is added to cover the
            // backslash. A sequence that is not finished puts i at the end and stops the loop.
            std::size_t end = bytes.find_first_of("\a\x1b", i + 2); // to BEL or ESC backslash
            i = end == std::string_view::npos ? bytes.size() : end + (bytes[end] == '\x1b');
        } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            // Such a sequence ends at its first byte from 0x40 to 0x7e. In ESC [ 2 K that is the
            // K, and params is "2".
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e))
                ++end;
            if (end == bytes.size())
                break;
            std::string params(bytes.substr(i + 2, end - i - 2));
            // A count that is left out means 1. A leading question mark belongs to a private mode
            // such as ?25h, where the number is no count and stoul would throw. For 1;31 stoul
            // stops at the semicolon and gives 1.
            std::size_t n = params.empty() || params[0] == '?' ? 1 : std::stoul(params);
            // row has no sign, so min keeps a move above the top from wrapping round to a huge
            // number. Further down, K with 2 empties the row, and another K cuts it at the cursor.
            if (bytes[end] == 'A')
                row -= std::min(row, n);
            else if (bytes[end] == 'C')
                col += n;
            else if (bytes[end] == 'K' && params == "2")
                rows[row].clear();
            else if (bytes[end] == 'K')
                rows[row].resize(std::min(col, rows[row].size()));
            i = end;
        } else if (c == '\x1b') {
            i += i + 1 < bytes.size() && bytes[i + 1] == '(' ? 2 : 1; // a character set or a key
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            // Cursor forward can leave a gap after the text. Writing at column 5 of a row with 3
            // bytes first fills it with blanks to 6 bytes and then replaces the last one.
            std::string &line = rows[row];
            if (line.size() <= col)
                line.resize(col + 1, ' ');
            line[col++] = c;
        }
    }
    return rows;
}

// Sessions of each login shell started together, as a folder's "connect many" does: the
// typed source line is gone from every screen once the shell has set up (the assistant reads
// the same text), whether the shell's line editor had started before it came or not.
TEST(HarnessSession, TheSourceLineLeavesNoTraceInSessionsStartedTogether) {
    REQUIRE_SSHD();
    REQUIRE_PASSWORD_USER();
    struct Case {
        const char *user_key;
        ShellKind kind;
    };
    Page page;
    for (const Case &c :
         {Case{"USER", ShellKind::BashZsh}, Case{"DASH_USER", ShellKind::Posix},
          Case{"ZSH_USER", ShellKind::BashZsh}, Case{"FISH_USER", ShellKind::Fish}}) {
        std::string user = sshd->get(c.user_key);
        SCOPED_TRACE(c.user_key + std::string(" ") + user);
        if (user.empty()) {
            std::printf("no fixture user for %s: case skipped\n", c.user_key);
            continue;
        }
        std::string id = page.save(user, std::uint16_t(sshd->port()), sshd->get("PASSWORD"));
        // The first session runs by itself and is given time to settle. The eight after it are
        // sent together, so both ways of starting are checked for each user.
        std::vector<std::string> sessions = {"alone-" + user};
        ASSERT_TRUE(page.connect(sessions[0], id).ok) << "the first one confirms the host key";
        std::vector<long> calls;
        for (int i = 0; i < 8; ++i) {
            sessions.push_back("together-" + std::to_string(i) + "-" + user);
            calls.push_back(page.client().send("ssh_connect", Json{{"sessionId", sessions.back()},
                                                                   {"connectionId", id},
                                                                   {"cols", 80},
                                                                   {"rows", 24}}));
        }
        for (long call : calls) {
            Answer answer = page.client().wait_answer(call, 60s);
            ASSERT_TRUE(answer.ok) << answer.error;
        }
        // The screen rows hold no carriage returns, so a line with its own still attached could
        // not be found even if it were there.
        std::string line(shell_integration_script(c.kind).source_line);
        line.pop_back(); // its carriage return
        for (const std::string &session : sessions) {
            SCOPED_TRACE(session);
            // The report of the home folder comes from the integration once it has loaded. Looking
            // at the screen before that could miss a line that is typed or erased later.
            ASSERT_TRUE(page.wait_output(session, osc7(home_of(user)))) << page.output(session);
            EXPECT_TRUE(page.type(session, "echo ready-$USER\r")); // fish has no $((...))
            // The echo of the input shows $USER as typed, so the name followed by a line end has
            // to come from the command's output.
            ASSERT_TRUE(page.wait_output(session, "ready-" + user + "\r\n"))
                << page.output(session);
            // The raw bytes may hold the source line even when the shell has wiped it from view,
            // so they are first turned into the rows a person would see.
            std::string screen;
            for (const std::string &row : screen_rows(page.output(session)))
                screen += row + "\n";
            EXPECT_EQ(screen.find(line), std::string::npos) << screen;
            // An empty or wrongly rebuilt screen would also lack the source line; this makes sure
            // that the rows hold what the shell printed.
            EXPECT_NE(screen.find("ready-" + user), std::string::npos) << screen;
        }
    }
}

TEST(HarnessSession, DisconnectDuringThePromptLeavesNoSession) {
    REQUIRE_SSHD();
    Page page;
    std::string id =
        page.save(sshd->get("USER"), std::uint16_t(sshd->port()), {}, sshd->key("openssh_ed25519"));
    // Sent directly, since Page::connect would accept the prompt that has to stay open here.
    long call = page.client().send(
        "ssh_connect", Json{{"sessionId", "o1"}, {"connectionId", id}, {"cols", 80}, {"rows", 24}});
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (page.events("ssh-host-key", "o1").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(page.events("ssh-host-key", "o1").empty());
    EXPECT_TRUE(page.client().call("ssh_disconnect", Json{{"sessionId", "o1"}}).ok);
    // The prompt is answered with a refusal before the connect is cancelled.
    Answer answer = page.client().wait_answer(call);
    ASSERT_TRUE(answer.answered) << answer.error;
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, t::k_host_key_refused);
    Answer write = page.client().call("ssh_write", Json{{"sessionId", "o1"}, {"data", "x"}});
    EXPECT_EQ(write.error, t::k_session_not_connected);
    // Stands for a click on a prompt that is still on the page after its connect has ended.
    Answer late =
        page.client().call("ssh_host_key_response", Json{{"sessionId", "o1"}, {"accept", true}});
    EXPECT_EQ(late.error, t::k_host_key_expired);
    // The session did not open, so the failed connect is the whole report and no exit event may
    // follow.
    EXPECT_TRUE(page.events("ssh-exit", "o1").empty());
    // The id is free again, and the key was not kept: a new connect asks again.
    Answer again = page.connect("o1", id);
    ASSERT_TRUE(again.ok) << again.error;
    // The events of the first connect are still in the list, so two means one old prompt and one
    // new. If the key had been kept, the count would still be 1.
    EXPECT_EQ(page.events("ssh-host-key", "o1").size(), 2u);
}

TEST(HarnessSession, DisconnectWhileTheServerStaysSilent) {
    REQUIRE_SSHD();
    Page page;
    // No login is reached on this port, so the user name and password do not matter.
    std::string id = page.save("nobody", sshd->port_of("SILENT_PORT"), "x");
    long call = page.client().send(
        "ssh_connect", Json{{"sessionId", "q1"}, {"connectionId", id}, {"cols", 80}, {"rows", 24}});
    // The connect waits for a banner that never comes, until the tab goes away.
    EXPECT_FALSE(page.client().wait_answer(call, 1500ms).answered);
    EXPECT_TRUE(page.client().call("ssh_disconnect", Json{{"sessionId", "q1"}}).ok);
    Answer answer = page.client().wait_answer(call, 10s);
    ASSERT_TRUE(answer.answered) << answer.error;
    // No host-key prompt is open at this point, so the connect ends with the general text and not
    // with the one for a refused key.
    EXPECT_EQ(answer.error, ssh_text::k_disconnected);
    Answer write = page.client().call("ssh_write", Json{{"sessionId", "q1"}, {"data", "x"}});
    EXPECT_EQ(write.error, t::k_session_not_connected);
}

TEST(HarnessSession, ShellIntegrationPerLoginShell) {
    REQUIRE_SSHD();
    REQUIRE_PASSWORD_USER();
    struct Case {
        std::string user_key;
        std::string port_key;
        std::optional<ShellKind> kind; // none: no integration file, no reports
    };
    std::vector<Case> cases = {
        {"USER", "PORT", ShellKind::BashZsh},
        {"DASH_USER", "PORT", ShellKind::Posix},
        {"ZSH_USER", "PORT", ShellKind::BashZsh},
        {"FISH_USER", "PORT", ShellKind::Fish},
        {"PLAIN_USER", "PORT", std::nullopt},
        // A server without the sftp subsystem still opens the session, without the file.
        {"NOSFTP_USER", "NOSFTP_PORT", std::nullopt},
    };
    Page page;
    std::string missing;
    for (const Case &c : cases) {
        std::string user = sshd->get(c.user_key);
        SCOPED_TRACE(c.user_key + " " + user);
        if (user.empty()) {
            missing += " " + c.user_key;
            continue;
        }
        std::string id = page.save(user, sshd->port_of(c.port_key), sshd->get("PASSWORD"));
        std::string session = "shell-" + user;
        // Where no integration is expected no report will come, so the three-second wait for it is
        // left out.
        Answer connected = page.connect(session, id, c.kind.has_value());
        ASSERT_TRUE(connected.ok) << connected.error;
        std::string home = home_of(user);
        if (c.kind) {
            const ShellIntegrationScript &script = shell_integration_script(*c.kind);
            EXPECT_TRUE(page.wait_output(session, osc7(home))) << page.output(session);
            // Byte for byte the same, so the upload changed nothing, such as line ends.
            EXPECT_EQ(sftp_text(home + "/" + std::string(script.file_name)), script.content);
            // The first report could come from the start of the shell alone; a change of folder
            // shows that reports go on with later prompts.
            EXPECT_TRUE(page.type(session, "cd /tmp\r"));
            EXPECT_TRUE(page.wait_output(session, osc7("/tmp"))) << page.output(session);
        } else {
            // The shell has to answer first. Right after the connect there may be no output at
            // all, and the checks for missing text would pass without meaning anything.
            EXPECT_TRUE(page.type(session, "echo plain-$((6*7))\r"));
            EXPECT_TRUE(page.wait_output(session, "plain-42")) << page.output(session);
            std::string out = page.output(session);
            EXPECT_EQ(out.find("\x1b]7;"), std::string::npos) << out;
            EXPECT_EQ(out.find("vaxel_ssh_rc"), std::string::npos) << out;
            // Looks for the files of all three kinds, since one written for the wrong shell would
            // be as much of a mistake.
            for (ShellKind kind : {ShellKind::Posix, ShellKind::BashZsh, ShellKind::Fish})
                EXPECT_FALSE(std::filesystem::exists(
                    home + "/" + std::string(shell_integration_script(kind).file_name)));
        }
        EXPECT_TRUE(page.client().call("ssh_disconnect", Json{{"sessionId", session}}).ok);
    }
    // Skips after the loop, so the shells that are installed have been checked by then. A skip
    // inside the loop would end the test at the first missing user.
    if (!missing.empty())
        GTEST_SKIP() << "the other shells passed; no fixture user for" << missing
                     << " (zsh or fish is not installed)";
}

} // namespace
} // namespace vaxel::test
