/*
 * Encodes bytes as Z85 text, four at a time, and makes random keys by encoding freshly filled
 * bytes.
 */
#include "base/z85.h"

#include "base/random.h"

#include <array>
#include <cassert>

namespace vaxel {

namespace {
constexpr std::string_view k_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85_encode(std::span<const std::uint8_t> bytes) {
    assert(bytes.size() % 4 == 0);
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        // Five digits are enough, as 85^5 exceeds 2^32.
        std::uint32_t value = (std::uint32_t(bytes[i]) << 24) |
                              (std::uint32_t(bytes[i + 1]) << 16) |
                              (std::uint32_t(bytes[i + 2]) << 8) | std::uint32_t(bytes[i + 3]);
        char group[5];
        // Division yields the lowest digit first, so the group fills from its end: 00 00 00 56 is
        // 86, which gives "00011".
        for (int d = 4; d >= 0; --d) {
            group[d] = k_alphabet[value % 85];
            value /= 85;
        }
        out.append(group, 5);
    }
    return out;
}

std::string make_invoke_key() {
    std::array<std::uint8_t, 16> bytes{};
    fill_random(bytes);
    return z85_encode(bytes);
}

} // namespace vaxel
