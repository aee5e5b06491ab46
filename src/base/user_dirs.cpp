/*
 * Works out a per-user folder from the environment, with the password database as the last resort
 * for the home folder.
 */
#include "base/user_dirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace vaxel {

std::optional<std::string> xdg_user_dir(const char *variable, std::string_view under_home) {
    if (const char *value = std::getenv(variable); value && *value)
        return std::string(value);
    std::string home;
    if (const char *env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    if (home.empty())
        return std::nullopt;
    // Joined without a separator, so `under_home` brings its own slash: "/home/u" and "/.config"
    // give "/home/u/.config".
    return home + std::string(under_home);
}

} // namespace vaxel
