/*
 * Puts the whole line together before taking the lock, so threads wait only for the write and
 * flush and their lines do not mix.
 */
#include "base/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace vaxel {

void log_line(std::string_view message) {
    static std::mutex mutex;
    std::string line = "[vaxel-ssh] ";
    line.append(message);
    line.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace vaxel
