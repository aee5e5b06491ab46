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

} // namespace vaxel
