// Strict JSON reading and the one pretty layout every data file is written in.
#pragma once

#include "base/json.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

enum class TopLevelDuplicates { Refuse, LaterWins };

// Parses one JSON document. A key given twice inside an object is an error (for the top-level
// object only when asked so), as is a leading byte-order mark, which many readers skip
// silently. So is nesting deeper than `max_depth` containers, which keeps a hostile file from
// building a document that later recursive code cannot walk. The error text is the reader's
// message with its line and column.
inline constexpr std::size_t k_json_max_depth = 64;
Result<Json> parse_json_strict(std::string_view text,
                               TopLevelDuplicates top = TopLevelDuplicates::Refuse,
                               std::size_t max_depth = k_json_max_depth);

// Two-space indent, "[]"/"{}" when empty, non-ASCII written as itself, no trailing line
// feed. Fails only on text that is not valid UTF-8; the error is the writer's message.
Result<std::string> write_json_pretty(const Json &value);

// One line, exactly as the library's compact writer makes it (invalid UTF-8 replaced), but a
// string that needs no escape, such as base64, is copied as it is: the writer's pass over
// every byte costs more than the rest of a terminal flood's way to the page.
std::string write_json_line(const Json &value);
// The same, appended to `out`.
void append_json_line(const Json &value, std::string &out);

// The member `key` of `object`; nullptr when it is absent or `object` is no object.
const Json *json_member(const Json &object, std::string_view key);

// `value` as a whole number 0 to `max`, or nullopt. Only integers written without a fraction or
// an exponent count: the reader keeps those as integer kinds, everything else as a float.
std::optional<std::uint64_t> json_whole_number(const Json &value, std::uint64_t max);

// Reads the fields of one JSON object by the rules every record shares. A failure says
// "missing field `{key}`" or "invalid type for `{key}`: expected {what}", with `where` after
// the key (" in messages[0]"), and goes through `frame` when given, so a caller can set it
// inside its own text.
class JsonFields {
public:
    using Frame = std::function<CommandError(std::string_view detail)>;
    explicit JsonFields(const Json &object, Frame frame = {}, std::string where = {})
        : m_object(object), m_frame(std::move(frame)), m_where(std::move(where)) {}

    const Json *find(std::string_view key) const { return json_member(m_object, key); }

    Result<std::string> text(std::string_view key) const;
    // Absent and null both read as no value.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<bool> flag(std::string_view key) const;
    // Absent reads as no value; null is no boolean.
    Result<std::optional<bool>> optional_flag(std::string_view key) const;
    // A whole number 0 to `max`; `expected` names it in the failure ("an integer 0 to 65535").
    Result<std::uint64_t> number(std::string_view key, std::uint64_t max,
                                 std::string_view expected) const;
    // Absent reads as no value; null is no number.
    Result<std::optional<std::uint64_t>> optional_number(std::string_view key, std::uint64_t max,
                                                         std::string_view expected) const;

    CommandError fail(std::string_view detail) const;
    CommandError missing(std::string_view key) const;
    CommandError wrong(std::string_view key, std::string_view expected) const;

private:
    const Json &m_object;
    Frame m_frame;
    std::string m_where;
};

} // namespace vaxel
