// Giving freed heap memory back to the system. glibc keeps what a thread's arena freed for
// later use, so a process that built one huge answer (a listing of a million names) would
// stay that large for good.
#pragma once

#include <cstddef>

namespace vaxel {

// Returns free heap pages to the system once an answer of `answer_bytes` has been freed; small
// answers cost nothing.
void release_memory_after(std::size_t answer_bytes);

} // namespace vaxel
