/*
 * Reads and writes the automatic-backup settings, works out the folder backups go to, and fetches
 * or creates the key they are sealed with. Loading goes from file text through strict JSON parsing
 * to a StoredBackupSettings; saving goes the other way. Load and save do not ask for the lock
 * themselves, so a load, change and save sequence belongs in the body given to
 * with_backup_settings_lock. The settings view is built from the same folder rules, so it shows
 * the folder that resolve_backup_root_dir would pick.
 */
#include "autobackup/backup_settings.h"

#include "autobackup/messages.h"
#include "base/app_identity.h"
#include "base/base64.h"
#include "base/format.h"
#include "base/json_io.h"
#include "base/text.h"
#include "base/user_dirs.h"
#include "state/data_files.h"
#include "state/saved_secrets.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <limits>

namespace vaxel {

namespace {

constexpr std::string_view k_key_scope = k_auto_backup_key_scope;
constexpr std::string_view k_key_kind = k_auto_backup_key_kind;
constexpr std::size_t k_min_key_length = 8;

// Built on the first call and shared from then on, so loading, saving and locking act on the same
// DataFile object.
const DataFile &settings_file() {
    static DataFile file{"backup-settings.json"};
    return file;
}

Json optional_json(const std::optional<std::string> &v) {
    return v ? Json(*v) : Json(nullptr);
}

CommandError unparsable(std::string_view detail) {
    return error(fill(autobackup_text::k_settings_unparsable, detail));
}

// The file writes null for a time it does not have yet.
Result<std::optional<std::uint64_t>> optional_time(const JsonFields &r, std::string_view key) {
    // An explicit null must be answered here, before the number check below sees it; any other
    // value still has to pass that check.
    if (const Json *v = r.find(key); v && v->is_null())
        return std::optional<std::uint64_t>{};
    return r.optional_number(key, std::numeric_limits<std::uint64_t>::max(), "an unsigned integer");
}

// A field that fails its check fails the whole load through TRY, so a caller never gets a
// half-read struct. An absent "enabled" or "retentionDays" keeps the struct's default.
Result<StoredBackupSettings> settings_from_json(const Json &v) {
    if (!v.is_object())
        return unparsable("invalid type: expected an object");
    JsonFields r(v, unparsable);
    StoredBackupSettings s;
    s.enabled = TRY(r.optional_flag("enabled")).value_or(s.enabled);
    s.directory = TRY(r.optional_text("directory"));
    auto days = TRY(r.optional_number("retentionDays", std::numeric_limits<std::uint32_t>::max(),
                                      "an unsigned integer"));
    s.retention_days = std::uint32_t(days.value_or(s.retention_days));
    // The limit passed above is the 32-bit maximum, so the cast loses nothing. A stored 0 becomes
    // 1, 1000 becomes 365, and an absent value stays 7.
    s.retention_days = std::clamp<std::uint32_t>(s.retention_days, 1, k_max_retention_days);
    s.last_backup_at = TRY(optional_time(r, "lastBackupAt"));
    s.last_backup_day = TRY(r.optional_text("lastBackupDay"));
    s.last_backup_path = TRY(r.optional_text("lastBackupPath"));
    return s;
}

Json settings_to_json(const StoredBackupSettings &s) {
    return Json{{"enabled", s.enabled},
                {"directory", optional_json(s.directory)},
                {"retentionDays", s.retention_days},
                {"lastBackupAt", s.last_backup_at ? Json(*s.last_backup_at) : Json(nullptr)},
                {"lastBackupDay", optional_json(s.last_backup_day)},
                {"lastBackupPath", optional_json(s.last_backup_path)}};
}

Result<std::string> user_data_dir() {
    std::optional<std::string> dir = xdg_user_dir("XDG_DATA_HOME", "/.local/share");
    if (!dir)
        return error(fill(autobackup_text::k_default_dir_unresolved, "HOME is not set"));
    return *std::move(dir);
}

} // namespace

Result<StoredBackupSettings> load_stored_backup_settings() {
    const DataFile &file = settings_file();
    TRY(file.path()); // the data folder's own failure text
    auto text = file.read_text();
    if (!text.has_value())
        return error(fill(autobackup_text::k_settings_unreadable, text.error().message));
    // Blank text is not valid JSON, so it has to be caught before the strict parser, which would
    // turn it into an error.
    if (!text.value() || is_blank(*text.value()))
        return StoredBackupSettings{};
    auto parsed = parse_json_strict(*text.value());
    if (!parsed.has_value())
        return error(fill(autobackup_text::k_settings_unparsable, parsed.error().message));
    return settings_from_json(parsed.value());
}

Result<void> save_stored_backup_settings(const StoredBackupSettings &settings) {
    // Resolved first, so that a missing data folder is reported with its own text and not as a
    // failed write.
    std::string path = TRY(settings_file().path());
    Json value = settings_to_json(settings);
    auto text = write_json_pretty(value);
    if (!text.has_value())
        return error(fill(autobackup_text::k_settings_unencodable, text.error().message));
    // Written through the atomic writer: a crash never leaves a half settings file.
    auto written = settings_file().write_text_at(path, text.value());
    if (!written.has_value())
        return error(fill(autobackup_text::k_settings_unsaved, written.error().message));
    return {};
}

Result<void> with_backup_settings_lock(const std::function<Result<void>()> &body) {
    return settings_file().with_lock(body);
}

Result<std::string> default_backup_dir() {
    std::string base = TRY(user_data_dir());
    // "/data//" becomes "/data", so the join below adds the one slash needed. The size check keeps
    // a lone "/" from being emptied.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/" + std::string(k_app_identifier) + "/Backups";
}

Result<std::string> resolve_backup_root_dir(const StoredBackupSettings &settings) {
    if (settings.directory && !is_blank(*settings.directory))
        return trim(*settings.directory);
    return default_backup_dir();
}

// A stored key shorter than 8 characters counts as no key: without `create` the answer is nullopt,
// with it the short key is overwritten. A new key cannot open backups sealed with an earlier one.
Result<std::optional<std::string>> get_or_create_auto_backup_key(SecretStore &store, bool create) {
    auto stored = TRY(read_saved_secret(store, k_key_scope, k_key_kind));
    if (stored && stored->size() >= k_min_key_length)
        return stored;
    if (!create)
        return std::optional<std::string>{};
    std::array<std::uint8_t, 32> bytes{};
    if (RAND_bytes(bytes.data(), int(bytes.size())) != 1)
        return error(autobackup_text::k_key_random_failed);
    // 32 bytes give 44 base64 characters, well above the minimum length, so the next call accepts
    // the stored key.
    std::string key = encode_base64(bytes);
    // Wiped before the store is called, because a failed write returns early through TRY.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    // The key is handed out only once the store has taken it; otherwise a backup could be sealed
    // with a key that nobody can read back.
    TRY(write_saved_secret(store, k_key_scope, k_key_kind, key));
    return std::optional<std::string>(std::move(key));
}

Result<Json> backup_settings_view(const StoredBackupSettings &s) {
    // Resolved even when a custom folder is set, so the view fails whenever the default folder
    // cannot be worked out.
    std::string fallback = TRY(default_backup_dir());
    std::string root = TRY(resolve_backup_root_dir(s));
    // Must stay the same test as in resolve_backup_root_dir, or the flag would contradict the
    // folder shown beside it.
    bool uses_default = !s.directory || is_blank(*s.directory);
    return Json{{"enabled", s.enabled},
                {"directory", to_valid_utf8(root)},
                {"defaultDirectory", to_valid_utf8(fallback)},
                {"usesDefaultDirectory", uses_default},
                {"retentionDays", s.retention_days},
                {"lastBackupAt", s.last_backup_at ? Json(*s.last_backup_at) : Json(nullptr)},
                {"lastBackupDay", optional_json(s.last_backup_day)},
                {"lastBackupPath",
                 s.last_backup_path ? Json(to_valid_utf8(*s.last_backup_path)) : Json(nullptr)}};
}

} // namespace vaxel
