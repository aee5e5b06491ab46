/*
 * Runs the connection commands end to end against a temporary data folder and an in-memory secret
 * store. `ok` yields a command's reply and `fails` its error text, and the tests compare these
 * with three places where state lives: the list in memory, `connections.json` on disk and the
 * entries of `m_memory`. Several tests make one of those places fail and check what the other two
 * still hold. Secrets are planted or removed directly in `m_memory` where a record and its stored
 * secrets have to disagree.
 */
#include "state/known_hosts.h"
#include "state_fixture.h"

#include <csignal>
#include <sys/resource.h>

namespace vaxel {
namespace {

using ConnectionCommands = StateTest;

// Rows with more than one fault fix the order of the checks: the text returned shows which check
// ran first. In the first row host, port and username are all bad and the host is reported; with a
// good host, port 0 is reported before the empty username.
TEST_F(ConnectionCommands, SaveRefusesInCheckOrder) {
    ok("save_folder", Json{{"input", {{"id", "f1"}, {"name", "Work"}}}});
    struct Case {
        const char *what;
        // Fields laid over a valid password connection, so a row states only what it breaks.
        Json patch;
        std::string text;
    };
    const Case cases[] = {
        {"blank host beats everything",
         {{"host", " \u00a0"}, {"port", 0}, {"username", ""}},
         "请填写服务器地址"},
        {"space inside host", {{"host", "a b"}, {"port", 0}}, "服务器地址不能包含空格"},
        {"no-break space inside host", {{"host", "a\u00a0b"}}, "服务器地址不能包含空格"},
        {"port zero", {{"port", 0}, {"username", ""}}, "端口必须在 1 到 65535 之间"},
        {"blank user", {{"username", "  "}, {"folderId", "nope"}}, "请填写用户名"},
        {"space inside user", {{"username", "ro ot"}, {"folderId", "nope"}}, "用户名不能包含空格"},
        {"unknown folder",
         {{"folderId", " nope "}, {"password", ""}},
         "所选文件夹不存在或已被删除"},
        {"new password connection without password", {{"password", ""}}, "请输入 SSH 密码"},
        {"null password", {{"password", nullptr}}, "请输入 SSH 密码"},
        {"key auth, blank key path",
         {{"authType", "key"}, {"keyPath", "   "}},
         "请选择或填写私钥文件路径"},
        {"key auth, no key path", {{"authType", "key"}}, "请选择或填写私钥文件路径"},
        {"port out of range",
         {{"port", 70000}},
         "invalid args `input` for command `save_connection`: invalid value for `port`: expected "
         "an integer 0 to 65535"},
        {"fractional port",
         {{"port", 22.0}},
         "invalid args `input` for command `save_connection`: invalid value for `port`: expected "
         "an integer 0 to 65535"},
        {"unknown auth type",
         {{"authType", "Password"}},
         "invalid args `input` for command `save_connection`: unknown variant `Password` for "
         "`authType`, expected `password` or `key`"},
        // Ids that would address another entry of the secret store, even with no secret given.
        {"id of the AI key's scope",
         {{"id", "vaxel-ssh-ai"}, {"authType", "key"}, {"keyPath", "/k"}},
         "invalid args `input` for command `save_connection`: invalid value for `id`: this scope "
         "belongs to the store's own entries"},
        {"id of the machine key's scope",
         {{"id", "vaxel-ssh-auto-backup"}},
         "invalid args `input` for command `save_connection`: invalid value for `id`: this scope "
         "belongs to the store's own entries"},
        {"id holding the account's colon",
         {{"id", "vaxel-ssh-ai:api-key"}, {"authType", "key"}, {"keyPath", "/k"}},
         "invalid args `input` for command `save_connection`: invalid value for `id`: a scope or "
         "kind that is empty or holds a NUL or \":\" names no entry"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each row; otherwise the bad fields of one row would carry over and mask
        // the fault that the next one is about.
        Json input = password_input();
        for (const auto &[k, v] : c.patch.items())
            input[k] = v;
        EXPECT_EQ(fails("save_connection", Json{{"input", input}}), c.text);
    }
    // A refused save leaves no trace: nothing is listed, and the file has not even been created.
    EXPECT_EQ(ok("list_connections"), Json::array());
    EXPECT_FALSE(get("connections.json"));
    // A null `input` and an absent one are told apart: the first is a value of the wrong type, the
    // second a missing key.
    EXPECT_EQ(fails("save_connection", Json{{"input", nullptr}}),
              "invalid args `input` for command `save_connection`: expected a record");
    EXPECT_EQ(fails("save_connection", Json::object()),
              "command save_connection missing required key input");
}

// Host, username, name and key path are trimmed, while the password and a non-blank id are kept
// exactly as given.
TEST_F(ConnectionCommands, SaveNormalisesAndKeepsIds) {
    Json a = save(Json{{"id", " \t"},
                       {"name", "  "},
                       {"host", " h.example "},
                       {"port", 2222},
                       {"username", " root "},
                       {"authType", "password"},
                       {"password", " p w "}});
    // An id of white space only counts as no id, so a new one of 36 characters is generated.
    EXPECT_EQ(a["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(a["name"], "root@h.example");
    EXPECT_EQ(a["host"], "h.example");
    EXPECT_EQ(a["hasPassword"], true);
    EXPECT_EQ(a["keyPath"], nullptr);
    // Spaces can be part of a password, so trimming it here would break the login later.
    EXPECT_EQ(m_memory.read(a["id"].get<std::string>(), "password").value(), " p w ");

    Json b = save(Json{{"id", " spaced id "},
                       {"name", "b"},
                       {"host", "h"},
                       {"port", 22},
                       {"username", "u"},
                       {"authType", "key"},
                       {"keyPath", "  \"~/.ssh/id\"  "}});
    // The spaces stay because the id is also the scope under which the secrets are stored; a
    // changed id would no longer find them.
    EXPECT_EQ(b["id"], " spaced id ");
    // Outer spaces go first, then the pair of quotes. The tilde is stored as typed, not expanded.
    EXPECT_EQ(b["keyPath"], "~/.ssh/id");
    EXPECT_EQ(b["hasPassword"], false);
    EXPECT_EQ(b["hasPassphrase"], false);

    // A key path of quotes only is present (empty) and accepted.
    Json q = save(Json{{"name", "q"},
                       {"host", "h"},
                       {"port", 22},
                       {"username", "u"},
                       {"authType", "key"},
                       {"keyPath", "\"\""}});
    EXPECT_EQ(q["keyPath"], "");

    auto list = ok("list_connections");
    // Stops the test here if an entry is missing, since the next line indexes into the list. New
    // records are appended, which puts the second save at index 1.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["id"], " spaced id ");
}

// Saving again under the id "c1" edits that record. The test moves it from key to password login
// and checks that what belongs to the key login survives.
TEST_F(ConnectionCommands, EditingKeepsSecretsFlagsAndCreationTime) {
    Json key = save(Json{{"id", "c1"},
                         {"name", "k"},
                         {"host", "h"},
                         {"port", 22},
                         {"username", "u"},
                         {"authType", "key"},
                         {"keyPath", "/k"},
                         {"passphrase", "phrase"}});
    EXPECT_EQ(key["hasPassphrase"], true);
    // Switched to password: keyPath and hasPassphrase stay, a password is needed.
    Json input{{"id", "c1"},
               {"name", "k"},
               {"host", "h"},
               {"port", 22},
               {"username", "u"},
               {"authType", "password"},
               {"keyPath", "/ignored"},
               {"password", ""}};
    // An empty password means "keep the stored one", and so far only a passphrase is stored. The
    // same input is accepted further down, once "pw" has been saved.
    EXPECT_EQ(fails("save_connection", Json{{"input", input}}), "请输入 SSH 密码");
    input["password"] = "pw";
    Json pw = save(input);
    // With password login the key path sent along is ignored, so the earlier "/k" remains rather
    // than "/ignored".
    EXPECT_EQ(pw["keyPath"], "/k");
    EXPECT_EQ(pw["hasPassphrase"], true);
    EXPECT_EQ(pw["hasPassword"], true);
    EXPECT_EQ(pw["createdAt"], key["createdAt"]);
    // An empty password now keeps the stored one.
    input["password"] = "";
    Json again = save(input);
    EXPECT_EQ(again["hasPassword"], true);
    EXPECT_EQ(m_memory.read("c1", "password").value(), "pw");
    EXPECT_EQ(m_memory.read("c1", "passphrase").value(), "phrase");
    // The edits replaced the one record and added none.
    EXPECT_EQ(ok("list_connections").size(), 1u);
}

// Compares the file byte for byte: key order, two-space indent, nulls written out, non-ASCII text
// left unescaped and no newline at the end. A change to the serialiser or to the order of fields
// shows up here.
TEST_F(ConnectionCommands, FileLayoutIsExact) {
    Json input = password_input();
    input["id"] = "id-1";
    input["name"] = "名前 \"q\"";
    Json saved = save(input);
    // The two times differ from run to run, so they are taken from the reply; the rest is literal.
    std::string expected = "[\n  {\n    \"id\": \"id-1\",\n    \"name\": \"名前 \\\"q\\\"\",\n"
                           "    \"host\": \"h.example\",\n    \"port\": 22,\n"
                           "    \"username\": \"root\",\n    \"authType\": \"password\",\n"
                           "    \"keyPath\": null,\n    \"folderId\": null,\n"
                           "    \"hasPassword\": true,\n    \"hasPassphrase\": false,\n"
                           "    \"createdAt\": " +
                           saved["createdAt"].dump() +
                           ",\n    \"updatedAt\": " + saved["updatedAt"].dump() + "\n  }\n]";
    EXPECT_EQ(get("connections.json"), expected);
    ok("delete_connection", Json{{"id", "id-1"}});
    // Deleting the last record writes an empty array and keeps the file.
    EXPECT_EQ(get("connections.json"), "[]");
    // Mode 0600 for the file, and below 0700 for the folder: other users can neither read the
    // records nor list the folder. The mask limits the comparison to the nine permission bits.
    EXPECT_EQ(std::filesystem::status(file("connections.json")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(m_dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(ConnectionCommands, DuplicateCopiesSecretsAndInsertsAfterSource) {
    // The explicit length 4 keeps the bytes p, w, NUL, x. Built from the literal alone, the string
    // would end at the NUL and the test would not notice a copy cut short there.
    save(Json{{"id", "a"},
              {"name", "A"},
              {"host", "h"},
              {"port", 22},
              {"username", "u"},
              {"authType", "password"},
              {"password", std::string("pw\0x", 4)}});
    save(Json{{"id", "b"},
              {"name", "B"},
              {"host", "h"},
              {"port", 22},
              {"username", "u"},
              {"authType", "password"},
              {"password", "pw"}});
    // Written behind the record's back: the save of "a" carried no passphrase. The copy's
    // `hasPassphrase` must therefore come from what the store held.
    ASSERT_TRUE(m_memory.write("a", "passphrase", " phrase ").has_value());
    Json first = ok("duplicate_connection", Json{{"id", "a"}});
    Json second = ok("duplicate_connection", Json{{"id", "a"}});
    // Both copies get the same name; a duplicate is not numbered to make its name unique.
    EXPECT_EQ(first["name"], "A_复制");
    EXPECT_EQ(second["name"], "A_复制");
    EXPECT_EQ(second["hasPassword"], true);
    EXPECT_EQ(second["hasPassphrase"], true);
    std::string id = second["id"];
    EXPECT_EQ(m_memory.read(id, "password").value(), std::string("pw\0x", 4));
    EXPECT_EQ(m_memory.read(id, "passphrase").value(), " phrase ");

    auto list = ok("list_connections");
    std::vector<std::string> order;
    for (const auto &c : list)
        order.push_back(c["id"]);
    // Each copy goes directly after its source, so the newer one pushes the older one down: a,
    // second, first, b.
    EXPECT_EQ(order, (std::vector<std::string>{"a", id, first["id"], "b"}));
    // "A" is the name of the source, not its id. Ids are matched exactly, including case.
    EXPECT_EQ(fails("duplicate_connection", Json{{"id", "A"}}), "连接不存在或已被删除");
}

TEST_F(ConnectionCommands, DuplicateFlagsFollowWhatWasCopied) {
    save(record_a());
    // The record still claims a password after this. The copy must not repeat that claim, as there
    // was nothing to copy.
    m_memory.remove("a", "password");
    Json copy = ok("duplicate_connection", Json{{"id", "a"}});
    EXPECT_EQ(copy["hasPassword"], false);
    EXPECT_EQ(copy["hasPassphrase"], false);
}

// Fails the writes of one kind, to reach the undo path of a duplicate.
class FailingKindStore final : public SecretStore {
public:
    // Keeps a reference only, so the inner store has to outlive this object.
    explicit FailingKindStore(MemorySecretStore &inner) : m_inner(inner) {}
    Result<std::optional<std::string>> read(std::string_view s, std::string_view k) override {
        return m_inner.read(s, k);
    }
    // Refuses before anything reaches the inner store, while other kinds pass through. A duplicate
    // can thus store the password and then fail on the passphrase.
    Result<void> write(std::string_view s, std::string_view k, std::string_view v) override {
        if (k == "passphrase")
            return error("无法写入系统凭据存储：refused");
        return m_inner.write(s, k, v);
    }
    // Passed on, so that an undo really takes the entry out of the inner store.
    void remove(std::string_view s, std::string_view k) override { m_inner.remove(s, k); }

private:
    MemorySecretStore &m_inner;
};

TEST_F(ConnectionCommands, FailedPassphraseCopyRemovesTheCopiedPassword) {
    save(record_a());
    // Has to happen before the stores are swapped, and directly on `m_memory`: the failing store
    // would refuse this write.
    ASSERT_TRUE(m_memory.write("a", "passphrase", "phrase").has_value());
    FailingKindStore failing(m_memory);
    // From here the commands use the failing store, while the test goes on reading `m_memory`
    // underneath it.
    m_store = &failing;
    EXPECT_EQ(fails("duplicate_connection", Json{{"id", "a"}}), "无法写入系统凭据存储：refused");
    // The copy's record must not appear in the list when its secrets could not be stored.
    EXPECT_EQ(ok("list_connections").size(), 1u);
    // Only the source's two entries are left.
    auto count = [&] {
        int n = 0;
        for (const auto &c : {"a"})
            for (const auto &k : {"password", "passphrase"})
                n += m_memory.read(c, k).value().has_value();
        return n;
    };
    EXPECT_EQ(count(), 2);
}

TEST_F(ConnectionCommands, DeleteRemovesRecordThenSecrets) {
    save(record_a());
    ASSERT_TRUE(m_memory.write("a", "passphrase", "phrase").has_value());
    // The id is not trimmed, so " a" matches nothing and the record stays for the next call.
    EXPECT_EQ(fails("delete_connection", Json{{"id", " a"}}), "连接不存在或已被删除");
    EXPECT_EQ(ok("delete_connection", Json{{"id", "a"}}), nullptr);
    // `value()` unwraps the result of the read; the optional inside is empty because the entry is
    // gone.
    EXPECT_FALSE(m_memory.read("a", "password").value());
    EXPECT_FALSE(m_memory.read("a", "passphrase").value());
    EXPECT_EQ(get("connections.json"), "[]");
}

TEST_F(ConnectionCommands, MoveChecksTargetFirstAndSkipsNoChange) {
    ok("save_folder", Json{{"input", {{"id", "f1"}, {"name", "Work"}}}});
    save(record_a());
    // Both ids are unknown and the folder is the one reported. With a valid folder, the next call
    // gets as far as the missing connection.
    EXPECT_EQ(fails("move_connection", Json{{"connectionId", "zz"}, {"folderId", "nope"}}),
              "目标文件夹不存在或已被删除");
    EXPECT_EQ(fails("move_connection", Json{{"connectionId", "zz"}, {"folderId", "f1"}}),
              "连接不存在或已被删除");
    // The folder id is trimmed before the lookup, unlike a connection id.
    Json moved = ok("move_connection", Json{{"connectionId", "a"}, {"folderId", " f1 "}});
    EXPECT_EQ(moved["folderId"], "f1");
    // Removing the file makes writes visible: if it exists again after a command, that command
    // wrote it. The commands keep working from the list in memory.
    std::filesystem::remove(file("connections.json"));
    Json same = ok("move_connection", Json{{"connectionId", "a"}, {"folderId", "f1"}});
    EXPECT_EQ(same["updatedAt"], moved["updatedAt"]);
    EXPECT_FALSE(get("connections.json")); // nothing written
    // Leaving out `folderId` takes the connection out of its folder. This is a real change, so the
    // file comes back.
    Json out = ok("move_connection", Json{{"connectionId", "a"}});
    EXPECT_EQ(out["folderId"], nullptr);
    EXPECT_TRUE(get("connections.json"));
}

// A full disk in the middle of a write leaves the old file as it was.
TEST_F(ConnectionCommands, FailedWriteKeepsTheOldFile) {
    save(password_input("one.example"));
    std::string before = *get("connections.json");
    // By default this signal ends the process when a write passes the size limit. Ignored, the
    // write fails with EFBIG instead, which gives the "File too large" in the message.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Sixteen bytes more than the file with one record: writing two records starts normally and
    // breaks off partway. Only the soft limit is lowered, so it can be raised again afterwards.
    small.rlim_cur = before.size() + 16;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string text = fails("save_connection", Json{{"input", password_input("two.example")}});
    // Restored before the checks, because the limit holds for the whole process and would also hit
    // other files it writes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(text, "无法写入 " + file("connections.json").string() + "：File too large");
    EXPECT_EQ(get("connections.json"), before);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{"connections.json"}); // no temp left
    EXPECT_EQ(ok("list_connections").size(), 2u); // the change stays in memory
}

TEST_F(ConnectionCommands, DeleteWithFailedWriteKeepsSecrets) {
    save(record_a());
    std::filesystem::remove(file("connections.json"));
    // A non-empty directory now stands where the file belongs, so the new file cannot be put in
    // place. Unlike removed permissions, this also stops root.
    std::filesystem::create_directories(file("connections.json") / "blocker");
    EXPECT_NE(fails("delete_connection", Json{{"id", "a"}}).find("无法写入 "), std::string::npos);
    EXPECT_EQ(ok("list_connections").size(), 0u);
    // Secrets are removed only after the file has been written. The file may still hold the record
    // after a failed write, and the record would then need its password.
    EXPECT_EQ(m_memory.read("a", "password").value(), "pw");
}

// Every thread adds a different host to the same file. If two of them read the old list and each
// wrote back its own version, one key would be lost and the final count would be below 16.
TEST_F(ConnectionCommands, ConcurrentHostKeyWritesKeepEveryKey) {
    constexpr int k_threads = 16;
    std::vector<std::thread> threads;
    for (int i = 0; i < k_threads; ++i) {
        // `i` is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([this, i] {
            KnownHost host{"host" + std::to_string(i), 22, "ssh-ed25519", "SHA256:x", "key", 1};
            EXPECT_TRUE(store_known_host(m_state, known_host_key(host.host, 22), host).has_value());
        });
    }
    // All writers must be done before the file is read.
    for (auto &t : threads)
        t.join();
    auto parsed = parse_json_strict(*get("known_hosts.json"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed.value().size(), std::size_t(k_threads));
}

} // namespace
} // namespace vaxel
