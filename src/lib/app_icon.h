// The application's default window icon (PNG), embedded at build time.
#pragma once

#include <cstdint>
#include <span>

namespace vaxel {

std::span<const std::uint8_t> default_app_icon_png();

} // namespace vaxel
