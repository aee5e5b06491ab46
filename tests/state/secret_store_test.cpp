// The libsecret store against a real Secret Service (gnome-keyring, started by the keyring
// fixture inside the test's D-Bus session).
#include "state/libsecret_store.h"
#include "state/saved_secrets.h"
#include "state_fixture.h"

#include <libsecret/secret.h>

#include <chrono>

namespace vaxel {
namespace {

using namespace std::string_literals;

// Runs the inherited command helpers against the real store: SetUp points m_store at m_real, so
// save and ok reach the Secret Service too. Entries there outlive a test, which is why names carry
// a time-based scope and the tests delete what they wrote.
class SecretStoreTest : public StateTest {
protected:
    // The base step comes first because it sets up the temporary config folder. m_store does not
    // own anything; m_real keeps the store alive for the length of the test.
    void SetUp() override {
        StateTest::SetUp();
        m_real = make_libsecret_store();
        m_store = m_real.get();
        m_scope = "test-" + std::to_string(now_ms());
    }
    // Counts in microseconds since the epoch, so scopes made a moment apart still differ.
    static long long now_ms() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    std::unique_ptr<SecretStore> m_real;
    std::string m_scope;
};

TEST_F(SecretStoreTest, SecretsRoundTripByteForByte) {
    // These values would change if some step trimmed blanks or treated the bytes as a C string.
    // The length 11 keeps both NULs of the third one: 3 letters, a NUL, 6 letters, a NUL.
    const std::string secrets[] = {
        "plain",
        "  leading and trailing blanks \t",
        std::string("nul\0inside\0", 11),
        "日本語 пароль 🔑",
        "\u00a0",
    };
    int n = 0;
    for (const auto &secret : secrets) {
        SCOPED_TRACE(n);
        std::string scope = m_scope + "-" + std::to_string(n++);
        ASSERT_TRUE(write_saved_secret(*m_store, scope, "password", secret).has_value());
        auto back = read_saved_secret(*m_store, scope, "password");
        ASSERT_TRUE(back.has_value()) << back.error().message;
        ASSERT_TRUE(back.value().has_value());
        EXPECT_EQ(*back.value(), secret);
        delete_saved_secret(*m_store, scope, "password");
    }
}

TEST_F(SecretStoreTest, MissingEntriesAndDeletes) {
    // The answer has two layers: the outer result says whether the store could be asked, the inner
    // optional whether an entry exists. A missing entry is therefore a success that holds nothing.
    auto missing = read_saved_secret(*m_store, m_scope, "password");
    ASSERT_TRUE(missing.has_value()) << missing.error().message;
    EXPECT_FALSE(missing.value().has_value());

    // Deleting what is not there counts as done, so nothing may be logged.
    testing::internal::CaptureStderr();
    delete_saved_secret(*m_store, m_scope, "password");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A second write with the same scope and kind replaces the first. The passphrase is an entry
    // of its own under the same scope and must survive the delete of the password.
    ASSERT_TRUE(write_saved_secret(*m_store, m_scope, "password", "first").has_value());
    ASSERT_TRUE(write_saved_secret(*m_store, m_scope, "password", "second").has_value());
    ASSERT_TRUE(write_saved_secret(*m_store, m_scope, "passphrase", "other kind").has_value());
    EXPECT_EQ(*read_saved_secret(*m_store, m_scope, "password").value(), "second");
    delete_saved_secret(*m_store, m_scope, "password");
    EXPECT_FALSE(read_saved_secret(*m_store, m_scope, "password").value().has_value());
    EXPECT_EQ(*read_saved_secret(*m_store, m_scope, "passphrase").value(), "other kind");
    delete_saved_secret(*m_store, m_scope, "passphrase");
}

TEST_F(SecretStoreTest, ItemsCarryServiceAccountAndLabel) {
    ASSERT_TRUE(write_saved_secret(*m_store, m_scope, "api-key", "k").has_value());
    // Searches with libsecret directly instead of through the store, to see the item as another
    // program would. The table has no free functions and just borrows its strings, so account must
    // stay alive until the search is over.
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    std::string account = m_scope + ":api-key";
    g_hash_table_insert(attributes, (gpointer) "service", (gpointer) "vod.ezuvodez.avoriru");
    g_hash_table_insert(attributes, (gpointer) "account", (gpointer)account.c_str());
    GError *e = nullptr;
    // SECRET_SEARCH_ALL asks for every match. Without it the search stops at the first one, and
    // the count below could not show a duplicate.
    GList *items =
        secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &e);
    g_hash_table_unref(attributes);
    ASSERT_EQ(e, nullptr);
    ASSERT_EQ(g_list_length(items), 1u);
    auto *item = SECRET_ITEM(items->data);
    gchar *label = secret_item_get_label(item);
    EXPECT_STREQ(label, ("Vaxel SSH: " + account).c_str());
    // libsecret stores the schema's name with the item under xdg:schema. The table is a new
    // reference that has to be released here, like the label and the list of items.
    GHashTable *stored = secret_item_get_attributes(item);
    EXPECT_STREQ((const char *)g_hash_table_lookup(stored, "xdg:schema"), "vod.ezuvodez.avoriru");
    g_hash_table_unref(stored);
    g_free(label);
    g_list_free_full(items, g_object_unref);
    delete_saved_secret(*m_store, m_scope, "api-key");
}

TEST_F(SecretStoreTest, DuplicateAndDeleteThroughTheCommands) {
    Json input{
        {"id", m_scope},   {"name", "A"},       {"host", "h"},     {"port", 22},
        {"username", "u"}, {"authType", "key"}, {"keyPath", "/k"}, {"passphrase", " phrase "}};
    save(input);
    // The first save stored a passphrase under key authentication, this one adds a password under
    // the same id. The copy then has both, which shows that a change of authType does not drop the
    // other secret.
    input["authType"] = "password";
    input["password"] = std::string("p\0w", 3);
    save(input);
    Json copy = ok("duplicate_connection", Json{{"id", m_scope}});
    std::string id = copy["id"];
    EXPECT_EQ(copy["hasPassword"], true);
    EXPECT_EQ(copy["hasPassphrase"], true);
    EXPECT_EQ(*read_saved_secret(*m_store, id, "password").value(), std::string("p\0w", 3));
    EXPECT_EQ(*read_saved_secret(*m_store, id, "passphrase").value(), " phrase ");
    // The copy is deleted before the original. Its secrets are entries under its own id, so both
    // ids are checked after their own delete.
    for (const auto &gone : {id, m_scope}) {
        ok("delete_connection", Json{{"id", gone}});
        EXPECT_FALSE(read_saved_secret(*m_store, gone, "password").value().has_value());
        EXPECT_FALSE(read_saved_secret(*m_store, gone, "passphrase").value().has_value());
    }
}

// A name that is cut at a NUL, or that holds the ":" between scope and kind, or a connection
// id equal to a store-owned scope, could name another entry: every such pair is refused, by
// the real store itself and by the operations every caller uses, and the entry it aimed at
// stays as it was.
TEST_F(SecretStoreTest, NoPairNamesAnotherEntry) {
    // The scope in the value makes it unique to this run, so a key left in the service earlier
    // cannot pass for it.
    const std::string ai_key = "the AI key " + m_scope;
    // The keyring fixture's machine key stays; the AI key is put back as it was.
    auto machine_key = read_saved_secret(*m_store, "vaxel-ssh-auto-backup", "system-key").value();
    // Empty when no AI key was saved before; the end of the test uses this to choose between
    // putting the old key back and deleting the test's own.
    auto old_ai_key = read_saved_secret(*m_store, "vaxel-ssh-ai", "api-key").value();
    ASSERT_TRUE(write_saved_secret(*m_store, "vaxel-ssh-ai", "api-key", ai_key).has_value());
    ASSERT_TRUE(write_saved_secret(*m_store, m_scope, "password", "victim pw").has_value());
    struct Case {
        std::string scope;
        std::string kind;
    };
    // An account is named scope:kind. Cut at its NUL, the first scope would read
    // vaxel-ssh-ai:api-key, the name of the AI key. With the scope test-123, the pair "test-" and
    // "123:password" would join to test-123:password, the entry written above. The s suffix keeps
    // the NULs, where a conversion from a plain literal would stop.
    const Case cases[] = {
        {"vaxel-ssh-ai:api-key\0"s, "password"},
        {"vaxel-ssh-ai:api-key\0tail"s, "passphrase"},
        {"vaxel-ssh-auto-backup:system-key\0"s, "password"},
        {m_scope + ":password\0"s, "passphrase"},
        {"vaxel-ssh-ai", "password"},
        {"vaxel-ssh-auto-backup", "passphrase"},
        {"vaxel-ssh-ai:api", "key"},
        {"vaxel-ssh-ai", "api-key\0x"s},
        {"vaxel-ssh-ai", "api:key"},
        {m_scope.substr(0, 5), m_scope.substr(5) + ":password"},
        {"", "password"},
        {m_scope, ""},
    };
    const std::string refused = "无法访问系统凭据存储：";
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.scope) + " / " + testing::PrintToString(c.kind));
        for (SecretStore *store : {m_store, m_real.get()}) {
            auto written = store == m_store
                               ? write_saved_secret(*store, c.scope, c.kind, "attacker's")
                               : store->write(c.scope, c.kind, "attacker's");
            ASSERT_FALSE(written.has_value());
            EXPECT_EQ(written.error().message.rfind(refused, 0), 0u) << written.error().message;
            auto read = store == m_store ? read_saved_secret(*store, c.scope, c.kind)
                                         : store->read(c.scope, c.kind);
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().message.rfind(refused, 0), 0u) << read.error().message;
            // A refused delete logs nothing. Whether it removed something shows in the reads that
            // follow the inner loop.
            testing::internal::CaptureStderr();
            if (store == m_store)
                delete_saved_secret(*store, c.scope, c.kind);
            else
                store->remove(c.scope, c.kind);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
        // Read again after each pair, so a changed entry is traced to the pair that changed it.
        EXPECT_EQ(*read_saved_secret(*m_store, "vaxel-ssh-ai", "api-key").value(), ai_key);
        EXPECT_EQ(*read_saved_secret(*m_store, m_scope, "password").value(), "victim pw");
        EXPECT_EQ(read_saved_secret(*m_store, "vaxel-ssh-auto-backup", "system-key").value(),
                  machine_key);
    }
    delete_saved_secret(*m_store, m_scope, "password");
    if (old_ai_key)
        ASSERT_TRUE(
            write_saved_secret(*m_store, "vaxel-ssh-ai", "api-key", *old_ai_key).has_value());
    else
        delete_saved_secret(*m_store, "vaxel-ssh-ai", "api-key");
}

// Without a reachable Secret Service a save fails with the store's text and changes nothing.
TEST_F(StateTest, UnreachableSecretServiceFailsTheSave) {
    // Nothing listens at this path, so connecting to the session bus fails. The variable is set
    // before the store is made, and the 1 replaces the address the test was started with.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vaxel-test-bus", 1);
    auto real = make_libsecret_store();
    m_store = real.get();
    std::string text = fails("save_connection", Json{{"input", password_input()}});
    EXPECT_EQ(text.rfind("无法访问系统凭据存储：", 0), 0u) << text;
    // The failed secret write must leave no half-saved connection: the list in memory is empty and
    // the file was not created.
    EXPECT_EQ(ok("list_connections"), Json::array());
    EXPECT_FALSE(get("connections.json"));
    auto read = read_saved_secret(*m_store, "x", "password");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message.rfind("无法访问系统凭据存储：", 0), 0u);
}

} // namespace
} // namespace vaxel
