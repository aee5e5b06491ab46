// The nine built-in window-icon faces, 128 x 128 RGBA (65,536 bytes each), drawn at build time
// by tools/make_faces, which writes the front end's PNG faces from the same pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vaxel {

inline constexpr int k_face_size = 128;

// Matched exactly (case-sensitive, untrimmed); empty for a name that is no mood.
std::span<const std::uint8_t> face_rgba(std::string_view mood);

} // namespace vaxel
