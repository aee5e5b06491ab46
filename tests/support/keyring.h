// The keyring fixture's Secret Service as another program sees it, through secret-tool.
#pragma once

#include "harness/harness_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vaxel::test_support {

// The secret saved for `account`, or nullopt when there is none.
inline std::optional<std::string> keyring_secret(const std::string &account) {
    testing_harness::RunResult r = testing_harness::run_program(
        {"secret-tool", "lookup", "service", "vod.ezuvodez.avoriru", "account", account});
    EXPECT_FALSE(r.exit.killed);
    if (r.exit.status == 0)
        return r.out;
    EXPECT_EQ(r.exit.status, 1) << r.err;
    return std::nullopt;
}

inline void clear_keyring_secret(const std::string &account) {
    testing_harness::RunResult r = testing_harness::run_program(
        {"secret-tool", "clear", "service", "vod.ezuvodez.avoriru", "account", account});
    EXPECT_EQ(r.exit.status, 0) << r.err;
}

} // namespace vaxel::test_support
