/*
 * Fills the application state from the data files at start-up, in the order connections, folders,
 * known hosts. Each file is read and parsed in full by load_records before its list is replaced,
 * so a bad file never leaves a half-filled list. The first failure ends load_all, and
 * load_app_state logs it.
 */
#include "state/load.h"

#include "base/format.h"
#include "base/json_io.h"
#include "base/log.h"
#include "state/data_dir.h"
#include "state/data_files.h"
#include "state/known_hosts.h"
#include "state/messages.h"

#include <optional>
#include <unordered_set>

namespace vaxel {

namespace {

// Gives nullopt when read_json yields no document, which callers treat as nothing to load, not as
// a failure. A parse error is reported together with the file's path.
template <typename T, typename Reader>
Result<std::optional<T>> load_records(const DataFile &file, Reader &&reader,
                                      TopLevelDuplicates top = TopLevelDuplicates::Refuse) {
    auto json = TRY(file.read_json(top));
    if (!json)
        return std::optional<T>{};
    auto records = reader(*json);
    if (!records.has_value())
        return error(
            fill(state_text::k_data_unparsable, TRY(file.path()), records.error().message));
    return std::optional<T>(records.release_value());
}

// Clears folder ids that match no loaded folder, in memory only. The ids are copied out first, so
// the two state accesses are not nested.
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
    remove_stale_temporary_files(dir);

    auto connections =
        TRY(load_records<std::vector<Connection>>(DataFile::Connections, connections_from_json));
    if (connections)
        state.connections.with([&](auto &list) { list = std::move(*connections); });
    // Reached only if this file loaded or had nothing to load. If the folders then fail,
    // connections stay cleared while folders and known hosts keep their flag.
    DataFile::Connections.set_kept_aside_on_write(false);

    auto folders = TRY(load_records<std::vector<Folder>>(DataFile::Folders, folders_from_json));
    if (folders)
        state.folders.with([&](auto &list) { list = std::move(*folders); });
    DataFile::Folders.set_kept_aside_on_write(false);

    repair_folder_references(state);

    auto hosts = TRY(load_records<KnownHostMap>(DataFile::KnownHosts, known_hosts_from_json,
                                                TopLevelDuplicates::LaterWins));
    if (hosts)
        state.known_hosts.with([&](auto &map) { map = std::move(*hosts); });
    DataFile::KnownHosts.set_kept_aside_on_write(false);
    return {};
}

} // namespace

void load_app_state(AppState &state) {
    // Until a file has loaded, its first write keeps the old one aside: a file that failed or
    // was skipped still holds the user's data.
    for (const DataFile *file : {&DataFile::Connections, &DataFile::Folders, &DataFile::KnownHosts})
        file->set_kept_aside_on_write(true);
    auto loaded = load_all(state);
    if (!loaded.has_value())
        log_line(fill(state_text::k_load_failed_log, loaded.error().message));
}

} // namespace vaxel
