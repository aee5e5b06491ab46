// The saved-data commands through the real harness process: its own data folder, its start-up
// load, its stderr, and gnome-keyring's Secret Service (the keyring fixture) as its secret store.
#include "harness/harness_client.h"
#include "support/harness_calls.h"
#include "support/keyring.h"
#include "support/temp_dir.h"
#include "support/unique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace vaxel::testing_harness {
namespace {

namespace fs = std::filesystem;

// These texts are compared with the harness's output byte for byte. The first opens the log line
// of a failed start-up load, the second opens the error of a call that cannot reach the secret
// store, and the store's own words follow it.
const std::string k_load_failed = "[vaxel-ssh] 启动时加载本地数据失败：";
const std::string k_store_unreachable = "无法访问系统凭据存储：";

using test_support::fails;
using test_support::finish;
using test_support::ok;
using test_support::unique_suffix;

class HarnessState : public testing::Test {
protected:
    // Creates just the home folder. m_dir is left for the harness to make, which StartUpLoadCases
    // checks. The path has to match the one the harness derives from XDG_CONFIG_HOME, or get would
    // look in the wrong place.
    void SetUp() override {
        ASSERT_FALSE(m_root.empty());
        fs::create_directories(m_root / "home");
        m_dir = m_root / "config" / "vod.ezuvodez.avoriru";
    }
    // A fresh harness process on this test's data folder, with the real secret store.
    std::unique_ptr<HarnessClient> start(SpawnOptions options = {},
                                         std::string program = harness_path()) {
        // Both variables are set after the caller's options and override them, so a test cannot
        // reach the real user's data by leaving them out. options is a copy, so a caller can start
        // several processes from one set.
        options.env["XDG_CONFIG_HOME"] = (m_root / "config").string();
        options.env["HOME"] = (m_root / "home").string();
        return std::make_unique<HarnessClient>(std::move(options), std::move(program));
    }
    void put(const std::string &name, const std::string &bytes) {
        test_support::write_bytes(m_dir / name, bytes);
    }
    std::optional<std::string> get(const std::string &name) const {
        return test_support::read_bytes(m_dir / name);
    }
    std::vector<std::string> names_in_dir() const {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(m_dir))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string path_of(const std::string &name) const { return (m_dir / name).string(); }

    // m_temp has to be declared before m_root, because members are initialised in declaration
    // order and m_root reads its path.
    test_support::TempDir m_temp{"vaxel-harness"};
    fs::path m_root = m_temp.path();
    fs::path m_dir;
};

using test_support::keyring_secret;

// A valid key connection without a passphrase, so saving it leaves no secret to clean up. These
// tests save, list, copy, move and delete but never connect, so neither the host nor the key file
// has to exist.
Json key_input(const std::string &id) {
    return Json{{"id", id},        {"name", "k"},       {"host", "h.example"}, {"port", 22},
                {"username", "u"}, {"authType", "key"}, {"keyPath", "/k"}};
}
Json password_input(const std::string &id, const std::string &password) {
    return Json{{"id", id},
                {"name", "p"},
                {"host", "h.example"},
                {"port", 22},
                {"username", "u"},
                {"authType", "password"},
                {"password", password}};
}
// The save commands expect their record under the key input, while the other commands take their
// arguments at the top level.
Json wrap(Json input) {
    return Json{{"input", std::move(input)}};
}

TEST_F(HarnessState, EveryCommandsMainPath) {
    // Three bytes encode to exactly four base64 characters without padding, so the expected text
    // further down is aGkh.
    std::ofstream(m_root / "a.png", std::ios::binary) << "hi!";
    std::string password = "pw " + unique_suffix();
    Json copy;
    {
        auto h = start();
        EXPECT_EQ(ok(*h, "list_connections"), Json::array());
        EXPECT_EQ(ok(*h, "list_folders"), Json::array());
        Json folder = ok(*h, "save_folder", wrap({{"name", "Work"}, {"color", "sky"}}));
        // 36 is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
        EXPECT_EQ(folder["id"].get<std::string>().size(), 36u);
        EXPECT_EQ(ok(*h, "list_folders"), Json::array({folder}));

        // The id sent is blank. The test goes on with the id from the answer, which also names the
        // keyring entry as id:password.
        Json in = password_input(" ", password);
        in["folderId"] = folder["id"];
        Json saved = ok(*h, "save_connection", wrap(in));
        std::string id = saved["id"];
        EXPECT_EQ(saved["hasPassword"], true);
        EXPECT_EQ(saved["folderId"], folder["id"]);
        EXPECT_EQ(keyring_secret(id + ":password"), password);

        copy = ok(*h, "duplicate_connection", Json{{"id", id}});
        EXPECT_EQ(copy["name"], "p_复制");
        EXPECT_EQ(copy["hasPassword"], true);
        // Leaving out folderId moves the connection out of its folder, so the answer carries null.
        Json moved = ok(*h, "move_connection", Json{{"connectionId", copy["id"]}});
        EXPECT_EQ(moved["folderId"], nullptr);
        // Not a strict comparison, because both calls can fall on the same clock reading.
        EXPECT_GE(moved["updatedAt"], copy["updatedAt"]);
        // The move changed the record, so the later comparisons, including the one in the second
        // process, need this newer value.
        copy = moved;
        EXPECT_EQ(ok(*h, "list_connections"), Json::array({saved, copy}));

        EXPECT_EQ(ok(*h, "delete_connection", Json{{"id", id}}), nullptr);
        EXPECT_EQ(keyring_secret(id + ":password"), std::nullopt);
        EXPECT_EQ(ok(*h, "delete_folder", Json{{"id", folder["id"]}}), nullptr);
        EXPECT_EQ(ok(*h, "list_folders"), Json::array());

        // The harness has no window, so the icon command refuses the way a non-window page is.
        EXPECT_EQ(fails(*h, "set_app_icon", Json{{"mood", "love"}}),
                  "current webview is not a WebviewWindow");
        EXPECT_EQ(ok(*h, "read_background_image", Json{{"path", (m_root / "a.png").string()}}),
                  "data:image/png;base64,aGkh");
        EXPECT_EQ(finish(*h), "");
    }
    // A second process loads what the first one wrote.
    auto h = start();
    EXPECT_EQ(ok(*h, "list_connections"), Json::array({copy}));
    EXPECT_EQ(ok(*h, "list_folders"), Json::array());
    // Secrets live in the keyring, not in the temporary folder, so the copy has to be deleted
    // through the harness to take its password along.
    ok(*h, "delete_connection", Json{{"id", copy["id"]}});
    EXPECT_EQ(finish(*h), "");
    EXPECT_EQ(keyring_secret(copy["id"].get<std::string>() + ":password"), std::nullopt);
}

TEST_F(HarnessState, ErrorTextsInCheckOrder) {
    auto h = start();
    // The only folder id is the lower-case f1 and the only connection id is c1. The cases below
    // use F1, C1 and c1 with a trailing space to show that ids must match exactly.
    ok(*h, "save_folder", wrap({{"id", "f1"}, {"name", "ΟΔΟΣ"}}));
    ok(*h, "save_connection", wrap(key_input("c1")));
    // Snapshots of both files, compared again at the end to show that none of the refused calls
    // wrote anything.
    std::optional<std::string> connections = get("connections.json");
    std::optional<std::string> folders = get("folders.json");
    // 41 characters of 3 bytes each, 123 bytes in all. It is one over the limit of 40, which
    // counts characters and not bytes.
    std::string forty_one;
    for (int i = 0; i < 41; ++i)
        forty_one += "文";

    // Starts from a valid password connection and overwrites the patched fields, so whatever is
    // wrong in a case comes from its patch.
    auto save = [](Json patch) {
        Json in = password_input("", "pw");
        for (const auto &[k, v] : patch.items())
            in[k] = v;
        return wrap(in);
    };
    struct Case {
        std::string cmd;
        Json args;
        std::string text;
    };
    // Most cases carry several faults at once, and the expected text shows which check comes
    // first. For a connection the order is host, port, user name, folder, then password. Port 0 is
    // a readable value that a later rule refuses, while 70000 already fails when the arguments are
    // read. For a move the folder is checked before the connection, and a blank folderId counts as
    // no folder, so that case reaches the connection check.
    const Case cases[] = {
        {"save_connection", save({{"host", " \u00a0"}, {"port", 0}, {"username", ""}}),
         "请填写服务器地址"},
        {"save_connection", save({{"host", "a b"}, {"port", 0}}), "服务器地址不能包含空格"},
        {"save_connection", save({{"port", 0}, {"username", ""}}), "端口必须在 1 到 65535 之间"},
        {"save_connection", save({{"username", "ro ot"}, {"folderId", "F1"}}),
         "用户名不能包含空格"},
        {"save_connection", save({{"folderId", "F1"}, {"password", ""}}),
         "所选文件夹不存在或已被删除"},
        {"save_connection", save({{"password", ""}}), "请输入 SSH 密码"},
        {"save_connection", save({{"authType", "key"}, {"keyPath", "  "}}),
         "请选择或填写私钥文件路径"},
        {"save_connection", save({{"port", 70000}}),
         "invalid args `input` for command `save_connection`: invalid value for `port`: expected "
         "an integer 0 to 65535"},
        {"save_connection", Json::object(), "command save_connection missing required key input"},
        {"save_folder", wrap({{"name", " \u3000 "}, {"color", "bad"}}), "请填写文件夹名称"},
        {"save_folder", wrap({{"name", forty_one}, {"color", "bad"}}),
         "文件夹名称不能超过 40 个字符"},
        {"save_folder", wrap({{"name", "a\tb"}, {"color", "bad"}}), "文件夹名称包含无效字符"},
        {"save_folder", wrap({{"name", "οδος"}, {"color", "#12345g"}}), "不支持的文件夹颜色"},
        // Full lower-casing turns the closing capital sigma into the final sigma.
        {"save_folder", wrap({{"name", " οδος "}}), "已存在名为“οδος”的文件夹"},
        {"delete_connection", Json{{"id", "C1"}}, "连接不存在或已被删除"},
        {"delete_connection", Json::object(), "command delete_connection missing required key id"},
        {"duplicate_connection", Json{{"id", "c1 "}}, "连接不存在或已被删除"},
        {"move_connection", Json{{"connectionId", "nope"}, {"folderId", "F1"}},
         "目标文件夹不存在或已被删除"},
        {"move_connection", Json{{"connectionId", "nope"}, {"folderId", " "}},
         "连接不存在或已被删除"},
        {"delete_folder", Json{{"id", "F1"}}, "文件夹不存在或已被删除"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cmd + " " + c.args.dump());
        EXPECT_EQ(fails(*h, c.cmd, c.args), c.text);
    }
    // The refused calls must leave the lists in memory alone as well as the files.
    EXPECT_EQ(ok(*h, "list_connections").size(), 1u);
    EXPECT_EQ(ok(*h, "list_folders").size(), 1u);
    EXPECT_EQ(finish(*h), "");
    EXPECT_EQ(get("connections.json"), connections);
    EXPECT_EQ(get("folders.json"), folders);
}

TEST_F(HarnessState, FilesAreWrittenByteForByte) {
    auto h = start();
    // The name loses its outer spaces but keeps its inner quotes, and the colour keeps its mixed
    // case. The expected file text below depends on both.
    Json folder = ok(*h, "save_folder",
                     wrap({{"id", "f-1"}, {"name", " 工作 \"q\" "}, {"color", "#A0b1C2"}}));
    Json in = key_input("id-1");
    in["name"] = "名前\\";
    // The saved path has neither the outer spaces nor the surrounding quotes, and the tilde stays
    // unexpanded. The folder id on the next line is trimmed too.
    in["keyPath"] = " \"~/.ssh/id_ed25519\" ";
    in["folderId"] = " f-1 ";
    Json saved = ok(*h, "save_connection", wrap(in));

    // The times differ on each run, so they are taken from the answers. The rest is fixed:
    // two-space indents, this key order and no line feed at the end.
    std::string expected_folders =
        "[\n  {\n    \"id\": \"f-1\",\n    \"name\": \"工作 \\\"q\\\"\",\n"
        "    \"color\": \"#A0b1C2\",\n    \"createdAt\": " +
        folder["createdAt"].dump() + ",\n    \"updatedAt\": " + folder["updatedAt"].dump() +
        "\n  }\n]";
    std::string expected_connections =
        "[\n  {\n    \"id\": \"id-1\",\n    \"name\": \"名前\\\\\",\n"
        "    \"host\": \"h.example\",\n    \"port\": 22,\n    \"username\": \"u\",\n"
        "    \"authType\": \"key\",\n    \"keyPath\": \"~/.ssh/id_ed25519\",\n"
        "    \"folderId\": \"f-1\",\n    \"hasPassword\": false,\n    \"hasPassphrase\": false,\n"
        "    \"createdAt\": " +
        saved["createdAt"].dump() + ",\n    \"updatedAt\": " + saved["updatedAt"].dump() +
        "\n  }\n]";
    EXPECT_EQ(get("folders.json"), expected_folders);
    EXPECT_EQ(get("connections.json"), expected_connections);
    // Owner read and write is mode 0600 for the files, and owner_all is 0700 for the folder.
    // Masking with perms::all drops the set-id and sticky bits before the comparison.
    const auto private_file = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(m_dir / "connections.json").permissions() & fs::perms::all, private_file);
    EXPECT_EQ(fs::status(m_dir / "folders.json").permissions() & fs::perms::all, private_file);
    EXPECT_EQ(fs::status(m_dir).permissions() & fs::perms::all, fs::perms::owner_all);

    ok(*h, "delete_folder", Json{{"id", "f-1"}});
    EXPECT_EQ(get("folders.json"), "[]");
    // Deleting a folder rewrites the connections file too: the connection stays and its reference
    // becomes null.
    EXPECT_NE(get("connections.json")->find("\"folderId\": null,"), std::string::npos);
    ok(*h, "delete_connection", Json{{"id", "id-1"}});
    EXPECT_EQ(get("connections.json"), "[]");
    EXPECT_EQ(finish(*h), "");
    // Rewritten in place: no temporary or moved-aside file is left behind.
    EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"connections.json", "folders.json"}));
}

TEST_F(HarnessState, DuplicateCopiesSecretsIntoTheKeyring) {
    // Other tests use the same keyring, so a unique id keeps their entries apart.
    std::string id = "dup-" + unique_suffix();
    auto h = start();
    Json in = key_input(id);
    in["passphrase"] = " phrase ";
    ok(*h, "save_connection", wrap(in));
    // A second save under the same id switches to password login without dropping the stored
    // passphrase. The source then has both secrets, which the copy must receive with their outer
    // spaces intact.
    ok(*h, "save_connection", wrap(password_input(id, " p w ")));
    Json copy = ok(*h, "duplicate_connection", Json{{"id", id}});
    std::string copy_id = copy["id"];
    EXPECT_EQ(copy["hasPassword"], true);
    EXPECT_EQ(copy["hasPassphrase"], true);
    EXPECT_EQ(keyring_secret(copy_id + ":password"), " p w ");
    EXPECT_EQ(keyring_secret(copy_id + ":passphrase"), " phrase ");
    EXPECT_EQ(keyring_secret(id + ":password"), " p w ");

    // A source whose secrets are gone from the keyring gives a copy without flags.
    std::string bare = "bare-" + unique_suffix();
    Json bare_in = key_input(bare);
    bare_in["passphrase"] = "x";
    ok(*h, "save_connection", wrap(bare_in));
    // Removes the entry behind the harness's back, so the saved record still claims a passphrase
    // that the keyring no longer has.
    RunResult cleared = run_program({"secret-tool", "clear", "service", "vod.ezuvodez.avoriru",
                                     "account", bare + ":passphrase"});
    ASSERT_EQ(cleared.exit.status, 0) << cleared.err;
    Json bare_copy = ok(*h, "duplicate_connection", Json{{"id", bare}});
    // The flags of a copy follow the secrets actually found, not the flags of its source.
    EXPECT_EQ(bare_copy["hasPassword"], false);
    EXPECT_EQ(bare_copy["hasPassphrase"], false);

    // Removes the sources and the copies, so no secret of this test stays in the keyring.
    for (const auto &gone : {id, copy_id, bare, bare_copy["id"].get<std::string>()})
        ok(*h, "delete_connection", Json{{"id", gone}});
    EXPECT_EQ(finish(*h), "");
}

TEST_F(HarnessState, DeleteRemovesSecretsFromTheKeyring) {
    std::string id = "del-" + unique_suffix();
    // A second connection whose password must survive the first deletion, which shows that
    // deleting clears by id and not the whole service.
    std::string other = "keep-" + unique_suffix();
    auto h = start();
    Json in = key_input(id);
    in["passphrase"] = "phrase";
    ok(*h, "save_connection", wrap(in));
    ok(*h, "save_connection", wrap(password_input(id, "pw")));
    ok(*h, "save_connection", wrap(password_input(other, "other pw")));
    // Asserted before the deletion, because otherwise the later checks for missing secrets would
    // pass even if nothing had been stored.
    ASSERT_EQ(keyring_secret(id + ":password"), "pw");
    ASSERT_EQ(keyring_secret(id + ":passphrase"), "phrase");

    EXPECT_EQ(ok(*h, "delete_connection", Json{{"id", id}}), nullptr);
    EXPECT_EQ(keyring_secret(id + ":password"), std::nullopt);
    EXPECT_EQ(keyring_secret(id + ":passphrase"), std::nullopt);
    EXPECT_EQ(keyring_secret(other + ":password"), "other pw");
    // Deleting a connection that never had secrets finds nothing to clear and logs nothing.
    ok(*h, "save_connection", wrap(key_input(id)));
    ok(*h, "delete_connection", Json{{"id", id}});
    ok(*h, "delete_connection", Json{{"id", other}});
    EXPECT_EQ(keyring_secret(other + ":password"), std::nullopt);
    EXPECT_EQ(ok(*h, "list_connections"), Json::array());
    EXPECT_EQ(finish(*h), "");
    EXPECT_EQ(get("connections.json"), "[]");
}

// Refers to folder f1, which k_folder below defines. Loaded together they need no repair.
const std::string k_conn =
    R"({"id":"c1","name":"n","host":"h","port":22,"username":"u","authType":"password","folderId":"f1"})";
const std::string k_folder = R"({"id":"f1","name":"F","color":"mint"})";

TEST_F(HarnessState, StartUpLoadCases) {
    struct Case {
        const char *what;
        std::string connections, folders, known_hosts; // "-": no such file
        std::string failing_file;                      // empty: the load succeeds
        std::string failure;                           // the failure text before the path
        std::string detail;                            // part of the reader's text after it
        std::size_t connection_count, folder_count;
    };
    const std::string folders = "[" + k_folder + "]";
    // Loading goes through connections, folders and known hosts and stops at the first failure,
    // and the counts show how far it came. Broken connections give 0 and 0 although the folders
    // are good, a folder without a colour gives 1 and 0, and bad known hosts give 1 and 1. A file
    // holding only white space, the ideographic space included, loads as empty and is no failure.
    const Case cases[] = {
        {"no files", "-", "-", "-", "", "", "", 0, 0},
        {"blank connections file", " \n\t\r\n\u3000", folders, "-", "", "", "", 0, 1},
        {"byte-order mark", "\xEF\xBB\xBF[" + k_conn + "]", folders, "-", "connections.json",
         "无法解析数据文件", "byte order mark", 0, 0},
        {"duplicate key",
         R"([{"id":"a","id":"b","name":"n","host":"h","port":22,"username":"u","authType":"key"}])",
         folders, "-", "connections.json", "无法解析数据文件", "duplicate key \"id\"", 0, 0},
        {"missing host", R"([{"id":"a","name":"n","port":22,"username":"u","authType":"key"}])",
         folders, "-", "connections.json", "无法解析数据文件", "host", 0, 0},
        {"bad UTF-8", "[\"\xC3\x28\"]", folders, "-", "connections.json", "无法读取数据文件",
         "UTF-8", 0, 0},
        {"unknown keys ignored",
         R"([{"id":"c1","name":"n","host":"h","port":22,"username":"u","authType":"key","x":{}}])",
         R"([{"id":"f1","name":"F","color":"mint","legacy":true}])", "-", "", "", "", 1, 1},
        {"folders without color", "[" + k_conn + "]", R"([{"id":"f1","name":"F"}])", "-",
         "folders.json", "无法解析数据文件", "color", 1, 0},
        {"bad known hosts", "[" + k_conn + "]", folders, "{\"k\": 1}", "known_hosts.json",
         "无法解析数据文件", "\"k\"", 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so each starts without the folder. In the case with no
        // files the harness has to create it.
        fs::remove_all(m_dir);
        const std::pair<const char *, const std::string *> files[] = {
            {"connections.json", &c.connections},
            {"folders.json", &c.folders},
            {"known_hosts.json", &c.known_hosts}};
        for (const auto &[name, text] : files) {
            if (*text != "-")
                put(name, *text);
        }
        auto h = start();
        Json connections = ok(*h, "list_connections");
        Json loaded_folders = ok(*h, "list_folders");
        std::string log = finish(*h);
        EXPECT_TRUE(fs::is_directory(m_dir));
        EXPECT_EQ(connections.size(), c.connection_count);
        EXPECT_EQ(loaded_folders.size(), c.folder_count);
        if (c.failing_file.empty()) {
            EXPECT_EQ(log, "");
        } else {
            // The log must begin with the whole prefix, the failure text and the path. The detail
            // is then searched for after that head, so a match inside the path, such as host, does
            // not count.
            std::string head = k_load_failed + c.failure + " " + path_of(c.failing_file) + "：";
            EXPECT_EQ(log.rfind(head, 0), 0u) << log;
            EXPECT_NE(log.find(c.detail, head.size()), std::string::npos) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_EQ(log.back(), '\n');
        }
        // A failure at folders.json skips the repair, so the reference is still shown.
        if (c.failing_file == "folders.json") {
            EXPECT_EQ(connections[0]["folderId"], "f1");
        }
        // Loading writes nothing.
        for (const auto &[name, text] : files)
            EXPECT_EQ(get(name).value_or("-"), *text) << name;
    }
}

TEST_F(HarnessState, FolderRepairStaysInMemoryUntilTheNextWrite) {
    // c2 names the existing folder f1. c3 names F1, which matches no folder because ids are
    // case-sensitive, so c3 alone is repaired.
    const std::string text =
        R"([{"id":"c2","name":"n","host":"h","port":22,"username":"u","authType":"key","folderId":"f1","updatedAt":7},)"
        R"({"id":"c3","name":"n","host":"h","port":22,"username":"u","authType":"key","folderId":"F1","updatedAt":9}])";
    put("connections.json", text);
    put("folders.json", "[" + k_folder + "]");
    {
        auto h = start();
        Json list = ok(*h, "list_connections");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]["folderId"], "f1");
        EXPECT_EQ(list[1]["folderId"], nullptr);
        // The repair clears the reference without touching updatedAt: the 9 from the file stays.
        EXPECT_EQ(list[1]["updatedAt"], 9);
        EXPECT_EQ(finish(*h), "");
    }
    EXPECT_EQ(get("connections.json"), text);

    auto h = start();
    // Saving an unrelated connection writes the whole list, and this is when the repaired
    // reference of c3 reaches the disk.
    ok(*h, "save_connection", wrap(key_input("c4")));
    EXPECT_EQ(finish(*h), "");
    std::string written = *get("connections.json");
    EXPECT_NE(written.find("\"id\": \"c2\",\n    \"name\": \"n\",\n    \"host\": \"h\",\n"
                           "    \"port\": 22,\n    \"username\": \"u\",\n"
                           "    \"authType\": \"key\",\n    \"keyPath\": null,\n"
                           "    \"folderId\": \"f1\""),
              std::string::npos)
        << written;
    // The null reference and the 9 belong to c3. Keys that were absent from its input are written
    // with defaults: false for both flags and 0 for createdAt.
    EXPECT_NE(written.find("\"folderId\": null,\n    \"hasPassword\": false,\n"
                           "    \"hasPassphrase\": false,\n    \"createdAt\": 0,\n"
                           "    \"updatedAt\": 9\n"),
              std::string::npos)
        << written;
}

TEST_F(HarnessState, FailedLoadKeepsTheOldFileAside) {
    // Only the connections file is broken. The folders file is good but is skipped after the
    // failure, so the harness starts with neither in memory.
    const std::string bad = "[{\"id\": broken";
    const std::string old_folders = "[" + k_folder + "]";
    put("connections.json", bad);
    put("folders.json", old_folders);
    {
        auto h = start();
        EXPECT_EQ(ok(*h, "list_folders"), Json::array()); // skipped after the failure
        // Writing straight over folders.json would lose folders that were never loaded, so the old
        // file is moved aside first even though its content was valid.
        ok(*h, "save_folder", wrap({{"name", "New"}}));
        ok(*h, "save_connection", wrap(key_input("c1")));
        // The second save of connections must not move the file aside again, since it now holds
        // what this process wrote. The count of 4 names below depends on that.
        ok(*h, "save_connection", wrap(key_input("c2")));
        std::string log = finish(*h);
        EXPECT_EQ(log.rfind(k_load_failed + "无法解析数据文件 " + path_of("connections.json"), 0),
                  0u)
            << log;
    }
    // The names are sorted, and a name comes before longer names that start with it, so each
    // moved-aside file follows the one that replaced it.
    auto names = names_in_dir();
    ASSERT_EQ(names.size(), 4u) << testing::PrintToString(names);
    EXPECT_EQ(names[0], "connections.json");
    EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(connections\.json\.unreadable-\d+)")))
        << names[1];
    EXPECT_EQ(names[2], "folders.json");
    EXPECT_TRUE(std::regex_match(names[3], std::regex(R"(folders\.json\.unreadable-\d+)")))
        << names[3];
    EXPECT_EQ(get(names[1]), bad);
    EXPECT_EQ(get(names[3]), old_folders);

    // The next start loads the new files without complaint.
    auto h = start();
    Json connections = ok(*h, "list_connections");
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[1]["id"], "c2");
    Json folders = ok(*h, "list_folders");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0]["name"], "New");
    ok(*h, "save_connection", wrap(key_input("c3")));
    EXPECT_EQ(finish(*h), "");
    EXPECT_EQ(names_in_dir().size(), 4u); // a file that loaded is rewritten in place
}

TEST_F(HarnessState, WithoutSecretServiceNothingIsLost) {
    std::string id = "nobus-" + unique_suffix();
    {
        // Stores a connection and its password while the keyring is still reachable. The later
        // checks compare against this state.
        auto h = start();
        ok(*h, "save_connection", wrap(password_input(id, "old")));
        EXPECT_EQ(finish(*h), "");
    }
    const std::string before = *get("connections.json");

    SpawnOptions no_bus;
    // Points the session bus at a socket that does not exist, so this harness process cannot reach
    // the Secret Service while the test's own environment stays unchanged.
    no_bus.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (m_root / "no-bus").string();
    {
        auto h = start(no_bus);
        Json listed = ok(*h, "list_connections");
        Json with_phrase = key_input(id);
        with_phrase["passphrase"] = "phrase";
        // Each of these calls needs the store: a new password, a changed password, a new
        // passphrase, and a copy that has to read the old password.
        const std::pair<std::string, Json> cases[] = {
            {"save_connection", wrap(password_input("", "new"))},
            {"save_connection", wrap(password_input(id, "new"))},
            {"save_connection", wrap(with_phrase)},
            {"duplicate_connection", Json{{"id", id}}},
        };
        for (const auto &[cmd, args] : cases) {
            SCOPED_TRACE(cmd + " " + args.dump());
            std::string text = fails(*h, cmd, args);
            EXPECT_EQ(text.rfind(k_store_unreachable, 0), 0u) << text;
            EXPECT_GT(text.size(), k_store_unreachable.size()) << "the store's own text";
        }
        // The failed calls must not leave a half-made change in memory either, such as a new
        // connection or a passphrase flag.
        EXPECT_EQ(ok(*h, "list_connections"), listed);
        EXPECT_EQ(finish(*h), "");
    }
    EXPECT_EQ(get("connections.json"), before);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"connections.json"});
    // Read through the test's own working bus: the old password was not replaced and no passphrase
    // was added.
    EXPECT_EQ(keyring_secret(id + ":password"), "old");
    EXPECT_EQ(keyring_secret(id + ":passphrase"), std::nullopt);

    auto h = start();
    ok(*h, "delete_connection", Json{{"id", id}});
    EXPECT_EQ(finish(*h), "");
}

// A write that fails part-way (here: the file-size limit) leaves the old file whole.
TEST_F(HarnessState, FailedWriteLeavesTheOldFileIntact) {
    {
        auto h = start();
        ok(*h, "save_connection", wrap(key_input("c1")));
        EXPECT_EQ(finish(*h), "");
    }
    const std::string before = *get("connections.json");
    // The old file has to fit within one 512-byte block. The limited harness then fails because
    // the list has grown, not because of what was already there.
    ASSERT_LT(before.size(), 512u);

    // Ignored signals stay ignored across exec, so the write fails with EFBIG instead.
    SpawnOptions limited;
    // With -c the argument after the script becomes $0, so the shell sets the limit and then turns
    // into the harness. exec keeps the pid, so the client still waits for and signals the right
    // process.
    limited.args = {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\"", harness_path()};
    auto h = start(limited, "/bin/sh");
    Json big = key_input("c2");
    // The name alone is longer than 512 bytes, so the new file cannot fit below the limit.
    big["name"] = std::string(600, 'n');
    EXPECT_EQ(fails(*h, "save_connection", wrap(big)),
              "无法写入 " + path_of("connections.json") + "：File too large");
    EXPECT_EQ(ok(*h, "list_connections").size(), 2u); // the change stays in memory
    EXPECT_EQ(finish(*h), "");
    EXPECT_EQ(get("connections.json"), before);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"connections.json"});
}

// The client itself must never hang a test: not on a child that stops answering, not on one
// that leaves a process behind holding its output open.
TEST(HarnessClientDeadlines, StuckChildrenAreKilled) {
    struct Case {
        const char *script;
        const char *error; // empty: answered
        bool killed;
        int status; // when not killed
    };
    // sleep ignores the end of its input, so the first and last scripts run until they are killed.
    // In the second the shell itself exits with 0, so killed stays false, but the open output
    // would block the reader until finish kills the group. The last script answers id 1, which is
    // the first id a new client gives out.
    const Case cases[] = {
        {"exec sleep 30", "no answer before the deadline", true, 0},
        // The child exits but its own child keeps the output open.
        {"sleep 30 & exit 0", "no answer before the deadline", false, 0},
        {"exit 3", "the harness closed its output without answering", false, 3},
        {"read line; echo '{\"id\":1,\"ok\":false,\"error\":\"e\"}'; exec sleep 30", "", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        HarnessClient h(SpawnOptions{{}, {"-c", c.script}}, "/bin/sh");
        // Waits 300 ms at most, far less than the 30 seconds of the sleeping scripts, so a missing
        // answer shows up as the deadline text.
        Answer a = h.call("list_connections", Json::object(), milliseconds(300));
        EXPECT_EQ(a.answered, !*c.error);
        EXPECT_EQ(a.error, *c.error ? c.error : "e");
        Exit exit = h.finish(milliseconds(300));
        EXPECT_EQ(exit.killed, c.killed);
        // A killed child ends by a signal and has no exit code, so status is compared just for the
        // others.
        if (!c.killed) {
            EXPECT_EQ(exit.status, c.status);
        }
    }
}

} // namespace
} // namespace vaxel::testing_harness
