// get_ai_settings and save_ai_settings through the command harness, with gnome-keyring's Secret
// Service (the keyring fixture) holding the key.
#include "ai/ai_harness.h"

#include <gtest/gtest.h>

namespace vaxel::testing_ai {
namespace {

using testing_harness::run_program;

// The tests here share this one keyring entry. It lies outside the temporary folder, so the
// fixture has to clear it.
const std::string k_account = "vaxel-ssh-ai:api-key";
// Compared through dump(), so the order of the fields counts as well as their values.
const Json k_defaults{
    {"baseUrl", "https://api.openai.com/v1"}, {"model", "gpt-4o-mini"}, {"hasApiKey", false}};

// Exit status 0 means found and 1 is taken as "no such key"; another status fails the test, so a
// broken keyring cannot pass for an empty one. The output is returned untrimmed, so stray blanks
// around a stored key would show.
std::optional<std::string> keyring_key() {
    auto r = run_program(
        {"secret-tool", "lookup", "service", "vod.ezuvodez.avoriru", "account", k_account});
    if (r.exit.status == 0)
        return r.out;
    EXPECT_EQ(r.exit.status, 1) << r.err;
    return std::nullopt;
}

// Takes a string as its unit because a character such as 模 is three bytes in UTF-8 and does not
// fit a char.
std::string repeat(const std::string &unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

class AiSettings : public AiHarnessTest {
protected:
    // A key left by an interrupted run would turn hasApiKey true. The result of the clear is
    // ignored; the lookup after it is what proves the entry is gone.
    void SetUp() override {
        AiHarnessTest::SetUp();
        run_program(
            {"secret-tool", "clear", "service", "vod.ezuvodez.avoriru", "account", k_account});
        ASSERT_EQ(keyring_key(), std::nullopt);
    }
    void TearDown() override {
        run_program(
            {"secret-tool", "clear", "service", "vod.ezuvodez.avoriru", "account", k_account});
        AiHarnessTest::TearDown();
    }
};

TEST_F(AiSettings, DefaultsWithoutAFileAndTheTrimmedSave) {
    auto h = start();
    EXPECT_EQ(ok(*h, "get_ai_settings").dump(), k_defaults.dump());
    // Asking for the settings must not write the defaults to disk.
    EXPECT_EQ(file(), std::nullopt);

    Json view =
        ok(*h, "save_ai_settings",
           settings(" \u3000https://x.example/v1///\n", "\tdeepseek-chat ", "  sk-abc 1  "));
    EXPECT_EQ(view.dump(),
              R"({"baseUrl":"https://x.example/v1","model":"deepseek-chat","hasApiKey":true})");
    // The exact text fixes the layout: two spaces of indent, no newline at the end, and no field
    // that tells of the key.
    EXPECT_EQ(file(),
              "{\n  \"baseUrl\": \"https://x.example/v1\",\n  \"model\": \"deepseek-chat\"\n}");
    EXPECT_EQ(keyring_key(), "sk-abc 1");
    EXPECT_EQ(ok(*h, "get_ai_settings"), view);

    // The key lives on without the data folder.
    std::string err = finish(*h);
    // Searched after the process has ended, so files written on the way out are covered too.
    EXPECT_EQ(all_file_bytes().find("sk-abc"), std::string::npos);
    EXPECT_EQ(err.find("sk-abc"), std::string::npos);
    std::filesystem::remove_all(m_dir);
    // A new process has nothing in memory: the default address shows that the file is gone, while
    // hasApiKey can be true only from the keyring.
    auto again = start();
    Json fresh = ok(*again, "get_ai_settings");
    EXPECT_EQ(fresh["baseUrl"], "https://api.openai.com/v1");
    EXPECT_EQ(fresh["hasApiKey"], true);
    finish(*again);
}

TEST_F(AiSettings, RefusalsAndTheLimits) {
    auto h = start();
    // A known state to compare with. Each refused save below carries another address and another
    // key, so a partial write would show in one of the two checks.
    ok(*h, "save_ai_settings", settings("https://keep.example/v1", "keep", "sk-old"));
    const std::string empty_url = "请填写 API 接口地址，例如 https://api.openai.com/v1";
    const std::string scheme = "API 接口地址必须以 http:// 或 https:// 开头";
    const std::string space = "API 接口地址不能包含空格";
    struct Case {
        std::string url, model;
        Json key;
        std::string text;
    } cases[] = {
        {"", "m", "sk-new", empty_url},
        {" \t ", "m", "sk-new", empty_url},
        {"///", "m", "sk-new", empty_url},
        {"https://", "m", "sk-new", scheme},
        {"HTTPS://x.example", "m", "sk-new", scheme},
        {"ftp://x.example", "m", "sk-new", scheme},
        {"x.example/v1", "m", "sk-new", scheme},
        {"https://a b/v1", "m", "sk-new", space},
        {"https://a\u3000b/v1", "m", "sk-new", space},
        {"https://a\u00a0b/v1", "m", "sk-new", space},
        {"https://x.example", " ", "sk-new", "请填写模型名称，例如 gpt-4o-mini 或 deepseek-chat"},
        {"https://x.example", repeat("模", 121), "sk-new", "模型名称过长"},
        {"https://x.example", "m", " " + repeat("k", 513) + " ", "API Key 过长"},
    };
    for (const auto &c : cases) {
        // Cutting at 12 bytes leaves four whole characters of the long 模 name, so the trace stays
        // valid UTF-8.
        SCOPED_TRACE(c.url + " | " + c.model.substr(0, 12));
        EXPECT_EQ(fails(*h, "save_ai_settings", settings(c.url, c.model, c.key)), c.text);
        // Nothing changed: neither the key nor the file.
        EXPECT_EQ(keyring_key(), "sk-old");
        EXPECT_EQ(ok(*h, "get_ai_settings")["baseUrl"], "https://keep.example/v1");
    }
    // At the edge: 120 characters of model, 512 of key (after trimming).
    std::string key512 = repeat("k", 512);
    // The 120 characters of 模 are 360 bytes, so this passes only if the limit counts characters.
    // The key is 514 bytes as sent and 512 once trimmed.
    Json view = ok(*h, "save_ai_settings",
                   settings("http://127.0.0.1:11434/v1", repeat("模", 120), " " + key512 + " "));
    EXPECT_EQ(view["model"], repeat("模", 120));
    EXPECT_EQ(keyring_key(), key512);
    // Wrong argument types are refused by the command surface.
    for (const Json &input :
         {Json{{"model", "m"}}, Json{{"baseUrl", "https://x"}, {"model", 5}},
          Json{{"baseUrl", "https://x"}, {"model", "m"}, {"clearApiKey", "yes"}},
          Json{{"baseUrl", "https://x"}, {"model", "m"}, {"apiKey", 7}}}) {
        SCOPED_TRACE(input.dump());
        // Compares the start of the message, because what follows depends on the field that was
        // refused.
        EXPECT_TRUE(fails(*h, "save_ai_settings", Json{{"input", input}})
                        .starts_with("invalid args `input` for command `save_ai_settings`"));
    }
    finish(*h);
}

// The steps run in one process and build on each other: the fifth needs the empty entry that the
// fourth leaves, and the sixth shows that a key can be stored again after clearing.
TEST_F(AiSettings, KeepingReplacingAndClearingTheKey) {
    auto h = start();
    ok(*h, "save_ai_settings", settings("https://x.example", "m", "sk-first"));
    // `stored` is what the keyring must hold after the step, not what the step sends.
    struct Step {
        Json key, clear;
        std::optional<std::string> stored;
    } steps[] = {
        {nullptr, nullptr, "sk-first"}, // absent: kept
        {"   ", false, "sk-first"},     // blank: kept
        {"sk-second", false, "sk-second"},
        {"sk-third", true, std::nullopt}, // clearing wins over a new key
        {nullptr, true, std::nullopt},    // clearing nothing is no error
        {"sk-fourth", nullptr, "sk-fourth"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.key.dump() + " " + s.clear.dump());
        // Built by hand because settings() would drop a null clearApiKey, and here the null has to
        // reach the command.
        Json input{{"baseUrl", "https://x.example"}, {"model", "m"}};
        if (!s.key.is_null())
            input["apiKey"] = s.key;
        input["clearApiKey"] = s.clear; // null reads as false
        Json view = ok(*h, "save_ai_settings", Json{{"input", input}});
        // The view's flag and the keyring's content are checked separately, so a flag that merely
        // echoes the input would be caught.
        EXPECT_EQ(view["hasApiKey"], s.stored.has_value());
        EXPECT_EQ(keyring_key(), s.stored);
    }
    std::string err = finish(*h);
    EXPECT_EQ(err, "");
}

// One process reads the file anew for each case, so this also fails if settings were kept in
// memory between calls.
TEST_F(AiSettings, HandEditedFiles) {
    const std::string unparsable = "无法解析 AI 设置：";
    const std::string unreadable = "无法读取 AI 设置：";
    // The rows show how lenient reading is. Blank text, U+3000 included, means defaults; an
    // unknown field is ignored; an array fills baseUrl and then model by position. A repeated
    // field, a null, a third array element or a byte order mark is a parse error, while a byte
    // that is not UTF-8 fails earlier, with the text for reading.
    struct Case {
        std::string bytes;
        std::optional<Json> view; // nullopt: fails with `prefix`
        std::string prefix = "";
    } cases[] = {
        {"", k_defaults},
        {" \n\t\u3000", k_defaults},
        {"{}", k_defaults},
        {R"({"model": "only-model", "other": [1]})", Json{{"baseUrl", "https://api.openai.com/v1"},
                                                          {"model", "only-model"},
                                                          {"hasApiKey", false}}},
        {R"(["http://a/v1"])",
         Json{{"baseUrl", "http://a/v1"}, {"model", "gpt-4o-mini"}, {"hasApiKey", false}}},
        {R"(["http://a/v1", "m2"])",
         Json{{"baseUrl", "http://a/v1"}, {"model", "m2"}, {"hasApiKey", false}}},
        // Stored values are used as they are, unchecked.
        {R"({"baseUrl": " not a url/ ", "model": ""})",
         Json{{"baseUrl", " not a url/ "}, {"model", ""}, {"hasApiKey", false}}},
        {R"({"baseUrl": "a", "baseUrl": "b"})", std::nullopt, unparsable},
        {R"(["a", "b", "c"])", std::nullopt, unparsable},
        {R"({"baseUrl": 5})", std::nullopt, unparsable},
        {R"({"model": null})", std::nullopt, unparsable},
        {R"("text")", std::nullopt, unparsable},
        {R"({"model": "m"} x)", std::nullopt, unparsable},
        {"{\"model\": \"m\"", std::nullopt, unparsable},
        {"\xEF\xBB\xBF{}", std::nullopt, unparsable},
        {"{\"model\": \"\xff\"}", std::nullopt, unreadable},
    };
    auto h = start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        put(c.bytes);
        // Uses call() because a case may go either way; ok() and fails() each expect one outcome.
        Answer a = h->call("get_ai_settings");
        if (c.view) {
            EXPECT_TRUE(a.ok) << a.error;
            EXPECT_EQ(a.value.dump(), c.view->dump());
        } else {
            EXPECT_FALSE(a.ok);
            EXPECT_TRUE(a.error.starts_with(c.prefix)) << a.error;
        }
    }
    // A parse error names the line and column.
    put("{\n  \"model\": \"m\",\n  \"model\": \"n\"\n}");
    // The second "model" stands on the third line of the text, after the brace and the first
    // "model".
    EXPECT_NE(fails(*h, "get_ai_settings", Json::object()).find("line 3"), std::string::npos);
    // A folder in the file's place is unreadable, not empty.
    std::filesystem::remove(m_dir / "ai-settings.json");
    // The regular file from the last put() has to go first, or no folder could be made under its
    // name.
    std::filesystem::create_directories(m_dir / "ai-settings.json");
    EXPECT_TRUE(fails(*h, "get_ai_settings", Json::object()).starts_with(unreadable));
    std::filesystem::remove(m_dir / "ai-settings.json");
    finish(*h);
}

TEST_F(AiSettings, SavingOverABrokenFileKeepsItAside) {
    put("{\"baseUrl\": \"https://mine.example/v1\", broken");
    auto h = start();
    EXPECT_TRUE(fails(*h, "get_ai_settings", Json::object()).starts_with("无法解析 AI 设置："));
    // The save goes through although the read just failed, so a user with a broken file can repair
    // it from the program.
    ok(*h, "save_ai_settings", settings("https://new.example/v1", "m"));
    EXPECT_EQ(ok(*h, "get_ai_settings")["baseUrl"], "https://new.example/v1");
    std::vector<std::string> aside;
    for (const auto &e : std::filesystem::directory_iterator(m_dir)) {
        std::string name = e.path().filename();
        // The rest of the name is left open; the test relies on the prefix, the count and the
        // bytes.
        if (name.starts_with("ai-settings.json.unreadable-"))
            aside.push_back(name);
    }
    // Exactly one copy: neither the failed read before the save nor the good read after it may add
    // another. An assertion, since aside[0] is used next.
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(m_dir / aside[0]);
    std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kept, "{\"baseUrl\": \"https://mine.example/v1\", broken");
    finish(*h);
}

TEST_F(AiSettings, UnavailableDataFolderAfterTheKeyIsStored) {
    // A plain file where the data folder should be: the key step runs, the file step fails
    // with the data folder's own text.
    std::filesystem::create_directories(m_dir.parent_path());
    // Creates the parent alone beforehand, so that m_dir itself can be a file and making the
    // folder must fail.
    std::ofstream(m_dir) << "not a folder";
    auto h = start();
    std::string text = fails(*h, "save_ai_settings", settings("https://y.example", "m", "sk-kept"));
    EXPECT_TRUE(text.starts_with("无法创建应用数据目录 ")) << text;
    // Fixes the order of a save: the key goes first and is not taken back when the file step
    // fails.
    EXPECT_EQ(keyring_key(), "sk-kept");
    EXPECT_TRUE(fails(*h, "get_ai_settings", Json::object()).starts_with("无法创建应用数据目录 "));
    finish(*h);
    std::filesystem::remove(m_dir);
}

TEST_F(AiSettings, AFileThatCannotBeWrittenGivesTheSystemsText) {
    // A folder where the file should be: the system's text follows the prefix once, with no
    // second prefix and no path.
    std::filesystem::create_directories(m_dir / "ai-settings.json");
    auto h = start();
    // Compared whole rather than by its start, since a path or a second prefix would otherwise
    // slip through.
    EXPECT_EQ(fails(*h, "save_ai_settings", settings("https://y.example", "m", "sk-kept")),
              "无法保存 AI 设置：Is a directory");
    EXPECT_EQ(keyring_key(), "sk-kept");
    finish(*h);
}

} // namespace
} // namespace vaxel::testing_ai
