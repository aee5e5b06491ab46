// server_status through the command harness process against the real sshd and against the
// status fixture's sshd, whose forced command answers whatever a case needs.
#include "base/format.h"
#include "harness/harness_client.h"
#include "monitor/server_status.h"
#include "ssh/sshd_fixture.h"
#include "state/known_hosts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace vaxel {
namespace {

namespace fs = std::filesystem;
// These texts are compared whole with the error message, so a change of wording in the program has
// to be made here too.
const std::string k_handshake_timeout = "服务器状态连接 SSH 握手超时";
const std::string k_read_timeout = "读取服务器状态超时，请检查服务器是否响应缓慢";
using namespace std::chrono_literals;
using testing_harness::Answer;
using testing_harness::HarnessClient;
using testing_harness::SpawnOptions;

// Reads KEY=value lines, split at the first equals sign: A=b=c gives b=c for A. Lines without one
// are skipped and a repeated key keeps its last value. A file that cannot be opened gives an empty
// map.
std::map<std::string, std::string> read_env(const std::string &path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// Returns the bytes unchanged, or an empty string when the file cannot be opened.
std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last 3000 bytes, or the whole text if it is shorter; the size is compared first because an
// unsigned subtraction would wrap round.
std::string tail(const std::string &text) {
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

// The piece may be a character of several bytes, so the count is in pieces: 180 times a three-byte
// character makes 540 bytes.
std::string repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(piece);
    return text;
}

// Runs server_status in a harness process against the sshd fixtures. The order in a test is trust,
// start, save, status: trust writes the host keys that the process is to find, and save and status
// need the process that start created. m_fake describes the status fixture, whose modes have a
// port each, and m_sshd the ordinary server it is built on.
class ServerStatusHarness : public testing::Test {
protected:
    void SetUp() override {
        const char *path = std::getenv("VAXEL_STATUS_SSHD_ENV");
        m_fake = read_env(path ? path : "");
        // The status fixture's file names the base fixture's file. When the variable is unset,
        // neither can be read, m_sshd stays empty and the test is skipped.
        m_sshd = read_env(m_fake["BASE_ENV"]);
        if (m_sshd.empty() || m_fake.empty())
            GTEST_SKIP() << "no sshd fixtures (VAXEL_SSHD_ENV, VAXEL_STATUS_SSHD_ENV)";
        ASSERT_FALSE(m_root.empty());
        m_dir = m_root / "config" / "vod.ezuvodez.avoriru";
        fs::create_directories(m_dir);
    }
    // The server's side of the story is printed only for a failed test.
    void TearDown() override {
        if (HasFailure() && !m_fake.empty())
            std::cerr << "status sshd log (end):\n"
                      << tail(read_file(m_fake["STATE"] + "/sshd.log")) << "\n";
    }

    // The fixture lists one port for each mode, so "banner" is looked up as MODE_banner. An
    // unknown mode yields an empty string, on which stoi throws.
    std::uint16_t fake_port(const std::string &mode) { return std::stoi(m_fake["MODE_" + mode]); }
    std::uint16_t real_port() { return std::stoi(m_sshd["PORT"]); }

    // "<algorithm> <base64>" of one of the fixture's host keys.
    std::string host_key(const std::string &type) {
        std::istringstream pub(
            read_file(m_sshd["STATE"] + "/hostkeys/ssh_host_" + type + "_key.pub"));
        std::string algorithm, blob;
        // Taking just two words drops any comment at the end of the .pub line, so trust alone
        // decides what follows the key.
        pub >> algorithm >> blob;
        return algorithm + " " + blob;
    }
    // Records a key for 127.0.0.1:port in known_hosts.json, as a terminal would have.
    // `tail` follows the key in the saved text, as a hand edit or another tool may leave it.
    void trust(std::uint16_t port, const std::string &type = "ed25519",
               const std::string &tail = "") {
        std::string key = host_key(type);
        // Entries gather in m_known, so several ports can be trusted in turn; a second call for
        // the same port replaces its entry.
        m_known["[127.0.0.1]:" + std::to_string(port)] =
            Json{{"host", "127.0.0.1"},
                 {"port", port},
                 {"algorithm", key.substr(0, key.find(' '))},
                 {"fingerprint", "SHA256:x"},
                 {"publicKey", key + tail},
                 {"addedAt", 1}};
        // The file is rewritten whole each time. The temporary stream closes at the end of the
        // statement, so the text is complete on disk when trust returns.
        std::ofstream(m_dir / "known_hosts.json") << m_known.dump(2);
    }
    std::string known_hosts_text() { return read_file(m_dir / "known_hosts.json"); }

    // Starts a new process in place of the previous one, on the same configuration directory. The
    // reference holds until the next start or the end of the test.
    HarnessClient &start() {
        SpawnOptions options;
        // The parent of m_dir, so the process finds the known_hosts.json that trust wrote.
        options.env["XDG_CONFIG_HOME"] = (m_root / "config").string();
        options.args = {"--memory-secrets"};
        m_harness = std::make_unique<HarnessClient>(std::move(options));
        return *m_harness;
    }
    // A key connection to 127.0.0.1:port as the fixture's user.
    std::string save(std::uint16_t port, const std::string &key = "openssh_ed25519") {
        Answer saved =
            m_harness->call("save_connection", Json{{"input",
                                                     {{"name", "status"},
                                                      {"host", "127.0.0.1"},
                                                      {"port", port},
                                                      {"username", m_sshd["USER"]},
                                                      {"authType", "key"},
                                                      {"keyPath", m_sshd["KEYS"] + "/" + key}}}});
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(saved.ok) << saved.error;
        return saved.value.value("id", "");
    }
    // Sixty seconds is far above the 15 that the read time-out test measures, so the program's own
    // deadline is seen before the harness gives up.
    Answer status(const std::string &id) {
        return m_harness->call("server_status", Json{{"connectionId", id}}, 60s);
    }
    // One status call for each fake mode through a single harness process, ended on return.
    template <typename Case> std::vector<Answer> status_of_modes(const std::vector<Case> &cases) {
        // Every port is trusted before the process starts. The calls then run one after another,
        // so answers[i] belongs to cases[i].
        for (const Case &c : cases)
            trust(fake_port(c.mode));
        HarnessClient &h = start();
        std::vector<Answer> answers;
        for (const Case &c : cases)
            answers.push_back(status(save(fake_port(c.mode))));
        h.finish();
        return answers;
    }

    std::map<std::string, std::string> m_sshd;
    std::map<std::string, std::string> m_fake;
    // Declared ahead of m_root, which is initialised from it. Members are destroyed in reverse
    // order, so the harness client goes before the directory its process works in.
    test_support::TempDir m_temp{"vaxel-status"};
    fs::path m_root = m_temp.path();
    fs::path m_dir;
    // The content of known_hosts.json as a whole; a test that needs a fresh file resets this
    // before it calls trust.
    Json m_known = Json::object();
    std::unique_ptr<HarnessClient> m_harness;
};

TEST_F(ServerStatusHarness, RealStatusOfThisMachine) {
    trust(real_port());
    // Kept to show at the end that a status request leaves the file untouched, byte for byte.
    std::string before = known_hosts_text();
    HarnessClient &h = start();
    std::string id = save(real_port());
    Answer answer = status(id);
    ASSERT_TRUE(answer.ok) << answer.error;
    const Json &s = answer.value;
    // A name that is cut to fit may come without a final NUL. The array starts zeroed and its last
    // byte is not offered to the call, so the string always ends.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(s["hostname"], host);
    EXPECT_NE(s["kernel"].get<std::string>().find("Linux"), std::string::npos);
    EXPECT_GT(s["uptimeSeconds"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(s["loadAverage"].size(), 3u);
    EXPECT_GT(s["cpuCores"].get<std::uint32_t>(), 0u);
    EXPECT_GT(s["memory"]["totalBytes"].get<std::uint64_t>(), 0u);
    EXPECT_FALSE(s["processes"].empty());
    EXPECT_LE(s["processes"].size(), 12u);
    // Other warnings depend on the machine and are let through; this one would mean that
    // /proc/stat gave nothing.
    for (const Json &w : s["warnings"])
        EXPECT_NE(w, "未读取到 /proc/stat，CPU 使用率暂不可用（服务器状态面板主要支持 Linux）");
    // A second request opens a connection of its own and answers as well.
    Answer again = status(id);
    ASSERT_TRUE(again.ok) << again.error;
    // Equal times are allowed, as both requests may fall within one unit of the clock.
    EXPECT_GE(again.value["collectedAt"].get<std::uint64_t>(),
              s["collectedAt"].get<std::uint64_t>());
    h.finish();
    // Durations and counts vary from run to run, so the log line is matched by pattern, up to its
    // line end.
    std::regex line(R"(\[vaxel-ssh\] server status collected in \d+ ms \(host=)" +
                    std::string(host) + R"(, disks=\d+, processes=\d+\)\n)");
    std::string err = h.stderr_text();
    EXPECT_TRUE(std::regex_search(err, line)) << err;
    EXPECT_EQ(known_hosts_text(), before);
    EXPECT_TRUE(h.events().empty());
}

TEST_F(ServerStatusHarness, OnlyTheSavedHostKeyPasses) {
    struct Case {
        std::string name;
        std::optional<std::string> saved_type; // none: never confirmed
        std::string_view text;
    };
    std::vector<Case> cases = {
        {"never confirmed", std::nullopt,
         "尚未确认该服务器的主机指纹，请先正常连接一次终端再打开服务器状态。"},
        {"changed key", "ecdsa",
         "服务器主机指纹与已保存记录不一致，请先在终端中重新确认主机指纹。"},
    };
    std::uint16_t other = std::stoi(m_sshd["NOSFTP_PORT"]); // a port nothing trusted before
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The changed key case goes to the real server with its ecdsa key on record, where the
        // other tests record the ed25519 one. The never confirmed case goes to a port that has no
        // entry.
        std::uint16_t port = c.saved_type ? real_port() : other;
        // m_known lasts through the loop, so without this the second file would still carry the
        // first case's entry.
        m_known = Json::object();
        if (c.saved_type)
            trust(port, *c.saved_type);
        else
            trust(fake_port("banner")); // some other server's key only
        std::string before = known_hosts_text();
        HarnessClient &h = start();
        Answer answer = status(save(port));
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error, vaxel::fill("服务器状态连接 SSH 握手失败：{}", c.text));
        h.finish();
        // A refused key must be neither learned nor put in place of the saved one.
        EXPECT_EQ(known_hosts_text(), before);
        EXPECT_TRUE(h.events().empty()); // no prompt, no event
    }
}

// The saved text is read as a key, as the terminal and the file service read it.
TEST_F(ServerStatusHarness, ASavedKeyWithACommentOrOtherSpacingPasses) {
    // Both tails make the saved text differ from the bare key, so a plain string comparison would
    // refuse them. The second also puts a tab after the key and ends in a line break.
    for (const std::string tail : {" ann@desk", "\t ann@desk \n"}) {
        SCOPED_TRACE(tail);
        m_known = Json::object();
        trust(real_port(), "ed25519", tail);
        std::string before = known_hosts_text();
        HarnessClient &h = start();
        Answer answer = status(save(real_port()));
        EXPECT_TRUE(answer.ok) << answer.error;
        h.finish();
        EXPECT_EQ(known_hosts_text(), before);
        EXPECT_TRUE(h.events().empty());
    }
}

TEST_F(ServerStatusHarness, UnknownConnection) {
    HarnessClient &h = start();
    // Nothing is trusted or saved first: the id matches no connection, so there is no server to
    // reach.
    Answer answer = status("no-such-id");
    EXPECT_EQ(answer.error, "找不到该连接配置，可能已被删除");
    h.finish();
}

TEST_F(ServerStatusHarness, OutputCapsAtTheLimitAndOneByteOver) {
    for (const char *mode : {"exact_stdout", "over_stdout", "exact_stderr", "over_stderr"})
        trust(fake_port(mode));
    HarnessClient &h = start();
    // All four at once: each request has its own connection and buffers.
    std::map<std::string, long> calls;
    // send returns the call's number without waiting for the answer, while save waits for its own.
    // Earlier status calls may therefore still be running when the next connection is saved, and
    // the numbers let the answers be picked up in a fixed order.
    for (const char *mode : {"exact_stdout", "over_stdout", "exact_stderr", "over_stderr"})
        calls[mode] = h.send("server_status", Json{{"connectionId", save(fake_port(mode))}});
    Answer exact_out = h.wait_answer(calls["exact_stdout"], 60s);
    ASSERT_TRUE(exact_out.ok) << exact_out.error;
    EXPECT_EQ(exact_out.value["hostname"], "big-host");
    Answer exact_err = h.wait_answer(calls["exact_stderr"], 60s);
    ASSERT_TRUE(exact_err.ok) << exact_err.error;
    EXPECT_EQ(exact_err.value["hostname"], "canned-host");
    // The stderr text is accepted in full, yet the warning quotes only 180 characters of it.
    EXPECT_EQ(exact_err.value["warnings"],
              Json::array({vaxel::fill("采集脚本提示：{}", repeat("e", 180))}));
    // One byte too many on either stream fails the whole request with the same text; no partial
    // status is returned.
    for (const char *mode : {"over_stdout", "over_stderr"}) {
        SCOPED_TRACE(mode);
        Answer over = h.wait_answer(calls[mode], 60s);
        EXPECT_FALSE(over.ok);
        EXPECT_EQ(over.error, "服务器状态输出过大，已停止采集");
    }
    h.finish();
}

TEST_F(ServerStatusHarness, WarningsFromStderrAndTheExitStatus) {
    struct Case {
        std::string mode;
        Json warnings;
    };
    // In the last case 180 characters are 540 bytes of UTF-8, so a limit counted in bytes would
    // give a shorter warning than expected.
    std::vector<Case> cases = {
        {"exit_status", Json::array({"采集脚本以状态码 3 结束"})},
        // With text on stderr, the exit status adds nothing.
        {"stderr_and_exit",
         Json::array({"采集脚本提示：df: /mnt/slow: Transport endpoint is not connected"})},
        // Cut by characters: no Chinese character is split.
        {"long_stderr", Json::array({"采集脚本提示：" + repeat("错", 180)})},
    };
    std::vector<Answer> answers = status_of_modes(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const Answer &answer = answers[i];
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(answer.ok) << answer.error;
        const Json &s = answer.value;
        EXPECT_EQ(s["warnings"], c.warnings);
        // The same values are expected in all three modes: a warning must not cost any of the data
        // that arrived on stdout.
        EXPECT_EQ(s["hostname"], "canned-host");
        EXPECT_EQ(s["uptimeSeconds"], 90000);
        EXPECT_EQ(s["cpuCores"], 8);
        EXPECT_EQ(s["cpuUsagePercent"], 20.0);
        EXPECT_EQ(s["memory"]["swapUsagePercent"], 0.0);
        EXPECT_EQ(s["disks"].size(), 1u);
        EXPECT_EQ(s["processes"][0]["command"], "nginx: worker process");
    }
    // Each ended with the client's disconnect, reason 11.
    std::string log = read_file(m_fake["STATE"] + "/sshd.log");
    // The log has the reason code after the port, in the form "port 50000:11:".
    EXPECT_TRUE(
        std::regex_search(log, std::regex(R"(Received disconnect from 127\.0\.0\.1 port \d+:11:)")))
        << tail(log);
}

TEST_F(ServerStatusHarness, OutputWithoutStatusData) {
    struct Case {
        std::string mode;
        std::string error;
    };
    // Unlike the modes that only add a warning, these fail the request. Words on stderr are quoted
    // in the error, silence brings a hint about what the system must provide, and output that
    // cannot be recognised has a text of its own.
    std::vector<Case> cases = {
        {"only_stderr", vaxel::fill("服务器没有返回状态数据：{}", repeat("错", 260))},
        {"silent_exit", std::string("服务器没有返回状态数据，请确认系统提供 sh、/proc、ps 与 df")},
        {"banner", std::string("服务器返回的状态数据无法识别（可能不支持 POSIX Shell）")},
    };
    std::vector<Answer> answers = status_of_modes(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].mode);
        EXPECT_FALSE(answers[i].ok);
        EXPECT_EQ(answers[i].error, cases[i].error);
    }
}

TEST_F(ServerStatusHarness, ServerThatRefusesTheChannel) {
    trust(fake_port("no_sessions"));
    HarnessClient &h = start();
    Answer answer = status(save(fake_port("no_sessions")));
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.error.starts_with("无法打开服务器状态通道：")) << answer.error;
    // The prefix alone would satisfy the check above; this one asks for a reason after it and
    // leaves the wording open.
    EXPECT_GT(answer.error.size(), std::string("无法打开服务器状态通道：").size());
    h.finish();
}

// A failure before the channel exists drops the connection: the server sees no disconnect.
TEST_F(ServerStatusHarness, AuthenticationFailureSendsNoDisconnect) {
    trust(fake_port("banner"));
    HarnessClient &h = start();
    // The host key is trusted and only the user's key is wrong, so the request gets past the host
    // check and fails in authentication.
    Answer answer = status(save(fake_port("banner"), "unauthorized"));
    EXPECT_EQ(answer.error,
              "认证失败：服务器拒绝了该私钥，请确认对应的公钥已加入服务器的 authorized_keys");
    h.finish();
    std::regex closed(
        R"(Connection closed by authenticating user \S+ 127\.0\.0\.1 port \d+ \[preauth\])");
    std::string log;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // The server writes its log in its own time, so the file is read again every 20 ms until the
    // line shows or ten seconds have gone. The assignment inside the condition leaves the last
    // text read in log for the checks that follow.
    while (!std::regex_search(log = read_file(m_fake["STATE"] + "/sshd.log"), closed) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(std::regex_search(log, closed)) << tail(log);
    // No request of these tests disconnects before it has logged in.
    EXPECT_FALSE(
        std::regex_search(log, std::regex(R"(Received disconnect from .*:11: .*\[preauth\])")))
        << tail(log);
}

TEST_F(ServerStatusHarness, ServerTextsStayText) {
    trust(fake_port("control_host"));
    HarnessClient &h = start();
    Answer answer = status(save(fake_port("control_host")));
    ASSERT_TRUE(answer.ok) << answer.error;
    // The answer carries the control characters unchanged; escaping is applied to the log line
    // alone.
    EXPECT_EQ(answer.value["hostname"], "evil\x1b[31mhost\x01");
    // Each EF BF BD is U+FFFD in UTF-8. The literal is split because b, a and d are hex digits and
    // would otherwise be read as part of the last escape.
    EXPECT_EQ(answer.value["kernel"], "\xEF\xBF\xBD\xEF\xBF\xBD"
                                      "bad"); // lossy decoding
    h.finish();
    std::string err = h.stderr_text();
    // Here the backslashes are doubled: the log must hold the visible characters \x1b and \x01 in
    // place of the control bytes.
    EXPECT_NE(err.find("(host=evil\\x1b[31mhost\\x01, disks=0, processes=0)"), std::string::npos)
        << err;
    // No raw escape byte may appear anywhere in stderr, where a terminal would obey it.
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
}

TEST_F(ServerStatusHarness, ReadTimeOutWhenTheChannelNeverCloses) {
    trust(fake_port("stall"));
    HarnessClient &h = start();
    std::string id = save(fake_port("stall"));
    // Taken after save, so that only the status call is measured.
    auto started = std::chrono::steady_clock::now();
    Answer answer = status(id);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(answer.error, k_read_timeout);
    // The output came at once; the deadline counts from the exec request, not per message.
    EXPECT_GE(took, 15s);
    h.finish();
}

// The handshake limit is shortened here, in process: a server that accepts the TCP connection
// and never sends its banner.
TEST(ServerStatusLimits, ServerThatAcceptsAndNeverSpeaks) {
    // Set ahead of REQUIRE_SSHD, which provides the sshd object used below. The final 1 replaces a
    // value that is already there.
    if (const char *path = std::getenv("VAXEL_STATUS_SSHD_ENV"))
        ::setenv("VAXEL_SSHD_ENV", read_env(path)["BASE_ENV"].c_str(), 1);
    REQUIRE_SSHD();
    test::TestApp app;
    std::string id = app.add_connection("nobody", sshd->port_of("SILENT_PORT"), "x");
    MonitorLimits limits;
    limits.ssh.handshake = 800ms;
    Result<ServerStatus> status = collect_server_status(app.handle(), id, limits);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message, k_handshake_timeout);

    std::string closed = app.add_connection("nobody", sshd->port_of("CLOSED_PORT"), "x");
    // Where nothing listens, the request fails with the address and the cause, not with the
    // time-out text of the silent server.
    status = collect_server_status(app.handle(), closed, limits);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message,
              vaxel::fill("无法连接到服务器 {}:{}：{}", "127.0.0.1", sshd->get("CLOSED_PORT"),
                          "连接被拒绝，请检查主机地址、端口以及服务器防火墙"));
}

// Steps that OpenSSH always answers, stalled or refused by the SSH peer of the status fixture
// (its user name picks the behaviour); the limits are shortened in process.
TEST(ServerStatusLimits, StalledOrRefusedStepsEndWithTheirTexts) {
    const char *path = std::getenv("VAXEL_STATUS_SSHD_ENV");
    std::map<std::string, std::string> fake = read_env(path ? path : "");
    if (fake["PEER_PORT"].empty())
        GTEST_SKIP() << "no status fixture (VAXEL_STATUS_SSHD_ENV)";
    ::setenv("VAXEL_SSHD_ENV", fake["BASE_ENV"].c_str(), 1);
    test::TestApp app;
    std::uint16_t port = std::uint16_t(std::stoi(fake["PEER_PORT"]));
    // The text has the form "<algorithm> <base64>", so the part before the first blank is the
    // algorithm.
    std::string key = fake["PEER_HOSTKEY"];
    KnownHost known{"127.0.0.1", port, key.substr(0, key.find(' ')), "SHA256:x", key, 1};
    // Without this entry each case would end at the host key check and never reach the step that
    // it is about.
    ASSERT_TRUE(
        store_known_host(app.app.state(), known_host_key("127.0.0.1", port), known).has_value());
    struct Case {
        std::string user;
        std::string_view text;
    };
    std::vector<Case> cases = {
        // Authentication and the channel open share the handshake's limit.
        {"auth-stall", k_handshake_timeout},
        {"open-stall", k_handshake_timeout},
        // The exec reply is waited for within the read deadline.
        {"exec-stall", k_read_timeout},
        {"exec-refused", "服务器拒绝了状态采集请求"},
    };
    // Two different limits, each with its own text, so the message shows which one ended a stalled
    // step: three seconds for the first two cases, two for exec-stall.
    MonitorLimits limits;
    limits.ssh.handshake = 3s;
    limits.read.read = 2s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        // The user name is part of the saved connection, so each behaviour needs a connection of
        // its own.
        std::string id = app.add_connection(c.user, port, "x");
        Result<ServerStatus> status = collect_server_status(app.handle(), id, limits);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().message, c.text);
    }
}

} // namespace
} // namespace vaxel
