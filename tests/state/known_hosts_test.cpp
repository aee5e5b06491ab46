/*
 * Checks how a host and port become a known-host key, and how the map of known hosts is kept in
 * memory and in known_hosts.json. The key table runs on plain values. The file cases use a
 * throw-away data folder, compare the exact bytes written, and force a write error to see what
 * stays in memory.
 */
#include "state/known_hosts.h"
#include "state_fixture.h"

namespace vaxel {
namespace {

TEST(KnownHostKey, Table) {
    struct Case {
        std::string host;
        std::uint16_t port;
        std::string key;
    };
    // Port 22 gives the bare host and another port gives [host]:port, so example.com with 2222
    // becomes [example.com]:2222. Brackets in the input do not pile up: [[::1]] with 2222 ends as
    // [::1]:2222.
    const Case cases[] = {
        {"  Example.COM ", 22, "example.com"},
        {"example.com", 22, "example.com"},
        {"example.com", 2222, "[example.com]:2222"},
        {"[::1]", 22, "::1"},
        {"::1", 2222, "[::1]:2222"},
        {"[[::1]]", 2222, "[::1]:2222"},
        {"\u00c4B", 22, "\u00c4b"}, // only ASCII letters are lower-cased
        {"host.", 22, "host."},
        {"\u00a0h\u3000", 22, "h"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(known_host_key(c.host, c.port), c.key);
    }
}

using KnownHostsFile = StateTest;

TEST_F(KnownHostsFile, InsertReplacesAndFileLayout) {
    KnownHostMap map;
    EXPECT_TRUE(write_known_hosts_file(map).has_value());
    EXPECT_EQ(get("known_hosts.json"), "{}");
    insert_known_host(map, "h", {"H", 22, "ssh-ed25519", "SHA256:old", "ssh-ed25519 AAAA", 1});
    insert_known_host(map, "h", {"H", 22, "ssh-ed25519", "SHA256:new", "ssh-ed25519 BBBB", 2});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(write_known_hosts_file(map).has_value());
    EXPECT_EQ(get("known_hosts.json"),
              "{\n  \"h\": {\n    \"host\": \"H\",\n    \"port\": 22,\n    \"algorithm\": "
              "\"ssh-ed25519\",\n    \"fingerprint\": \"SHA256:new\",\n    \"publicKey\": "
              "\"ssh-ed25519 BBBB\",\n    \"addedAt\": 2\n  }\n}");
}

TEST_F(KnownHostsFile, StoreKeepsTheEntryWhenTheWriteFails) {
    // A folder that is not empty, under the file's own name, cannot be replaced by a file, so the
    // write fails whatever the user's rights are.
    std::filesystem::create_directories(file("known_hosts.json") / "blocker");
    auto stored = store_known_host(m_state, "h", {"h", 22, "a", "f", "p", 3});
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(
        stored.error().message.rfind("无法写入 " + file("known_hosts.json").string() + "：", 0),
        0u);
    EXPECT_TRUE(find_known_host(m_state, "h").has_value());
    EXPECT_EQ(clone_known_hosts(m_state).size(), 1u);
}

} // namespace
} // namespace vaxel
