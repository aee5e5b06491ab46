// Z85 text of binary data (groups of four bytes, big-endian, five base-85 digits each).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vaxel {

// The length must be a multiple of four.
std::string z85_encode(std::span<const std::uint8_t> bytes);

// 16 bytes from the operating system's random source, as 20 Z85 characters.
std::string make_invoke_key();

} // namespace vaxel
