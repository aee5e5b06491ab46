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
} // namespace

void configure_heap() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, k_mmap_threshold);
    ::mallopt(M_TRIM_THRESHOLD, k_trim_threshold);
#endif
}

void release_memory_after(std::size_t answer_bytes) {
    if (answer_bytes < k_large_answer)
        return;
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace vaxel
