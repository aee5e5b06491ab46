/*
 * Runs start-up loading against files prepared in a throw-away data folder and checks what lands
 * in memory, what is logged and what stays on disk. A case writes raw bytes with put, loads
 * through load_and_capture, then reads back through commands or the state's guarded lists.
 * Connections are read before folders, so a bad connections file leaves the folder list empty.
 * Some cases go on to save, because the first write after a load is the moment when a file that
 * did not load is moved aside.
 */
#include "state/data_files.h"
#include "state/known_hosts.h"
#include "state/load.h"
#include "state_fixture.h"

#include <functional>
#include <sys/stat.h>

namespace vaxel {
namespace {

using Load = StateTest;

// Leaves out optional fields such as keyPath and createdAt, so loading it also exercises their
// defaults. Its folderId matches the id in k_folder; a case that writes no folders file sees it
// turn null.
const std::string k_conn =
    R"({"id":"c1","name":"n","host":"h","port":22,"username":"u","authType":"password","folderId":"f1"})";
const std::string k_folder = R"({"id":"f1","name":"F","color":"mint"})";

// Standard error is captured around the load alone, so text logged by other steps of a case cannot
// mix in. An empty result means that the load reported no failure.
std::string load_and_capture(AppState &state) {
    testing::internal::CaptureStderr();
    load_app_state(state);
    return testing::internal::GetCapturedStderr();
}

TEST_F(Load, FirstStartCreatesTheFolderAndLogsNothing) {
    EXPECT_EQ(load_and_capture(m_state), "");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir));
    EXPECT_EQ(ok("list_connections"), Json::array());
}

TEST_F(Load, ConnectionsFileTable) {
    struct Case {
        const char *what;
        std::string text;
        int loaded; // -1: the load fails and logs
        std::string log_part;
    };
    // A blank file counts as an empty list, with the ideographic space U+3000 taken as blank. Port
    // 0 and a host of one space load, while port 70000 does not: the loader checks that fields are
    // present and fit their types, not that a connection could work.
    const Case cases[] = {
        {"blank", " \n\t\r\n\u3000", 0, ""},
        {"empty array", "[]", 0, ""},
        {"byte-order mark", "\xEF\xBB\xBF[]", -1, "byte order mark"},
        {"duplicate key",
         R"([{"id":"a","id":"b","name":"n","host":"h","port":22,"username":"u","authType":"key"}])",
         -1, "duplicate key \"id\""},
        {"missing host", R"([{"id":"a","name":"n","port":22,"username":"u","authType":"key"}])", -1,
         "missing field `host`"},
        {"bad UTF-8", "[\"\xFF\"]", -1, "无法读取数据文件"},
        {"port out of range",
         R"([{"id":"a","name":"n","host":"h","port":70000,"username":"u","authType":"key"}])", -1,
         "port"},
        {"unknown auth type",
         R"([{"id":"a","name":"n","host":"h","port":22,"username":"u","authType":"pw"}])", -1,
         "authType"},
        {"unknown keys and missing optional ones",
         R"([{"id":"a","name":"n","host":" ","port":0,"username":"u","authType":"key","extra":[1]}])",
         1, ""},
        {"not JSON", "connections", -1, "无法解析数据文件"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own state, so lists loaded by an earlier row cannot be counted here.
        AppState state;
        put("connections.json", c.text);
        put("folders.json", "[" + k_folder + "]");
        std::string log = load_and_capture(state);
        auto count = state.connections.with([](auto &l) { return l.size(); });
        auto folders = state.folders.with([](auto &l) { return l.size(); });
        if (c.loaded < 0) {
            // rfind with position 0 can match at the very start or not at all, which makes it a
            // prefix test.
            EXPECT_EQ(log.rfind("[vaxel-ssh] 启动时加载本地数据失败：", 0), 0u) << log;
            EXPECT_NE(log.find(c.log_part), std::string::npos) << log;
            EXPECT_NE(log.find(file("connections.json").string()), std::string::npos) << log;
            EXPECT_EQ(log.back(), '\n');
            EXPECT_EQ(folders, 0u); // later files are skipped
        } else {
            EXPECT_EQ(log, "");
            EXPECT_EQ(count, std::size_t(c.loaded));
            EXPECT_EQ(folders, 1u);
        }
    }
}

TEST_F(Load, DefaultsForMissingOptionalFields) {
    put("connections.json", "[" + k_conn + "]");
    put("folders.json", "[" + k_folder + "]");
    put("known_hosts.json",
        R"({"h":{"host":"h","port":22,"algorithm":"a","fingerprint":"f","publicKey":"p"}})");
    EXPECT_EQ(load_and_capture(m_state), "");
    auto c = ok("list_connections")[0];
    EXPECT_EQ(c["keyPath"], nullptr);
    EXPECT_EQ(c["folderId"], "f1");
    EXPECT_EQ(c["hasPassword"], false);
    EXPECT_EQ(c["createdAt"], 0);
    EXPECT_EQ(ok("list_folders")[0]["updatedAt"], 0);
    EXPECT_EQ(find_known_host(m_state, "h")->added_at, 0u);
}

TEST_F(Load, FolderRepairIsInMemoryOnly) {
    std::string kept =
        R"({"id":"c2","name":"n","host":"h","port":22,"username":"u","authType":"key","folderId":"f1","updatedAt":7})";
    // F1 differs from the existing f1 in case alone, so folder ids are matched exactly and this
    // reference is dropped.
    std::string lost =
        R"({"id":"c3","name":"n","host":"h","port":22,"username":"u","authType":"key","folderId":"F1","updatedAt":9})";
    std::string text = "[" + kept + "," + lost + "]";
    put("connections.json", text);
    put("folders.json", "[" + k_folder + "]");
    load_and_capture(m_state);
    auto list = ok("list_connections");
    EXPECT_EQ(list[0]["folderId"], "f1");
    EXPECT_EQ(list[1]["folderId"], nullptr);
    // The repair does not count as an edit: updatedAt stays 9, and the file still holds the lost
    // folder id.
    EXPECT_EQ(list[1]["updatedAt"], 9);
    EXPECT_EQ(get("connections.json"), text);
}

TEST_F(Load, MissingFoldersFileUngroupsEveryConnection) {
    put("connections.json", "[" + k_conn + "]");
    EXPECT_EQ(load_and_capture(m_state), "");
    EXPECT_EQ(ok("list_connections")[0]["folderId"], nullptr);
}

TEST_F(Load, KnownHostsLaterDuplicateWinsAndBadValueFails) {
    // The key k appears twice. A connection object with a repeated key is refused, but in this map
    // the later entry replaces the earlier one, so the fingerprint is "new".
    put("known_hosts.json",
        R"({"k":{"host":"h","port":22,"algorithm":"a","fingerprint":"old","publicKey":"p"},)"
        R"("k":{"host":"h","port":22,"algorithm":"a","fingerprint":"new","publicKey":"p","addedAt":5}})");
    EXPECT_EQ(load_and_capture(m_state), "");
    EXPECT_EQ(find_known_host(m_state, "k")->fingerprint, "new");

    // The port is a string here, which fails the known hosts file. The connections were read
    // before it, so they stay loaded while the map remains empty.
    AppState other;
    put("connections.json", "[" + k_conn + "]");
    put("known_hosts.json",
        R"({"k":{"host":"h","port":"22","algorithm":"a","fingerprint":"f","publicKey":"p"}})");
    EXPECT_NE(load_and_capture(other).find("known_hosts.json"), std::string::npos);
    EXPECT_EQ(other.connections.with([](auto &l) { return l.size(); }), 1u);
    EXPECT_TRUE(other.known_hosts.with([](auto &m) { return m.empty(); }));
}

// A file that failed to load, or was skipped, is moved aside before it is first rewritten.
TEST_F(Load, FilesThatDidNotLoadAreKeptAside) {
    std::string bad = "[{\"id\": broken";
    std::string folders = "[" + k_folder + "]";
    put("connections.json", bad);
    put("folders.json", folders);
    EXPECT_NE(load_and_capture(m_state), "");
    EXPECT_EQ(ok("list_folders"), Json::array()); // in memory as the load left it

    // Two files did not load, connections.json as damaged and folders.json as skipped after it.
    // The folder save rewrites one and the connection saves the other, so two copies are expected
    // although there are three writes.
    ok("save_folder", Json{{"input", {{"name", "New"}}}});
    save(password_input());
    save(password_input("second.example")); // only the first write moves a file aside
    std::vector<std::string> aside;
    for (const auto &name : names_in_dir()) {
        if (name.find(".unreadable-") != std::string::npos)
            aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 2u);
    // names_in_dir sorts, which puts the connections copy before the folders copy.
    EXPECT_EQ(aside[0].rfind("connections.json.unreadable-", 0), 0u);
    EXPECT_EQ(aside[1].rfind("folders.json.unreadable-", 0), 0u);
    EXPECT_EQ(get(aside[0]), bad);
    EXPECT_EQ(get(aside[1]), folders);
    EXPECT_EQ(ok("list_connections").size(), 2u);
}

// An endless or huge file must neither hang start-up nor fill memory: it counts as unreadable,
// and is kept aside on the first write like a damaged one.
TEST_F(Load, EndlessAndOversizedFilesAreUnreadable) {
    struct Case {
        const char *what;
        std::function<void(const std::filesystem::path &)> make;
        const char *log_part;
    };
    // Reading /dev/zero would not end, and an ordinary open of a fifo blocks until a writer comes,
    // so the loader has to learn the file type without a plain open and read.
    const Case cases[] = {
        {"link to /dev/zero",
         [](const auto &p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"fifo", [](const auto &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"a folder", [](const auto &p) { std::filesystem::create_directory(p); },
         "not a regular file"},
        {"one byte over the limit",
         [](const auto &p) {
             std::ofstream out(p, std::ios::binary);
             out << "[";
             out << std::string(k_data_file_limit - 1, ' ');
             out << "]";
             out << " ";
         },
         "larger than 67108864 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from an empty folder, because the link, fifo or folder left by the previous
        // row would be in the way of the next make.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        c.make(file("connections.json"));
        AppState state;
        std::string log = load_and_capture(state);
        EXPECT_NE(log.find("无法读取数据文件 " + file("connections.json").string()),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(c.log_part), std::string::npos) << log;
    }
    // The limit itself still loads.
    std::filesystem::remove_all(m_dir);
    // Two brackets and k_data_file_limit - 2 blanks add up to exactly the limit. put creates the
    // folder again after the removal above.
    put("connections.json", "[" + std::string(k_data_file_limit - 2, ' ') + "]");
    EXPECT_EQ(load_and_capture(m_state), "");
}

TEST_F(Load, StaleTemporaryFilesAreRemovedAtStart) {
    put("connections.json", "[" + k_conn + "]");
    // Both files that go end in .tmp- and twelve hex digits. The entries that stay miss that
    // pattern, by text after the digits or by xyz, or are a folder.
    put("connections.json.tmp-0123456789ab", "[half a wri");
    put("folders.json.tmp-ffffffffffff", "");
    put("notes.tmp-0123456789ab.txt", "kept"); // not a name the writer makes
    put("known_hosts.json.tmp-xyz", "kept");
    std::filesystem::create_directory(file("dir.tmp-0123456789ab"));
    load_and_capture(m_state);
    EXPECT_EQ(names_in_dir(),
              (std::vector<std::string>{"connections.json", "dir.tmp-0123456789ab",
                                        "known_hosts.json.tmp-xyz", "notes.tmp-0123456789ab.txt"}));
    EXPECT_EQ(ok("list_connections").size(), 1u);
}

TEST_F(Load, LoadedFilesAreRewrittenInPlace) {
    put("connections.json", "[" + k_conn + "]");
    load_and_capture(m_state);
    save(password_input());
    // Neither a copy set aside nor a temporary file is left: a file that loaded is replaced under
    // its own name.
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"connections.json"});
}

TEST_F(Load, DataDirIsMadeAgainWhenDeleted) {
    auto dir = app_data_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir.value(), m_dir.string());
    // app_data_dir has made the folder by now, so the save must create it again and cannot rely on
    // the earlier call.
    std::filesystem::remove_all(m_dir);
    save(password_input());
    EXPECT_TRUE(get("connections.json"));
}

TEST_F(Load, DataDirFailureText) {
    // put matters here for its side effect: it creates m_dir and its parent. The parent must exist
    // for the stream below to create a plain file in the folder's place.
    put("placeholder", "");
    std::filesystem::remove_all(m_dir);
    std::ofstream(m_dir) << "a file where the folder should be";
    auto dir = app_data_dir();
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().message, "无法创建应用数据目录 " + m_dir.string() + "：Not a directory");
}

} // namespace
} // namespace vaxel
