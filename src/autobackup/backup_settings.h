// Automatic backups: backup-settings.json in the data folder, the folder the backups go to
// (a custom one, or "Backups" in the user's local data folder) and the machine-local key in
// the Secret Service that every automatic backup is sealed with. The key never goes to a file.
#pragma once

#include "base/json.h"
#include "base/result.h"
#include "state/secret_store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

inline constexpr std::uint32_t k_max_retention_days = 365;
inline constexpr std::uint32_t k_default_retention_days = 7;

struct StoredBackupSettings {
    bool enabled = true;
    std::optional<std::string> directory;
    std::uint32_t retention_days = k_default_retention_days;
    std::optional<std::uint64_t> last_backup_at;
    std::optional<std::string> last_backup_day;
    std::optional<std::string> last_backup_path;
};

// Missing or blank file: the defaults. The retention is clamped to 1 to 365 on reading.
Result<StoredBackupSettings> load_stored_backup_settings();
Result<void> save_stored_backup_settings(const StoredBackupSettings &settings);
// Runs `body` holding the settings file's write lock.
Result<void> with_backup_settings_lock(const std::function<Result<void>()> &body);

// "<local data folder>/vod.ezuvodez.avoriru/Backups", not created here.
Result<std::string> default_backup_dir();
// The custom folder (trimmed) when one is set, else the default folder.
Result<std::string> resolve_backup_root_dir(const StoredBackupSettings &settings);

// The AutoBackupKey: the stored key, or a new one when `create` is set (nullopt only when it
// is not). A store that cannot be reached fails with its own text; there is no fallback.
Result<std::optional<std::string>> get_or_create_auto_backup_key(SecretStore &store, bool create);

// A path as text, any part that is not UTF-8 replaced by U+FFFD.
std::string path_text(std::string_view path);

// The settings view both commands answer with.
Result<Json> backup_settings_view(const StoredBackupSettings &settings);

} // namespace vaxel
