// Names that no other test run on this machine uses (keyring accounts, files in shared folders).
#pragma once

#include <chrono>
#include <string>
#include <unistd.h>

namespace vaxel::test_support {

inline std::string unique_suffix() {
    static int counter = 0;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
           "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

} // namespace vaxel::test_support
