#include "state/load.h"

#include "base/format.h"
#include "base/json_io.h"
#include "base/log.h"
#include "base/private_file.h"
#include "base/text.h"
#include "state/data_dir.h"
#include "state/data_files.h"
#include "state/known_hosts.h"
#include "state/messages.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <unordered_set>

namespace vaxel {

namespace {

// The file's JSON, or nullopt for a missing or blank file (both count as empty).
Result<std::optional<Json>> read_data_file(const std::string &path, TopLevelDuplicates top) {
    std::string text;
    if (int failed = read_file_bounded(path, UINT64_MAX - 1, text)) {
        if (failed == ENOENT)
            return std::optional<Json>{};
        return error(fill(msg::data_unreadable, path, system_error_text(failed)));
    }
    if (!is_valid_utf8(text))
        return error(fill(msg::data_unreadable, path, "stream did not contain valid UTF-8"));
    if (is_blank(text))
        return std::optional<Json>{};
    auto parsed = parse_json_strict(text, top);
    if (!parsed.has_value())
        return error(fill(msg::data_unparsable, path, parsed.error().message));
    return std::optional<Json>(parsed.release_value());
}

template <typename T, typename Reader>
Result<std::optional<T>> load_records(const std::string &dir, DataFile file, Reader &&reader,
                                      TopLevelDuplicates top = TopLevelDuplicates::Refuse) {
    std::string path = dir + "/" + std::string(data_file_name(file));
    auto json = TRY(read_data_file(path, top));
    if (!json)
        return std::optional<T>{};
    auto records = reader(*json);
    if (!records.has_value())
        return error(fill(msg::data_unparsable, path, records.error().message));
    return std::optional<T>(records.release_value());
}

void repair_folder_references(AppState &state) {
    auto ids = state.folders.with([](const std::vector<Folder> &list) {
        std::unordered_set<std::string> out;
        for (const auto &f : list)
            out.insert(f.id);
        return out;
    });
    state.connections.with([&](std::vector<Connection> &list) {
        for (auto &c : list) {
            if (c.folder_id && !ids.count(*c.folder_id))
                c.folder_id.reset();
        }
    });
}

Result<void> load_all(AppState &state) {
    std::string dir = TRY(app_data_dir());

    auto connections = TRY(
        load_records<std::vector<Connection>>(dir, DataFile::Connections, connections_from_json));
    if (connections)
        state.connections.with([&](auto &list) { list = std::move(*connections); });
    set_data_file_kept_aside_on_write(DataFile::Connections, false);

    auto folders =
        TRY(load_records<std::vector<Folder>>(dir, DataFile::Folders, folders_from_json));
    if (folders)
        state.folders.with([&](auto &list) { list = std::move(*folders); });
    set_data_file_kept_aside_on_write(DataFile::Folders, false);

    repair_folder_references(state);

    auto hosts = TRY(load_records<KnownHostMap>(dir, DataFile::KnownHosts, known_hosts_from_json,
                                                TopLevelDuplicates::LaterWins));
    if (hosts)
        state.known_hosts.with([&](auto &map) { map = std::move(*hosts); });
    set_data_file_kept_aside_on_write(DataFile::KnownHosts, false);
    return {};
}

} // namespace

void load_app_state(AppState &state) {
    // Until a file has loaded, its first write keeps the old one aside: a file that failed or
    // was skipped still holds the user's data.
    for (auto file : {DataFile::Connections, DataFile::Folders, DataFile::KnownHosts})
        set_data_file_kept_aside_on_write(file, true);
    auto loaded = load_all(state);
    if (!loaded.has_value())
        log_line(fill(msg::load_failed_log, loaded.error().message));
}

} // namespace vaxel
