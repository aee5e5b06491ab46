/*
 * Reads, writes and deletes secrets in the desktop's Secret Service through synchronous libsecret
 * calls. Each operation builds its own Entry in open_entry, which checks the address, connects and
 * makes the attribute table, and then hands that entry to one libsecret call. The connect and the
 * call each run under a CallDeadline of their own, so one operation can wait for up to two time
 * limits. GLib errors are turned into text by take_message and put into the store's user texts.
 * Apart from the constant schema, nothing is kept between operations.
 */
#include "state/libsecret_store.h"

#include "base/format.h"
#include "base/log.h"
#include "base/text.h"
#include "state/data_dir.h"
#include "state/messages.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vaxel {

namespace {

// The store is reached by synchronous calls on the main thread. A Secret Service that never
// answers (a keyring waiting on a prompt no one sees, a stuck daemon) must not freeze the
// window for good: each call is cancelled once this much time has passed.
constexpr auto k_store_time_limit = std::chrono::seconds(60);

// Must outlive the call it guards. When the limit passes, the cancelled call returns with a
// GError, so a timeout reaches the caller by the same path as other failures.
class CallDeadline {
public:
    // The thread starts in the body, after every member is initialised, because it uses the mutex,
    // the condition and the flag at once.
    CallDeadline() : m_cancellable(g_cancellable_new()) {
        m_timer = std::thread([this] {
            std::unique_lock lock(m_mutex);
            // With the predicate, wait_for gives false only if the time ran out with the flag
            // still unset; a stray wakeup neither cancels nor ends the wait.
            if (!m_done.wait_for(lock, k_store_time_limit, [this] { return m_finished; }))
                g_cancellable_cancel(m_cancellable);
        });
    }
    ~CallDeadline() {
        {
            // Set under the mutex, so the timer thread cannot test the flag, miss the notification
            // and then sleep out the whole limit.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        // The thread may still be using the cancellable, so it is joined before the reference is
        // given up.
        m_timer.join();
        g_object_unref(m_cancellable);
    }
    GCancellable *cancellable() const { return m_cancellable; }

private:
    GCancellable *m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_timer;
};

// The null name ends the attribute list. With SECRET_SCHEMA_NONE the schema name takes part in
// matching, so changing it would hide items already stored.
const SecretSchema *schema() {
    static const SecretSchema k_schema = {
        k_app_identifier.data(),
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &k_schema;
}

// Takes ownership of the error: the text is copied first, then the error is freed. Null gives
// "unknown error".
std::string take_message(GError *e) {
    std::string text = e && e->message ? e->message : "unknown error";
    if (e)
        g_error_free(e);
    return text;
}

// An entry: the service connection and the attributes of (service, account).
struct Entry {
    // Both pointers are owned references and stay null until open_entry sets them, so the
    // destructor also cleans up an entry that was only half opened.
    SecretService *service = nullptr;
    GHashTable *attributes = nullptr;
    std::string account;

    Entry() = default;
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;
    ~Entry() {
        if (attributes)
            g_hash_table_unref(attributes);
        if (service)
            g_object_unref(service);
    }
};

// Opening only connects and builds the attributes; it does not touch the stored secret.
Result<void> open_entry(Entry &entry, std::string_view scope, std::string_view kind) {
    // Checked before connecting, so a refused address never reaches the service.
    if (auto refused = secret_address_refusal(scope, kind))
        return error(fill(state_text::k_store_unreachable, *refused));
    // Scope "vaxel-ssh-ai" with kind "api-key" gives the account "vaxel-ssh-ai:api-key".
    entry.account = std::string(scope) + ":" + std::string(kind);
    GError *e = nullptr;
    CallDeadline deadline;
    entry.service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &e);
    if (!entry.service)
        return error(fill(state_text::k_store_unreachable, take_message(e)));
    // The table frees its keys and values with g_free, so each string put in has to be a g_strdup
    // copy.
    entry.attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(entry.attributes, g_strdup("service"),
                        g_strdup(std::string(k_app_identifier).c_str()));
    g_hash_table_insert(entry.attributes, g_strdup("account"), g_strdup(entry.account.c_str()));
    return {};
}

class LibsecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>> read(std::string_view scope,
                                            std::string_view kind) override {
        Entry entry;
        TRY(open_entry(entry, scope, kind));
        GError *e = nullptr;
        CallDeadline deadline;
        SecretValue *value = secret_service_lookup_sync(entry.service, schema(), entry.attributes,
                                                        deadline.cancellable(), &e);
        // The error is tested before the value, because a null value without an error means that
        // no such item exists.
        if (e)
            return error(fill(state_text::k_store_read_failed, take_message(e)));
        if (!value)
            return std::optional<std::string>{};
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        // The bytes belong to the SecretValue, so they are copied before the unref, by length so
        // that an embedded U+0000 survives.
        std::string secret(bytes ? bytes : "", bytes ? length : 0);
        secret_value_unref(value);
        if (!is_valid_utf8(secret))
            return error(
                fill(state_text::k_store_read_failed, "the stored secret is not valid UTF-8"));
        return std::optional<std::string>(std::move(secret));
    }

    Result<void> write(std::string_view scope, std::string_view kind,
                       std::string_view secret) override {
        Entry entry;
        TRY(open_entry(entry, scope, kind));
        // With an explicit length, so a secret holding U+0000 is kept whole.
        SecretValue *value = secret_value_new(secret.data(), gssize(secret.size()), "text/plain");
        std::string label = "Vaxel SSH: " + entry.account;
        GError *e = nullptr;
        CallDeadline deadline;
        // An item in the collection with the same attributes is updated, so writing twice leaves
        // one item. The label is only for display.
        gboolean stored = secret_service_store_sync(entry.service, schema(), entry.attributes,
                                                    SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                                    deadline.cancellable(), &e);
        // Released before the result is looked at, so both paths free it.
        secret_value_unref(value);
        if (!stored)
            return error(fill(state_text::k_store_write_failed, take_message(e)));
        return {};
    }

    void remove(std::string_view scope, std::string_view kind) override {
        Entry entry;
        if (!open_entry(entry, scope, kind).has_value())
            return;
        GError *e = nullptr;
        CallDeadline deadline;
        secret_service_clear_sync(entry.service, schema(), entry.attributes, deadline.cancellable(),
                                  &e);
        // No error and FALSE means there was nothing to delete.
        if (e)
            log_line(vaxel::fill(state_text::k_store_delete_failed_log, kind, take_message(e)));
    }
};

} // namespace

// Does not contact the service; the first connection is made by the first operation.
std::unique_ptr<SecretStore> make_libsecret_store() {
    return std::make_unique<LibsecretStore>();
}

} // namespace vaxel
