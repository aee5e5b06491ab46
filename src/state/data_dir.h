// The per-user folder that holds every data file: the user config folder ($XDG_CONFIG_HOME,
// else $HOME/.config) joined with the application identifier. Resolved and created (mode
// 0700, with missing parents) on every call, so a folder deleted at run time comes back.
#pragma once

#include "base/app_identity.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace vaxel {

Result<std::string> app_data_dir();

} // namespace vaxel
