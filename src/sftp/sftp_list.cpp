#include "base/format.h"
#include "base/log.h"
#include "base/memory.h"
#include "base/text.h"
#include "base/unicode_case.h"
#include "sftp/file_messages.h"
#include "sftp/file_service.h"
#include "sftp/remote_folder.h"
#include "sftp/remote_path.h"
#include "sftp/sftp_commands.h"

#include <algorithm>

namespace vaxel {

namespace t = sftp_text;

namespace {

// The folder asked for, else the server's start folder, else '/'.
std::string choose_folder(SftpClient &client, const std::optional<std::string> &path) {
    if (path) {
        std::string trimmed = trim(*path);
        if (!trimmed.empty())
            return trimmed;
    }
    Result<std::string> real = client.realpath(".");
    if (real.has_value() && !real.value().empty())
        return to_valid_utf8(real.value());
    Result<std::string> expanded = client.expand_path(".");
    if (expanded.has_value() && !expanded.value().empty())
        return to_valid_utf8(expanded.value());
    return "/";
}

Json optional_parent(std::string_view path) {
    std::optional<std::string> parent = parent_remote_path(path);
    return parent ? Json(*parent) : Json(nullptr);
}

bool has_type(const FolderEntry &entry, std::uint32_t type) {
    return sftp::has_file_type(entry.permissions, type);
}

// One entry's object, its members in the page's order; the name is moved, not copied.
Json entry_json(std::string_view folder, FolderEntry &entry) {
    Json item = Json::object();
    item.get_ref<Json::object_t &>().reserve(7);
    std::string path = join_remote_path(folder, entry.name);
    bool is_dir = has_type(entry, sftp::k_type_dir);
    item.emplace("name", std::move(entry.name));
    item.emplace("path", std::move(path));
    item.emplace("isDir", is_dir);
    item.emplace("isSymlink", has_type(entry, sftp::k_type_link));
    item.emplace("size", entry.size.value_or(0));
    item.emplace("modifiedAt", std::uint64_t(entry.mtime.value_or(0)) * 1000);
    item.emplace("permissions",
                 entry.permissions ? Json(*entry.permissions & 0777) : Json(nullptr));
    return item;
}

} // namespace

Json listing_entries_json(std::string_view folder, std::vector<FolderEntry> entries) {
    // A name that is not valid UTF-8 is shown with U+FFFD; JSON cannot carry it as it is.
    for (FolderEntry &entry : entries)
        if (!is_valid_utf8(entry.name))
            entry.name = to_valid_utf8(entry.name);
    // Sorting indices keeps one key per entry beside the entries, never a second copy of them.
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const FolderEntry &entry : entries)
        keys.push_back(unicode_lower(entry.name));
    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        bool a_dir = has_type(entries[a], sftp::k_type_dir),
             b_dir = has_type(entries[b], sftp::k_type_dir);
        if (a_dir != b_dir)
            return a_dir;
        return keys[a] < keys[b]; // std::string compares as unsigned bytes
    });
    keys = {};
    Json out = Json::array();
    out.get_ref<Json::array_t &>().reserve(entries.size());
    for (std::uint32_t i : order)
        out.push_back(entry_json(folder, entries[i]));
    return out;
}

Result<Json> sftp_list(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    std::optional<std::string> path = TRY(args.optional_path("path"));
    auto started = SteadyClock::now();
    Result<FileServiceSession> session = open_sftp_session(app, id);
    if (!session.has_value())
        return session.release_error();
    std::string folder = choose_folder(*session.value().sftp, path);
    Result<std::vector<FolderEntry>> entries = read_remote_folder(*session.value().sftp, folder);
    Result<Json> result =
        entries.has_value()
            ? Result<Json>(Json{{"path", folder},
                                {"parentPath", optional_parent(folder)},
                                {"entries", listing_entries_json(folder, entries.release_value())}})
            : Result<Json>(
                  error(vaxel::fill(t::k_read_dir_failed, folder, entries.error().message)));
    close_sftp_session(session.release_value());
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started);
    log_line(vaxel::fill(t::k_log_list, std::to_string(elapsed.count())));
    // What the read held is freed by now (a large answer's memory goes back once it is sent).
    release_free_memory();
    return result;
}

} // namespace vaxel
