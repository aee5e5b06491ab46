#include "base/ids.h"

#include "base/random.h"

#include <array>
#include <chrono>

namespace vaxel {

std::string make_uuid_v4() {
    std::array<std::uint8_t, 16> b{};
    fill_random(b);
    b[6] = std::uint8_t((b[6] & 0x0F) | 0x40);
    b[8] = std::uint8_t((b[8] & 0x3F) | 0x80);
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(k_hex[b[i] >> 4]);
        out.push_back(k_hex[b[i] & 0x0F]);
    }
    return out;
}

std::uint64_t now_unix_millis() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : std::uint64_t(ms);
}

} // namespace vaxel
