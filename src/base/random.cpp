/*
 * Fills buffers from getrandom and turns such bytes into hexadecimal text.
 */
#include "base/random.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace vaxel {

void fill_random(std::span<std::uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        // The call may be interrupted or return fewer bytes than asked, so the loop continues
        // until the span is full; an empty span makes no call.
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

std::string random_hex(std::size_t bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string raw(bytes, '\0');
    fill_random({reinterpret_cast<std::uint8_t *>(raw.data()), raw.size()});
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : raw) {
        // High half first: the byte 0xA7 becomes "a7".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

} // namespace vaxel
