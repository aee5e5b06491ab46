/*
 * Gives the SSH tests their server settings, a recorder for the app's events, and an app driven by
 * commands as the page would drive it. Commands go in through TestApp::call, and what they cause
 * comes back through RecordingEvents::emit, which stores events, collects the decoded output per
 * session and wakes waiting tests. One mutex guards the recorder's state, while the hook and the
 * delivery callbacks run outside it. open_fixture_connection does without the app and goes
 * straight through transport and authentication.
 */
#include "ssh/sshd_fixture.h"

#include "terminal/session_threads.h"

#include "base/base64.h"
#include "lib/command_table.h"
#include "ssh/connect_sequence.h"
#include "state/connections.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vaxel::test {

// Reads the settings once, on the first call, and keeps them for the life of the process; later
// changes to the variable or the file have no effect. Returns null if the variable is unset or the
// file cannot be opened.
const SshdEnv *sshd_env() {
    static const std::optional<SshdEnv> env = []() -> std::optional<SshdEnv> {
        const char *path = std::getenv("VAXEL_SSHD_ENV");
        if (!path)
            return std::nullopt;
        std::ifstream in(path);
        if (!in)
            return std::nullopt;
        SshdEnv env;
        std::string line;
        while (std::getline(in, line)) {
            // Splits at the first equals sign, so "A=b=c" gives A the value "b=c". Lines without
            // one are skipped, and the last of several equal names wins.
            auto eq = line.find('=');
            if (eq != std::string::npos)
                env.values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return env;
    }();
    return env ? &*env : nullptr;
}

// The hook runs first, on the emitting thread and before the event is stored, so a waiting test
// sees the event only after the hook has returned. The hook is copied under the lock and called
// without it, so it may use the recorder itself.
void RecordingEvents::emit(std::string_view event, Json payload,
                           std::function<void()> on_delivered) {
    Event recorded{std::string(event), std::move(payload)};
    std::function<void(const Event &)> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_hook;
    }
    if (hook)
        hook(recorded);
    std::uint64_t bytes = 0;
    bool deliver_now = true;
    {
        std::lock_guard lock(m_mutex);
        if (recorded.name == "ssh-data") {
            // Data that does not decode adds no output and counts as zero bytes, but its event is
            // still stored.
            auto decoded = decode_base64(recorded.payload["data"].get<std::string>());
            std::string &out = m_output[recorded.payload["sessionId"].get<std::string>()];
            if (decoded) {
                out.append(decoded->begin(), decoded->end());
                bytes = decoded->size();
            }
            // Flood tests would keep every chunk twice; the payload is not needed again.
            recorded.payload["data"] = Json();
        }
        m_events.push_back(std::move(recorded));
        // While deliveries are held, the callback is put aside instead of called, so to the sender
        // the chunk still looks undelivered.
        if (m_hold && on_delivered) {
            m_held.emplace_back(std::move(on_delivered), bytes);
            m_held_bytes += bytes;
            deliver_now = false;
        }
    }
    // The lock is released by now, so the callback can lead to another emit without a deadlock.
    m_changed.notify_all();
    if (deliver_now && on_delivered)
        on_delivered();
}

// Events stored before the call count too, and the earliest match is returned. The match runs with
// the mutex held, so it must not call the recorder. Empty when the limit passes.
std::optional<Event> RecordingEvents::wait_for(const std::function<bool(const Event &)> &match,
                                               std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    std::optional<Event> found;
    m_changed.wait_for(lock, limit, [&] {
        for (const auto &e : m_events)
            if (match(e)) {
                found = e;
                return true;
            }
        return false;
    });
    return found;
}

// An empty name selects every event. The data of "ssh-data" events is already cleared here; use
// output() for it.
std::vector<Event> RecordingEvents::events(std::string_view name) {
    std::lock_guard lock(m_mutex);
    std::vector<Event> out;
    for (const auto &e : m_events)
        if (name.empty() || e.name == name)
            out.push_back(e);
    return out;
}

void RecordingEvents::set_hook(std::function<void(const Event &)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

// Turning the hold off takes the waiting callbacks out under the lock and calls them after it, in
// the order they came.
void RecordingEvents::hold_deliveries(bool hold) {
    std::deque<std::pair<std::function<void()>, std::uint64_t>> release;
    {
        std::lock_guard lock(m_mutex);
        m_hold = hold;
        if (!hold) {
            release.swap(m_held);
            m_held_bytes = 0;
        }
    }
    for (auto &[deliver, bytes] : release)
        deliver();
}

// Counts decoded bytes, not the longer base64 text.
std::uint64_t RecordingEvents::held_bytes() {
    std::lock_guard lock(m_mutex);
    return m_held_bytes;
}

// Returns a copy; a session without output so far gives an empty string.
std::string RecordingEvents::output(const std::string &session_id) {
    std::lock_guard lock(m_mutex);
    return m_output[session_id];
}

// The app takes over the store, and secrets keeps a plain pointer to it for add_connection, valid
// only while the app holds it. The config folder is set before start, so that start already works
// in data_dir.
TestApp::TestApp()
    : app([this] {
          auto store = std::make_unique<MemorySecretStore>();
          secrets = store.get();
          return store;
      }()) {
    ::setenv("XDG_CONFIG_HOME", data_dir.c_str(), 1);
    app.start(nullptr, events);
}

TestApp::~TestApp() {
    // Every session and connect ends and its thread is joined before the app goes away.
    EXPECT_TRUE(stop_terminal_sessions(app.state(), 20s)) << "a session thread did not end";
    // Also true if the expectation just above failed, so a session that did not end leaves the
    // mark too.
    if (::testing::Test::HasFailure())
        if (const SshdEnv *env = sshd_env())
            std::ofstream(env->get("STATE") + "/failed") << "failed\n";
}

// The counter is shared by all TestApp objects, so ids do not repeat within a process. A key path
// selects key authentication even if a password is given too. The secrets are stored under the new
// id before the connection is listed.
std::string TestApp::add_connection(const std::string &user, std::uint16_t port,
                                    std::optional<std::string> password,
                                    std::optional<std::string> key_path,
                                    std::optional<std::string> passphrase, std::string host) {
    static std::atomic<int> counter{0};
    Connection c;
    c.id = "conn-" + std::to_string(++counter);
    c.name = c.id;
    c.host = std::move(host);
    c.port = port;
    c.username = user;
    c.auth_type = key_path ? AuthType::Key : AuthType::Password;
    c.key_path = key_path;
    if (password)
        (void)secrets->write(c.id, "password", *password);
    if (passphrase)
        (void)secrets->write(c.id, "passphrase", *passphrase);
    app.state().connections.with([&](auto &list) { list.push_back(c); });
    return c.id;
}

// Turns the callback answer into a blocking call. The promise and the flag are shared with the
// callback, because an answer may still come after this function has given up.
Result<Json> TestApp::call(const std::string &name, Json args, std::chrono::milliseconds limit) {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::future<Result<Json>> future = promise->get_future();
    CommandCall call{name, std::move(args), [promise, answered](Result<Json> result) {
                         // Only the first answer counts; setting the promise twice would throw.
                         if (!answered->exchange(true))
                             promise->set_value(std::move(result));
                     }};
    if (!app.invoke(call, nullptr))
        return error("unknown command " + name);
    // Running out of time does not cancel the command; it goes on, and its late answer is read by
    // nobody.
    if (future.wait_for(limit) != std::future_status::ready)
        return error("test: no answer within the limit");
    return future.get();
}

// Runs on its own thread, so the caller can answer the host-key question meanwhile. The ids are
// captured by value, since the references may be gone by then. Keep the returned future: its
// destructor waits for the call to end.
std::future<Result<Json>> TestApp::start_connect(const std::string &session_id,
                                                 const std::string &connection_id,
                                                 std::uint32_t cols, std::uint32_t rows) {
    return std::async(std::launch::async, [=, this] {
        return call("ssh_connect",
                    Json{{"sessionId", session_id},
                         {"connectionId", connection_id},
                         {"cols", cols},
                         {"rows", rows}},
                    60s);
    });
}

Result<Json> TestApp::connect_accepting(const std::string &session_id,
                                        const std::string &connection_id, std::uint32_t cols,
                                        std::uint32_t rows) {
    // The hook runs inside emit, so the response is sent from another thread and does not hold up
    // the code that raised the event.
    events.set_hook([this, session_id](const Event &e) {
        if (e.name == "ssh-host-key" && e.payload["sessionId"] == session_id) {
            // The answer may come before the check waits: it is kept until then.
            std::thread([this, session_id] {
                (void)call("ssh_host_key_response",
                           Json{{"sessionId", session_id}, {"accept", true}});
            }).detach();
        }
    });
    Result<Json> result = start_connect(session_id, connection_id, cols, rows).get();
    events.set_hook({});
    // Input typed before the shell reads its terminal could race its start; wait for the
    // integration's first report (or a moment, for shells without it).
    if (result.has_value()) {
        // The searched text starts the terminal sequence that reports the working directory. If it
        // does not come within 3 s, the result is returned all the same.
        auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline &&
               events.output(session_id).find("\x1b]7;") == std::string::npos)
            std::this_thread::sleep_for(20ms);
    }
    return result;
}

// Searches all output since the session began, including the echo of the input. The expected text
// must therefore not occur in either: type "echo A$((1+1))" and wait for "A2".
bool TestApp::type_and_wait(const std::string &session_id, const std::string &input,
                            const std::string &expected, std::chrono::milliseconds limit) {
    if (!call("ssh_write", Json{{"sessionId", session_id}, {"data", input}}).has_value())
        return false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (events.output(session_id).find(expected) != std::string::npos)
            return true;
        // This match never holds, so the call is just a pause of 50 ms between two looks at the
        // output.
        events.wait_for([](const Event &) { return false; }, 50ms);
    }
    return false;
}

bool TestApp::session_registered(const std::string &session_id) {
    return app.state().sessions.with([&](auto &map) { return map.count(session_id) > 0; });
}

// Accepts whatever host key the server shows. The secret store is empty, so the key has to load
// without a saved passphrase.
Result<SshConnection> open_fixture_connection(const SshdEnv &env, std::uint16_t port,
                                              const std::string &user) {
    Connection c;
    c.id = "exec";
    c.host = "127.0.0.1";
    c.port = port;
    c.username = user;
    c.auth_type = AuthType::Key;
    c.key_path = env.key("openssh_ed25519");
    MemorySecretStore secrets;
    auto accept = [](ssh_key, SteadyClock::time_point) { return Result<void>(); };
    // TRY returns early with the error, so the caller gets the transport's message but not the
    // step that failed. Authentication needs the open transport and comes second.
    SshConnection ssh = TRY(
        open_ssh_transport(c, accept, terminal_sequence_texts(), SshLimits{}, CancelSignal{}).ssh);
    TRY(authenticate_connection(ssh, c, secrets, CancelSignal{}));
    return ssh;
}

} // namespace vaxel::test
