// Data files of the application data folder: pretty JSON written through a temporary file that
// is flushed and renamed over the old one, read only when it is a regular file of bounded size.
// A module declares its own files as `DataFile` objects (usually one function-local static).
//
// Each file has one write lock. A writer that changes a member and then writes it should take
// the copy while holding the file's lock (`with_lock`), so an older copy can never land after
// a newer one. The lock order is always: file lock, then one member lock; where two file locks
// are needed, they are taken in this order: connections, folders, known hosts, then any other.
#pragma once

#include "base/json.h"
#include "base/json_io.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

// A data file larger than this is treated as unreadable, not loaded into memory.
inline constexpr std::uint64_t k_data_file_limit = 64ull * 1024 * 1024;

class DataFile {
public:
    explicit DataFile(std::string_view name, unsigned mode = 0600) : m_name(name), m_mode(mode) {}
    DataFile(const DataFile &) = delete;
    DataFile &operator=(const DataFile &) = delete;

    // The three files of the saved data.
    static DataFile Connections;
    static DataFile Folders;
    static DataFile KnownHosts;

    std::string_view name() const { return m_name; }
    // The file's path in the data folder, which is resolved (and created) on every call.
    Result<std::string> path() const;

    // Runs `body` holding the file's write lock (re-entrant: `write` takes it too).
    Result<void> with_lock(const std::function<Result<void>()> &body) const;

    // Serialises and replaces the file. Texts: the data folder's, "无法序列化连接配置：{}" and
    // "无法写入 {}：{}".
    Result<void> write(const Json &content) const;
    // Replaces the file at `path` (its own path, resolved by the caller) with `text`. The error
    // is the system's own text alone, for a caller with its own wording.
    Result<void> write_text_at(const std::string &path, std::string_view text) const;

    // The file's bytes; nullopt when it does not exist. A file that is not a regular file or
    // is larger than `k_data_file_limit` fails with a system text (the caller adds its own).
    Result<std::optional<std::string>> read_text() const;

    // The file's JSON; nullopt for a missing or blank file. Texts: "无法读取数据文件 {}：{}"
    // and "无法解析数据文件 {}：{}".
    Result<std::optional<Json>>
    read_json(TopLevelDuplicates top = TopLevelDuplicates::Refuse) const;

    // A file that could not be read (or was skipped) is moved aside on its first write
    // ("<name>.unreadable-<unix ms>") instead of destroying what it held.
    void set_kept_aside_on_write(bool keep_aside) const;

private:
    std::string m_name;
    unsigned m_mode;
    mutable std::recursive_mutex m_lock;
    mutable bool m_keep_aside = false; // guarded by m_lock
};

// Runs `body` holding the write locks of connections.json and folders.json, in that order.
// Every command that changes the connection or folder list, from any thread, runs its checks
// (an id not yet taken, a folder that exists, a free name) and its replacement inside it, so
// no other change can come between a check and the change it allowed.
Result<void> with_saved_lists_lock(const std::function<Result<void>()> &body);

// Removes what interrupted writes left behind in a folder ("<name>.tmp-<12 hex digits>").
void remove_stale_temporary_files(const std::string &folder);

} // namespace vaxel
