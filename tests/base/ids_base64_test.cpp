/*
 * Checks generated ids and the clock by their form and range, and Base64 in both directions
 * against fixed pairs.
 */
#include "base/base64.h"
#include "base/ids.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace vaxel {
namespace {

TEST(Ids, UuidV4Form) {
    // The fixed 4 is the version digit; [89ab] is the digit whose top two bits are 10, the
    // variant.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto id = make_uuid_v4();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Ids, NowIsUnixMillis) {
    auto now = now_unix_millis();
    // A clock that returned seconds would give a number about a thousand times too small and fail
    // here.
    EXPECT_GT(now, 1600000000000ull);
    EXPECT_LT(now, 4102444800000ull);
}

TEST(Base64, Rfc4648Vectors) {
    // The last row gives its length because the NUL would otherwise end the string after two
    // bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto &[raw, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(encode_base64(raw), text);
        auto back = decode_base64(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(std::string(back->begin(), back->end()), raw);
    }
    // Missing, misplaced or excess padding, a line break and the URL alphabet's "-" are all
    // refused.
    for (std::string bad : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm-v", "=Zg="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode_base64(bad).has_value());
    }
}

} // namespace
} // namespace vaxel
