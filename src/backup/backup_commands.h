// export_backup and import_backup: the saved data into one encrypted file and back. The import
// only adds: records whose id is already present are skipped, nothing is replaced or deleted.
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vaxel {

struct ExportBackupResult {
    std::string path;
    std::uint64_t connection_count = 0;
    std::uint64_t folder_count = 0;
    std::uint64_t secret_count = 0;
};

struct ImportBackupResult {
    std::uint64_t imported_connections = 0;
    std::uint64_t skipped_connections = 0;
    std::uint64_t imported_folders = 0;
    std::uint64_t skipped_folders = 0;
    std::uint64_t imported_secrets = 0;
    std::uint64_t imported_known_hosts = 0;
};

Json export_result_json(const ExportBackupResult &result);
Json import_result_json(const ImportBackupResult &result);

// The bodies, also run by the automatic backup with its machine key.
Result<ExportBackupResult> export_backup_to(AppHandle &app, std::string_view path,
                                            std::string_view password, bool include_secrets);
Result<ImportBackupResult> import_backup_from(AppHandle &app, std::string_view path,
                                              std::string_view password);

// The commands (rows of the command table).
Result<Json> export_backup(AppHandle &app, const CommandArgs &args);
Result<Json> import_backup(AppHandle &app, const CommandArgs &args);

} // namespace vaxel
