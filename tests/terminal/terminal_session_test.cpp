// Terminal sessions against the real sshd of the fixture, through the command table.
#include "base/format.h"
#include "ssh/messages.h"
#include "ssh/sshd_fixture.h"
#include "state/known_hosts.h"
#include "terminal/messages.h"
#include "terminal/session_threads.h"
#include "terminal/shell_integration.h"
#include "terminal/terminal_commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace vaxel::test {
namespace {

namespace t = terminal_text;

// Turns a result into one string, so a test can compare an expected error text in a single step. A
// call that succeeds where a failure was expected shows up as "(success)" in the failed
// comparison.
std::string text_of(const Result<Json> &result) {
    return result.has_value() ? "(success)" : result.error().message;
}

// The name is tested first, so sessionId is read only from events of the wanted kind. Filtering by
// session keeps apart the events of several sessions that share one TestApp.
bool is_event(const Event &e, const char *name, const std::string &session_id) {
    return e.name == name && e.payload["sessionId"] == session_id;
}

// The message of `pattern` with any whole number of seconds.
bool is_exit_message(const Json &message, std::string_view pattern) {
    // The pattern must contain "{}": without it hole is npos, hole + 2 wraps round to 1, and tail
    // becomes the pattern minus its first character. Only the first "{}" is treated as the hole.
    std::string text = message.get<std::string>();
    std::size_t hole = pattern.find("{}");
    std::string_view head = pattern.substr(0, hole), tail = pattern.substr(hole + 2);
    // The size test demands at least one character between head and tail. It also stops the two
    // from overlapping in a short text, which would make the subtraction for the digits wrap. With
    // the pattern "a{}b", "a12b" passes, while "ab" and "a1xb" do not.
    if (!text.starts_with(head) || !text.ends_with(tail) ||
        text.size() <= head.size() + tail.size())
        return false;
    std::string digits = text.substr(head.size(), text.size() - head.size() - tail.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// Reads the bytes as they are, with no newline translation, so the result can be compared with a
// script's exact content. A file that cannot be opened gives an empty string, which a test then
// sees as a mismatch and not as an error of its own.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TerminalSession, PasswordLoginRunsTheWholeSession) {
    REQUIRE_SSHD();
    REQUIRE_PASSWORD_USER();
    TestApp t;
    std::string id = t.add_connection(sshd->get("USER"), sshd->port(), sshd->get("PASSWORD"));
    // The connect runs in the background and its answer stays pending until the host-key prompt is
    // settled. The test must therefore answer the prompt before it calls answer.get(), or it would
    // block there.
    auto answer = t.start_connect("s1", id, 100, 30);
    auto prompt =
        t.events.wait_for([](const Event &e) { return is_event(e, "ssh-host-key", "s1"); });
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->payload["host"], "127.0.0.1");
    EXPECT_EQ(prompt->payload["port"], sshd->port());
    EXPECT_EQ(prompt->payload["algorithm"], "ssh-ed25519");
    // A SHA-256 fingerprint is the 7 characters of "SHA256:" followed by the digest in base64
    // without padding: 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters.
    EXPECT_EQ(prompt->payload["fingerprint"].get<std::string>().size(), 7u + 43u);
    EXPECT_EQ(prompt->payload["changed"], false);
    EXPECT_TRUE(prompt->payload["previousFingerprint"].is_null());
    ASSERT_TRUE(
        t.call("ssh_host_key_response", Json{{"sessionId", "s1"}, {"accept", true}}).has_value());
    Result<Json> connected = answer.get();
    ASSERT_TRUE(connected.has_value()) << text_of(connected);
    EXPECT_TRUE(connected.value().is_null());

    // Joins status and message of each event and compares the whole list, so a missing, repeated
    // or reordered step fails as well as a wrong text. It is read after the connect has answered,
    // when "connected" has to be among the events already.
    std::vector<std::string> statuses;
    for (const auto &e : t.events.events("ssh-status"))
        statuses.push_back(e.payload["status"].get<std::string>() + " " +
                           e.payload["message"].get<std::string>());
    std::string port = std::to_string(sshd->port());
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "connecting 正在连接 127.0.0.1:" + port + "…",
                            "connecting 正在进行身份认证…", "connecting 正在打开远程终端…",
                            "connected 已连接 " + sshd->get("USER") + "@127.0.0.1:" + port}));
    // The accepted key went to known_hosts.json under the normalised key.
    std::string stored = read_file(t.data_dir + "/vod.ezuvodez.avoriru/known_hosts.json");
    EXPECT_NE(stored.find(prompt->payload["fingerprint"].get<std::string>()), std::string::npos);

    // The terminal echoes what is typed, so waiting for text that stands in the command would
    // match the echo. The arithmetic avoids that: the echo shows typed-$((6*7)), and typed-42
    // appears only once the shell has run the line. Other tests here use the same device.
    EXPECT_TRUE(t.type_and_wait("s1", "stty size; echo typed-$((6*7))\r", "typed-42"));
    // stty prints rows before columns, the reverse of the order given to start_connect: 100
    // columns by 30 rows reads "30 100". After the resize below to 132 by 43 it has to read "43
    // 132".
    EXPECT_NE(t.events.output("s1").find("30 100"), std::string::npos);
    ASSERT_TRUE(
        t.call("ssh_resize", Json{{"sessionId", "s1"}, {"cols", 132}, {"rows", 43}}).has_value());
    EXPECT_TRUE(t.type_and_wait("s1", "stty size\r", "43 132"));
    // Standard error and bytes that are not UTF-8 reach the page unchanged.
    EXPECT_TRUE(t.type_and_wait("s1", "printf 'A\\377\\376B' >&2\r",
                                "A\xff\xfe"
                                "B"));

    ASSERT_TRUE(t.call("ssh_write", Json{{"sessionId", "s1"}, {"data", "exit 3\r"}}).has_value());
    auto exit = t.events.wait_for([](const Event &e) { return is_event(e, "ssh-exit", "s1"); });
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->payload["code"], 3);
    EXPECT_TRUE(exit->payload["signal"].is_null());
    EXPECT_TRUE(is_exit_message(exit->payload["message"], t::k_exit_exited))
        << exit->payload["message"];
    // Leaves time for a second ssh-exit to turn up, so that the count of one below means the end
    // was reported exactly once.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(t.events.events("ssh-exit").size(), 1u);
    EXPECT_FALSE(t.session_registered("s1"));
    // Once the session has ended, a write fails with its own text, but a disconnect still
    // succeeds. The page may therefore send a disconnect that crosses with the session's end.
    EXPECT_EQ(text_of(t.call("ssh_write", Json{{"sessionId", "s1"}, {"data", "x"}})),
              t::k_session_not_connected);
    EXPECT_TRUE(t.call("ssh_disconnect", Json{{"sessionId", "s1"}}).has_value());

    // The second connection to the same host and port asks nothing.
    Result<Json> again = t.start_connect("s2", id).get();
    ASSERT_TRUE(again.has_value()) << text_of(again);
    // The recorded events cover both sessions, so a count of one means the prompt of s1 is still
    // the only one.
    EXPECT_EQ(t.events.events("ssh-host-key").size(), 1u);
}

TEST(TerminalSession, EndingsCarryCodeSignalAndMessage) {
    REQUIRE_SSHD();
    TestApp t;
    std::string id = t.add_connection(sshd->get("USER"), sshd->port(), std::nullopt,
                                      sshd->key("openssh_ed25519"));
    // One way to end a session and what ssh-exit must then carry. The JSON nulls matter: a normal
    // exit has a code and no signal, a signal death has a signal and no code, and a disconnect or
    // a lost connection has neither.
    struct Case {
        const char *input; // nullptr: ssh_disconnect
        Json code;
        Json signal;
        std::string_view message;
    };
    // In the signal case, exec replaces the login shell with a plain sh. An interactive shell such
    // as bash ignores SIGTERM, whereas the plain sh dies of it as the session's own process, and
    // the server can then report the signal.
    std::vector<Case> cases = {
        {"exit 0\r", 0, nullptr, t::k_exit_ended},
        {"exec sh -c 'kill -TERM $$'\r", nullptr, "TERM", t::k_exit_ended},
        {nullptr, nullptr, nullptr, ssh_text::k_disconnected},
        // The server's session process dies: the TCP connection ends without a channel close.
        {"kill -9 $PPID\r", nullptr, nullptr, t::k_connection_closed},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each ending gets a session id of its own (end-1, end-2 and so on), so the wait further
        // down cannot match the exit event of an earlier case.
        std::string session = "end-" + std::to_string(++n);
        SCOPED_TRACE(session);
        Result<Json> connected = t.connect_accepting(session, id);
        ASSERT_TRUE(connected.has_value()) << text_of(connected);
        if (c.input)
            ASSERT_TRUE(
                t.call("ssh_write", Json{{"sessionId", session}, {"data", c.input}}).has_value());
        else
            ASSERT_TRUE(t.call("ssh_disconnect", Json{{"sessionId", session}}).has_value());
        auto exit =
            t.events.wait_for([&](const Event &e) { return is_event(e, "ssh-exit", session); });
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->payload["code"], c.code);
        EXPECT_EQ(exit->payload["signal"], c.signal);
        // Messages with a "{}" hold a number of seconds that differs from run to run, so only
        // their fixed parts and the digits are checked. The others must match exactly.
        if (c.message.find("{}") != std::string_view::npos)
            EXPECT_TRUE(is_exit_message(exit->payload["message"], c.message))
                << exit->payload["message"];
        else
            EXPECT_EQ(exit->payload["message"], c.message);
    }
}

TEST(TerminalSession, KeyFormatsLogIn) {
    REQUIRE_SSHD();
    TestApp t;
    std::string pass = sshd->get("PASSPHRASE");
    // Pairs a key file of the fixture with whether it needs the passphrase. The three containers,
    // OpenSSH, PEM and PKCS#8, are each tried plain and encrypted, and together they cover
    // Ed25519, RSA and ECDSA.
    struct Case {
        const char *key;
        bool encrypted;
    };
    for (const Case &c :
         {Case{"openssh_ed25519", false}, Case{"openssh_ed25519_enc", true}, Case{"pem_rsa", false},
          Case{"pem_rsa_enc", true}, Case{"pkcs8_ecdsa", false}, Case{"pkcs8_ecdsa_enc", true}}) {
        SCOPED_TRACE(c.key);
        std::string id =
            t.add_connection(sshd->get("USER"), sshd->port(), std::nullopt, sshd->key(c.key),
                             c.encrypted ? std::optional<std::string>(pass) : std::nullopt);
        std::string session = std::string("key-") + c.key;
        // The first round meets an unknown host key, so the connect has to be one that accepts the
        // prompt. EXPECT and not ASSERT lets the remaining formats run when one fails.
        Result<Json> connected = t.connect_accepting(session, id);
        EXPECT_TRUE(connected.has_value()) << text_of(connected);
        (void)t.call("ssh_disconnect", Json{{"sessionId", session}});
    }
}

TEST(TerminalSession, AuthenticationFailuresHaveTheirTexts) {
    REQUIRE_SSHD();
    TestApp t;
    std::string user = sshd->get("USER");
    std::string key = sshd->key("openssh_ed25519_enc");
    std::string folder = sshd->get("KEYS");
    struct Case {
        std::string name;
        std::string connection;
        std::string expected;
        // Set for the case that needs an account with a password. Without one in the fixture that
        // case is skipped, while the others, which fail for reasons of their own, still run.
        bool needs_password_user = false;
    };
    // The connections are added while this list is built, before the first connect. A path of
    // blanks must give the same text as having no path, and a folder the same text as a missing
    // file, each filled with the path in question.
    std::vector<Case> cases = {
        {"wrong password", t.add_connection(user, sshd->port(), "not-the-password"),
         std::string(ssh_text::k_password_refused), true},
        {"no saved password", t.add_connection(user, sshd->port(), std::nullopt),
         std::string(ssh_text::k_no_password)},
        {"blank key path", t.add_connection(user, sshd->port(), std::nullopt, "   "),
         std::string(ssh_text::k_no_key_path)},
        {"missing key file", t.add_connection(user, sshd->port(), std::nullopt, folder + "/none"),
         vaxel::fill(ssh_text::k_key_not_found, folder + "/none")},
        {"folder as key", t.add_connection(user, sshd->port(), std::nullopt, folder),
         vaxel::fill(ssh_text::k_key_not_found, folder)},
        {"unauthorised key",
         t.add_connection(user, sshd->port(), std::nullopt, sshd->key("unauthorized")),
         std::string(ssh_text::k_pubkey_refused)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_password_user && sshd->get("PASSWORD").empty())
            continue;
        EXPECT_EQ(text_of(t.connect_accepting("auth-" + c.name, c.connection)), c.expected);
        EXPECT_FALSE(t.session_registered("auth-" + c.name));
    }
    // Encrypted keys: the hint depends on whether a passphrase was saved.
    std::string without = text_of(
        t.connect_accepting("enc-none", t.add_connection(user, sshd->port(), std::nullopt, key)));
    // rfind with position 0 looks only at the start of the text, so it serves as a prefix test.
    // The start and the closing hint are fixed here, and the reason between them is left open.
    EXPECT_EQ(without.rfind("无法加载私钥 " + key + "：", 0), 0u) << without;
    EXPECT_TRUE(without.ends_with(ssh_text::k_key_hint_no_passphrase)) << without;
    std::string wrong = text_of(t.connect_accepting(
        "enc-wrong", t.add_connection(user, sshd->port(), std::nullopt, key, "wrong")));
    EXPECT_EQ(wrong.rfind("无法加载私钥 " + key + "：", 0), 0u) << wrong;
    EXPECT_TRUE(wrong.ends_with(ssh_text::k_key_hint_passphrase)) << wrong;
}

TEST(TerminalSession, TransportFailuresHaveTheirTexts) {
    REQUIRE_SSHD();
    TestApp t;
    std::string closed = sshd->get("CLOSED_PORT");
    // An id that matches no saved connection has to fail before the first status event. This must
    // stay the first step of the test, because the check for an empty event list below covers the
    // whole TestApp.
    EXPECT_EQ(text_of(t.start_connect("gone", "no-such-connection").get()),
              ssh_text::k_connection_not_found);
    EXPECT_TRUE(t.events.events().empty()) << "nothing is reported before the lookup";
    std::string refused = t.add_connection("nobody", std::uint16_t(std::stoi(closed)), "x");
    EXPECT_EQ(text_of(t.start_connect("refused", refused).get()),
              vaxel::fill(ssh_text::k_tcp_failed, "127.0.0.1", closed, ssh_text::k_net_refused));
    // The top-level domain "invalid" is reserved and never resolves, so this fails at the lookup
    // whatever the network. The resolver's own explanation varies between systems, hence only the
    // start of the text is compared.
    std::string unknown =
        t.add_connection("nobody", 22, "x", std::nullopt, std::nullopt, "no-such-host.invalid");
    std::string text = text_of(t.start_connect("unknown", unknown).get());
    EXPECT_EQ(text.rfind("无法解析服务器地址“no-such-host.invalid”：", 0), 0u) << text;
    for (const char *session : {"refused", "unknown"})
        EXPECT_FALSE(t.session_registered(session));
}

TEST(TerminalSession, HandshakeFailuresHaveTheirTexts) {
    REQUIRE_SSHD();
    TestApp t;
    // The handshake fails before any login, so the password "x" never comes into play here or in
    // the two cases below.
    std::string cbc = t.add_connection(sshd->get("USER"), sshd->port_of("CBC_PORT"), "x");
    EXPECT_EQ(text_of(t.start_connect("cbc", cbc).get()), ssh_text::k_no_common_algorithm);
    {
        // The fixture's peer that accepts and closes at once.
        std::string id = t.add_connection("nobody", sshd->port_of("CLOSING_PORT"), "x");
        std::string text = text_of(t.start_connect("closing", id).get());
        // Which text appears depends on how the peer's close reaches the client, as an orderly end
        // of the stream or as a reset, so both are accepted.
        EXPECT_TRUE(text == ssh_text::k_server_disconnected || text == ssh_text::k_connection_reset)
            << text;
    }
    {
        // The fixture's peer that accepts and never sends its banner.
        std::string id = t.add_connection("nobody", sshd->port_of("SILENT_PORT"), "x");
        // The handshake limit is cut to 800 ms to keep the test short. start_terminal_connect is
        // called directly because it takes the limits as an argument, and its callback hands the
        // result to the promise. The 20 s wait only keeps a connect that never answers from
        // hanging the test.
        SshLimits limits;
        limits.handshake = 800ms;
        std::promise<Result<Json>> answer;
        start_terminal_connect(t.handle(), {"silent", id, 80, 24}, limits,
                               [&](Result<Json> r) { answer.set_value(std::move(r)); });
        auto future = answer.get_future();
        ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
        EXPECT_EQ(text_of(future.get()), ssh_text::k_handshake_timeout);
    }
    for (const char *session : {"cbc", "closing", "silent"})
        EXPECT_FALSE(t.session_registered(session));
}

TEST(TerminalSession, HostKeyPromptRefusedExpiredAndChanged) {
    REQUIRE_SSHD();
    TestApp t;
    std::string id = t.add_connection(sshd->get("USER"), sshd->port(), std::nullopt,
                                      sshd->key("openssh_ed25519"));
    // Refused by the user; a later answer finds nothing.
    auto refused = t.start_connect("refuse", id);
    ASSERT_TRUE(
        t.events.wait_for([](const Event &e) { return is_event(e, "ssh-host-key", "refuse"); }));
    ASSERT_TRUE(t.call("ssh_host_key_response", Json{{"sessionId", "refuse"}, {"accept", false}})
                    .has_value());
    EXPECT_EQ(text_of(refused.get()), t::k_host_key_refused);
    EXPECT_EQ(
        text_of(t.call("ssh_host_key_response", Json{{"sessionId", "refuse"}, {"accept", true}})),
        t::k_host_key_expired);
    EXPECT_FALSE(t.session_registered("refuse"));

    // Nobody answers within the (shortened) wait.
    SshLimits limits;
    // Letting the prompt run out gives the connect the same text as a refusal. An answer that
    // arrives afterwards is treated as expired, just as it is after an explicit refusal.
    limits.host_key_wait = 700ms;
    std::promise<Result<Json>> expired;
    start_terminal_connect(t.handle(), {"expire", id, 80, 24}, limits,
                           [&](Result<Json> r) { expired.set_value(std::move(r)); });
    auto expired_answer = expired.get_future();
    ASSERT_EQ(expired_answer.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(text_of(expired_answer.get()), t::k_host_key_refused);
    EXPECT_EQ(
        text_of(t.call("ssh_host_key_response", Json{{"sessionId", "expire"}, {"accept", true}})),
        t::k_host_key_expired);

    // A stored key that differs: the prompt says so and accepting replaces it.
    std::string key = known_host_key("127.0.0.1", std::uint16_t(sshd->port()));
    KnownHost old{"127.0.0.1",        std::uint16_t(sshd->port()),
                  "ssh-ed25519",      "SHA256:previousfingerprintpreviousfingerprintprevi",
                  "ssh-ed25519 AAAA", 1};
    ASSERT_TRUE(store_known_host(t.app.state(), key, old).has_value());
    ASSERT_TRUE(t.connect_accepting("changed", id).has_value());
    // The connect is already over at this point, so the wait has to find an event that was
    // recorded earlier.
    auto prompt =
        t.events.wait_for([](const Event &e) { return is_event(e, "ssh-host-key", "changed"); });
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->payload["changed"], true);
    EXPECT_EQ(prompt->payload["previousFingerprint"], old.fingerprint);
    auto now_stored = find_known_host(t.app.state(), key);
    ASSERT_TRUE(now_stored);
    // The stored fingerprint must be the one shown in the prompt: what the user accepted is what
    // later connects are compared with.
    EXPECT_EQ(now_stored->fingerprint, prompt->payload["fingerprint"]);
    EXPECT_EQ(now_stored->public_key.rfind("ssh-ed25519 AAAA", 0), 0u);
}

TEST(TerminalSession, DisconnectCancelsAConnectInProgress) {
    REQUIRE_SSHD();
    TestApp t;
    std::string id = t.add_connection(sshd->get("USER"), sshd->port(), std::nullopt,
                                      sshd->key("openssh_ed25519"));
    // During the host-key prompt; a second connect with the same id is refused meanwhile.
    auto first = t.start_connect("cancel", id);
    ASSERT_TRUE(
        t.events.wait_for([](const Event &e) { return is_event(e, "ssh-host-key", "cancel"); }));
    // A session id is taken from the start of the connect, not only once the shell is open. The
    // second attempt must fail at once and leave the first one waiting at its prompt.
    EXPECT_EQ(text_of(t.start_connect("cancel", id).get()), t::k_session_exists);
    ASSERT_TRUE(t.call("ssh_write", Json{{"sessionId", "cancel"}, {"data", "x"}}).has_value() ==
                false);
    ASSERT_TRUE(t.call("ssh_disconnect", Json{{"sessionId", "cancel"}}).has_value());
    // A disconnect during the prompt counts as a refusal and gives that text. Later, while
    // authenticating, the same command gives k_disconnected instead, as the second half of this
    // test checks.
    EXPECT_EQ(text_of(first.get()), t::k_host_key_refused);
    EXPECT_FALSE(t.session_registered("cancel"));

    // After the handshake, while authenticating: the connect still ends and registers nothing.
    ASSERT_TRUE(t.connect_accepting("known", id).has_value()); // stores the host key
    // The hook sends the disconnect from within the delivery of the "authenticating" status, which
    // pins it to that stage without a timed sleep. The host key has to be known already: nothing
    // here would answer a prompt for "late", and the connect would stop before it reached this
    // status.
    t.events.set_hook([&](const Event &e) {
        if (is_event(e, "ssh-status", "late") && e.payload["message"] == t::k_status_authenticating)
            (void)t.call("ssh_disconnect", Json{{"sessionId", "late"}});
    });
    EXPECT_EQ(text_of(t.start_connect("late", id).get()), ssh_text::k_disconnected);
    // The hook refers to t and would see the events that follow, so it is removed as soon as the
    // connect has answered.
    t.events.set_hook({});
    EXPECT_FALSE(t.session_registered("late"));
    // A connect that was cancelled never became a session, so it must not report an exit. Exits of
    // other sessions do not count, and 200 ms are allowed for a late one to show up.
    EXPECT_TRUE(t.events.events("ssh-exit").empty() ||
                t.events.wait_for([](const Event &e) { return is_event(e, "ssh-exit", "late"); },
                                  200ms) == std::nullopt);
}

TEST(TerminalSession, ShellIntegrationIsUploadedAndReports) {
    REQUIRE_SSHD();
    REQUIRE_PASSWORD_USER();
    TestApp t;
    // Pairs a user with the kind of script that user's login shell should receive. Two users with
    // different shells show that the choice follows the shell and is not fixed.
    struct Case {
        std::string user;
        ShellKind kind;
    };
    for (const Case &c : {Case{sshd->get("USER"), ShellKind::BashZsh},
                          Case{sshd->get("DASH_USER"), ShellKind::Posix}}) {
        SCOPED_TRACE(c.user);
        std::string id = t.add_connection(c.user, sshd->port(), sshd->get("PASSWORD"));
        ASSERT_TRUE(t.connect_accepting(c.user, id).has_value());
        std::string home = "/home/" + c.user;
        const ShellIntegrationScript &script = shell_integration_script(c.kind);
        // The server runs on the same machine, so the uploaded file can be read straight from the
        // user's home directory and compared byte for byte.
        EXPECT_EQ(read_file(home + "/" + std::string(script.file_name)), script.content);
        // The expected bytes are the terminal sequence OSC 7, which reports the working directory
        // as a file URL. The typed line holds only "cd /tmp", so its echo cannot match. The home
        // directory must have been reported too, by the prompt before the cd.
        EXPECT_TRUE(t.type_and_wait(c.user, "cd /tmp\r", "\x1b]7;file://localhost/tmp\x07"));
        EXPECT_NE(t.events.output(c.user).find("\x1b]7;file://localhost" + home + "\x07"),
                  std::string::npos);
        // A longer old file is cut to the script's length by the next connect.
        std::string file = home + "/" + std::string(script.file_name);
        // printf pads its argument to 9000 characters, so the file grows by that much. Overwriting
        // it without cutting it would leave the stale tail behind the new script. Waiting for
        // grown-42 makes sure the append is finished before the next connect uploads.
        EXPECT_TRUE(t.type_and_wait(
            c.user, "printf '%9000s' stale >> " + file + "; echo grown-$((6*7))\r", "grown-42"));
        ASSERT_TRUE(t.connect_accepting(c.user + "-again", id).has_value());
        EXPECT_EQ(read_file(file), script.content);
        (void)t.call("ssh_disconnect", Json{{"sessionId", c.user}});
        (void)t.call("ssh_disconnect", Json{{"sessionId", c.user + "-again"}});
    }
}

TEST(TerminalSession, FloodStaysBoundedAndArrivesWhole) {
    REQUIRE_SSHD();
    TestApp t;
    std::string id = t.add_connection(sshd->get("USER"), sshd->port(), std::nullopt,
                                      sshd->key("openssh_ed25519"));
    ASSERT_TRUE(t.connect_accepting("flood", id).has_value());
    constexpr std::size_t k_total = 64 * 1024 * 1024;
    // Stops the page's side from taking output before the flood starts, so that what piles up is
    // limited by the session alone. The 64 MiB sent are far more than the bound of 8.5 MiB checked
    // below.
    t.events.hold_deliveries(true);
    ASSERT_TRUE(
        t.call("ssh_write",
               Json{{"sessionId", "flood"},
                    {"data", "head -c " + std::to_string(k_total) +
                                 " /dev/zero | tr '\\0' Z; echo; echo FLOOD-$((40+2))-END\r"}})
            .has_value());
    // With the page taking nothing, reading stops near the budget.
    std::uint64_t held = 0;
    // Gives the flood 2 seconds (40 times 50 ms) to run into the limit. Only the last reading is
    // kept.
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(50ms);
        held = t.events.held_bytes();
    }
    constexpr std::uint64_t k_bound = 8 * 1024 * 1024 + 512 * 1024;
    // The lower bound shows that the flood really arrived; without it, a session that delivered
    // nothing would also satisfy the upper bound. The second reading, 500 ms later, shows that the
    // amount has settled under the bound and is not merely growing slowly.
    EXPECT_GT(held, 4u * 1024 * 1024);
    EXPECT_LE(held, k_bound);
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(t.events.held_bytes(), k_bound);
    t.events.hold_deliveries(false);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    bool done = false;
    // The marker is printed after the flood, so once it is found all the data before it has been
    // delivered too. FLOOD-42-END cannot come from the echo, which shows the unevaluated
    // arithmetic.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        std::string out = t.events.output("flood");
        done = out.find("FLOOD-42-END") != std::string::npos;
        if (!done)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(done);
    std::string out = t.events.output("flood");
    // The longest unbroken run of Z must be exactly 64 MiB. A lost byte shortens it, a stray byte
    // splits it and a repeated block lengthens it. The Z in the echoed command is a run of one and
    // does not disturb the result.
    std::size_t longest = 0, run = 0;
    for (char c : out) {
        run = c == 'Z' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, k_total);
}

// Descriptors open in this process.
std::size_t open_descriptors() {
    // Reading the directory opens a descriptor too, and that one is counted in every call. The
    // figure is therefore meant for comparing two calls, where the extra one cancels out.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// TCP connections of the server on `port` in `state` (as ss names it).
std::size_t server_connections(std::uint16_t port, const char *state) {
    // The filter selects by source port, which is the server's end of the connection; client and
    // server share this machine, and the client's end would otherwise be listed as well. With -H
    // there is no header line, so each line is one connection.
    std::string command = std::string("ss -Htn state ") + state +
                          " '( sport = :" + std::to_string(port) + " )' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::size_t lines = 0;
    char line[512];
    // A pipe that could not be opened gives a count of 0. The buffer is much longer than a usual
    // row of ss; a row that did not fit would be counted more than once.
    while (pipe && std::fgets(line, sizeof line, pipe.get()))
        ++lines;
    return lines;
}

// Polls every 20 ms until the condition holds or the limit has passed. The condition is tested
// before the clock, so one that already holds succeeds even with a limit of zero, and there is
// still a test after the last sleep.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(TerminalSession, EveryEndingClosesItsSocket) {
    REQUIRE_SSHD();
    TestApp t;
    // The server of its own keeps other tests' connections out of the count.
    std::uint16_t port = sshd->port_of("REKEY_PORT");
    std::string id =
        t.add_connection(sshd->get("USER"), port, std::nullopt, sshd->key("openssh_ed25519"));
    std::string refused =
        t.add_connection(sshd->get("USER"), port, std::nullopt, sshd->key("unauthorized"));
    int n = 0;
    // The counter runs across all endings and rounds, so no id is used twice and wait_exit cannot
    // match the exit of an earlier round.
    auto session = [&] { return "fd-" + std::to_string(++n); };
    auto wait_exit = [&](const std::string &s) {
        return t.events.wait_for([&](const Event &e) { return is_event(e, "ssh-exit", s); })
            .has_value();
    };
    struct Ending {
        const char *name;
        std::function<void()> run;
    };
    std::vector<Ending> endings = {
        {"disconnect",
         [&] {
             std::string s = session();
             ASSERT_TRUE(t.connect_accepting(s, id).has_value());
             ASSERT_TRUE(t.call("ssh_disconnect", Json{{"sessionId", s}}).has_value());
             ASSERT_TRUE(wait_exit(s));
         }},
        {"exit",
         [&] {
             std::string s = session();
             ASSERT_TRUE(t.connect_accepting(s, id).has_value());
             ASSERT_TRUE(
                 t.call("ssh_write", Json{{"sessionId", s}, {"data", "exit\r"}}).has_value());
             ASSERT_TRUE(wait_exit(s));
         }},
        {"failure",
         [&] {
             // No prompt is answered here or in "cancel" below, so both rely on the host key being
             // stored already. The "disconnect" ending, which accepts the key, therefore has to
             // run first.
             EXPECT_EQ(text_of(t.start_connect(session(), refused).get()),
                       ssh_text::k_pubkey_refused);
         }},
        {"cancel",
         [&] {
             std::string s = session();
             t.events.set_hook([&, s](const Event &e) {
                 if (is_event(e, "ssh-status", s) &&
                     e.payload["message"] == t::k_status_authenticating)
                     (void)t.call("ssh_disconnect", Json{{"sessionId", s}});
             });
             EXPECT_EQ(text_of(t.start_connect(s, id).get()), ssh_text::k_disconnected);
             t.events.set_hook({});
         }},
    };
    // The first connect also sets up what stays (the host key, the runtime's timers).
    endings[0].run();
    // The baseline is taken after one complete session, so that what stays open for good is part
    // of it. Taken earlier, it would make those descriptors look like leaks.
    std::size_t before = open_descriptors();
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.name);
        // Fifty rounds turn a leak of one descriptor per session into an excess of 50, which
        // stands out clearly. An ASSERT inside an ending leaves only that lambda, so the loop asks
        // for a fatal failure itself.
        for (int i = 0; i < 50 && !HasFatalFailure(); ++i)
            ending.run();
        // Sockets may close shortly after the exit event or the answer, so the count is polled.
        // Fewer descriptors than at the baseline are fine, as something counted then may have
        // closed since.
        EXPECT_TRUE(eventually([&] { return open_descriptors() <= before; }, 5s))
            << open_descriptors() - before << " descriptors left open";
    }
    EXPECT_TRUE(eventually([&] { return server_connections(port, "established") == 0; }, 10s))
        << server_connections(port, "established") << " connections left on the server";
}

TEST(TerminalSession, OtherServersAndOddPeers) {
    REQUIRE_SSHD();
    TestApp t;
    {
        // A key that may not have a pseudo-terminal still opens its shell.
        std::string id =
            t.add_connection(sshd->get("USER"), sshd->port(), std::nullopt, sshd->key("nopty"));
        Result<Json> connected = t.connect_accepting("nopty", id);
        ASSERT_TRUE(connected.has_value()) << text_of(connected);
        // This line ends in a line feed, while other tests send a carriage return. It is the
        // pseudo-terminal that turns a typed carriage return into a line feed, and this session
        // has none.
        EXPECT_TRUE(t.type_and_wait("nopty", "echo nopty-$((6*7))\n", "nopty-42"))
            << t.events.output("nopty");
    }
    {
        // A server that drops the connection right after the login.
        std::string id = t.add_connection("anyone", sshd->port_of("DROP_PORT"), "any");
        std::string text = text_of(t.connect_accepting("drop", id));
        // Only the end of the text is compared, because the stage at which the drop is noticed may
        // put words in front of it. The text must not blame an SSH protocol error, which the check
        // below rules out.
        EXPECT_TRUE(text.ends_with(ssh_text::k_server_disconnected) ||
                    text.ends_with(ssh_text::k_connection_reset))
            << text;
        EXPECT_EQ(text.find("SSH 协议错误"), std::string::npos) << text;
        EXPECT_FALSE(t.session_registered("drop"));
    }
    {
        // The server starts a new key exchange every 64 KiB, many times within one session.
        std::string id = t.add_connection(sshd->get("USER"), sshd->port_of("REKEY_PORT"),
                                          std::nullopt, sshd->key("openssh_ed25519"));
        ASSERT_TRUE(t.connect_accepting("rekey", id).has_value());
        EXPECT_TRUE(t.type_and_wait("rekey",
                                    "head -c 8000000 /dev/zero | tr '\\0' Z | wc -c; "
                                    "echo REKEY-$((40+2))\r",
                                    "REKEY-42", 60s));
        // Four million bytes are about 61 times 64 KiB, so many key exchanges fall into this
        // output. The wait ends at the first 100000 Y in a row; the next command then shows that
        // input still gets through after the rest.
        EXPECT_TRUE(t.type_and_wait("rekey", "head -c 4000000 /dev/zero | tr '\\0' Y; echo\r",
                                    std::string(100000, 'Y'), 60s));
        EXPECT_TRUE(t.type_and_wait("rekey", "echo still-$((6*7))\r", "still-42"));
        EXPECT_TRUE(t.events.events("ssh-exit").empty());
    }
}

// Output at full speed while the server starts one key exchange after another: OpenSSH every
// 64 KiB, asyncssh every 4 MiB it sends.
TEST(TerminalSession, OutputAcrossServerStartedKeyExchanges) {
    REQUIRE_SSHD();
    REQUIRE_PASSWORD_USER();
    TestApp t;
    struct Case {
        const char *port;
        std::optional<std::string> password;
    };
    std::vector<Case> cases = {{"REKEY_FLOOD_PORT", std::nullopt}, {"ASYNCSSH_REKEY_PORT", "any"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        // The case with a password logs in without a key, and the case without one uses the key
        // file.
        std::string id = t.add_connection(sshd->get("USER"), sshd->port_of(c.port), c.password,
                                          c.password ? std::optional<std::string>()
                                                     : sshd->key("openssh_ed25519"));
        Result<Json> connected = t.connect_accepting(c.port, id);
        ASSERT_TRUE(connected.has_value()) << text_of(connected);
        // tr reads \132 as octal 90, the letter Z, so the echoed command line contains no Z of its
        // own. The count below can then be exactly 40,000,000, where each lost or repeated byte
        // would show.
        bool done = t.type_and_wait(
            c.port, "head -c 40000000 /dev/zero | tr '\\0' '\\132'; echo; echo END-$((40+2))\r",
            "END-42", 30s);
        auto exit = t.events.events("ssh-exit");
        // NOTE: asyncssh keeps sending channel data after its KEXINIT, which libssh 0.10's
        // packet filter refuses while a key exchange runs (OpenSSH's client accepts it); the
        // session's end then says only that the connection closed.
        if (!done && c.password && !exit.empty() &&
            exit.back().payload["message"] == t::k_connection_closed)
            GTEST_SKIP() << "libssh refuses channel data during a key exchange: the session "
                            "closed after "
                         << t.events.output(c.port).size() << " bytes";
        // Reached by a failed OpenSSH case and by failures that the exemption above does not
        // cover. The skip leaves the whole test, but the asyncssh case is the last in the list, so
        // the OpenSSH case has been checked in full by then.
        ASSERT_TRUE(done) << t.events.output(c.port).size() << " bytes of output; "
                          << (exit.empty() ? "no exit" : exit.back().payload.dump());
        std::string output = t.events.output(c.port);
        EXPECT_EQ(std::count(output.begin(), output.end(), 'Z'), 40'000'000);
        EXPECT_TRUE(exit.empty());
    }
}

TEST(TerminalSession, DropbearSessionsStartedTogether) {
    REQUIRE_SSHD();
    REQUIRE_PASSWORD_USER();
    if (sshd->get("DROPBEAR_PORT").empty())
        GTEST_SKIP() << "dropbear is not installed";
    TestApp t;
    std::string id = t.add_connection(sshd->get("USER"), sshd->port_of("DROPBEAR_PORT"),
                                      std::nullopt, sshd->key("openssh_ed25519"));
    // The key has to be stored before the others start: they go through start_connect, and nobody
    // would answer twelve prompts.
    Result<Json> first = t.connect_accepting("db-0", id); // stores the host key
    ASSERT_TRUE(first.has_value()) << text_of(first);
    // All at once, although Dropbear drops a sixth connection of one address that has not
    // logged in yet.
    constexpr int k_sessions = 12;
    std::vector<std::pair<std::string, std::future<Result<Json>>>> started;
    // All connects are started before the first answer is fetched. Calling get() inside this loop
    // would run them one after another and never put the server under the load this test is about.
    for (int i = 1; i <= k_sessions; ++i) {
        std::string s = "db-" + std::to_string(i);
        started.emplace_back(s, t.start_connect(s, id));
    }
    for (auto &[s, answer] : started) {
        Result<Json> connected = answer.get();
        EXPECT_TRUE(connected.has_value()) << s << ": " << text_of(connected);
    }
    // Starts at 0 to include the session that stored the host key, so 13 sessions must work side
    // by side.
    for (int i = 0; i <= k_sessions; ++i) {
        std::string s = "db-" + std::to_string(i);
        SCOPED_TRACE(s);
        EXPECT_TRUE(t.type_and_wait(s, "echo dropbear-$((6*7))\r", "dropbear-42"));
        EXPECT_TRUE(
            eventually([&] { return t.events.output(s).find("\x1b]7;") != std::string::npos; }, 5s))
            << "no directory report";
    }
    std::ifstream log(sshd->get("STATE") + "/dropbear.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(text.find("ssh_assert"), std::string::npos);
    EXPECT_EQ(text.find("Dropbear assert"), std::string::npos)
        << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

TEST(TerminalSession, StopEndsStreamingSessionsAndJoinsThem) {
    REQUIRE_SSHD();
    // Held by pointer so that the app can be destroyed inside the test, after the stop, and not
    // only when the function returns.
    auto t = std::make_unique<TestApp>();
    std::string id = t->add_connection(sshd->get("USER"), sshd->port(), std::nullopt,
                                       sshd->key("openssh_ed25519"));
    for (const char *s : {"stream-1", "stream-2", "stream-3"}) {
        ASSERT_TRUE(t->connect_accepting(s, id).has_value());
        ASSERT_TRUE(
            t->call("ssh_write", Json{{"sessionId", s}, {"data", "yes streaming\r"}}).has_value());
    }
    // The echoed command contains the word once, so two lines of it in a row must be output of
    // yes. The terminal turns each line feed into "\r\n", which is why the expected text has both.
    ASSERT_TRUE(eventually(
        [&] {
            return t->events.output("stream-3").find("streaming\r\nstreaming") != std::string::npos;
        },
        20s));
    // A connect in its host-key prompt is also ended.
    std::string other = t->add_connection(sshd->get("USER"), sshd->port_of("REKEY_PORT"),
                                          std::nullopt, sshd->key("openssh_ed25519"));
    // This connect goes to another port, whose host key has not been accepted yet, so it stops at
    // the prompt. The port of the three streams would be known by now and would not ask.
    auto prompted = t->start_connect("prompted", other);
    ASSERT_TRUE(
        t->events.wait_for([](const Event &e) { return is_event(e, "ssh-host-key", "prompted"); }));
    EXPECT_TRUE(stop_terminal_sessions(t->app.state(), 10s));
    // One exit for each streaming session. The connect that was still at its prompt never became a
    // session and adds none.
    EXPECT_EQ(t->events.events("ssh-exit").size(), 3u);
    // Its answer was given before the stop returned; the test's own thread that carries it on
    // may still need a moment to be scheduled.
    EXPECT_EQ(prompted.wait_for(5s), std::future_status::ready);
    // Nothing runs for the app any more: it can go.
    std::size_t count = t->events.events().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(t->events.events().size(), count);
    t.reset();
}

} // namespace
} // namespace vaxel::test
