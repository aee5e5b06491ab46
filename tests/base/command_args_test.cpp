#include "base/command_args.h"

#include <gtest/gtest.h>

namespace vaxel {
namespace {

enum class Kind { Text, OptionalText, Boolean, Count16, Count32, Texts, Record };

// Reads `key` of the given kind; returns the value as JSON or the error text prefixed by "!".
Json read(Kind kind, const Json& args) {
    CommandArgs reader("ssh_resize", args);
    auto as_json = [](auto result) -> Json {
        if (!result.has_value())
            return "!" + result.error().message;
        if constexpr (std::is_same_v<std::decay_t<decltype(result.value())>,
                                     std::optional<std::string>>)
            return result.value() ? Json(*result.value()) : Json("<absent>");
        else
            return Json(result.value());
    };
    switch (kind) {
    case Kind::Text: return as_json(reader.text("v"));
    case Kind::OptionalText: return as_json(reader.optional_text("v"));
    case Kind::Boolean: return as_json(reader.boolean("v"));
    case Kind::Count16: return as_json(reader.count16("v"));
    case Kind::Count32: return as_json(reader.count32("v"));
    case Kind::Texts: return as_json(reader.texts("v"));
    case Kind::Record: return as_json(reader.record("v"));
    }
    return nullptr;
}

TEST(CommandArgs, DecodesEachKindByTheTable) {
    struct Case {
        const char* name;
        Kind kind;
        const char* args;
        Json expected; // a string starting with "!" means refused
    };
    const Json refused = "!";
    const Case cases[] = {
        {"text", Kind::Text, R"({"v":"abc"})", "abc"},
        {"text missing", Kind::Text, R"({})", refused},
        {"text null", Kind::Text, R"({"v":null})", refused},
        {"text number", Kind::Text, R"({"v":1})", refused},
        {"optional text", Kind::OptionalText, R"({"v":" x "})", " x "},
        {"optional text absent", Kind::OptionalText, R"({})", "<absent>"},
        {"optional text null", Kind::OptionalText, R"({"v":null})", "<absent>"},
        {"optional text bool", Kind::OptionalText, R"({"v":false})", refused},
        {"boolean", Kind::Boolean, R"({"v":true})", true},
        {"boolean as string", Kind::Boolean, R"({"v":"true"})", refused},
        {"boolean null", Kind::Boolean, R"({"v":null})", refused},
        {"count16 max", Kind::Count16, R"({"v":65535})", 65535},
        {"count16 zero", Kind::Count16, R"({"v":0})", 0},
        {"count16 over", Kind::Count16, R"({"v":70000})", refused},
        {"count16 fraction", Kind::Count16, R"({"v":80.0})", refused},
        {"count16 exponent", Kind::Count16, R"({"v":1e2})", refused},
        {"count16 negative", Kind::Count16, R"({"v":-1})", refused},
        {"count16 string", Kind::Count16, R"({"v":"80"})", refused},
        {"count32 accepts 70000", Kind::Count32, R"({"v":70000})", 70000},
        {"count32 max", Kind::Count32, R"({"v":4294967295})", 4294967295u},
        {"count32 over", Kind::Count32, R"({"v":4294967296})", refused},
        {"count32 negative", Kind::Count32, R"({"v":-5})", refused},
        {"texts", Kind::Texts, R"({"v":["a","b"]})", Json::array({"a", "b"})},
        {"texts empty", Kind::Texts, R"({"v":[]})", Json::array()},
        {"texts with number", Kind::Texts, R"({"v":["a",1]})", refused},
        {"texts not array", Kind::Texts, R"({"v":"a"})", refused},
        {"record object", Kind::Record, R"({"v":{"id":"x"}})", Json{{"id", "x"}}},
        {"record null handed on", Kind::Record, R"({"v":null})", nullptr},
        {"record missing", Kind::Record, R"({})", refused},
        {"unknown keys ignored", Kind::Text, R"({"v":"ok","extra":[1,2]})", "ok"},
        {"arguments not an object", Kind::Text, R"([1])", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json got = read(c.kind, Json::parse(c.args));
        if (c.expected == refused) {
            ASSERT_TRUE(got.is_string());
            std::string text = got.get<std::string>();
            ASSERT_EQ(text.substr(0, 1), "!") << text;
            // The text names the argument and the command.
            EXPECT_NE(text.find("v"), std::string::npos);
            EXPECT_NE(text.find("ssh_resize"), std::string::npos);
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

} // namespace
} // namespace vaxel
