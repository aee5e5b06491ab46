// Folders that group saved connections; the list lives in AppState::folders, in file order.
#pragma once

#include "state/app_state.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace vaxel {

inline constexpr std::string_view k_default_folder_color = "mint";

// In code points, after trimming.
inline constexpr std::size_t k_max_folder_name = 40;

// One of the six colour names, compared exactly; the "#rrggbb" form is checked separately.
bool is_valid_folder_color(std::string_view color);
bool is_hex_folder_color(std::string_view color);

bool folder_exists(AppState &state, std::string_view id);

Result<void> write_folders_file(const std::vector<Folder> &list);

} // namespace vaxel
