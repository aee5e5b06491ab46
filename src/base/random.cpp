#include "base/random.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace vaxel {

void fill_random(std::span<std::uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::fputs("random source failed\n", stderr);
            std::abort();
        }
        done += size_t(n);
    }
}

} // namespace vaxel
