/*
 * Checks the strict JSON reader, the two writers and the typed access to values and fields.
 * Reading refuses what a lenient parser would let pass, such as repeated keys or a byte order
 * mark, and limits nesting before a document is built. The pretty writer is compared with fixed
 * text, the line writer with the JSON library's own output. Field access is tested mainly through
 * its error texts, which are built from a key, a place and an optional frame.
 */
#include "base/json_io.h"

#include <gtest/gtest.h>

#include <vector>

namespace vaxel {
namespace {

TEST(JsonIo, StrictReaderTable) {
    struct Case {
        std::string text;
        bool ok;
        std::string error_part;
    };
    const Case cases[] = {
        {"[]", true, ""},
        {"{\"a\":1,\"b\":{\"c\":2}}", true, ""},
        {"[{\"id\":\"x\",\"id\":\"y\"}]", false, "duplicate key \"id\" at line 1"},
        {"{\n  \"a\": {\n    \"k\": 1,\n    \"k\": 2\n  }\n}", false, "line 4"},
        {"\xEF\xBB\xBF[]", false, "byte order mark"},
        {"[1,]", false, "line 1, column 4"},
        {"[", false, "unexpected end of input"},
        {"[] x", false, "syntax error"},
        {"{\"a\":1,\"a\":1}", false, "duplicate key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_json_strict(c.text);
        ASSERT_EQ(parsed.has_value(), c.ok) << (parsed.has_value() ? "" : parsed.error().message);
        if (!c.ok) {
            EXPECT_NE(parsed.error().message.find(c.error_part), std::string::npos)
                << parsed.error().message;
        }
    }
}

TEST(JsonIo, NestingIsLimitedBeforeTheDocumentIsBuilt) {
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // The limit is inclusive: a document of exactly this depth is read.
    EXPECT_TRUE(parse_json_strict(nested(k_json_max_depth)).has_value());
    // Deep enough to overflow the stack of any recursive walk of the result.
    for (std::size_t depth : {k_json_max_depth + 1, std::size_t(200'000)}) {
        SCOPED_TRACE(depth);
        auto parsed = parse_json_strict(nested(depth));
        ASSERT_FALSE(parsed.has_value());
        EXPECT_NE(parsed.error().message.find("nesting deeper than 64 levels"), std::string::npos)
            << parsed.error().message;
    }
    // A caller may set a lower limit. The object and ten arrays make 11 levels, over the 8 given
    // here but well within the default.
    EXPECT_FALSE(
        parse_json_strict("{\"a\":" + nested(10) + "}", TopLevelDuplicates::Refuse, 8).has_value());
}

TEST(JsonIo, KeysKeepTheirOrder) {
    // The keys are out of alphabetical order, so a reader that sorted them would show up in the
    // dump.
    auto parsed = parse_json_strict("{\"z\":1,\"a\":2,\"m\":3}");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed.value().dump(), "{\"z\":1,\"a\":2,\"m\":3}");
}

TEST(JsonIo, TopLevelDuplicatesMayKeepTheLaterValue) {
    auto parsed =
        parse_json_strict("{\"k\":{\"v\":1},\"k\":{\"v\":2}}", TopLevelDuplicates::LaterWins);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed.value()["k"]["v"], 2);
    // Inside a value a repeated key is still an error.
    EXPECT_FALSE(
        parse_json_strict("{\"k\":{\"v\":1,\"v\":2}}", TopLevelDuplicates::LaterWins).has_value());
}

TEST(JsonIo, PrettyLayout) {
    EXPECT_EQ(write_json_pretty(Json::array()).value(), "[]");
    EXPECT_EQ(write_json_pretty(Json::object()).value(), "{}");
    Json value = Json::array({Json{{"name", "名前"}, {"n", 1}, {"none", nullptr}}});
    EXPECT_EQ(write_json_pretty(value).value(),
              "[\n  {\n    \"name\": \"名前\",\n    \"n\": 1,\n    \"none\": null\n  }\n]");
    // A lone FF byte is not UTF-8. This writer fails on it, whereas the line writer below puts a
    // replacement character in its place.
    EXPECT_FALSE(write_json_pretty(Json("\xFF")).has_value());
}

TEST(JsonIo, LineWriterWritesWhatTheLibraryWrites) {
    std::vector<Json> values = {
        Json{{"event", "ssh-data"}, {"payload", {{"sessionId", "s1"}, {"data", "QUJD+/=="}}}},
        Json{{"quote \" and \\", "tab\tnew\nline\x01"}, {"名前", "漢字 €"}},
        Json("\xFF bad \xC3"), // invalid UTF-8 is replaced
        Json("del \x7f"),      // not a character that needs an escape, yet not copied
        Json::array({1, -2.5, true, nullptr, Json::object(), Json::array(), "x"}),
        Json{{"nested", {{"deeper", Json::array({Json{{"k", "v"}}})}}}},
        Json(""),
    };
    for (const Json &value : values) {
        // The library's compact form is the reference: no indentation, text beyond ASCII left
        // unescaped, invalid bytes replaced. The line writer has to match it byte for byte,
        // whichever way it handles a string.
        std::string expected = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        SCOPED_TRACE(expected);
        EXPECT_EQ(write_json_line(value), expected);
    }
}

TEST(JsonIo, WholeNumbersTable) {
    struct Case {
        std::string text;
        std::uint64_t max;
        std::optional<std::uint64_t> read;
    };
    // The smallest 64-bit integer tests the sign check: converted to unsigned it would become
    // 2^63, which is below the maximum given, and would pass. 1.0 and 1e2 are refused because the
    // parser holds them as floating point.
    const Case cases[] = {
        {"0", 65535, 0},
        {"65535", 65535, 65535},
        {"65536", 65535, std::nullopt},
        {"-1", 65535, std::nullopt},
        {"-9223372036854775808", UINT64_MAX, std::nullopt},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"1.0", 65535, std::nullopt},
        {"1e2", 65535, std::nullopt},
        {"\"1\"", 65535, std::nullopt},
        {"true", 65535, std::nullopt},
        {"null", 65535, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto value = parse_json_strict(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(json_whole_number(value.value(), c.max), c.read);
    }
}

TEST(JsonIo, FieldTextsNameTheKeyWhereAndFrame) {
    Json object = Json::parse(R"({"s":"x","n":null,"b":true,"i":7,"f":1.5})");
    JsonFields plain(object);
    // The function wraps each finished detail, and the last argument is put right after the key. A
    // missing `gone` thus reads "outer: missing field `gone` in messages[2]", where `plain` gives
    // the middle part alone.
    JsonFields framed(
        object, [](std::string_view detail) { return error("outer: " + std::string(detail)); },
        " in messages[2]");
    EXPECT_EQ(plain.text("s").value(), "x");
    EXPECT_EQ(plain.text("gone").error().message, "missing field `gone`");
    EXPECT_EQ(plain.text("i").error().message, "invalid type for `i`: expected a string");
    EXPECT_EQ(framed.text("gone").error().message, "outer: missing field `gone` in messages[2]");
    EXPECT_EQ(framed.text("b").error().message,
              "outer: invalid type for `b` in messages[2]: expected a string");
    // Absent and null are no text; for a flag and a number null is a wrong type.
    EXPECT_EQ(plain.optional_text("n").value(), std::nullopt);
    EXPECT_EQ(plain.optional_flag("gone").value(), std::nullopt);
    EXPECT_EQ(plain.optional_flag("n").error().message, "invalid type for `n`: expected a boolean");
    EXPECT_TRUE(plain.flag("b").value());
    EXPECT_EQ(plain.optional_number("gone", 9, "a digit").value(), std::nullopt);
    // The second argument is the largest value allowed and the third ends the error text. 7 passes
    // under 9; under 6, below, it fails with the same words as a wrong type.
    EXPECT_EQ(plain.number("i", 9, "a digit").value(), 7u);
    EXPECT_EQ(plain.number("f", 9, "a digit").error().message,
              "invalid type for `f`: expected a digit");
    EXPECT_EQ(plain.number("i", 6, "a digit").error().message,
              "invalid type for `i`: expected a digit");
}

} // namespace
} // namespace vaxel
