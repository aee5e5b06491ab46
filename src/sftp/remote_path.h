// The rules on remote paths that every file command uses. Remote paths are plain texts with '/'
// as separator, never normalised beyond these rules; lengths count bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

// False for an empty name, '.', '..', and a name with '/', a backslash or NUL.
bool is_valid_entry_name(std::string_view name);
// The parent folder: none for '', '/', '///'; '/' for '/a'; '.' for a name without '/'.
std::optional<std::string> parent_remote_path(std::string_view path);
std::string join_remote_path(std::string_view folder, std::string_view name);
// The path with every trailing '/' removed.
std::string_view trim_trailing_slashes(std::string_view path);
// The part after the last '/' once trailing '/' are removed (the whole text without '/').
std::string_view last_remote_component(std::string_view path);

} // namespace vaxel
