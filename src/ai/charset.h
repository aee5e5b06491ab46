// Turns a response body into UTF-8 text in the character set its Content-Type names (UTF-8
// when it names none or one that is unknown); malformed bytes become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vaxel {

std::string charset_of(std::string_view content_type);
std::string decode_body(std::string_view bytes, std::string_view content_type);

} // namespace vaxel
