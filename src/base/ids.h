// Random identifiers and the wall clock of every stored timestamp.
#pragma once

#include <cstdint>
#include <string>

namespace vaxel {

// A random UUID version 4, lower-case hyphenated (36 characters).
std::string make_uuid_v4();

// Whole milliseconds since 1970-01-01 UTC, truncated; a clock before 1970 gives 0.
std::uint64_t now_unix_millis();

} // namespace vaxel
