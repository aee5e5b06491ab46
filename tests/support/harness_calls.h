// Checked calls for the tests that drive the command harness: a call that must succeed, one
// that must fail, and the end of the process, which must be clean.
#pragma once

#include "harness/harness_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vaxel::test_support {

// Long enough for a key derivation under the sanitizers; a call that hangs still ends the test.
inline constexpr std::chrono::milliseconds k_call_deadline{60000};

inline Json ok(testing_harness::HarnessClient &h, const std::string &cmd,
               const Json &args = Json::object()) {
    testing_harness::Answer a = h.call(cmd, args, k_call_deadline);
    EXPECT_TRUE(a.answered && a.ok) << cmd << " " << args.dump() << ": " << a.error;
    return a.value;
}

inline std::string fails(testing_harness::HarnessClient &h, const std::string &cmd,
                         const Json &args) {
    testing_harness::Answer a = h.call(cmd, args, k_call_deadline);
    EXPECT_TRUE(a.answered) << cmd << ": " << a.error;
    EXPECT_FALSE(a.ok) << cmd << " succeeded: " << a.value.dump();
    return a.error;
}

// Ends the process, checks it left cleanly and returns its standard error.
inline std::string finish(testing_harness::HarnessClient &h) {
    auto exit = h.finish();
    EXPECT_FALSE(exit.killed);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(h.stray_lines(), std::vector<std::string>{});
    return h.stderr_text();
}

} // namespace vaxel::test_support
