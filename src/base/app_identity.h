// The application's identity: the data folders, the secret-store service and the window's
// package information all use it.
#pragma once

#include <string_view>

namespace vaxel {

// Always a string literal, so `.data()` is NUL-terminated.
inline constexpr std::string_view k_app_identifier = "vod.ezuvodez.avoriru";

} // namespace vaxel
