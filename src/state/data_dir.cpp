#include "state/data_dir.h"

#include "base/format.h"
#include "base/private_file.h"
#include "state/messages.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace vaxel {

namespace {

// The user config folder as GLib defines it, but read afresh on every call (GLib caches it).
Result<std::string> user_config_dir() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        return std::string(config);
    std::string home;
    if (const char *env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    if (home.empty())
        return error(fill(state_text::data_dir_unresolved, "HOME is not set"));
    return home + "/.config";
}

} // namespace

Result<std::string> app_data_dir() {
    std::string base = TRY(user_config_dir());
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string dir = base + "/" + std::string(k_app_identifier);
    auto created = create_folders(dir, 0700);
    if (!created.has_value())
        return error(fill(state_text::data_dir_uncreatable, dir, created.error().message));
    return dir;
}

} // namespace vaxel
