#include "state/data_dir.h"

#include "base/format.h"
#include "base/private_file.h"
#include "base/user_dirs.h"
#include "state/messages.h"

#include <utility>

namespace vaxel {

namespace {

Result<std::string> user_config_dir() {
    std::optional<std::string> dir = xdg_user_dir("XDG_CONFIG_HOME", "/.config");
    if (!dir)
        return error(fill(state_text::k_data_dir_unresolved, "HOME is not set"));
    return *std::move(dir);
}

} // namespace

Result<std::string> app_data_dir() {
    std::string base = TRY(user_config_dir());
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string dir = base + "/" + std::string(k_app_identifier);
    auto created = create_folders(dir, 0700);
    if (!created.has_value())
        return error(fill(state_text::k_data_dir_uncreatable, dir, created.error().message));
    return dir;
}

} // namespace vaxel
