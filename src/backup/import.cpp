// import_backup: opens a backup file and merges it into the saved data. The merge only adds;
// a failure undoes the secrets this import wrote, and memory changes only after its file did.
#include "backup/backup_commands.h"
#include "backup/backup_format.h"
#include "backup/messages.h"
#include "base/format.h"
#include "base/ids.h"
#include "base/private_file.h"
#include "base/text.h"
#include "state/connections.h"
#include "state/data_files.h"
#include "state/folders.h"
#include "state/known_hosts.h"
#include "state/saved_secrets.h"
#include "state/secret_access.h"

#include <cerrno>
#include <sys/stat.h>
#include <unordered_set>

namespace vaxel {

namespace {

constexpr std::uint64_t k_max_backup_size = 32ull * 1024 * 1024;

// Reads the file whole, refusing anything but a regular file of at most 32 MiB.
Result<std::string> read_backup_file(const std::string &path) {
    if (path.find('\0') != std::string::npos)
        return error(fill(backup_text::k_import_read_failed, backup_text::k_path_holds_nul));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return error(fill(backup_text::k_import_read_failed, system_error_text(errno)));
    if (!S_ISREG(info.st_mode))
        return error(backup_text::k_import_not_a_file);
    if (std::uint64_t(info.st_size) > k_max_backup_size)
        return error(backup_text::k_import_too_large);
    std::string text;
    if (int failed = read_file_bounded(path, k_max_backup_size, text))
        return error(fill(backup_text::k_import_read_failed, system_error_text(failed)));
    // The file grew after it was measured.
    if (text.size() > k_max_backup_size)
        return error(backup_text::k_import_too_large);
    return text;
}

struct Rollback {
    SecretStore &store;
    std::vector<std::string> ids;
    void undo() {
        for (const auto &id : ids) {
            delete_saved_secret(store, id, k_secret_password);
            delete_saved_secret(store, id, k_secret_passphrase);
        }
        ids.clear();
    }
};

// What this import adds; the lists themselves are extended when their files are written.
struct Merge {
    std::vector<Folder> folders;
    std::vector<Connection> connections;
    KnownHostMap known_hosts;
    std::unordered_set<std::string> folder_ids, connection_ids;
    std::uint64_t now = 0;
    ImportBackupResult result;
};

void merge_folders(Merge &m, std::vector<Folder> incoming) {
    for (auto &f : incoming) {
        f.id = trim(f.id);
        f.name = trim(f.name);
        // Any colour the folder dialog can save, "#rrggbb" included, so a restore of one's
        // own backup keeps every folder.
        bool colour_ok = is_valid_folder_color(f.color) || is_hex_folder_color(f.color);
        if (f.id.empty() || f.name.empty() || count_code_points(f.name) > k_max_folder_name ||
            has_control_character(f.name) || !colour_ok || m.folder_ids.contains(f.id)) {
            ++m.result.skipped_folders;
            continue;
        }
        if (f.created_at == 0)
            f.created_at = m.now;
        m.folder_ids.insert(f.id);
        m.folders.push_back(std::move(f));
        ++m.result.imported_folders;
    }
}

Result<void> merge_connections(Merge &m, std::vector<BackupConnection> &incoming,
                               Rollback &rollback) {
    for (auto &entry : incoming) {
        Connection c = entry.connection;
        c.id = trim(c.id);
        if (c.id.empty())
            c.id = make_uuid_v4();
        c.name = trim(c.name);
        c.host = trim(c.host);
        c.username = trim(c.username);
        if (c.key_path) {
            c.key_path = trim(*c.key_path);
            if (c.key_path->empty())
                c.key_path.reset();
        }
        // What save_connection would refuse is refused here too: a NUL that cuts a host or a
        // path short, an id whose secrets would land in another entry.
        bool skip = c.host.empty() || contains_white_space(c.host) || c.port == 0 ||
                    c.username.empty() || contains_white_space(c.username) ||
                    has_control_character(c.name) ||
                    (c.auth_type == AuthType::Key && !c.key_path) ||
                    holds_refused_connection_text(c) || m.connection_ids.contains(c.id);
        if (skip) {
            ++m.result.skipped_connections;
            continue;
        }
        if (c.name.empty())
            c.name = c.username + "@" + c.host;
        if (c.folder_id) {
            c.folder_id = trim(*c.folder_id);
            if (!m.folder_ids.contains(*c.folder_id))
                c.folder_id.reset();
        }

        bool key = c.auth_type == AuthType::Key;
        const auto &secret = key ? entry.passphrase : entry.password;
        c.has_password = false;
        c.has_passphrase = false;
        if (secret && !secret->empty()) {
            auto written = write_saved_secret(
                rollback.store, c.id, key ? k_secret_passphrase : k_secret_password, *secret);
            if (!written.has_value()) {
                rollback.undo();
                return written.release_error();
            }
            rollback.ids.push_back(c.id);
            ++m.result.imported_secrets;
            (key ? c.has_passphrase : c.has_password) = true;
        }
        if (c.created_at == 0)
            c.created_at = m.now;
        c.updated_at = m.now;
        m.connection_ids.insert(c.id);
        m.connections.push_back(std::move(c));
        ++m.result.imported_connections;
    }
    return {};
}

void merge_known_hosts(Merge &m, KnownHostMap incoming, const KnownHostMap &present) {
    for (auto &[key, host] : incoming) {
        bool complete = host.port != 0 && !is_blank(host.host) && !is_blank(host.algorithm) &&
                        !is_blank(host.fingerprint) && !is_blank(host.public_key);
        if (!complete || present.contains(key) || m.known_hosts.contains(key))
            continue;
        if (host.added_at == 0)
            host.added_at = m.now;
        m.known_hosts.emplace(key, std::move(host));
    }
}

// The known hosts are merged into the map as it is when the file is written, under the
// file's write lock, so a key a terminal accepted during the import is kept.
Result<void> write_known_hosts(AppState &state, Merge &m) {
    return DataFile::KnownHosts.with_lock([&]() -> Result<void> {
        KnownHostMap current = clone_known_hosts(state);
        KnownHostMap added;
        for (auto &[key, host] : m.known_hosts) {
            if (!current.contains(key))
                added.emplace(key, host);
        }
        m.result.imported_known_hosts = added.size();
        if (added.empty())
            return {};
        for (const auto &[key, host] : added)
            current.emplace(key, host);
        TRY(write_known_hosts_file(current));
        state.known_hosts.with([&](KnownHostMap &map) {
            for (auto &[key, host] : added)
                map.emplace(key, std::move(host));
        });
        return {};
    });
}

// Appends the added records to the list as it is now and writes it, under the file's lock.
template <typename Record, typename Write>
Result<void> append_and_write(const DataFile &file, Guarded<std::vector<Record>> &member,
                              const std::vector<Record> &added, Write write) {
    return file.with_lock([&]() -> Result<void> {
        auto list = member.with([](const std::vector<Record> &l) { return l; });
        list.insert(list.end(), added.begin(), added.end());
        TRY(write(list));
        member.with([&](std::vector<Record> &l) { l = std::move(list); });
        return {};
    });
}

Result<void> write_merge(AppState &state, Merge &m, Rollback &rollback) {
    if (m.result.imported_folders > 0) {
        auto written =
            append_and_write(DataFile::Folders, state.folders, m.folders, write_folders_file);
        if (!written.has_value()) {
            rollback.undo();
            return written;
        }
    }
    if (m.result.imported_connections > 0) {
        auto written = append_and_write(DataFile::Connections, state.connections, m.connections,
                                        write_connections_file);
        if (!written.has_value()) {
            rollback.undo();
            return written;
        }
    }
    return write_known_hosts(state, m);
}

// The snapshot, the merge in memory and the writing; runs under the saved lists' lock.
Result<void> merge_and_write(AppHandle &app, Merge &m, BackupPayload payload) {
    AppState &state = *app.state;
    m.now = now_unix_millis();
    state.folders.with([&](const std::vector<Folder> &list) {
        for (const auto &f : list)
            m.folder_ids.insert(f.id);
    });
    state.connections.with([&](const std::vector<Connection> &list) {
        for (const auto &c : list)
            m.connection_ids.insert(c.id);
    });
    KnownHostMap present = clone_known_hosts(state);

    Rollback rollback{secret_store_of(app), {}};
    merge_folders(m, std::move(payload.folders));
    auto merged = merge_connections(m, payload.connections, rollback);
    for (auto &c : payload.connections) {
        if (c.password)
            wipe_text(*c.password);
        if (c.passphrase)
            wipe_text(*c.passphrase);
    }
    if (!merged.has_value())
        return merged.release_error();
    merge_known_hosts(m, std::move(payload.known_hosts), present);
    return write_merge(state, m, rollback);
}

} // namespace

Json import_result_json(const ImportBackupResult &r) {
    return Json{{"importedConnections", r.imported_connections},
                {"skippedConnections", r.skipped_connections},
                {"importedFolders", r.imported_folders},
                {"skippedFolders", r.skipped_folders},
                {"importedSecrets", r.imported_secrets},
                {"importedKnownHosts", r.imported_known_hosts}};
}

Result<ImportBackupResult> import_backup_from(AppHandle &app, std::string_view path_arg,
                                              std::string_view password) {
    // Reading and opening: nothing changes until all of it has passed.
    if (password.empty())
        return error(backup_text::k_import_password_empty);
    std::string path = trim(path_arg);
    if (path.empty())
        return error(backup_text::k_import_path_empty);
    std::string text = TRY(read_backup_file(path));
    BackupEnvelope envelope = TRY(read_backup_envelope(text));
    WipedBytes plain = TRY(open_backup_envelope(envelope, password));
    auto parsed = read_backup_payload(plain.view());
    plain.wipe();
    if (!parsed.has_value())
        return error(backup_text::k_import_payload_invalid);
    BackupPayload payload = parsed.release_value();
    if (payload.schema != k_backup_schema)
        return error(backup_text::k_import_schema_unsupported);

    // The snapshot, the merge and the writing: no other change of the lists may come between
    // the id check against the snapshot and the replacement, or an id would be added twice.
    Merge m;
    TRY(with_saved_lists_lock(
        [&]() -> Result<void> { return merge_and_write(app, m, std::move(payload)); }));
    return m.result;
}

Result<Json> import_backup(AppHandle &app, const CommandArgs &args) {
    std::string path = TRY(args.text("path"));
    std::string password = TRY(args.secret_text("password"));
    auto result = import_backup_from(app, path, password);
    wipe_text(password);
    if (!result.has_value())
        return result.release_error();
    return import_result_json(result.value());
}

} // namespace vaxel
