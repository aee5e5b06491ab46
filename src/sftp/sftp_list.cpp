#include "base/format.h"
#include "base/log.h"
#include "base/text.h"
#include "base/unicode_case.h"
#include "sftp/file_messages.h"
#include "sftp/file_service.h"
#include "sftp/remote_path.h"
#include "sftp/sftp_commands.h"

#include <algorithm>

namespace vaxel {

namespace t = sftp_text;

namespace {

constexpr std::uint32_t k_type_mask = 0170000;
constexpr std::uint32_t k_type_dir = 0040000;
constexpr std::uint32_t k_type_link = 0120000;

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

struct ListedEntry {
    Json json;
    bool is_dir = false;
    std::string key;
};

Json optional_parent(std::string_view path) {
    std::optional<std::string> parent = parent_remote_path(path);
    return parent ? Json(*parent) : Json(nullptr);
}

} // namespace

Json listing_entries_json(std::string_view folder, const std::vector<SftpNameEntry> &entries) {
    std::vector<ListedEntry> listed;
    listed.reserve(entries.size());
    for (const SftpNameEntry &entry : entries) {
        if (entry.filename == "." || entry.filename == "..")
            continue;
        // A name that is not valid UTF-8 is shown with U+FFFD; JSON cannot carry it as it is.
        std::string name = to_valid_utf8(entry.filename);
        const SftpAttributes &a = entry.attributes;
        std::uint32_t type = a.permissions ? (*a.permissions & k_type_mask) : 0;
        ListedEntry item;
        item.is_dir = a.permissions && type == k_type_dir;
        item.key = unicode_lower(name);
        item.json =
            Json{{"name", name},
                 {"path", join_remote_path(folder, name)},
                 {"isDir", item.is_dir},
                 {"isSymlink", a.permissions && type == k_type_link},
                 {"size", a.size.value_or(0)},
                 {"modifiedAt", std::uint64_t(a.mtime.value_or(0)) * 1000},
                 {"permissions", a.permissions ? Json(*a.permissions & 0777) : Json(nullptr)}};
        listed.push_back(std::move(item));
    }
    std::stable_sort(listed.begin(), listed.end(), [](const ListedEntry &a, const ListedEntry &b) {
        if (a.is_dir != b.is_dir)
            return a.is_dir;
        return a.key < b.key; // std::string compares as unsigned bytes
    });
    Json out = Json::array();
    for (ListedEntry &item : listed)
        out.push_back(std::move(item.json));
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
    Result<std::vector<SftpNameEntry>> entries = session.value().sftp->read_dir(folder);
    Result<Json> result =
        entries.has_value()
            ? Result<Json>(Json{{"path", folder},
                                {"parentPath", optional_parent(folder)},
                                {"entries", listing_entries_json(folder, entries.value())}})
            : Result<Json>(
                  error(vaxel::fill(t::k_read_dir_failed, folder, entries.error().message)));
    close_sftp_session(session.release_value());
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started);
    log_line(vaxel::fill(t::k_log_list, std::to_string(elapsed.count())));
    return result;
}

} // namespace vaxel
