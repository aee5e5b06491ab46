// Full Unicode lower-casing (context-sensitive: a capital sigma ending a word becomes the
// final sigma). Used where names must be unique regardless of case.
#pragma once

#include <string>
#include <string_view>

namespace vaxel {

// The text must be valid UTF-8.
std::string unicode_lower(std::string_view text);

} // namespace vaxel
