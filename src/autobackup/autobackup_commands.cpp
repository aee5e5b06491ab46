// get_auto_backup_settings, update_auto_backup_settings, run_auto_backup, list_auto_backups,
// import_auto_backup.
#include "autobackup/autobackup_commands.h"

#include "autobackup/backup_settings.h"
#include "autobackup/messages.h"
#include "backup/backup_commands.h"
#include "backup/backup_format.h"
#include "backup/messages.h"
#include "base/format.h"
#include "base/ids.h"
#include "base/log.h"
#include "base/private_file.h"
#include "base/text.h"
#include "state/input_reader.h"
#include "state/secret_access.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace vaxel {

namespace {

struct SettingsInput {
    bool enabled = true;
    std::optional<std::string> directory;
    std::uint32_t retention_days = 0;
};

Result<SettingsInput> read_settings_input(const CommandArgs &args) {
    auto reader = TRY(InputReader::open(args, "input"));
    SettingsInput in;
    in.enabled = TRY(reader.fields().flag("enabled"));
    in.directory = TRY(reader.optional_text("directory"));
    in.retention_days = TRY(reader.count32("retentionDays"));
    return in;
}

Result<void> create_folder(const std::string &path, std::string_view message,
                           const std::string &shown) {
    if (path.find('\0') != std::string::npos)
        return error(fill(message, to_valid_utf8(shown), backup_text::k_path_holds_nul));
    auto created = create_folders(path, 0700);
    if (!created.has_value())
        return error(fill(message, to_valid_utf8(shown), created.error().message));
    return {};
}

struct RunOutcome {
    ExportBackupResult exported;
    std::uint64_t removed = 0;
    std::uint64_t created_at = 0;
};

Result<RunOutcome> run_backup(AppHandle &app, const std::string &day, std::string cutoff_day,
                              const std::optional<std::string> &reason) {
    // A cutoff after the day itself would delete the backup this run writes.
    if (cutoff_day > day)
        cutoff_day = day;
    StoredBackupSettings settings = TRY(load_stored_backup_settings());
    if (!settings.enabled)
        return error(autobackup_text::k_disabled);
    std::string root = TRY(resolve_backup_root_dir(settings));
    TRY(create_folder(root, autobackup_text::k_root_uncreatable, root));
    std::string folder = root + "/" + day;
    TRY(create_folder(folder, autobackup_text::k_day_dir_uncreatable, folder));
    std::string file = folder + "/vaxel-ssh-" + day + ".vaxelbackup";

    auto key = TRY(get_or_create_auto_backup_key(secret_store_of(app), true));
    auto exported = export_backup_to(app, file, *key, true);
    wipe_text(*key);
    if (!exported.has_value())
        return exported.release_error();

    RunOutcome outcome{exported.release_value(), remove_expired_backups(root, cutoff_day), 0};
    outcome.created_at = now_unix_millis();
    settings.last_backup_at = outcome.created_at;
    settings.last_backup_day = day;
    settings.last_backup_path = file;
    TRY(save_stored_backup_settings(settings));
    if (reason && !is_blank(*reason))
        log_line(fill(autobackup_text::k_done_log, *reason, to_valid_utf8(file)));
    return outcome;
}

std::uint64_t unix_millis(const timespec &t) {
    if (t.tv_sec < 0)
        return 0;
    return std::uint64_t(t.tv_sec) * 1000 + std::uint64_t(t.tv_nsec) / 1000000;
}

} // namespace

Result<Json> get_auto_backup_settings(AppHandle &, const CommandArgs &) {
    StoredBackupSettings settings = TRY(load_stored_backup_settings());
    return backup_settings_view(settings);
}

Result<Json> update_auto_backup_settings(AppHandle &, const CommandArgs &args) {
    SettingsInput in = TRY(read_settings_input(args));
    if (in.retention_days < 1 || in.retention_days > k_max_retention_days)
        return error(
            fill(autobackup_text::k_retention_range, std::to_string(k_max_retention_days)));
    std::optional<std::string> directory;
    if (in.directory && !is_blank(*in.directory)) {
        directory = trim(*in.directory);
        if (directory->front() != '/')
            return error(autobackup_text::k_directory_relative);
        TRY(create_folder(*directory, autobackup_text::k_directory_uncreatable, *directory));
    }
    StoredBackupSettings settings;
    TRY(with_backup_settings_lock([&]() -> Result<void> {
        settings = TRY(load_stored_backup_settings());
        settings.enabled = in.enabled;
        settings.directory = directory;
        settings.retention_days = in.retention_days;
        return save_stored_backup_settings(settings);
    }));
    return backup_settings_view(settings);
}

Result<Json> run_auto_backup(AppHandle &app, const CommandArgs &args) {
    std::string day = TRY(args.text("day"));
    std::string cutoff_day = TRY(args.text("cutoffDay"));
    auto reason = TRY(args.optional_text("reason"));
    if (!is_valid_day_text(day) || !is_valid_day_text(cutoff_day))
        return error(autobackup_text::k_day_invalid);
    RunOutcome outcome;
    TRY(with_backup_settings_lock([&]() -> Result<void> {
        outcome = TRY(run_backup(app, day, cutoff_day, reason));
        return {};
    }));
    return Json{{"day", day},
                {"path", to_valid_utf8(outcome.exported.path)},
                {"connectionCount", outcome.exported.connection_count},
                {"folderCount", outcome.exported.folder_count},
                {"secretCount", outcome.exported.secret_count},
                {"removedDirectoryCount", outcome.removed},
                {"createdAt", outcome.created_at}};
}

Result<Json> list_auto_backups(AppHandle &, const CommandArgs &) {
    StoredBackupSettings settings = TRY(load_stored_backup_settings());
    std::string root = TRY(resolve_backup_root_dir(settings));
    std::vector<Json> entries;
    if (DIR *dir = root.find('\0') == std::string::npos ? ::opendir(root.c_str()) : nullptr) {
        while (dirent *entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (!is_valid_day_text(name))
                continue;
            std::string file = root + "/" + name + "/vaxel-ssh-" + name + ".vaxelbackup";
            struct stat info {};
            if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            entries.push_back(Json{{"day", name},
                                   {"path", to_valid_utf8(file)},
                                   {"sizeBytes", std::uint64_t(info.st_size)},
                                   {"modifiedAt", unix_millis(info.st_mtim)}});
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end(), [](const Json &a, const Json &b) {
        return a["day"].get<std::string>() > b["day"].get<std::string>();
    });
    Json out = Json::array();
    for (auto &e : entries)
        out.push_back(std::move(e));
    return out;
}

Result<Json> import_auto_backup(AppHandle &app, const CommandArgs &args) {
    std::string path = TRY(args.text("path"));
    auto key = TRY(get_or_create_auto_backup_key(secret_store_of(app), false));
    if (!key)
        return error(autobackup_text::k_no_key);
    auto result = import_backup_from(app, path, *key);
    wipe_text(*key);
    if (!result.has_value())
        return result.release_error();
    return import_result_json(result.value());
}

} // namespace vaxel
