// The per-user XDG folders as GLib defines them, but read afresh on every call (GLib caches
// them), so a test or a changed environment is seen at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

// $`variable` when set and not empty, else the home folder ($HOME, else the password entry's)
// joined with `under_home` (such as "/.config"); nothing when no home folder is known.
std::optional<std::string> xdg_user_dir(const char *variable, std::string_view under_home);

} // namespace vaxel
