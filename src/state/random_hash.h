// A string hasher keyed with random bytes per instance, so a map's order differs between runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vaxel {

class RandomHash {
public:
    RandomHash();
    std::size_t operator()(std::string_view text) const;

private:
    std::uint64_t m_seed;
};

} // namespace vaxel
