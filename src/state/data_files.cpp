#include "state/data_files.h"

#include "base/format.h"
#include "base/ids.h"
#include "base/json_io.h"
#include "base/private_file.h"
#include "state/data_dir.h"
#include "state/messages.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace vaxel {

namespace {

struct FileSlot {
    std::recursive_mutex write_lock;
    bool keep_aside = false; // guarded by write_lock
};

FileSlot &slot(DataFile file) {
    static std::array<FileSlot, 3> slots;
    return slots[std::size_t(file)];
}

// Moves the old file out of the way once; a missing file needs nothing.
Result<void> keep_old_file_aside(const std::string &path) {
    std::string aside = path + ".unreadable-" + std::to_string(now_unix_millis());
    if (std::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT)
        return error(system_error_text(errno));
    return {};
}

} // namespace

std::string_view data_file_name(DataFile file) {
    switch (file) {
    case DataFile::Connections:
        return "connections.json";
    case DataFile::Folders:
        return "folders.json";
    case DataFile::KnownHosts:
        return "known_hosts.json";
    }
    return "";
}

Result<void> with_data_file_lock(DataFile file, const std::function<Result<void>()> &body) {
    std::lock_guard lock(slot(file).write_lock);
    return body();
}

void set_data_file_kept_aside_on_write(DataFile file, bool keep_aside) {
    std::lock_guard lock(slot(file).write_lock);
    slot(file).keep_aside = keep_aside;
}

Result<void> write_data_file(DataFile file, const Json &content) {
    FileSlot &s = slot(file);
    std::lock_guard lock(s.write_lock);
    std::string dir = TRY(app_data_dir());
    auto text = write_json_pretty(content);
    if (!text.has_value())
        return error(fill(msg::serialise_failed, text.error().message));
    std::string path = dir + "/" + std::string(data_file_name(file));
    if (s.keep_aside) {
        auto moved = keep_old_file_aside(path);
        if (!moved.has_value())
            return error(fill(msg::write_failed, path, moved.error().message));
        s.keep_aside = false;
    }
    auto written = replace_file_contents(path, text.value(), 0600);
    if (!written.has_value())
        return error(fill(msg::write_failed, path, written.error().message));
    return {};
}

} // namespace vaxel
