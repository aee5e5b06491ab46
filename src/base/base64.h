// Base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

std::string encode_base64(std::span<const std::uint8_t> bytes);
std::string encode_base64(std::string_view bytes);

// Strict: only the standard alphabet, padded to a multiple of four; nothing else is accepted.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

} // namespace vaxel
