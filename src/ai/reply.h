// Reading the service's answer: the reply text and model on success, the user's error text for
// any other status.
#pragma once

#include "base/json.h"
#include "base/result.h"

#include <optional>
#include <string>

namespace vaxel {

// A string as it is; the texts of an array's parts joined; nothing for anything else.
std::optional<std::string> extract_reply_text(const Json &content);

// `text` is the decoded body; text that is no JSON counts as null.
Result<Json> interpret_reply(long status, const std::string &text,
                             const std::string &configured_model);

} // namespace vaxel
