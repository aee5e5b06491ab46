#include "state/folders.h"

#include "state/data_files.h"

#include <array>

namespace vaxel {

bool is_valid_folder_color(std::string_view color) {
    static constexpr std::array<std::string_view, 6> k_names = {"mint",  "sky",  "violet",
                                                                "amber", "rose", "slate"};
    for (auto name : k_names) {
        if (color == name)
            return true;
    }
    return false;
}

bool is_hex_folder_color(std::string_view color) {
    if (color.size() != 7 || color[0] != '#')
        return false;
    for (char c : color.substr(1)) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

bool folder_exists(AppState &state, std::string_view id) {
    return state.folders.with(
        [&](const std::vector<Folder> &list) { return find_by_id(list, id) != nullptr; });
}

Result<void> write_folders_file(const std::vector<Folder> &list) {
    return DataFile::Folders.write(folders_to_json(list));
}

} // namespace vaxel
