// Secure random bytes from the operating system.
#pragma once

#include <cstdint>
#include <span>

namespace vaxel {

// Never fails short: a broken random source is a broken invariant and aborts.
void fill_random(std::span<std::uint8_t> out);

} // namespace vaxel
