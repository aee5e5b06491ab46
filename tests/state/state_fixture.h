// A throw-away XDG_CONFIG_HOME per test, and a way to call commands the way the page does.
#pragma once

#include "base/json_io.h"
#include "harness/memory_secret_store.h"
#include "lib/command_table.h"
#include "state/data_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace vaxel {

// Holds one AppState with an in-memory secret store and sends commands to it through
// dispatch_command. A derived fixture may point m_store at another store in its own SetUp.
// XDG_CONFIG_HOME belongs to the whole process, so two of these tests cannot run at once in one
// process.
class StateTest : public testing::Test {
protected:
    void SetUp() override {
        // An empty root means that the temporary folder could not be made; going on would turn the
        // config folder into a relative path.
        ASSERT_FALSE(m_root.empty());
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        // Has to match the folder app_data_dir derives from XDG_CONFIG_HOME. It is not created
        // here, so a test can start without it.
        m_dir = m_root / "config" / "vod.ezuvodez.avoriru";
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::filesystem::path file(const std::string &name) const { return m_dir / name; }
    void put(const std::string &name, const std::string &bytes) {
        std::filesystem::create_directories(m_dir);
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // nullopt keeps a file that cannot be opened apart from an empty one.
    std::optional<std::string> get(const std::string &name) const {
        std::ifstream in(file(name), std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // directory_iterator promises no order, hence the sort. It throws when m_dir does not exist.
    std::vector<std::string> names_in_dir() const {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(m_dir))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Runs one synchronous command and returns its answer.
    Result<Json> call(const std::string &name, Json args = Json::object()) {
        std::optional<Result<Json>> answer;
        // The callback writes to a local variable through a reference, so the command must answer
        // before dispatch_command returns.
        CommandCall c{name, std::move(args), [&](Result<Json> r) { answer.emplace(std::move(r)); }};
        AppHandle handle{&m_state, m_store, nullptr, nullptr};
        EXPECT_TRUE(dispatch_command(handle, c));
        EXPECT_TRUE(answer.has_value());
        return answer ? std::move(*answer) : Result<Json>(error("no answer"));
    }
    // A failure is recorded and the test goes on with a null value, so a caller that indexes the
    // answer may fail again further down.
    Json ok(const std::string &name, Json args = Json::object()) {
        auto r = call(name, std::move(args));
        EXPECT_TRUE(r.has_value()) << name << ": " << (r.has_value() ? "" : r.error().message);
        return r.has_value() ? r.value() : Json();
    }
    std::string fails(const std::string &name, Json args = Json::object()) {
        auto r = call(name, std::move(args));
        EXPECT_FALSE(r.has_value())
            << name << " succeeded: " << (r.has_value() ? r.value().dump() : "");
        return r.has_value() ? "" : r.error().message;
    }

    static Json password_input(std::string host = "h.example") {
        return Json{{"name", "srv"},      {"host", std::move(host)}, {"port", 22},
                    {"username", "root"}, {"authType", "password"},  {"password", "pw"}};
    }
    Json save(Json input) { return ok("save_connection", Json{{"input", std::move(input)}}); }
    // A password connection with the fixed id "a".
    static Json record_a() {
        return Json{{"id", "a"},       {"name", "A"},     {"host", "h"},
                    {"port", 22},      {"username", "u"}, {"authType", "password"},
                    {"password", "pw"}};
    }

    // The order of these members matters: m_root is built from m_temp, and the folder is removed
    // after the state and the store are gone.
    test_support::TempDir m_temp{"vaxel-state"};
    std::filesystem::path m_root = m_temp.path();
    std::filesystem::path m_dir;
    AppState m_state;
    MemorySecretStore m_memory;
    SecretStore *m_store = &m_memory;
};

} // namespace vaxel
