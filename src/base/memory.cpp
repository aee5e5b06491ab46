#include "base/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vaxel {

namespace {
// Below this an answer's memory is reused soon enough; the trim walks every arena.
constexpr std::size_t k_large_answer = 1u << 20;
// Blocks from 1 MiB up get pages of their own, given back when freed; an arena keeps at most
// 8 MiB free at its top. A transfer's 256 KiB messages stay on the heap.
constexpr int k_mmap_threshold = 1 << 20;
constexpr int k_trim_threshold = 8 << 20;
// The blocking pool has dozens of threads, and by default each has an arena whose top a trim
// never reaches: after a large listing on each, the process stayed ~100 MB larger. The app's
// threads mostly wait on the network, so a few shared arenas cost no measurable contention.
constexpr int k_arenas = 4;
} // namespace

void configure_heap() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, k_mmap_threshold);
    ::mallopt(M_TRIM_THRESHOLD, k_trim_threshold);
    ::mallopt(M_ARENA_MAX, k_arenas);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void release_memory_after(std::size_t answer_bytes) {
    if (answer_bytes >= k_large_answer)
        release_free_memory();
}

} // namespace vaxel
