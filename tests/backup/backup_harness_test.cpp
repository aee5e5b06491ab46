// Backup export and import through the real harness process, cross-checked against an
// independent implementation of the file format (backup_peer.py).
#include "backup/backup_fixture.h"

#include <regex>

namespace vaxel::testing_harness {
namespace {

const std::string k_not_a_backup = "不是有效的 Vaxel SSH 备份文件";
// Sixteen zero bytes: 22 digits and two padding signs. The nonce below is twelve bytes in 16
// digits, and the data is 32 bytes in 43 digits and one sign, which is more than the 16 bytes of
// the tag.
const std::string k_salt16 = "AAAAAAAAAAAAAAAAAAAAAA==";
const std::string k_nonce12 = "AAAAAAAAAAAAAAAA";
const std::string k_data32 = std::string(43, 'A') + "=";

// Each started group of three bytes takes four digits. For n = 7 that is 12 digits, and the
// remainder of 1 turns the last two into padding; n = 8 pads one; n = 15 gives 20 digits and no
// padding. Zero gives an empty string and touches no padding.
std::string b64_of_zeros(std::size_t n) {
    std::string out((n + 2) / 3 * 4, 'A');
    if (n % 3 == 1)
        out.replace(out.size() - 2, 2, "==");
    else if (n % 3 == 2)
        out.back() = '=';
    return out;
}

std::string with_deep(const Json &payload, const std::string &deep) {
    std::string text = payload.dump();
    // Inserts right after the opening brace as plain text, so the nested value is never built as a
    // Json here. The trailing comma means the payload must already hold at least one key.
    text.insert(1, "\"deep\":" + deep + ",");
    return text;
}

// Passes each check on the envelope and fails only at the tag, since the data is zeros and was
// never encrypted. A case that changes one field therefore sees the message for that field. Each
// call builds a new object, so changes do not carry over.
Json envelope_template() {
    return Json{{"format", "vaxel-ssh-backup"}, {"version", 1},
                {"kdf", "PBKDF2-HMAC-SHA256"},  {"iterations", 100000},
                {"cipher", "AES-256-GCM"},      {"salt", k_salt16},
                {"nonce", k_nonce12},           {"ciphertext", k_data32}};
}

const std::string k_known_hosts =
    R"({"old.example": {"host": "old.example", "port": 22, "algorithm": "ssh-ed25519",)"
    R"( "fingerprint": "SHA256:old", "publicKey": "ssh-ed25519 AAAAold", "addedAt": 5}})";

// Three rounds: the app writes and the independent reader opens, the app reads its own file into
// an empty profile, and the app reads a file from the independent writer. An error made the same
// way in the app's sealing and opening would pass the second round but not the other two.
TEST_F(BackupHarness, AppFilesOpenInAnIndependentReaderAndBack) {
    const std::string s = unique_suffix();
    // Keyring entries are named by connection id and do not belong to a data folder, so they
    // outlive a change of profile. The suffix keeps runs from meeting each other's entries.
    const std::string pw_id = "pw-" + s, key_id = "key-" + s, bare_id = "bare-" + s;
    put_data_file("known_hosts.json", k_known_hosts);
    fs::path file = m_root / "export.vaxelbackup";
    std::string first_file;
    {
        auto h = start();
        Json folder =
            ok(*h, "save_folder",
               Json{{"input", {{"id", "f-" + s}, {"name", "Hex"}, {"color", "#A0b1C2"}}}});
        // The blanks around the password must survive export, import and the keyring; secrets are
        // not trimmed, unlike the path given below.
        Json pw = password_connection(pw_id, " secret pw ");
        pw["input"]["folderId"] = folder["id"];
        ok(*h, "save_connection", pw);
        ok(*h, "save_connection", key_connection(key_id, "phrase 短语"));
        ok(*h, "save_connection", key_connection(bare_id, std::nullopt));

        const std::string password = "pässwörd 密码";
        Json result = ok(*h, "export_backup",
                         Json{{"path", "  " + file.string() + "\t"},
                              {"password", password},
                              {"includeSecrets", true}});
        // The path comes back without its surrounding blanks. Two secrets are counted for three
        // connections because the last key connection has no passphrase.
        EXPECT_EQ(result, (Json{{"path", file.string()},
                                {"connectionCount", 3},
                                {"folderCount", 1},
                                {"secretCount", 2}}));
        // Kept in memory because the exports further down overwrite the same file, the last of
        // them without secrets.
        first_file = *read_bytes(file);
        std::smatch m;
        // regex_match covers the whole file, so key order, indentation and the missing final line
        // break are all fixed. The lengths are too: 22 digits and two signs are a 16-byte salt,
        // and 16 digits are a 12-byte nonce.
        ASSERT_TRUE(std::regex_match(
            first_file, m,
            std::regex("\\{\n  \"format\": \"vaxel-ssh-backup\",\n  \"version\": 1,\n"
                       "  \"kdf\": \"PBKDF2-HMAC-SHA256\",\n  \"iterations\": 600000,\n"
                       "  \"cipher\": \"AES-256-GCM\",\n  \"salt\": \"([A-Za-z0-9+/]{22}==)\",\n"
                       "  \"nonce\": \"([A-Za-z0-9+/]{16})\",\n"
                       "  \"ciphertext\": \"([A-Za-z0-9+/=]+)\"\n\\}")))
            << first_file;
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);

        auto payload_text = peer_open(file, password);
        ASSERT_TRUE(payload_text);
        // The trailing space is part of the password, so the file does not open with it added.
        EXPECT_EQ(peer_open(file, "pässwörd 密码 "), std::nullopt);
        Json payload = Json::parse(*payload_text);
        // Json keeps the order in which keys were read, so writing the parsed payload again gives
        // the same text only if it had no extra whitespace.
        EXPECT_EQ(payload.dump(), *payload_text) << "compact, keys in their order";
        std::vector<std::string> keys;
        for (const auto &[k, v] : payload.items())
            keys.push_back(k);
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"schema", "exportedAt", "appVersion", "includesSecrets",
                                            "connections", "folders", "knownHosts"}));
        EXPECT_EQ(payload["schema"], 1);
        EXPECT_EQ(payload["appVersion"], "0.9.2");
        EXPECT_EQ(payload["includesSecrets"], true);
        EXPECT_EQ(payload["folders"], Json::array({folder}));
        EXPECT_EQ(payload["knownHosts"], Json::parse(k_known_hosts));
        Json listed = ok(*h, "list_connections");
        ASSERT_EQ(payload["connections"].size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // The listing carries no secrets, so the exported entry is the listed one plus two
            // more keys. Each is null except where that connection has a secret of that kind.
            Json expected = listed[i];
            expected["password"] = nullptr;
            expected["passphrase"] = nullptr;
            if (i == 0)
                expected["password"] = " secret pw ";
            if (i == 1)
                expected["passphrase"] = "phrase 短语";
            EXPECT_EQ(payload["connections"][i], expected);
        }

        // The same password again: a fresh salt and nonce.
        ok(*h, "export_backup",
           Json{{"path", file.string()}, {"password", password}, {"includeSecrets", true}});
        std::string second = *read_bytes(file);
        // The part before the ciphertext holds the salt and nonce and otherwise fixed values, so a
        // difference there can only come from those two.
        EXPECT_NE(second.substr(0, second.find("\"ciphertext\"")),
                  first_file.substr(0, first_file.find("\"ciphertext\"")));
        // Only the connections are compared, as the export time may differ between the two files.
        EXPECT_EQ(Json::parse(*peer_open(file, password))["connections"], payload["connections"]);

        // Without secrets: both flags false and both secrets null, whatever is stored.
        Json bare =
            ok(*h, "export_backup",
               Json{{"path", file.string()}, {"password", password}, {"includeSecrets", false}});
        EXPECT_EQ(bare["secretCount"], 0);
        Json without = Json::parse(*peer_open(file, password));
        EXPECT_EQ(without["includesSecrets"], false);
        for (const auto &c : without["connections"]) {
            EXPECT_EQ(c["hasPassword"], false);
            EXPECT_EQ(c["hasPassphrase"], false);
            EXPECT_EQ(c["password"], nullptr);
            EXPECT_EQ(c["passphrase"], nullptr);
        }
        EXPECT_EQ(finish(*h), "");
    }

    // The app's own file restores everything into a fresh installation, secrets included.
    write_bytes(file, first_file);
    // With the old entries gone, the secrets found after the import can only have come from the
    // file.
    for (const auto &account : {pw_id + ":password", key_id + ":passphrase"})
        clear_keyring_secret(account);
    use_profile("fresh");
    {
        auto h = start();
        Json result =
            ok(*h, "import_backup", Json{{"path", file.string()}, {"password", "pässwörd 密码"}});
        EXPECT_EQ(result, (Json{{"importedConnections", 3},
                                {"skippedConnections", 0},
                                {"importedFolders", 1},
                                {"skippedFolders", 0},
                                {"importedSecrets", 2},
                                {"importedKnownHosts", 1}}));
        Json listed = ok(*h, "list_connections");
        ASSERT_EQ(listed.size(), 3u);
        // The link to the folder holds because the folder arrives in the same import.
        EXPECT_EQ(listed[0]["folderId"], "f-" + s);
        EXPECT_EQ(listed[0]["hasPassword"], true);
        EXPECT_EQ(listed[1]["hasPassphrase"], true);
        EXPECT_EQ(listed[2]["hasPassphrase"], false);
        EXPECT_EQ(ok(*h, "list_folders")[0]["color"], "#A0b1C2");
        EXPECT_EQ(finish(*h), "");
    }
    EXPECT_EQ(keyring_secret(pw_id + ":password"), " secret pw ");
    EXPECT_EQ(keyring_secret(key_id + ":passphrase"), "phrase 短语");
    EXPECT_EQ(Json::parse(*data_file("known_hosts.json")), Json::parse(k_known_hosts));

    // A file sealed by the independent writer imports into the app.
    use_profile("from-peer");
    // Leaves out the optional connection fields and the times, names another app version and adds
    // an unknown key; none of this may stop the import.
    Json peer_payload = {{"schema", 1},
                         {"exportedAt", 1},
                         {"appVersion", "other"},
                         {"includesSecrets", true},
                         {"connections", Json::array({{{"id", "peer-" + s},
                                                       {"name", "Peer"},
                                                       {"host", "peer.example"},
                                                       {"port", 2200},
                                                       {"username", "root"},
                                                       {"authType", "password"},
                                                       {"password", "peer secret"}}})},
                         {"folders", Json::array()},
                         {"knownHosts", Json::object()},
                         {"extra", {{"ignored", true}}}};
    fs::path sealed = m_root / "peer.vaxelbackup";
    peer_seal(peer_payload.dump(), "peer password", sealed, 600000);
    {
        auto h = start();
        Json result =
            ok(*h, "import_backup", Json{{"path", sealed.string()}, {"password", "peer password"}});
        EXPECT_EQ(result["importedConnections"], 1);
        EXPECT_EQ(result["importedSecrets"], 1);
        Json listed = ok(*h, "list_connections");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]["port"], 2200);
        // The file carries no hasPassword flag, so this one follows from the secret that was
        // imported.
        EXPECT_EQ(listed[0]["hasPassword"], true);
        EXPECT_EQ(listed[0]["createdAt"], listed[0]["updatedAt"]) << "createdAt 0 became now";
        EXPECT_EQ(finish(*h), "");
    }
    EXPECT_EQ(keyring_secret("peer-" + s + ":password"), "peer secret");
    for (const auto &account :
         {pw_id + ":password", key_id + ":passphrase", "peer-" + s + ":password"})
        clear_keyring_secret(account);
}

// The checks run in the order format, version, algorithms, iterations, salt, nonce, data and last
// the tag. Several cases break two fields at once and expect the message of the earlier one:
// version 2 together with another kdf reports the version.
TEST_F(BackupHarness, OpeningChecksAndTheirOrder) {
    struct Case {
        const char *what;
        std::function<void(Json &)> change;
        std::string text;
    };
    auto set = [](Json patch) {
        // Holds its own copy of the patch, because the Json passed to set() is gone by the time
        // the case runs.
        return [patch](Json &e) {
            for (const auto &[k, v] : patch.items())
                e[k] = v;
        };
    };
    // Cases sit on both sides of each bound: 100000 to 5000000 iterations, 8 to 128 salt bytes,
    // exactly 12 nonce bytes, at least 16 data bytes. The stray-bit cases end in a digit whose
    // spare bits are not zero. The 22 digits of the salt carry 132 bits for 128, so the last four
    // must be 0, and B ends in 1; the 43 data digits carry 258 bits for 256, which leaves two.
    // 4294967296 is one more than an unsigned 32-bit number can hold, so it fails as a wrong shape
    // and not as a range.
    const Case cases[] = {
        {"format in other case", set({{"format", "Vaxel-SSH-Backup"}, {"version", 2}}),
         k_not_a_backup},
        {"version 2", set({{"version", 2}, {"kdf", "scrypt"}}), "不支持这个备份文件的版本"},
        {"kdf and cipher", set({{"kdf", "scrypt"}, {"cipher", "ChaCha20"}, {"iterations", 1}}),
         "不支持这个备份文件使用的加密算法"},
        {"cipher case", set({{"cipher", "aes-256-gcm"}}), "不支持这个备份文件使用的加密算法"},
        {"iterations low", set({{"iterations", 99999}, {"salt", "!"}}),
         "备份文件的密钥派生参数无效"},
        {"iterations high", set({{"iterations", 5000001}}), "备份文件的密钥派生参数无效"},
        {"salt format first", set({{"salt", "@@@@"}, {"nonce", "x"}}), "备份文件的盐值格式无效"},
        {"salt 7", set({{"salt", b64_of_zeros(7)}}), "备份文件的盐值长度无效"},
        {"salt 129", set({{"salt", b64_of_zeros(129)}}), "备份文件的盐值长度无效"},
        {"nonce format", set({{"nonce", "AAAA AAAAAAA"}, {"ciphertext", ""}}),
         "备份文件的随机数格式无效"},
        {"nonce 11", set({{"nonce", b64_of_zeros(11)}}), "备份文件的随机数长度无效"},
        {"nonce 13", set({{"nonce", b64_of_zeros(13)}}), "备份文件的随机数长度无效"},
        {"data format", set({{"ciphertext", "AAA"}}), "备份文件的数据格式无效"},
        {"data 15", set({{"ciphertext", b64_of_zeros(15)}}), "备份文件的数据不完整"},
        {"data empty", set({{"ciphertext", ""}}), "备份文件的数据不完整"},
        // Lenient base64 is refused: no padding, whitespace, line breaks, stray bits, URL-safe.
        {"salt unpadded", set({{"salt", "AAAAAAAAAAAAAAAAAAAAAA"}}), "备份文件的盐值格式无效"},
        {"salt space", set({{"salt", "AAAAAAAAAAAA AAAAAAAAAA=="}}), "备份文件的盐值格式无效"},
        {"salt line break", set({{"salt", "AAAAAAAAAAAAAAAAAAAAAA==\n"}}),
         "备份文件的盐值格式无效"},
        {"salt stray bits", set({{"salt", "AAAAAAAAAAAAAAAAAAAAAB=="}}), "备份文件的盐值格式无效"},
        {"salt url-safe", set({{"salt", "AAAAAAAAAAAAAAAAAAAA-_=="}}), "备份文件的盐值格式无效"},
        {"nonce tab", set({{"nonce", "\tAAAAAAAAAAAAAAA"}}), "备份文件的随机数格式无效"},
        {"data stray bits", set({{"ciphertext", std::string(42, 'A') + "B="}}),
         "备份文件的数据格式无效"},
        // Bounds that pass: the file then fails only at the tag.
        {"iterations 100000, salt 8", set({{"salt", b64_of_zeros(8)}}), k_tag_mismatch},
        {"salt 128", set({{"salt", b64_of_zeros(128)}}), k_tag_mismatch},
        {"iterations 5000000", set({{"iterations", 5000000}}), k_tag_mismatch},
        {"unknown key", set({{"comment", {{"a", 1}}}}), k_tag_mismatch},
        // Shape errors.
        {"missing nonce", [](Json &e) { e.erase("nonce"); }, k_not_a_backup},
        {"version as text", set({{"version", "1"}}), k_not_a_backup},
        {"version fraction", set({{"version", 1.0}}), k_not_a_backup},
        {"negative iterations", set({{"iterations", -100000}}), k_not_a_backup},
        {"iterations past 32 bits", set({{"iterations", 4294967296ull}}), k_not_a_backup},
        {"salt null", set({{"salt", nullptr}}), k_not_a_backup},
        {"array", [](Json &e) { e = Json::array({e}); }, k_not_a_backup},
    };
    fs::path file = m_root / "case.vaxelbackup";
    auto h = start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a new template each time, so one case's change cannot leak into the next.
        // The same harness process takes all the files, which also shows that a refused import
        // leaves it able to answer the next.
        Json e = envelope_template();
        c.change(e);
        write_bytes(file, e.dump(2));
        EXPECT_EQ(fails(*h, "import_backup", Json{{"path", file.string()}, {"password", "pw"}}),
                  c.text);
    }
    // Texts that are no envelope at all.
    const std::string valid = envelope_template().dump(2);
    // The envelope must be the whole file: a byte order mark before it, or text or a second
    // envelope after it, makes it invalid. In the last text C3 opens a two-byte UTF-8 sequence
    // that 28 cannot continue.
    const std::string raw_cases[] = {
        "",
        "   \n",
        "\xEF\xBB\xBF" + valid,
        valid + " x",
        valid + valid,
        R"({"format":"vaxel-ssh-backup","format":"vaxel-ssh-backup")" + valid.substr(1),
        "{\"format\": \"vaxel-ssh-backup\", \"salt\": \"\xC3\x28\"}",
    };
    for (const auto &text : raw_cases) {
        SCOPED_TRACE(text.substr(0, 60));
        write_bytes(file, text);
        EXPECT_EQ(fails(*h, "import_backup", Json{{"path", file.string()}, {"password", "pw"}}),
                  k_not_a_backup);
    }
    // Whitespace after the closing brace is allowed. The tag message proves it, because the tag is
    // looked at only once the envelope has been accepted.
    write_bytes(file, valid + " \n\t\r\n");
    EXPECT_EQ(fails(*h, "import_backup", Json{{"path", file.string()}, {"password", "pw"}}),
              k_tag_mismatch);
    EXPECT_EQ(finish(*h), "");
    // A refused file must not even create the stores in the data folder.
    EXPECT_FALSE(fs::exists(m_dir / "connections.json"));
    EXPECT_FALSE(fs::exists(m_dir / "folders.json"));
}

TEST_F(BackupHarness, ChangedBytesAndWrongPasswordsFailAtTheTag) {
    fs::path file = m_root / "good.vaxelbackup";
    const std::string password = "correct horse";
    Json payload = {{"schema", 1},
                    {"exportedAt", 0},
                    {"appVersion", "0.9.2"},
                    {"includesSecrets", false},
                    {"connections", Json::array()},
                    {"folders", Json::array({{{"id", "f1"}, {"name", "F"}, {"color", "rose"}}})},
                    {"knownHosts", Json::object()}};
    peer_seal(payload.dump(), password, file);
    Json good = Json::parse(*read_bytes(file));
    // Replaces one base64 digit by another, keeping the text canonical and its length.
    auto flip = [](std::string text, std::size_t at) {
        // The digit always changes, since A becomes B and anything else becomes A. Use it on
        // neither padding nor the last digit before padding, where the result might no longer be
        // canonical and would be refused as a format error instead.
        text[at] = text[at] == 'A' ? 'B' : 'A';
        return text;
    };
    struct Case {
        const char *what;
        std::string key;
        std::size_t at;
        std::string password;
    };
    // The tag is the last 16 bytes of the data. The last eight base64 digits stand for at most six
    // bytes, so a change there falls inside the tag, while digit 5 is near the start of the
    // encrypted payload. A changed salt gives another key, so it ends with the same message as a
    // wrong password. The last two cases show that passwords are neither trimmed nor compared
    // without regard to case.
    const Case cases[] = {
        {"ciphertext", "ciphertext", 5, password},
        {"tag", "ciphertext", good["ciphertext"].get<std::string>().size() - 8, password},
        {"nonce", "nonce", 3, password},
        {"salt", "salt", 0, password},
        {"wrong password", "", 0, "correct horse "},
        {"one letter off", "", 0, "Correct horse"},
    };
    auto h = start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Json e = good;
        // An empty key means the file stays intact and only the password is wrong.
        if (!c.key.empty())
            e[c.key] = flip(e[c.key], c.at);
        write_bytes(file, e.dump(2));
        EXPECT_EQ(
            fails(*h, "import_backup", Json{{"path", file.string()}, {"password", c.password}}),
            k_tag_mismatch);
    }
    EXPECT_EQ(ok(*h, "list_folders"), Json::array());
    // The control: the unchanged file imports with the right password, so the failures above came
    // from the changes and not from the file.
    write_bytes(file, good.dump(2));
    EXPECT_EQ(ok(*h, "import_backup",
                 Json{{"path", file.string()}, {"password", password}})["importedFolders"],
              1);
    EXPECT_EQ(finish(*h), "");
}

// These payloads are sealed correctly with the right password, so the tag check passes and the
// message comes from the content.
TEST_F(BackupHarness, PayloadChecks) {
    const std::string password = "payload pw";
    Json base = {{"schema", 1},
                 {"exportedAt", 0},
                 {"appVersion", "0.9.2"},
                 {"includesSecrets", false},
                 {"connections", Json::array()},
                 {"folders", Json::array()},
                 {"knownHosts", Json::object()}};
    std::string deep = std::string(100, '[') + std::string(100, ']');
    std::string deep_payload = with_deep(base, deep);
    struct Case {
        const char *what;
        std::string payload;
        std::string text;
    };
    // Replaces or adds the keys of the patch and then removes the one named by drop, giving the
    // payload as text ready to seal.
    auto with = [&](Json patch, const char *drop = nullptr) {
        Json p = base;
        for (const auto &[k, v] : patch.items())
            p[k] = v;
        if (drop)
            p.erase(drop);
        return p.dump();
    };
    const std::string invalid = "备份文件解密成功，但备份内容格式无效";
    Json no_port = {
        {"id", "x"}, {"name", "n"}, {"host", "h"}, {"username", "u"}, {"authType", "password"}};
    // Gets the missing port back so that the auth type is its only fault.
    Json bad_auth = no_port;
    bad_auth["port"] = 22;
    bad_auth["authType"] = "agent";
    // Sealing an empty payload leaves just the 16-byte tag, the shortest data the envelope check
    // lets through, so this case still gets as far as the content. A newer schema has a message of
    // its own, separate from a wrong shape.
    const Case cases[] = {
        {"empty payload", "", invalid},
        {"not JSON", "schema=1", invalid},
        {"missing knownHosts", with({}, "knownHosts"), invalid},
        {"connection without port", with({{"connections", Json::array({no_port})}}), invalid},
        {"unknown auth type", with({{"connections", Json::array({bad_auth})}}), invalid},
        {"deep nesting", deep_payload, invalid},
        {"schema 2", with({{"schema", 2}}), "不支持这个备份内容的数据结构版本"},
    };
    fs::path file = m_root / "payload.vaxelbackup";
    auto h = start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        peer_seal(c.payload, password, file);
        EXPECT_EQ(fails(*h, "import_backup", Json{{"path", file.string()}, {"password", password}}),
                  c.text);
    }
    // Optional fields of a connection read as null, false and 0.
    Json minimal = no_port;
    minimal["port"] = 22;
    minimal["id"] = "minimal-" + unique_suffix();
    peer_seal(with({{"connections", Json::array({minimal})}}), password, file);
    Json result = ok(*h, "import_backup", Json{{"path", file.string()}, {"password", password}});
    EXPECT_EQ(result["importedConnections"], 1);
    Json listed = ok(*h, "list_connections");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["keyPath"], nullptr);
    EXPECT_EQ(listed[0]["folderId"], nullptr);
    EXPECT_EQ(listed[0]["hasPassword"], false);
    EXPECT_EQ(finish(*h), "");
}

TEST_F(BackupHarness, HostileFilesAndPaths) {
    fs::path file = m_root / "hostile.vaxelbackup";
    auto h = start();
    // Expects a refusal and returns its text; an import that succeeds is a test failure.
    auto import = [&](const std::string &path) {
        return fails(*h, "import_backup", Json{{"path", path}, {"password", "pw"}});
    };
    // Nesting far deeper than any reader's stack, hidden in an unknown key.
    std::string deep = envelope_template().dump();
    // Added as text to the compact envelope. The 400000 brackets stay far below the size limit, so
    // the refusal comes from the nesting and not from the length. The message is the ordinary one
    // for a bad file, and the process must survive to give it.
    deep.insert(1, "\"x\":" + std::string(200000, '[') + std::string(200000, ']') + ",");
    write_bytes(file, deep);
    EXPECT_EQ(import(file.string()), k_not_a_backup);

    // Exactly 32 MiB is read (and here fails only at the tag); one byte more is refused unread.
    std::string padded = envelope_template().dump(2);
    // The padding is trailing spaces, which a valid envelope may have, so a file of 33554432 bytes
    // still gets through to the tag check.
    padded.resize(32u * 1024 * 1024, ' ');
    write_bytes(file, padded);
    EXPECT_EQ(import(file.string()), k_tag_mismatch);
    padded.push_back(' ');
    write_bytes(file, padded);
    EXPECT_EQ(import(file.string()), "备份文件过大，无法导入");

    // A folder and a device are refused as not being a backup file, while a missing path gives the
    // system's reason.
    EXPECT_EQ(import(m_root.string()), "所选路径不是备份文件");
    EXPECT_EQ(import((m_root / "missing").string()), "无法读取备份文件：No such file or directory");
    // The part before the NUL names a file that exists. If the path were cut there, as a C string
    // would be, the answer would be the message about size.
    EXPECT_EQ(import(file.string() + std::string(1, '\0') + "x"),
              "无法读取备份文件：the path holds a NUL character");
    // The ideographic space U+3000 is trimmed like an ordinary one, so this path counts as empty.
    EXPECT_EQ(import("  \u3000 "), "请选择要导入的备份文件");
    // Both values are unusable and the password is the one reported, so it is checked before the
    // path.
    EXPECT_EQ(fails(*h, "import_backup", Json{{"path", "  "}, {"password", ""}}), "请输入备份密码");
    // This device never ends and reports no useful size, so it has to be turned away by its kind
    // before anything is read.
    EXPECT_EQ(import("/dev/zero"), "所选路径不是备份文件");
    EXPECT_EQ(finish(*h), "");
}

TEST_F(BackupHarness, ExportChecks) {
    auto h = start();
    fs::path file = m_root / "out" / "b.vaxelbackup";
    fs::create_directories(file.parent_path());
    // Eight characters but 24 bytes in UTF-8. Together with the seven-character case, 21 bytes
    // long and refused, it shows that the minimum counts characters.
    std::string cjk8 = "密码密码密码密码";
    // Returns the raw answer, since some cases succeed and others fail.
    auto export_to = [&](const std::string &path, const std::string &password) {
        return h->call("export_backup",
                       Json{{"path", path}, {"password", password}, {"includeSecrets", true}},
                       k_slow);
    };
    struct Case {
        std::string path, password, text; // empty text: accepted
    };
    // The first case has two faults and reports the password, so that check comes before the path.
    // The eight blanks pass as a password, as the message is then about the path: passwords are
    // not trimmed. At the upper end 256 characters are accepted and 257 refused. A missing parent
    // folder is not created but reported.
    const Case cases[] = {
        {"", "abc", "备份密码至少需要 8 个字符"},
        {file.string(), "1234567", "备份密码至少需要 8 个字符"},
        {file.string(), "密码密码密码密", "备份密码至少需要 8 个字符"},
        {file.string(), std::string(257, 'x'), "备份密码不能超过 256 个字符"},
        {" \t ", "        ", "请选择备份文件保存位置"},
        {file.parent_path().string(), "12345678", "无法写入备份文件：Is a directory"},
        {(m_root / "nowhere" / "b").string(), "12345678",
         "无法写入备份文件：No such file or directory"},
        {file.string() + std::string(1, '\0'), "12345678",
         "无法写入备份文件：the path holds a NUL character"},
        {file.string(), "12345678", ""},
        {file.string(), cjk8, ""},
        {file.string(), std::string(256, 'x'), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " / " + c.password);
        Answer a = export_to(c.path, c.password);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.ok, c.text.empty()) << a.error;
        if (!c.text.empty()) {
            EXPECT_EQ(a.error, c.text);
        } else {
            // The data folder is empty, and an export of nothing is still a valid file with counts
            // of zero.
            EXPECT_EQ(a.value, (Json{{"path", file.string()},
                                     {"connectionCount", 0},
                                     {"folderCount", 0},
                                     {"secretCount", 0}}));
            // A readable file after each accepted export, opened with that case's password, shows
            // the earlier one was really replaced.
            EXPECT_TRUE(peer_open(file, c.password));
        }
    }
    // The export replaced the file each time and left nothing else in its folder.
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(file.parent_path()))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"b.vaxelbackup"});
    // A flag of the wrong type is refused instead of being read as true.
    EXPECT_NE(
        fails(*h, "export_backup",
              Json{{"path", file.string()}, {"password", "12345678"}, {"includeSecrets", "yes"}}),
        "");
    EXPECT_EQ(finish(*h), "");
    // Exporting only reads, so it must not create the connection store.
    EXPECT_FALSE(fs::exists(m_dir / "connections.json"));
}

// Imports a file that mixes new, colliding and unusable entries into a profile that already has
// data. What exists must stay as it is, and a bad entry is skipped without stopping the rest. The
// import is then repeated, and finally the app's own export is imported, to see what a second pass
// adds.
TEST_F(BackupHarness, MergeOnlyAdds) {
    const std::string s = unique_suffix();
    auto id = [&](const std::string &name) { return name + "-" + s; };
    put_data_file("known_hosts.json", k_known_hosts);
    std::string forty_one;
    // Forty-one characters, 123 bytes in UTF-8, make a folder name that is too long.
    for (int i = 0; i < 41; ++i)
        forty_one += "名";
    // The two times differ on purpose: a creation time of 0 is replaced at import, while the 9 is
    // kept.
    auto folder = [](std::string fid, std::string name, std::string color) {
        return Json{
            {"id", fid}, {"name", name}, {"color", color}, {"createdAt", 0}, {"updatedAt", 9}};
    };
    // The defaults form a usable password connection, so a case names only what it changes. The
    // exceptions are the empty id, which asks for a new one, and hasPassword, which is true even
    // where no password comes with it.
    auto connection = [](Json patch) {
        Json c = {{"id", ""},           {"name", "n"},         {"host", "h.example"},
                  {"port", 22},         {"username", "u"},     {"authType", "password"},
                  {"keyPath", nullptr}, {"folderId", nullptr}, {"hasPassword", true},
                  {"createdAt", 3},     {"updatedAt", 4}};
        for (const auto &[k, v] : patch.items())
            c[k] = v;
        return c;
    };
    // Has no addedAt, so the import must supply one.
    auto host = [](std::string h, int port, std::string algorithm) {
        return Json{{"host", h},
                    {"port", port},
                    {"algorithm", algorithm},
                    {"fingerprint", "SHA256:x"},
                    {"publicKey", "ssh-ed25519 AAAA"}};
    };
    // Four of the ten connections get in: the one without an id, c-pwkp, c-inf and c-badf. A blank
    // key path is refused with key authentication but becomes null with a password. Of the folders
    // only the first f-hex is taken; " f-old " is trimmed and then collides, "Mint" is no known
    // colour, and the second f-hex repeats an id. Of the hosts only new.example is both new and
    // complete.
    Json payload = {
        {"schema", 1},
        {"exportedAt", 1},
        {"appVersion", "0.9.2"},
        {"includesSecrets", true},
        {"connections",
         Json::array({
             connection({{"id", id("c-old")}, {"password", "never"}}),
             connection(
                 {{"name", "  "}, {"host", " h1 "}, {"username", " u1 "}, {"password", "pw new"}}),
             connection({{"id", id("c-key")}, {"authType", "key"}, {"keyPath", "  "}}),
             connection({{"id", id("c-pwkp")}, {"keyPath", "  "}, {"password", nullptr}}),
             connection({{"id", id("c-host")}, {"host", "a b"}}),
             connection({{"id", id("c-port")}, {"port", 0}}),
             connection({{"id", id("c-user")}, {"username", "\u3000"}}),
             connection({{"id", " " + id("c-inf") + " "},
                         {"authType", "key"},
                         {"keyPath", " ~/k "},
                         {"folderId", " f-hex "},
                         {"passphrase", " ph "},
                         {"password", "ignored"}}),
             connection({{"id", id("c-badf")}, {"folderId", "f-bad"}}),
             connection({{"id", id("c-name")}, {"name", "a\u0007"}}),
         })},
        {"folders", Json::array({
                        folder(" f-old ", "X", "mint"),
                        folder("f-hex", " Hex ", "#A0b1C2"),
                        folder("f-bad", "Bad", "Mint"),
                        folder("f-long", forty_one, "sky"),
                        folder("f-ctl", "a\tb", "sky"),
                        folder(" ", "E", "sky"),
                        folder("f-hex", "Again", "sky"),
                    })},
        {"knownHosts",
         {{"old.example", host("changed", 22, "ssh-rsa")},
          {"new.example", host("new.example", 22, "ssh-ed25519")},
          {"[x]:2", host("x", 0, "ssh-ed25519")},
          {"blank", host("blank", 22, "  ")}}}};
    fs::path file = m_root / "merge.vaxelbackup";
    peer_seal(payload.dump(), "merge password", file);
    const Json import_args = {{"path", file.string()}, {"password", "merge password"}};

    auto h = start();
    // These two give the file something to collide with, next to the known host written above.
    ok(*h, "save_folder", Json{{"input", {{"id", "f-old"}, {"name", "Old"}}}});
    Json old = ok(*h, "save_connection", password_connection(id("c-old"), "old pw"));
    Json result = ok(*h, "import_backup", import_args);
    // The two secrets are the password of the connection that gets a new id and the passphrase of
    // c-inf. The password given for c-inf is dropped because that connection uses a key, and the
    // one for c-old goes with the skipped entry.
    EXPECT_EQ(result, (Json{{"importedConnections", 4},
                            {"skippedConnections", 6},
                            {"importedFolders", 1},
                            {"skippedFolders", 6},
                            {"importedSecrets", 2},
                            {"importedKnownHosts", 1}}));
    Json folders = ok(*h, "list_folders");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1]["id"], "f-hex");
    EXPECT_EQ(folders[1]["name"], "Hex");
    EXPECT_GT(folders[1]["createdAt"], 0);
    EXPECT_EQ(folders[1]["updatedAt"], 9);
    Json list = ok(*h, "list_connections");
    ASSERT_EQ(list.size(), 5u);
    // The whole record must equal the one saved before the import, times included.
    EXPECT_EQ(list[0], old);
    std::string fresh_id = list[1]["id"];
    // The length of a UUID in text form. The blank name was filled from the trimmed user and host.
    EXPECT_EQ(fresh_id.size(), 36u);
    EXPECT_EQ(list[1]["name"], "u1@h1");
    EXPECT_EQ(list[1]["host"], "h1");
    EXPECT_EQ(list[1]["hasPassword"], true);
    EXPECT_EQ(list[1]["createdAt"], 3);
    // An imported connection keeps a creation time other than 0, but its update time becomes the
    // time of import; folders keep theirs, as the 9 above shows.
    EXPECT_GT(list[1]["updatedAt"], 4);
    EXPECT_EQ(list[2]["id"], id("c-pwkp"));
    EXPECT_EQ(list[2]["keyPath"], nullptr);
    EXPECT_EQ(list[2]["hasPassword"], false) << "the file's flag is not used";
    EXPECT_EQ(list[3]["id"], id("c-inf"));
    EXPECT_EQ(list[3]["keyPath"], "~/k");
    EXPECT_EQ(list[3]["folderId"], "f-hex");
    EXPECT_EQ(list[3]["hasPassphrase"], true);
    EXPECT_EQ(list[3]["hasPassword"], false);
    // Its folder was refused for the colour, so the connection is kept without a folder instead of
    // pointing at one that does not exist.
    EXPECT_EQ(list[4]["folderId"], nullptr);
    // The file offered another password for this id, and the stored one must not be replaced.
    EXPECT_EQ(keyring_secret(id("c-old") + ":password"), "old pw");
    EXPECT_EQ(keyring_secret(fresh_id + ":password"), "pw new");
    EXPECT_EQ(keyring_secret(id("c-inf") + ":passphrase"), " ph ");
    EXPECT_EQ(keyring_secret(id("c-inf") + ":password"), std::nullopt);
    Json hosts = Json::parse(*data_file("known_hosts.json"));
    EXPECT_EQ(hosts.size(), 2u);
    // The file's entry for this host has another algorithm; the known one wins.
    EXPECT_EQ(hosts["old.example"], Json::parse(k_known_hosts)["old.example"]);
    EXPECT_GT(hosts["new.example"]["addedAt"], 0);

    // Again: only the connection without an id is added (a second copy); the folders and
    // known hosts files are not written.
    const ino_t folders_inode = inode_of(m_dir / "folders.json");
    const ino_t hosts_inode = inode_of(m_dir / "known_hosts.json");
    Json again = ok(*h, "import_backup", import_args);
    // The six skipped before are joined by the three whose ids are now present, which makes nine.
    // The connection without an id cannot be recognised, so it and its password are added again.
    EXPECT_EQ(again, (Json{{"importedConnections", 1},
                           {"skippedConnections", 9},
                           {"importedFolders", 0},
                           {"skippedFolders", 7},
                           {"importedSecrets", 1},
                           {"importedKnownHosts", 0}}));
    EXPECT_EQ(inode_of(m_dir / "folders.json"), folders_inode);
    EXPECT_EQ(inode_of(m_dir / "known_hosts.json"), hosts_inode);
    list = ok(*h, "list_connections");
    ASSERT_EQ(list.size(), 6u);
    EXPECT_NE(list[5]["id"], fresh_id);

    // The app's own export of this state, imported back, adds nothing and writes no file.
    fs::path own = m_root / "own.vaxelbackup";
    ok(*h, "export_backup",
       Json{{"path", own.string()}, {"password", "own password"}, {"includeSecrets", true}});
    // Inode and bytes together: the inode shows a file replaced by an identical one, and the bytes
    // show a change made in place.
    std::map<std::string, std::pair<ino_t, std::string>> before;
    for (const auto &name : {"connections.json", "folders.json", "known_hosts.json"})
        before[name] = {inode_of(m_dir / name), *data_file(name)};
    Json nothing =
        ok(*h, "import_backup", Json{{"path", own.string()}, {"password", "own password"}});
    // By now each connection has an id, the generated ones included, so all six are recognised and
    // no further copies arise.
    EXPECT_EQ(nothing, (Json{{"importedConnections", 0},
                             {"skippedConnections", 6},
                             {"importedFolders", 0},
                             {"skippedFolders", 2},
                             {"importedSecrets", 0},
                             {"importedKnownHosts", 0}}));
    for (const auto &[name, was] : before) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inode_of(m_dir / name), was.first);
        EXPECT_EQ(data_file(name), was.second);
    }
    // Two of the ids were generated during the run, so the cleanup goes by the listing and not by
    // known names.
    for (const auto &c : ok(*h, "list_connections"))
        ok(*h, "delete_connection", Json{{"id", c["id"]}});
    EXPECT_EQ(finish(*h), "");
}

TEST_F(BackupHarness, WithoutSecretServiceAnImportChangesNothing) {
    const std::string s = unique_suffix();
    // One connection with a password, which needs the store, and one folder, which does not. The
    // folder shows whether the import stops as a whole or keeps the part that could have worked.
    Json payload = {{"schema", 1},
                    {"exportedAt", 1},
                    {"appVersion", "0.9.2"},
                    {"includesSecrets", true},
                    {"connections", Json::array({{{"id", "nobus-" + s},
                                                  {"name", "n"},
                                                  {"host", "h"},
                                                  {"port", 22},
                                                  {"username", "u"},
                                                  {"authType", "password"},
                                                  {"password", "pw"}}})},
                    {"folders", Json::array({{{"id", "f-" + s}, {"name", "F"}, {"color", "sky"}}})},
                    {"knownHosts", Json::object()}};
    fs::path file = m_root / "nobus.vaxelbackup";
    peer_seal(payload.dump(), "nobus password", file);
    auto h = start(without_secret_service(m_root));
    std::string text =
        fails(*h, "import_backup", Json{{"path", file.string()}, {"password", "nobus password"}});
    // A match at position 0 is a prefix test; the reason after the colon depends on the system.
    EXPECT_EQ(text.rfind(k_store_unreachable, 0), 0u) << text;
    EXPECT_EQ(ok(*h, "list_connections"), Json::array());
    // The folder is absent as well, so nothing is kept when a secret cannot be stored.
    EXPECT_EQ(ok(*h, "list_folders"), Json::array());
    // Exporting with secrets needs the store too; without them it does not.
    EXPECT_EQ(finish(*h), "");
    // The lists could be empty while files had already been written, so the folder itself is
    // checked too.
    EXPECT_FALSE(fs::exists(m_dir / "folders.json"));
    EXPECT_FALSE(fs::exists(m_dir / "connections.json"));
    // Read through the test's own session bus, which the harness was not given, so the real
    // keyring is what gets checked.
    EXPECT_EQ(keyring_secret("nobus-" + s + ":password"), std::nullopt);
}

} // namespace
} // namespace vaxel::testing_harness
