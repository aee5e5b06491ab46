// The host-key rule that the file service and the monitor share, and the key facts the terminal
// shows, on keys made by OpenSSH's ssh-keygen.
#include "ssh/host_key.h"
#include "state/known_hosts.h"

#include <gtest/gtest.h>

#include <memory>

namespace vaxel {
namespace {

// The blob and the fingerprint below belong to the same key; replace them together.
constexpr const char *k_ed25519_blob =
    "AAAAC3NzaC1lZDI1NTE5AAAAIDyFJxtDK/K1YKB6d+dwlsW7ea6Ly2oPRkgeQEaJ5zqz";
// ssh-keygen -l of that key.
constexpr const char *k_ed25519_fingerprint = "SHA256:wVrLgtxoPvMKiuxLlr/1r04yr2R8NEhwicTqlW7jJ5Y";
// A complete key of another type, for the case where the saved key is not the one the server
// shows.
constexpr const char *k_ecdsa_text =
    "ecdsa-sha2-nistp256 AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBKxPR/dE70pv8lhEpUa"
    "ve5dMO3FqYgl8JJESgxYiyk64+aNmfX+sd+2YRXfPdpzsy9+7ZwMbazNsp69ITwpDQto=";

// ssh_key is itself a pointer type, so the unique_ptr below takes the type it points to. The
// deleter is not called for a null key.
struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyFree>;

// Makes a new key on each call, owned by the caller. If the import fails, the expectation is
// recorded and the returned Key is empty.
Key ed25519_key() {
    ssh_key key = nullptr;
    EXPECT_EQ(ssh_pki_import_pubkey_base64(k_ed25519_blob, SSH_KEYTYPE_ED25519, &key), SSH_OK);
    return Key(key);
}

// Writes the record directly, always with the Ed25519 name and fingerprint, whatever public_key
// holds. In the mismatch cases only the key text differs, so these cases show that the text
// decides and not the stored fingerprint.
void save(AppState &state, const std::string &host, std::uint16_t port, std::string public_key) {
    state.known_hosts.with([&](auto &map) {
        insert_known_host(
            map, known_host_key(host, port),
            KnownHost{host, port, "ssh-ed25519", k_ed25519_fingerprint, std::move(public_key), 1});
    });
}

// The public key is the algorithm, one space and the blob, with no comment after it.
TEST(HostKey, FactsAreTheOpenSshForms) {
    Key key = ed25519_key();
    Result<HostKeyFacts> facts = host_key_facts(key.get());
    ASSERT_TRUE(facts.has_value()) << facts.error().message;
    EXPECT_EQ(facts.value().fingerprint, k_ed25519_fingerprint);
    EXPECT_EQ(facts.value().algorithm, "ssh-ed25519");
    EXPECT_EQ(facts.value().public_key, std::string("ssh-ed25519 ") + k_ed25519_blob);
}

TEST(HostKey, AKeyThatCannotBeRenderedSaysWhy) {
    // Generic because the three calls return different result types. "(accepted)" lacks the
    // expected prefix, so a call that wrongly succeeds fails the test too.
    auto text_of = [](auto result) {
        return result.has_value() ? std::string("(accepted)") : result.error().message;
    };
    // A new key object with no type and no key data, so there is nothing to render.
    Key empty(ssh_key_new());
    AppState state;
    // Nothing is saved in this state, yet the third call must report the unreadable key and not
    // "never": that failure comes ahead of the missing record.
    for (const std::string &text :
         {text_of(host_key_facts(empty.get())), text_of(public_key_text(empty.get())),
          text_of(check_saved_host_key(state, "h", 22, empty.get(), {"never", "other"}))}) {
        SCOPED_TRACE(text);
        // rfind at position 0 tests for a prefix; the size check after it makes sure that a reason
        // follows.
        EXPECT_EQ(text.rfind("无法读取服务器主机密钥：", 0), 0u);
        EXPECT_GT(text.size(), std::string("无法读取服务器主机密钥：").size());
        EXPECT_EQ(text.find("ssh_pki_"), std::string::npos); // a reason, not a function name
    }
}

// Only the key saved for the host and port passes; a comment or other spacing in the saved text
// does not matter. Each kind refuses with its own texts.
TEST(HostKey, OnlyTheSavedKeyPassesForFilesAndStatus) {
    struct Kind {
        const char *name;
        SavedKeyTexts texts;
    };
    const Kind kinds[] = {
        {"files",
         {"尚未确认该服务器的主机指纹，请先正常连接一次终端再打开文件面板。",
          "服务器主机指纹与已保存记录不一致，请先在终端中重新确认主机指纹。"}},
        {"status",
         {"尚未确认该服务器的主机指纹，请先正常连接一次终端再打开服务器状态。",
          "服务器主机指纹与已保存记录不一致，请先在终端中重新确认主机指纹。"}},
    };
    // NotConfirmed means that no record exists for this host and port; Mismatch means that one
    // exists but does not hold the server's key.
    enum class Want { Pass, NotConfirmed, Mismatch };
    struct Case {
        const char *name;
        std::string saved_host;
        std::uint16_t saved_port;
        std::string saved_text; // empty: nothing saved
        Want want;
    };
    const std::string text = std::string("ssh-ed25519 ") + k_ed25519_blob;
    // All cases are checked as example.com on port 2222. Case and brackets in the saved host make
    // no difference, but a record for port 22 is simply not found. A saved text that is cut short
    // or has no blob is a mismatch and not a missing record, and the algorithm name must fit as
    // well as the blob.
    const Case cases[] = {
        {"nothing saved", "", 0, "", Want::NotConfirmed},
        {"the same text", "Example.com", 2222, text, Want::Pass},
        {"a comment after the key", "Example.com", 2222, text + " ann@desk", Want::Pass},
        {"other spacing", "Example.com", 2222,
         std::string(" ssh-ed25519 \t") + k_ed25519_blob + "  ann@desk\n", Want::Pass},
        {"the host in brackets", "[EXAMPLE.COM]", 2222, text, Want::Pass},
        {"the same key for port 22", "Example.com", 22, text, Want::NotConfirmed},
        {"another key", "Example.com", 2222, k_ecdsa_text, Want::Mismatch},
        {"the blob cut short", "Example.com", 2222, "ssh-ed25519 AAAA", Want::Mismatch},
        {"the wrong algorithm name", "Example.com", 2222, std::string("ssh-rsa ") + k_ed25519_blob,
         Want::Mismatch},
        {"no blob", "Example.com", 2222, "ssh-ed25519", Want::Mismatch},
    };
    Key key = ed25519_key();
    for (const Kind &kind : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            // A new state for each case, so no record carries over from the one before.
            auto state = std::make_unique<AppState>();
            if (!c.saved_text.empty())
                save(*state, c.saved_host, c.saved_port, c.saved_text);
            // The first call binds the state, address and texts; the second runs the check on the
            // key, with an empty time point as its deadline.
            Result<void> verdict =
                saved_host_key_check(*state, "example.com", 2222, kind.texts)(key.get(), {});
            switch (c.want) {
            case Want::Pass:
                EXPECT_TRUE(verdict.has_value()) << verdict.error().message;
                break;
            case Want::NotConfirmed:
                // Stops the test here if the key passed, since there would be no error to read
                // below.
                ASSERT_FALSE(verdict.has_value());
                EXPECT_EQ(verdict.error().message, kind.texts.not_confirmed);
                break;
            case Want::Mismatch:
                ASSERT_FALSE(verdict.has_value());
                EXPECT_EQ(verdict.error().message, kind.texts.mismatch);
                break;
            }
        }
    }
}

} // namespace
} // namespace vaxel
