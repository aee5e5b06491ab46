// The automatic-backup commands. The back end keeps no timer: the page decides when a run is
// due and passes the local day and the retention cutoff day.
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vaxel {

Result<Json> get_auto_backup_settings(AppHandle &app, const CommandArgs &args);
Result<Json> update_auto_backup_settings(AppHandle &app, const CommandArgs &args);
Result<Json> run_auto_backup(AppHandle &app, const CommandArgs &args);
Result<Json> list_auto_backups(AppHandle &app, const CommandArgs &args);
Result<Json> import_auto_backup(AppHandle &app, const CommandArgs &args);

// "YYYY-MM-DD" with a month 01-12 and a day 01-31 (the day is not checked against the month).
bool is_valid_day_text(std::string_view text);

// Deletes, under `root`, the backup file of every day folder before `cutoff_day`, and the
// folder when that leaves it empty. Never follows a link, never deletes anything else.
// Returns how many backup files were deleted.
std::uint64_t remove_expired_backups(const std::string &root, std::string_view cutoff_day);

} // namespace vaxel
