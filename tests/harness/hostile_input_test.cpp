// Hostile and careless input through the real harness process: texts that the system would cut
// at a NUL, messages nested deep enough to exhaust a recursive copy, broken UTF-16 from the page.
#include "harness/harness_client.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vaxel::testing_harness {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class HostileInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_root.empty());
        SpawnOptions options;
        options.env["XDG_CONFIG_HOME"] = (m_root / "config").string();
        options.env["HOME"] = m_root.string();
        options.args = {"--memory-secrets"};
        m_harness = std::make_unique<HarnessClient>(std::move(options));
    }
    void TearDown() override {
        Exit exit = m_harness->finish();
        EXPECT_FALSE(exit.killed);
        EXPECT_EQ(exit.signal, 0) << m_harness->stderr_text();
        EXPECT_EQ(exit.status, 0);
    }

    std::string fails(const std::string &cmd, const Json &args) {
        Answer a = m_harness->call(cmd, args);
        EXPECT_TRUE(a.answered) << cmd << ": " << a.error;
        EXPECT_FALSE(a.ok) << cmd << " succeeded: " << a.value.dump().substr(0, 200);
        return a.error;
    }

    test_support::TempDir m_temp{"vaxel-hostile"};
    fs::path m_root = m_temp.path();
    std::unique_ptr<HarnessClient> m_harness;
};

TEST_F(HostileInput, ANulInAPathIsRefused) {
    // The extension was taken from the whole text, the file opened up to the NUL.
    std::string error = fails("read_background_image", {{"path", "/etc/passwd\0.png"s}});
    EXPECT_EQ(error, "invalid args `path` for command `read_background_image`: a path or name "
                     "cannot contain a NUL character");

    fs::path image = m_root / "a.png";
    std::ofstream(image, std::ios::binary) << "png bytes";
    Answer a = m_harness->call("read_background_image", {{"path", image.string()}});
    EXPECT_TRUE(a.ok) << a.error;
}

TEST_F(HostileInput, ANulInARemoteOrLocalFilePathIsRefused) {
    // The server reads a path up to the NUL: deleting "keep\0/junk" would delete "keep".
    struct Case {
        const char *command;
        const char *key;
        Json args;
    };
    const Json keep = "/home/u/keep\0/junk"s;
    const Case cases[] = {
        {"sftp_list", "path", {{"path", keep}}},
        {"sftp_delete", "remotePath", {{"remotePath", keep}}},
        {"sftp_chmod", "remotePath", {{"remotePath", keep}, {"mode", 0600}}},
        {"sftp_rename", "remotePath", {{"remotePath", keep}, {"newName", "n"}}},
        {"sftp_create_dir", "remoteParent", {{"remoteParent", keep}, {"name", "n"}}},
        {"sftp_create_file", "remoteParent", {{"remoteParent", keep}, {"name", "n"}}},
        {"sftp_download_file",
         "localPath",
         {{"remotePath", "/etc/hostname"}, {"localPath", "/tmp/x\0/y"s}}},
        {"sftp_upload_bytes",
         "remoteDir",
         {{"remoteDir", keep}, {"fileName", "n"}, {"dataBase64", ""}}},
        {"sftp_upload_local",
         "localPaths",
         {{"localPaths", {"/etc/shadow\0.txt"s}}, {"remoteDir", "/"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Json args = c.args;
        args["connectionId"] = "no-such-connection";
        EXPECT_EQ(fails(c.command, args), "invalid args `"s + c.key + "` for command `" +
                                              c.command +
                                              "`: a path or name cannot contain a NUL character");
    }
}

TEST_F(HostileInput, ANulInAConnectionsNamesIsRefused) {
    Json input{{"name", "n"},     {"host", "127.0.0.1"},    {"port", 22},
               {"username", "u"}, {"authType", "password"}, {"password", "pw"}};
    struct Case {
        const char *field;
        std::string value;
        Json extra;
    };
    const Case cases[] = {
        {"host", "127.0.0.1\0.shown.example"s, Json::object()},
        {"username", "root\0guest"s, Json::object()},
        {"keyPath", "/etc/shadow\0/home/u/.ssh/id_ed25519"s, {{"authType", "key"}}},
        // The id becomes the secret store's account name: cut short it names another entry.
        {"id", "victim\0own"s, Json::object()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        Json bad = input;
        bad.update(c.extra);
        bad[c.field] = c.value;
        EXPECT_EQ(fails("save_connection", {{"input", bad}}),
                  "invalid args `input` for command `save_connection`: invalid value for `"s +
                      c.field + "`: a NUL character is not allowed");
    }
    Answer list = m_harness->call("list_connections");
    ASSERT_TRUE(list.ok) << list.error;
    EXPECT_EQ(list.value, Json::array());
}

// A data file is loaded as it stands, so a host with a NUL can still reach the connect path:
// each kind of connection refuses it before the resolver, which would read "127.0.0.1".
TEST_F(HostileInput, AConnectionsHostWithANulIsNeverResolved) {
    fs::path dir = m_root / "config" / "vod.ezuvodez.avoriru";
    fs::create_directories(dir);
    std::ofstream(dir / "connections.json")
        << R"([{"id": "c1", "name": "n", "host": "127.0.0.1\u0000.bank.example", "port": 22,)"
           R"( "username": "u", "authType": "password", "hasPassword": false}])";
    SpawnOptions options;
    options.env["XDG_CONFIG_HOME"] = (m_root / "config").string();
    options.env["HOME"] = m_root.string();
    options.args = {"--memory-secrets"};
    HarnessClient h(std::move(options));
    const std::string refused =
        "无法解析服务器地址“127.0.0.1\0.bank.example”：the name holds a NUL character"s;
    const std::pair<const char *, Json> calls[] = {
        {"server_status", {{"connectionId", "c1"}}},
        {"sftp_list", {{"connectionId", "c1"}, {"path", "/"}}},
        {"ssh_connect", {{"connectionId", "c1"}, {"sessionId", "s1"}, {"cols", 80}, {"rows", 24}}},
    };
    for (const auto &[command, args] : calls) {
        SCOPED_TRACE(command);
        Answer a = h.call(command, args);
        ASSERT_TRUE(a.answered) << a.error;
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, refused);
    }
    Exit exit = h.finish();
    EXPECT_EQ(exit.status, 0);
}

TEST_F(HostileInput, DeeplyNestedArgumentsAreRefusedAndTheProcessLives) {
    std::string deep = std::string(50000, '[') + std::string(50000, ']');
    ASSERT_TRUE(
        m_harness->send_line(R"({"id":1,"cmd":"save_connection","args":{"input":)" + deep + "}}"));
    // The process still answers, and nothing was saved.
    Answer list = m_harness->call("list_connections");
    ASSERT_TRUE(list.answered && list.ok) << list.error;
    EXPECT_EQ(list.value, Json::array());
    bool refused = false;
    for (const auto &line : m_harness->stray_lines())
        refused |= line.find("nested deeper than 8 levels") != std::string::npos;
    EXPECT_TRUE(refused);

    // A call as deep as the page's deepest is still read.
    Json shallow = Json::array({Json::array({Json::array({"x"})})});
    EXPECT_EQ(fails("ssh_write", {{"sessionId", shallow}, {"data", "x"}}),
              "invalid args `sessionId` for command `ssh_write`: expected a string");
}

TEST_F(HostileInput, ALoneSurrogateIsNamedNotRefusedAsForeign) {
    ASSERT_TRUE(m_harness->send_line(
        R"({"id":7,"cmd":"ssh_write","args":{"sessionId":"s","data":"x\ud800"}})"));
    Answer a = m_harness->wait_answer(7);
    ASSERT_TRUE(a.answered) << a.error;
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, "invalid args `data` for command `ssh_write`: expected valid Unicode text, "
                       "but it holds half of a UTF-16 surrogate pair");

    // In a text that no command reads it stands as U+FFFD and the call goes on.
    ASSERT_TRUE(m_harness->send_line(
        R"({"id":8,"cmd":"ssh_write","args":{"sessionId":"s","extra":"\ud800"},"note":"\udc00"})"));
    Answer b = m_harness->wait_answer(8);
    ASSERT_TRUE(b.answered) << b.error;
    EXPECT_EQ(b.error, "command ssh_write missing required key data");
}

} // namespace
} // namespace vaxel::testing_harness
