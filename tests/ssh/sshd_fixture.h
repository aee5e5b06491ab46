// What the sshd fixture (tests/fixtures/sshd_start.sh) wrote for the tests, a recording event
// sink, and an application with in-memory secrets in a throw-away data folder.
#pragma once

#include "harness/memory_secret_store.h"
#include "lib/application.h"
#include "ssh/ssh_connection.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vaxel::test {

using namespace std::chrono_literals;

struct SshdEnv {
    std::map<std::string, std::string> values;
    std::string get(const std::string &key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    int port() const { return std::stoi(get("PORT")); }
    // One of the other servers of the fixture (CBC_PORT, NOSFTP_PORT, SILENT_PORT, ...).
    std::uint16_t port_of(const std::string &key) const {
        return std::uint16_t(std::stoi(get(key)));
    }
    std::string key(const std::string &name) const { return get("KEYS") + "/" + name; }
};

// Null when the fixture did not run (the test is then skipped).
const SshdEnv *sshd_env();

// An authenticated connection by the fixture's key, any host key accepted.
Result<SshConnection> open_fixture_connection(const SshdEnv &env, std::uint16_t port,
                                              const std::string &user);

#define REQUIRE_SSHD()                                                                             \
    const ::vaxel::test::SshdEnv *sshd = ::vaxel::test::sshd_env();                                \
    if (!sshd)                                                                                     \
        GTEST_SKIP() << "no sshd fixture (VAXEL_SSHD_ENV is not set)";

#define REQUIRE_PASSWORD_USER()                                                                    \
    if (sshd->get("PASSWORD").empty())                                                             \
        GTEST_SKIP() << "not run as root: no test user with a password";

struct Event {
    std::string name;
    Json payload;
};

// Records every event. Deliveries can be held back, as a page that is slow to take them.
class RecordingEvents final : public EventSink {
public:
    void emit(std::string_view event, Json payload, std::function<void()> on_delivered) override;

    // Waits until an event matches (looking at all events so far); nullopt after the limit.
    std::optional<Event> wait_for(const std::function<bool(const Event &)> &match,
                                  std::chrono::milliseconds limit = 20s);
    std::vector<Event> events(std::string_view name = {});
    // Runs inside emit, on the emitting thread, before the event is recorded.
    void set_hook(std::function<void(const Event &)> hook);

    void hold_deliveries(bool hold);
    std::uint64_t held_bytes();

    // Bytes of "ssh-data" of one session, decoded, in order.
    std::string output(const std::string &session_id);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::map<std::string, std::string> m_output;
    std::function<void(const Event &)> m_hook;
    bool m_hold = false;
    std::deque<std::pair<std::function<void()>, std::uint64_t>> m_held;
    std::uint64_t m_held_bytes = 0;
};

class TestApp {
public:
    TestApp();
    ~TestApp();

    AppHandle handle() { return AppHandle{&app.state(), secrets, &events, nullptr}; }
    std::string add_connection(const std::string &user, std::uint16_t port,
                               std::optional<std::string> password,
                               std::optional<std::string> key_path = std::nullopt,
                               std::optional<std::string> passphrase = std::nullopt,
                               std::string host = "127.0.0.1");
    // A call through the command table; async commands are waited for.
    Result<Json> call(const std::string &name, Json args, std::chrono::milliseconds limit = 30s);
    // Starts ssh_connect and returns its future answer.
    std::future<Result<Json>> start_connect(const std::string &session_id,
                                            const std::string &connection_id,
                                            std::uint32_t cols = 80, std::uint32_t rows = 24);
    // Connects, accepting any host-key prompt for this session.
    Result<Json> connect_accepting(const std::string &session_id, const std::string &connection_id,
                                   std::uint32_t cols = 80, std::uint32_t rows = 24);
    // Types into a session until its output contains `expected`.
    bool type_and_wait(const std::string &session_id, const std::string &input,
                       const std::string &expected, std::chrono::milliseconds limit = 15s);
    bool session_registered(const std::string &session_id);

    test_support::TempDir data_home{"vaxel-ssh-test"};
    std::string data_dir = data_home.path().string();
    MemorySecretStore *secrets = nullptr;
    RecordingEvents events;
    Application app;
};

} // namespace vaxel::test
