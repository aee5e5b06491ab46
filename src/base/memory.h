// Giving freed heap memory back to the system. glibc keeps what a thread's arena freed for
// later use, so a process that built one huge answer (a listing of a million names) would
// stay that large for good.
#pragma once

#include <cstddef>

namespace vaxel {

// Fixes glibc's heap settings at start-up, before any thread runs. By default freeing one large
// block (a listing's text) raises its thresholds to tens of MiB, and every thread's arena then
// keeps that much at its top for good, where no trim reaches it.
void configure_heap();

// Returns free heap pages to the system; a command that may have held much (a listing, a
// deletion) calls it once that is freed. Costs a walk over the heap's free lists.
void release_free_memory();

// The same once an answer of `answer_bytes` has been freed; small answers cost nothing.
void release_memory_after(std::size_t answer_bytes);

} // namespace vaxel
