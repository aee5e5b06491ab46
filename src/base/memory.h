// Giving freed heap memory back to the system. glibc keeps what a thread's arena freed for
// later use, so a process that built one huge answer (a listing of a million names) would
// stay that large for good.
#pragma once

#include <cstddef>

namespace vaxel {

// Fixes glibc's thresholds at start-up, before any thread runs. By default freeing one large
// block (a listing's text) raises them to tens of MiB, and then every worker thread's arena
// keeps that much at its top for good, where no trim reaches it.
void configure_heap();

// Returns free heap pages to the system once an answer of `answer_bytes` has been freed; small
// answers cost nothing.
void release_memory_after(std::size_t answer_bytes);

} // namespace vaxel
