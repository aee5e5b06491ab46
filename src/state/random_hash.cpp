#include "state/random_hash.h"

#include "base/random.h"

#include <cstring>

namespace vaxel {

RandomHash::RandomHash() {
    std::uint8_t bytes[8];
    fill_random(bytes);
    std::memcpy(&m_seed, bytes, sizeof m_seed);
}

std::size_t RandomHash::operator()(std::string_view text) const {
    // FNV-1a over the seed and the text, finished with a 64-bit mixer.
    std::uint64_t h = 1469598103934665603ull ^ m_seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return std::size_t(h);
}

} // namespace vaxel
