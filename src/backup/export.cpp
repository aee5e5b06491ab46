// export_backup: a snapshot of the saved data, sealed under the password and written whole.
#include "backup/backup_commands.h"
#include "backup/backup_format.h"
#include "backup/messages.h"
#include "base/format.h"
#include "base/ids.h"
#include "base/private_file.h"
#include "base/text.h"
#include "state/connections.h"
#include "state/known_hosts.h"
#include "state/saved_secrets.h"
#include "state/secret_access.h"

namespace vaxel {

namespace {

constexpr std::size_t k_min_password = 8;
constexpr std::size_t k_max_password = 256;

// Wipes the secrets a payload holds once it has been sealed.
struct SecretsWiper {
    BackupPayload &payload;
    ~SecretsWiper() {
        for (auto &c : payload.connections) {
            if (c.password)
                wipe_text(*c.password);
            if (c.passphrase)
                wipe_text(*c.passphrase);
        }
    }
};

// One element per connection in stored order; only the secret that matches the kind is read.
Result<std::uint64_t> fill_connections(AppHandle &app, const std::vector<Connection> &list,
                                       bool include_secrets, BackupPayload &payload) {
    std::uint64_t found = 0;
    for (const auto &c : list) {
        BackupConnection entry{c, std::nullopt, std::nullopt};
        entry.connection.has_password = false;
        entry.connection.has_passphrase = false;
        // An id that names no secret-store entry (a record loaded from a hand-made file) holds
        // no secret; it must not stop every backup.
        if (include_secrets && is_storable_connection_id(c.id)) {
            bool key = c.auth_type == AuthType::Key;
            auto secret = TRY(read_saved_secret(secret_store_of(app), c.id,
                                                key ? k_secret_passphrase : k_secret_password));
            if (secret) {
                ++found;
                (key ? entry.connection.has_passphrase : entry.connection.has_password) = true;
                (key ? entry.passphrase : entry.password) = std::move(secret);
            }
        }
        payload.connections.push_back(std::move(entry));
    }
    return found;
}

} // namespace

Json export_result_json(const ExportBackupResult &r) {
    return Json{{"path", r.path},
                {"connectionCount", r.connection_count},
                {"folderCount", r.folder_count},
                {"secretCount", r.secret_count}};
}

Result<ExportBackupResult> export_backup_to(AppHandle &app, std::string_view path_arg,
                                            std::string_view password, bool include_secrets) {
    // 1. The password, counted in characters.
    std::size_t length = count_code_points(password);
    if (length < k_min_password)
        return error(backup_text::k_export_password_short);
    if (length > k_max_password)
        return error(backup_text::k_export_password_long);
    // 2. The path.
    std::string path = trim(path_arg);
    if (path.empty())
        return error(backup_text::k_export_path_empty);
    if (path.find('\0') != std::string::npos)
        return error(fill(backup_text::k_export_write_failed, backup_text::k_path_holds_nul));

    // 3. A snapshot, one list at a time.
    AppState &state = *app.state;
    auto connections = state.connections.with([](const std::vector<Connection> &l) { return l; });
    auto folders = state.folders.with([](const std::vector<Folder> &l) { return l; });
    auto known_hosts = clone_known_hosts(state);

    // 4. and 5. The payload.
    BackupPayload payload;
    SecretsWiper wiper{payload};
    std::uint64_t secrets = TRY(fill_connections(app, connections, include_secrets, payload));
    payload.schema = k_backup_schema;
    payload.exported_at = now_unix_millis();
    payload.app_version = std::string(k_app_version);
    payload.includes_secrets = include_secrets;
    payload.folders = std::move(folders);
    payload.known_hosts = std::move(known_hosts);
    auto text = write_backup_payload(payload);
    if (!text.has_value())
        return error(fill(backup_text::k_export_payload_failed, text.error().message));
    WipedBytes plain(text.release_value());

    // 6. to 8. Sealed, encoded, and written whole (a failed write leaves the old file).
    BackupEnvelope envelope = TRY(seal_backup_payload(plain.view(), password));
    plain.wipe();
    auto file = write_backup_envelope(envelope);
    if (!file.has_value())
        return error(fill(backup_text::k_export_envelope_failed, file.error().message));
    auto written = replace_file_contents(path, file.value(), 0600);
    if (!written.has_value())
        return error(fill(backup_text::k_export_write_failed, written.error().message));

    return ExportBackupResult{path, payload.connections.size(), payload.folders.size(), secrets};
}

Result<Json> export_backup(AppHandle &app, const CommandArgs &args) {
    std::string path = TRY(args.text("path"));
    std::string password = TRY(args.secret_text("password"));
    bool include_secrets = TRY(args.boolean("includeSecrets"));
    auto result = export_backup_to(app, path, password, include_secrets);
    wipe_text(password);
    if (!result.has_value())
        return result.release_error();
    return export_result_json(result.value());
}

} // namespace vaxel
