// Strict JSON reading and the one pretty layout every data file is written in.
#pragma once

#include "base/json.h"
#include "base/result.h"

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

} // namespace vaxel
