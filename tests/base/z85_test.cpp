/*
 * Checks the Z85 encoder against fixed pairs, and generated keys for length, alphabet and repeats.
 */
#include "base/z85.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vaxel {
namespace {

TEST(Z85, EncodesKnownVectors) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // Four bytes become five characters, so 8 bytes give 10 and 16 give 20. The rows of 00 and FF
    // bytes are the two ends of a group's range.
    const Case cases[] = {
        {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
        {std::vector<std::uint8_t>(16, 0x00), "00000000000000000000"},
        {std::vector<std::uint8_t>(16, 0xFF), "%nSc0%nSc0%nSc0%nSc0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(z85_encode(c.bytes), c.text);
    }
}

TEST(Z85, InvokeKeyIsTwentyAlphabetCharactersAndFreshEachTime) {
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::set<std::string> seen;
    for (int i = 0; i < 32; ++i) {
        std::string key = make_invoke_key();
        ASSERT_EQ(key.size(), 20u);
        EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
        seen.insert(key);
    }
    // A key that came up twice would be held once in the set and make it smaller than 32.
    EXPECT_EQ(seen.size(), 32u);
}

} // namespace
} // namespace vaxel
