/*
 * Checks how a command's JSON arguments become typed values, and how the raw call text is read
 * before that. Tables run one small document per row through the reader and compare the value or
 * the refusal. The call message tests cover the step before: nesting is measured on the text, and
 * arguments that hold half a surrogate pair are listed by name, a list that the argument reader
 * then takes to refuse them. The last test covers the acknowledgement of output, which gives no
 * value at all for a malformed message.
 */
#include "base/command_args.h"

#include <gtest/gtest.h>

namespace vaxel {
namespace {

// Lets a table row choose a reader method as data; `read` maps each kind to its call.
enum class Kind { Text, OptionalText, Boolean, Count16, Count32, Texts, Record };

// Reads `key` of the given kind; returns the value as JSON or the error text prefixed by "!".
Json read(Kind kind, const Json &args) {
    CommandArgs reader("ssh_resize", args);
    // Brings results of different types to one JSON value, so that a single comparison serves the
    // whole table.
    auto as_json = [](auto result) -> Json {
        if (!result.has_value())
            return "!" + result.error().message;
        // Has to be decided at compile time, because the two branches need different code for
        // different types. An absent text becomes "<absent>", which keeps it apart from an empty
        // text and from a JSON null.
        if constexpr (std::is_same_v<std::decay_t<decltype(result.value())>,
                                     std::optional<std::string>>)
            return result.value() ? Json(*result.value()) : Json("<absent>");
        else
            return Json(result.value());
    };
    switch (kind) {
    case Kind::Text:
        return as_json(reader.text("v"));
    case Kind::OptionalText:
        return as_json(reader.optional_text("v"));
    case Kind::Boolean:
        return as_json(reader.boolean("v"));
    case Kind::Count16:
        return as_json(reader.count16("v"));
    case Kind::Count32:
        return as_json(reader.count32("v"));
    case Kind::Texts:
        return as_json(reader.texts("v"));
    case Kind::Record:
        return as_json(reader.record("v"));
    }
    return nullptr;
}

TEST(CommandArgs, DecodesEachKindByTheTable) {
    struct Case {
        const char *name;
        Kind kind;
        const char *args;
        Json expected; // a string starting with "!" means refused
    };
    // A mark compared as a whole: a row that expects exactly "!" wants a refusal, whatever its
    // wording.
    const Json refused = "!";
    // The count rows go by how a number is written, not just its value: 80.0 and 1e2 are whole,
    // yet the parser holds them as floating point and they are refused. 70000 is above 65535 and
    // fails as a 16-bit count, but passes as a 32-bit one. A null is refused as a text or a
    // boolean, means absent for an optional text, and is handed on as it is for a record.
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json got = read(c.kind, Json::parse(c.args));
        if (c.expected == refused) {
            ASSERT_TRUE(got.is_string());
            std::string text = got.get<std::string>();
            // Stops here when a value came back instead of an error, since the checks below read
            // the text as a message.
            ASSERT_EQ(text.substr(0, 1), "!") << text;
            // The text names the argument and the command.
            EXPECT_NE(text.find("v"), std::string::npos);
            EXPECT_NE(text.find("ssh_resize"), std::string::npos);
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(CommandArgs, PathsAndNamesRefuseANul) {
    using namespace std::string_literals;
    // The `s` suffix keeps what follows the NUL. As a plain literal the first path would end after
    // "/etc/passwd", 11 characters with no NUL among them, and there would be nothing to refuse.
    const Json args{{"path", "/etc/passwd\0.png"s},
                    {"optional", "/tmp/a\0b"s},
                    {"list", Json::array({"/ok", "/bad\0"s})},
                    {"plain", "a\0b"s},
                    {"fine", "/home/u/bild.png"}};
    CommandArgs reader("read_background_image", args);
    const std::string text = "invalid args `path` for command `read_background_image`: a path or "
                             "name cannot contain a NUL character";
    EXPECT_EQ(reader.path("path").error().message, text);
    EXPECT_FALSE(reader.optional_path("optional").has_value());
    // One bad entry refuses the whole list, although "/ok" before it is fine.
    EXPECT_FALSE(reader.paths("list").has_value());
    EXPECT_EQ(reader.path("fine").value(), "/home/u/bild.png");
    EXPECT_EQ(reader.optional_path("absent").value(), std::nullopt);
    // Texts that are not paths keep every character.
    EXPECT_EQ(reader.text("plain").value(), "a\0b"s);
}

// A secret taken out of the arguments leaves no copy in them, whether it sits in the string
// itself (short) or on the heap; a missing or mistyped one fails like `text`.
TEST(CommandArgs, ASecretTakenOutLeavesNoCopyInTheArguments) {
    // The empty secret is the edge where taking it out changes nothing.
    const std::string secrets[] = {"short pw", std::string(300, 's'), ""};
    for (const auto &secret : secrets) {
        SCOPED_TRACE(secret.size());
        // The JSON is a temporary that is gone after this line, so the reads below rely on the
        // reader holding the arguments itself.
        CommandArgs reader("import_backup", Json{{"password", secret}, {"path", "/p"}});
        EXPECT_EQ(reader.secret_text("password").value(), secret);
        // The key stays in place with an empty text, so a second read succeeds and gives "" rather
        // than reporting a missing key.
        EXPECT_EQ(reader.text("password").value(), "");
        EXPECT_EQ(reader.text("path").value(), "/p");
    }
    CommandArgs reader("import_backup", Json{{"password", 5}});
    // Both readers are asked about the same wrong value, which ties the two messages together
    // without fixing their wording here.
    EXPECT_EQ(reader.secret_text("password").error().message,
              reader.text("password").error().message);
    EXPECT_EQ(reader.secret_text("absent").error().message,
              "command import_backup missing required key absent");
}

// Arrays inside one another, as deep as `levels`: 3 gives "[[[]]]".
std::string nested(int levels) {
    return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
}

TEST(CallMessage, NestingIsRefusedBeforeParsing) {
    struct Case {
        const char *name;
        std::string text;
        bool refused;
    };
    // The limit itself is allowed and one more is refused. The chat request is five levels deep:
    // the message, `args`, `request`, the `messages` array and the object in it. In the row with
    // the escaped quote, a scan that took \" for the end of the string would count the brackets
    // after it and refuse a flat message.
    const Case cases[] = {
        {"flat", R"({"cmd":"list_connections","args":{}})", false},
        {"deepest allowed", nested(k_max_message_depth), false},
        {"one level too deep", nested(k_max_message_depth + 1), true},
        // 50,000 levels overflowed the stack of a recursive copy.
        {"fifty thousand", "{\"args\":{\"v\":" + nested(50000) + "}}", true},
        {"brackets inside a string do not count", "{\"v\":\"" + nested(50) + "\"}", false},
        {"escaped quote keeps the string open", R"({"v":"\"[[[[[[[[[[[[[[[["})", false},
        {"a chat request", R"({"args":{"request":{"messages":[{"role":"user"}]}}})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_call_message(c.text);
        EXPECT_EQ(!read.has_value(), c.refused);
        if (!read.has_value())
            EXPECT_EQ(read.error().message, "the call could not be read: it is nested deeper "
                                            "than 8 levels");
        else
            EXPECT_FALSE(read.value().value.is_discarded());
    }
}

TEST(CallMessage, LoneSurrogatesNameTheirArgument) {
    // `ill_formed` holds the names of top-level arguments, in the form in which the reader takes
    // them.
    struct Case {
        const char *name;
        const char *text;
        std::vector<std::string> ill_formed;
        std::string data; // args.data after reading, when it is a string
    };
    // Each lone half is replaced by U+FFFD, the bytes EF BF BD. In "high then high" the first half
    // is replaced, and the scan must still see that the next two escapes form a pair, U+1F600. A
    // half deep inside a record is reported under `input`, the argument that contains it. The
    // first expected text is split in two because the "b" would otherwise be read as part of the
    // hex escape.
    const Case cases[] = {
        {"lone high",
         R"({"args":{"sessionId":"s","data":"a\ud800b"}})",
         {"data"},
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low", R"({"args":{"data":"\uDC00"}})", {"data"}, "\xEF\xBF\xBD"},
        {"pair is fine", R"({"args":{"data":"\ud83d\ude00"}})", {}, "\xF0\x9F\x98\x80"},
        {"high then high",
         R"({"args":{"data":"\ud800\ud83d\ude00"}})",
         {"data"},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"deep inside a record",
         R"({"args":{"input":{"name":["\udfff"]},"data":"x"}})",
         {"input"},
         "x"},
        {"escaped backslash is no escape", R"({"args":{"data":"\\ud800"}})", {}, "\\ud800"},
        {"outside args", R"({"cmd":"x\ud800","args":{"data":"ok"}})", {}, "ok"},
        {"in an argument's name", R"({"args":{"d\ud800":"v","data":"ok"}})", {}, "ok"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_call_message(c.text);
        ASSERT_TRUE(read.has_value());
        const Json &value = read.value().value;
        ASSERT_TRUE(value.is_object()) << c.text;
        EXPECT_EQ(read.value().ill_formed_args, c.ill_formed);
        EXPECT_EQ(value["args"]["data"], c.data);
    }

    // The way from message to command: the list of ill-formed names goes into the reader as its
    // third argument. `sessionId` can still be read, while `data` is refused although the parsed
    // value now holds valid replacement text.
    auto read = read_call_message(R"({"args":{"sessionId":"s","data":"\ud800"}})");
    CommandArgs reader("ssh_write", read.value().value["args"], read.value().ill_formed_args);
    EXPECT_EQ(reader.text("sessionId").value(), "s");
    EXPECT_EQ(reader.text("data").error().message,
              "invalid args `data` for command `ssh_write`: expected valid Unicode text, but it "
              "holds half of a UTF-16 surrogate pair");
}

TEST(OutputAck, OnlyWholeNumbersInRange) {
    struct Case {
        const char *name;
        const char *ack;
        std::optional<std::uint64_t> bytes;
    };
    // 9007199254740991 is 2^53 - 1. From 2^53 on a double can no longer tell each whole number
    // from the next, so the very next value is refused. Zero is refused too: an acknowledgement
    // has to cover at least one byte.
    const Case cases[] = {
        {"whole", R"({"sessionId":"s","bytes":4096})", 4096},
        {"largest exact", R"({"sessionId":"s","bytes":9007199254740991})", 9007199254740991u},
        {"beyond exact", R"({"sessionId":"s","bytes":9007199254740992})", std::nullopt},
        {"huge", R"({"sessionId":"s","bytes":1e300})", std::nullopt},
        {"fraction", R"({"sessionId":"s","bytes":10.5})", std::nullopt},
        {"zero", R"({"sessionId":"s","bytes":0})", std::nullopt},
        {"negative", R"({"sessionId":"s","bytes":-4096})", std::nullopt},
        {"text", R"({"sessionId":"s","bytes":"4096"})", std::nullopt},
        {"no session", R"({"bytes":4096})", std::nullopt},
        {"not an object", R"([4096])", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto ack = read_output_ack(Json::parse(c.ack));
        // Once both sides agree on presence, `*c.bytes` below is set whenever `ack` is.
        ASSERT_EQ(ack.has_value(), c.bytes.has_value());
        if (ack) {
            EXPECT_EQ(ack->bytes, *c.bytes);
            EXPECT_EQ(ack->session_id, "s");
        }
    }
}

} // namespace
} // namespace vaxel
