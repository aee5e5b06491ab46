// save_folder, delete_folder, list_folders.
#include "base/format.h"
#include "base/ids.h"
#include "base/text.h"
#include "base/unicode_case.h"
#include "state/commands.h"
#include "state/connections.h"
#include "state/data_files.h"
#include "state/folders.h"
#include "state/input_reader.h"
#include "state/messages.h"

namespace vaxel {

Result<Json> list_folders(AppHandle &app, const CommandArgs &) {
    auto copy = app.state->folders.with([](const std::vector<Folder> &l) { return l; });
    return folders_to_json(copy);
}

Result<Json> save_folder(AppHandle &app, const CommandArgs &args) {
    auto r = TRY(InputReader::open(args, "input"));
    auto id_arg = TRY(r.optional_text("id"));
    std::string raw_name = TRY(r.text("name"));
    auto color_arg = TRY(r.optional_text("color"));
    AppState &state = *app.state;

    std::string name = trim(raw_name);
    if (name.empty())
        return error(std::string(state_text::k_folder_name_empty));
    if (count_code_points(name) > k_max_folder_name)
        return error(std::string(state_text::k_folder_name_long));
    if (has_control_character(name))
        return error(std::string(state_text::k_folder_name_invalid));
    std::string color = color_arg ? *color_arg : std::string(k_default_folder_color);
    if (!is_valid_folder_color(color) && !is_hex_folder_color(color))
        return error(std::string(state_text::k_folder_color_invalid));
    std::string id = id_arg && !is_blank(*id_arg) ? *id_arg : make_uuid_v4();

    // The free name and the replacement stand under one lock: two saves cannot both pass.
    Folder folder;
    TRY(with_saved_lists_lock([&]() -> Result<void> {
        auto existing = state.folders.with([&](const std::vector<Folder> &list) {
            const Folder *found = find_by_id(list, id);
            return found ? std::optional<Folder>(*found) : std::nullopt;
        });
        std::string lowered = unicode_lower(name);
        bool taken = state.folders.with([&](const std::vector<Folder> &list) {
            for (const auto &f : list) {
                if (f.id != id && unicode_lower(f.name) == lowered)
                    return true;
            }
            return false;
        });
        if (taken)
            return error(fill(state_text::k_folder_name_taken, name));

        std::uint64_t now = now_unix_millis();
        folder = Folder{id, name, color, existing ? existing->created_at : now, now};
        auto copy = state.folders.with([&](std::vector<Folder> &list) {
            upsert_by_id(list, folder);
            return list;
        });
        return write_folders_file(copy);
    }));
    return folder_to_json(folder);
}

Result<Json> delete_folder(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("id"));
    AppState &state = *app.state;
    TRY(with_saved_lists_lock([&]() -> Result<void> {
        bool found = false;
        auto folders = state.folders.with([&](std::vector<Folder> &list) {
            found = erase_by_id(list, id);
            return list;
        });
        if (!found)
            return error(std::string(state_text::k_folder_not_found));
        std::uint64_t now = now_unix_millis();
        auto connections = state.connections.with([&](std::vector<Connection> &list) {
            for (auto &c : list) {
                if (c.folder_id == id) {
                    c.folder_id.reset();
                    c.updated_at = now;
                }
            }
            return list;
        });
        TRY(write_folders_file(folders));
        return write_connections_file(connections);
    }));
    return Json(nullptr);
}

} // namespace vaxel
