// Secure random bytes from the operating system.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vaxel {

// Never fails short: a broken random source is a broken invariant and aborts.
void fill_random(std::span<std::uint8_t> out);

// `bytes` random bytes as lower-case hexadecimal, for names that must not collide.
std::string random_hex(std::size_t bytes);

} // namespace vaxel
