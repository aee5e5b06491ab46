#include "state/data_files.h"

#include "base/format.h"
#include "base/ids.h"
#include "base/private_file.h"
#include "base/text.h"
#include "state/data_dir.h"
#include "state/messages.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaxel {

DataFile DataFile::Connections{"connections.json"};
DataFile DataFile::Folders{"folders.json"};
DataFile DataFile::KnownHosts{"known_hosts.json"};

namespace {

// Moves the old file out of the way once; a missing file needs nothing.
Result<void> keep_old_file_aside(const std::string &path) {
    std::string aside = path + ".unreadable-" + std::to_string(now_unix_millis());
    if (std::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT)
        return error(system_error_text(errno));
    return {};
}

bool is_temporary_name(std::string_view name) {
    auto at = name.rfind(".tmp-");
    if (at == std::string_view::npos || at == 0 || name.size() - at != 5 + 12)
        return false;
    for (char c : name.substr(at + 5)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

Result<std::string> DataFile::path() const {
    std::string dir = TRY(app_data_dir());
    return dir + "/" + m_name;
}

Result<void> DataFile::with_lock(const std::function<Result<void>()> &body) const {
    std::lock_guard lock(m_lock);
    return body();
}

Result<void> with_saved_lists_lock(const std::function<Result<void>()> &body) {
    return DataFile::Connections.with_lock(
        [&]() -> Result<void> { return DataFile::Folders.with_lock(body); });
}

void DataFile::set_kept_aside_on_write(bool keep_aside) const {
    std::lock_guard lock(m_lock);
    m_keep_aside = keep_aside;
}

Result<void> DataFile::write(const Json &content) const {
    std::string file = TRY(path());
    auto text = write_json_pretty(content);
    if (!text.has_value())
        return error(fill(state_text::k_serialise_failed, text.error().message));
    auto written = write_text_at(file, text.value());
    if (!written.has_value())
        return error(fill(state_text::k_write_failed, file, written.error().message));
    return {};
}

Result<void> DataFile::write_text_at(const std::string &file, std::string_view text) const {
    std::lock_guard lock(m_lock);
    if (m_keep_aside) {
        TRY(keep_old_file_aside(file));
        m_keep_aside = false;
    }
    return replace_file_contents(file, text, m_mode);
}

Result<std::optional<std::string>> DataFile::read_text() const {
    std::string file = TRY(path());
    // A link to a device or a FIFO would never end (or never start): only regular files count.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::optional<std::string>{};
        return error(system_error_text(errno));
    }
    if (!S_ISREG(info.st_mode))
        return error("not a regular file");
    std::string text;
    if (int failed = read_file_bounded(file, k_data_file_limit, text)) {
        if (failed == ENOENT)
            return std::optional<std::string>{};
        return error(system_error_text(failed));
    }
    if (text.size() > k_data_file_limit)
        return error(fill("larger than {} bytes", std::to_string(k_data_file_limit)));
    return std::optional<std::string>(std::move(text));
}

Result<std::optional<Json>> DataFile::read_json(TopLevelDuplicates top) const {
    std::string file = TRY(path());
    auto text = read_text();
    if (!text.has_value())
        return error(fill(state_text::k_data_unreadable, file, text.error().message));
    if (!text.value())
        return std::optional<Json>{};
    if (!is_valid_utf8(*text.value()))
        return error(
            fill(state_text::k_data_unreadable, file, "stream did not contain valid UTF-8"));
    if (is_blank(*text.value()))
        return std::optional<Json>{};
    auto parsed = parse_json_strict(*text.value(), top);
    if (!parsed.has_value())
        return error(fill(state_text::k_data_unparsable, file, parsed.error().message));
    return std::optional<Json>(parsed.release_value());
}

void remove_stale_temporary_files(const std::string &folder) {
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent *entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!is_temporary_name(name))
            continue;
        struct stat info {};
        // Only plain files the writer made: never follow a link, never touch a folder.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace vaxel
