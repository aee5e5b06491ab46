// The import's writing phase in the process itself, where the harness cannot reach: a host key
// that a terminal accepts while an import runs, and failures part-way through the merge. The
// secret store here is the in-memory one (a keyring cannot be made to fail on its third write).
#include "backup/backup_commands.h"
#include "backup/backup_format.h"
#include "backup/backup_payload.h"
#include "state/data_files.h"
#include "state/known_hosts.h"
#include "state/state_fixture.h"

#include <chrono>
#include <future>
#include <thread>

namespace vaxel {
namespace {

const std::string k_password = "merge test password";

// Fails every write from the `fail_at`-th on (counted from 1); reads and removals go through.
class FailingStore final : public SecretStore {
public:
    // With `fail_at` 3 the first two writes reach the inner store and the third is refused, as is
    // each one after it, since the count never goes back.
    explicit FailingStore(int fail_at) : m_fail_at(fail_at) {}
    Result<std::optional<std::string>> read(std::string_view scope,
                                            std::string_view kind) override {
        return m_inner.read(scope, kind);
    }
    Result<void> write(std::string_view scope, std::string_view kind,
                       std::string_view secret) override {
        if (++m_writes >= m_fail_at)
            return error("secret store refused the write");
        return m_inner.write(scope, kind, secret);
    }
    void remove(std::string_view scope, std::string_view kind) override {
        m_inner.remove(scope, kind);
    }
    // What the inner store holds now, for checks after an import; nullopt means that nothing was
    // stored or that it was removed again.
    std::optional<std::string> secret(std::string_view scope, std::string_view kind) {
        return m_inner.read(scope, kind).value();
    }

private:
    MemorySecretStore m_inner;
    int m_fail_at;
    int m_writes = 0;
};

Json connection(const std::string &id, const std::string &password) {
    return Json{{"id", id},
                {"name", id},
                {"host", "h.example"},
                {"port", 22},
                {"username", "u"},
                {"authType", "password"},
                {"password", password}};
}

Json payload(Json connections, Json folders, Json known_hosts) {
    return backup_payload(std::move(connections), std::move(folders), std::move(known_hosts));
}

Json known_host(const std::string &host) {
    return Json{{"host", host},
                {"port", 22},
                {"algorithm", "ssh-ed25519"},
                {"fingerprint", "SHA256:" + host},
                {"publicKey", "ssh-ed25519 AAAA"},
                {"addedAt", 7}};
}

class BackupMerge : public StateTest {
protected:
    // Seals the content under the password that `import` below uses and returns the file's path.
    // The stream is a temporary, so the file is flushed and closed by the end of that statement,
    // before an import opens it. Each call overwrites the same file under `m_root`, which stays
    // apart from the data files in `m_dir`.
    std::string seal(const Json &content) {
        auto envelope = seal_backup_payload(content.dump(), k_password);
        EXPECT_TRUE(envelope.has_value());
        std::string path = (m_root / "in.vaxelbackup").string();
        std::ofstream(path, std::ios::binary) << write_backup_envelope(envelope.value()).value();
        return path;
    }
    // Runs the import against the fixture's state with the store that the test chose. The last two
    // handles are null, so a test that needs them has to build its own.
    Result<ImportBackupResult> import(const std::string &path, SecretStore &store) {
        AppHandle app{&m_state, &store, nullptr, nullptr};
        return import_backup_from(app, path, k_password);
    }
    std::size_t connection_count() {
        return m_state.connections.with([](const std::vector<Connection> &l) { return l.size(); });
    }
    std::size_t folder_count() {
        return m_state.folders.with([](const std::vector<Folder> &l) { return l.size(); });
    }
};

TEST_F(BackupMerge, AHostKeyAcceptedDuringTheImportIsKept) {
    std::string path = seal(payload(Json::array({connection("c1", "pw")}), Json::array(),
                                    Json{{"imported.example", known_host("imported.example")}}));
    // Declared outside the lambda on purpose: the future of std::async waits for its task when
    // destroyed. Inside the lambda it would wait, with the lock still held, for an import that
    // itself waits for the lock. It also stands after `path`, so on an early return the thread
    // ends before the string it refers to is gone.
    std::future<Result<ImportBackupResult>> running;
    // Holding the known-hosts file's lock stops the import just before it writes that file,
    // after connections.json was written; a terminal then accepts a key.
    auto held = DataFile::KnownHosts.with_lock([&]() -> Result<void> {
        running = std::async(std::launch::async, [&] { return import(path, m_memory); });
        // A bound on the wait, so that an import which fails early ends the test with an error
        // instead of hanging it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(file("connections.json"))) {
            if (std::chrono::steady_clock::now() > deadline)
                return error("the import did not reach its writing phase");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Runs with the file's lock already held by this thread. The import, still waiting, must
        // then merge into the hosts as they are once it gets the lock; a copy taken earlier would
        // lose this one.
        return store_known_host(m_state, "accepted.example",
                                {"accepted.example", 22, "ssh-ed25519", "SHA256:t", "k", 9});
    });
    ASSERT_TRUE(held.has_value()) << held.error().message;
    auto result = running.get();
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // Counts what came from the backup, so it is 1 although two hosts are stored in the end.
    EXPECT_EQ(result.value().imported_known_hosts, 1u);

    Json stored = Json::parse(*get("known_hosts.json"));
    EXPECT_TRUE(stored.contains("accepted.example")) << stored.dump();
    EXPECT_TRUE(stored.contains("imported.example")) << stored.dump();
    EXPECT_EQ(clone_known_hosts(m_state).size(), 2u);
}

TEST_F(BackupMerge, AFailedSecretWriteUndoesTheWholeImport) {
    std::string path = seal(payload(
        Json::array({connection("c1", "one"), connection("c2", "two"), connection("c3", "three")}),
        Json::array({{{"id", "f1"}, {"name", "F"}, {"color", "sky"}}}),
        Json{{"imported.example", known_host("imported.example")}}));
    // One password for each of three connections: c1 and c2 are stored, c3 is refused. The import
    // then has to take the first two out again, which is why both are looked up below.
    FailingStore store(3);
    auto result = import(path, store);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "secret store refused the write");
    EXPECT_EQ(store.secret("c1", "password"), std::nullopt);
    EXPECT_EQ(store.secret("c2", "password"), std::nullopt);
    EXPECT_EQ(connection_count(), 0u);
    EXPECT_EQ(folder_count(), 0u);
    EXPECT_TRUE(clone_known_hosts(m_state).empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir)) << "no data file was written";
}

TEST_F(BackupMerge, AFailedFileWriteKeepsWhatWasSavedBeforeIt) {
    // One file that cannot be written, and what must be left in memory and in the secret store
    // after the import fails on it.
    struct Case {
        std::string blocked;
        std::size_t folders, connections, known_hosts;
        bool secrets_kept;
    };
    // The rows follow the order of writing: folders, connections, known hosts. With
    // connections.json blocked, the folder stays but the connection is dropped and its secret
    // removed. With known_hosts.json blocked, the connection is already saved, so its secret has
    // to stay with it.
    const Case cases[] = {
        {"folders.json", 0, 0, 0, false},
        {"connections.json", 1, 0, 0, false},
        {"known_hosts.json", 1, 1, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.blocked);
        // Clears disk and memory, since a blocker or a record left by the previous row would
        // change the counts of this one.
        std::filesystem::remove_all(m_dir);
        m_state.folders.with([](std::vector<Folder> &l) { l.clear(); });
        m_state.connections.with([](std::vector<Connection> &l) { l.clear(); });
        m_state.known_hosts.with([](KnownHostMap &m) { m.clear(); });
        std::string path =
            seal(payload(Json::array({connection("c1", "one")}),
                         Json::array({{{"id", "f1"}, {"name", "F"}, {"color", "sky"}}}),
                         Json{{"imported.example", known_host("imported.example")}}));
        // A folder in the file's place: the rename over it fails.
        std::filesystem::create_directories(file(c.blocked) / "blocker");
        // One connection has one password to write, so the hundredth write is never reached and
        // the file is the sole cause of failure.
        FailingStore store(100);
        auto result = import(path, store);
        ASSERT_FALSE(result.has_value());
        // `rfind` with position 0 tests for a prefix; the rest of the message comes from the
        // system and is not compared.
        EXPECT_EQ(result.error().message.rfind("无法写入 " + file(c.blocked).string() + "：", 0),
                  0u)
            << result.error().message;
        EXPECT_EQ(folder_count(), c.folders);
        EXPECT_EQ(connection_count(), c.connections);
        EXPECT_EQ(clone_known_hosts(m_state).size(), c.known_hosts);
        EXPECT_EQ(store.secret("c1", "password").has_value(), c.secrets_kept);
        // A saved file must agree with memory. At a count of 0 there is no such file to parse, or
        // a folder stands in its place.
        if (c.folders > 0) {
            EXPECT_EQ(Json::parse(*get("folders.json")).size(), c.folders);
        }
        if (c.connections > 0) {
            EXPECT_EQ(Json::parse(*get("connections.json")).size(), c.connections);
        }
    }
}

} // namespace
} // namespace vaxel
