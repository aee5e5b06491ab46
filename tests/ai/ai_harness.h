// A test's own data folder and command-harness processes for the AI commands.
#pragma once

#include "harness/harness_client.h"
#include "support/harness_calls.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vaxel::testing_ai {

using test_support::fails;
using test_support::finish;
using test_support::ok;
using testing_harness::Answer;
using testing_harness::HarnessClient;
using testing_harness::SpawnOptions;

// Holds paths, not a running process: a test starts the harness itself, so it can first put a
// file, or an obstacle, where the program will look.
class AiHarnessTest : public testing::Test {
protected:
    // The data folder's path is worked out here but not created, so a test can begin without one.
    // A fixture that overrides this must call it first, since m_dir is empty until then.
    void SetUp() override {
        ASSERT_FALSE(m_root.empty());
        std::filesystem::create_directories(m_root / "home");
        m_dir = m_root / "config" / "vod.ezuvodez.avoriru";
    }

    // Several starts in one test share the same two folders, so a second process finds what the
    // first one saved.
    std::unique_ptr<HarnessClient> start(std::vector<std::string> args = {}) {
        SpawnOptions options;
        options.env["XDG_CONFIG_HOME"] = (m_root / "config").string();
        options.env["HOME"] = (m_root / "home").string();
        // The stub is local: no proxy of the machine may stand between.
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            options.env[name] = std::nullopt;
        options.args = std::move(args);
        return std::make_unique<HarnessClient>(std::move(options));
    }

    // Replaces the whole file. The unnamed stream closes at the end of the statement, so the bytes
    // are on disk before the next call to the harness.
    void put(const std::string &bytes) {
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "ai-settings.json", std::ios::binary) << bytes;
    }
    // A missing file gives nullopt and an empty one gives "", so a test can tell "never written"
    // from "written empty".
    std::optional<std::string> file() const {
        std::ifstream in(m_dir / "ai-settings.json", std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every byte of every file under the test's folders, for a search for a secret.
    std::string all_file_bytes() const {
        std::string out;
        for (const auto &e : std::filesystem::recursive_directory_iterator(m_root)) {
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }

    // A null argument leaves its field out of the input, so this helper cannot send an explicit
    // null.
    static Json settings(const std::string &base_url, const std::string &model,
                         const Json &api_key = nullptr, const Json &clear = nullptr) {
        Json input{{"baseUrl", base_url}, {"model", model}};
        if (!api_key.is_null())
            input["apiKey"] = api_key;
        if (!clear.is_null())
            input["clearApiKey"] = clear;
        return Json{{"input", std::move(input)}};
    }

    test_support::TempDir m_temp{"vaxel-ai"};
    // Initialised from m_temp, so it has to stay declared after it.
    std::filesystem::path m_root = m_temp.path();
    std::filesystem::path m_dir;
};

} // namespace vaxel::testing_ai
