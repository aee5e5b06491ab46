// Writing the three data files (connections.json, folders.json, known_hosts.json): pretty JSON
// written through a temporary file that is flushed and renamed over the old one.
//
// Each file has one write lock. A writer that changes a member and then writes it should take
// the copy while holding the file's lock (`with_data_file_lock`), so an older copy can never
// land after a newer one. The lock order is always: file lock, then one member lock; where
// two file locks are needed, they are taken in DataFile's order (connections first).
#pragma once

#include "base/json.h"
#include "base/result.h"

#include <functional>
#include <string_view>

namespace vaxel {

enum class DataFile { Connections, Folders, KnownHosts };

std::string_view data_file_name(DataFile file);

// Runs `body` holding the file's write lock (re-entrant: the writers below take it too).
Result<void> with_data_file_lock(DataFile file, const std::function<Result<void>()> &body);

// Resolves the data folder, serialises, and replaces the file. Texts: the data folder's,
// "无法序列化连接配置：{}" and "无法写入 {}：{}".
Result<void> write_data_file(DataFile file, const Json &content);

// The start-up load marks a file it could not read (or skipped) so that the first write moves
// the old file aside ("<name>.unreadable-<unix ms>") instead of destroying what it held.
void set_data_file_kept_aside_on_write(DataFile file, bool keep_aside);

} // namespace vaxel
