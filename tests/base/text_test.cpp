/*
 * Checks the text helpers on UTF-8 input, with cases where bytes, characters and letters do not
 * match one to one. Trimming, the blank test and the search for white space are held to one set of
 * characters.
 */
#include "base/text.h"
#include "base/unicode_case.h"

#include <gtest/gtest.h>

namespace vaxel {
namespace {

TEST(Text, TrimRemovesEveryUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"  host  ", "host"},
        {"\t\n\v\f\r host", "host"},
        {"\u00a0\u3000名前\u2028\u2029", "名前"},
        {"\u1680\u2000\u200a\u202f\u205f\u0085x", "x"},
        {"a b", "a b"},
        {"\u200bzero-width\u200b", "\u200bzero-width\u200b"}, // U+200B is not White_Space
        {"\ufeffbom", "\ufeffbom"},
        {" \u00a0 ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(trim(c.in), c.out);
        // A text is blank exactly when trimming leaves nothing, so the one column serves both
        // functions.
        EXPECT_EQ(is_blank(c.in), c.out.empty());
    }
}

TEST(Text, ContainsWhiteSpaceUsesTheSameSet) {
    EXPECT_TRUE(contains_white_space("a b"));
    EXPECT_TRUE(contains_white_space("a\u00a0b"));
    EXPECT_TRUE(contains_white_space("a\u3000b"));
    EXPECT_FALSE(contains_white_space("a\u200bb"));
    EXPECT_FALSE(contains_white_space("example.com"));
}

TEST(Text, CountsCodePointsNotBytes) {
    EXPECT_EQ(count_code_points(""), 0u);
    EXPECT_EQ(count_code_points("abc"), 3u);
    EXPECT_EQ(count_code_points("文件夹"), 3u);
    // The emoji takes four bytes, so this text has five bytes but two code points.
    EXPECT_EQ(count_code_points("😀a"), 2u);
}

TEST(Text, Utf8Validation) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The refused rows are, in order: a lead byte without its continuation, an overlong form of
    // "/", a surrogate, a value above U+10FFFF, a sequence cut short, and a byte that UTF-8 never
    // uses. A NUL inside the text is valid.
    const Case cases[] = {
        {"plain", true},
        {"日本語", true},
        {std::string("a\0b", 3), true},
        {"\xC3\x28", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false}, // surrogate
        {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false},
        {"\xFF", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    }
}

TEST(Text, UnicodeLowerUsesFullMappingWithFinalSigma) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"ABC", "abc"},           {"ΟΔΟΣ", "οδος"}, // final sigma at the end of the word
        {"ΣΑΣ ΜΑΣ", "σας μας"},                     // initial sigma stays σ, final becomes ς
        {"İstanbul", "i̇stanbul"}, // full mapping: I with dot above becomes two characters
        {"ÄÖÜ", "äöü"},           {"文件夹", "文件夹"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(unicode_lower(c.in), c.out);
    }
}

} // namespace
} // namespace vaxel
