// The nine remote-file commands of the command table. Each checks its arguments without the
// network, then works over a file-service connection of its own. Their rows put them on the
// blocking pool: the libssh session and the local file work stay on that one pool thread.
#pragma once

#include "base/command_args.h"
#include "sftp/remote_folder.h"
#include "state/app_handle.h"

#include <vector>

namespace vaxel {

inline constexpr std::uint64_t k_upload_limit = 134'217'728; // 128 MiB

Result<Json> sftp_list(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_create_dir(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_create_file(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_rename(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_delete(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_chmod(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_download_file(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_upload_bytes(AppHandle &app, const CommandArgs &args);
Result<Json> sftp_upload_local(AppHandle &app, const CommandArgs &args);

// The listing's entries, sorted: folders first, then by lower-cased name as UTF-8 bytes.
Json listing_entries_json(std::string_view folder, std::vector<FolderEntry> entries);

// The size that a base64 text stands for, or nullopt when its length cannot be base64.
std::optional<std::uint64_t> base64_decoded_size(std::string_view text);

} // namespace vaxel
