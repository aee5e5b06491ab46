// The bodies of the connection and folder commands (rows of the command table).
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"

namespace vaxel {

Result<Json> list_connections(AppHandle &app, const CommandArgs &args);
Result<Json> save_connection(AppHandle &app, const CommandArgs &args);
Result<Json> delete_connection(AppHandle &app, const CommandArgs &args);
Result<Json> duplicate_connection(AppHandle &app, const CommandArgs &args);
Result<Json> move_connection(AppHandle &app, const CommandArgs &args);

Result<Json> list_folders(AppHandle &app, const CommandArgs &args);
Result<Json> save_folder(AppHandle &app, const CommandArgs &args);
Result<Json> delete_folder(AppHandle &app, const CommandArgs &args);

} // namespace vaxel
