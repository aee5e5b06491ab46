// What an import brings in follows the rules of what is typed in: records whose texts would
// name another secret-store entry or cut a host short are skipped, and imports that run at the
// same time never add an id twice. Through the harness, with gnome-keyring as the store.
#include "backup/backup_fixture.h"
#include "backup/backup_payload.h"

#include <set>

namespace vaxel::testing_harness {
namespace {

using namespace std::string_literals;

const std::string k_password = "import rules password";
const std::string k_ai_account = "vaxel-ssh-ai:api-key";
const std::string k_machine_account = "vaxel-ssh-auto-backup:system-key";

Json backup_connection(const std::string &id) {
    return Json{{"id", id},
                {"name", "n " + id},
                {"host", "127.0.0.1"},
                {"port", 22},
                {"username", "u"},
                {"authType", "password"},
                {"hasPassword", true},
                {"password", "from the file"}};
}

class BackupImportRules : public BackupHarness {
protected:
    fs::path seal(const Json &payload, const std::string &name = "in.vaxelbackup") {
        fs::path file = m_root / name;
        peer_seal(payload.dump(), k_password, file);
        return file;
    }
    Json import_args(const fs::path &file) {
        return Json{{"path", file.string()}, {"password", k_password}};
    }
    void save_ai_key(HarnessClient &h, const std::string &key) {
        ok(h, "save_ai_settings",
           Json{{"input",
                 {{"baseUrl", "https://ai.example/v1"},
                  {"model", "m"},
                  {"apiKey", key},
                  {"clearApiKey", false}}}});
    }
};

// A crafted file once replaced the AI key, the machine key of automatic backups and another
// connection's password: a NUL in the id cut the store's account name short.
TEST_F(BackupImportRules, RecordsSaveConnectionWouldRefuseAreSkipped) {
    const std::string s = unique_suffix();
    const std::string victim = "victim-" + s;
    auto h = start();
    save_ai_key(*h, "the real AI key");
    ok(*h, "save_connection", password_connection(victim, "victim's password"));
    const auto machine_key = keyring_secret(k_machine_account);
    const std::string before = *data_file("connections.json");

    struct Case {
        const char *what;
        Json patch;
    };
    const Case cases[] = {
        {"id cut to the AI key's account", {{"id", "vaxel-ssh-ai:api-key\0"s}}},
        {"id cut to the machine key's account", {{"id", "vaxel-ssh-auto-backup:system-key\0x"s}}},
        {"id cut to another connection's account", {{"id", victim + ":password\0"s}}},
        {"id of the AI key's scope", {{"id", "vaxel-ssh-ai"}}},
        {"id of the machine key's scope", {{"id", " vaxel-ssh-auto-backup "}}},
        {"id holding a colon", {{"id", "a:b-" + s}}},
        {"host cut short", {{"id", "h-" + s}, {"host", "127.0.0.1\0.bank.example"s}}},
        {"user name cut short", {{"id", "u-" + s}, {"username", "root\0guest"s}}},
        {"key path cut short",
         {{"id", "k-" + s},
          {"authType", "key"},
          {"keyPath", "/etc/shadow\0.pub"s},
          {"passphrase", "pp"}}},
        {"key path cut short on a password connection",
         {{"id", "kp-" + s}, {"keyPath", "/etc/shadow\0.pub"s}}},
        {"name with a NUL", {{"id", "n-" + s}, {"name", "shown\0hidden"s}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Json record = backup_connection("x");
        record.update(c.patch);
        Json result =
            ok(*h, "import_backup", import_args(seal(backup_payload(Json::array({record})))));
        EXPECT_EQ(result, (Json{{"importedConnections", 0},
                                {"skippedConnections", 1},
                                {"importedFolders", 0},
                                {"skippedFolders", 0},
                                {"importedSecrets", 0},
                                {"importedKnownHosts", 0}}));
        EXPECT_EQ(keyring_secret(k_ai_account), "the real AI key");
        EXPECT_EQ(keyring_secret(victim + ":password"), "victim's password");
        EXPECT_EQ(keyring_secret(k_machine_account), machine_key);
        EXPECT_EQ(*data_file("connections.json"), before);
    }

    // In one file with a sound record, only the sound one comes in.
    Json mixed = Json::array(
        {backup_connection("vaxel-ssh-ai:api-key\0"s), backup_connection("sound-" + s)});
    Json result = ok(*h, "import_backup", import_args(seal(backup_payload(mixed))));
    EXPECT_EQ(result["importedConnections"], 1);
    EXPECT_EQ(result["skippedConnections"], 1);
    EXPECT_EQ(result["importedSecrets"], 1);
    EXPECT_EQ(keyring_secret("sound-" + s + ":password"), "from the file");
    EXPECT_EQ(keyring_secret(k_ai_account), "the real AI key");
    EXPECT_EQ(ok(*h, "list_connections").size(), 2u);
    EXPECT_EQ(finish(*h), "");
    for (const auto &account : {k_ai_account, victim + ":password", "sound-" + s + ":password"})
        clear_keyring_secret(account);
}

// A record already in connections.json (the data files load as they stand) with an id cut at
// a NUL once exported the AI key as its password; now it holds no secret, and the backup runs.
TEST_F(BackupImportRules, AnExportNeverReadsAnotherEntryForARecordsId) {
    put_data_file("connections.json",
                  R"([{"id": "vaxel-ssh-ai:api-key\u0000", "name": "n", "host": "h", "port": 22,)"
                  R"( "username": "u", "authType": "password", "hasPassword": true}])");
    auto h = start();
    save_ai_key(*h, "the real AI key");
    fs::path file = m_root / "out.vaxelbackup";
    Json result =
        ok(*h, "export_backup",
           Json{{"path", file.string()}, {"password", k_password}, {"includeSecrets", true}});
    EXPECT_EQ(result["connectionCount"], 1);
    EXPECT_EQ(result["secretCount"], 0);
    auto payload = peer_open(file, k_password);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->find("the real AI key"), std::string::npos);
    EXPECT_EQ(Json::parse(*payload)["connections"][0]["password"], nullptr);
    EXPECT_EQ(finish(*h), "");
    clear_keyring_secret(k_ai_account);
}

// Imports run on the blocking pool: several at once each checked ids against the lists as they
// were at its start, and added the same records twice.
TEST_F(BackupImportRules, ImportsAtTheSameTimeAddEachIdOnce) {
    const std::string s = unique_suffix();
    Json folders = Json::array();
    Json connections = Json::array();
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        folders.push_back(Json{{"id", "f" + n + "-" + s},
                               {"name", "F" + n},
                               {"color", "sky"},
                               {"createdAt", 1},
                               {"updatedAt", 1}});
    }
    for (int i = 0; i < 5; ++i) {
        Json c = backup_connection("c" + std::to_string(i) + "-" + s);
        c["folderId"] = folders[i % 3]["id"];
        connections.push_back(c);
    }
    fs::path file = seal(backup_payload(connections, folders));

    auto h = start();
    std::vector<long> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(h->send("import_backup", import_args(file)));
    // Changes of the lists from the main thread meanwhile keep their own ids unique too.
    ok(*h, "save_folder", Json{{"input", {{"id", "own-" + s}, {"name", "Own"}}}});
    int imported_connections = 0, imported_folders = 0;
    for (long id : ids) {
        Answer a = h->wait_answer(id, k_slow);
        ASSERT_TRUE(a.answered && a.ok) << a.error;
        imported_connections += a.value["importedConnections"].get<int>();
        imported_folders += a.value["importedFolders"].get<int>();
        EXPECT_EQ(a.value["importedConnections"].get<int>() +
                      a.value["skippedConnections"].get<int>(),
                  5);
    }
    EXPECT_EQ(imported_connections, 5);
    EXPECT_EQ(imported_folders, 3);

    auto unique_ids = [](const Json &list) {
        std::set<std::string> seen;
        for (const auto &r : list)
            seen.insert(r["id"].get<std::string>());
        return seen.size();
    };
    Json listed = ok(*h, "list_connections");
    Json listed_folders = ok(*h, "list_folders");
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(unique_ids(listed), 5u);
    EXPECT_EQ(listed_folders.size(), 4u);
    EXPECT_EQ(unique_ids(listed_folders), 4u);
    EXPECT_EQ(Json::parse(*data_file("connections.json")), listed);
    EXPECT_EQ(Json::parse(*data_file("folders.json")), listed_folders);
    EXPECT_EQ(finish(*h), "");
    for (int i = 0; i < 5; ++i)
        clear_keyring_secret("c" + std::to_string(i) + "-" + s + ":password");
}

} // namespace
} // namespace vaxel::testing_harness
