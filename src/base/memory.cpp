#include "base/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vaxel {

namespace {
// Below this an answer's memory is reused soon enough; the trim walks every arena.
constexpr std::size_t k_large_answer = 1u << 20;
} // namespace

void release_memory_after(std::size_t answer_bytes) {
    if (answer_bytes < k_large_answer)
        return;
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace vaxel
