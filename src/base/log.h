// Diagnostic lines on standard error: "[vaxel-ssh] " and the message. There is no log file.
#pragma once

#include <string_view>

namespace vaxel {

void log_line(std::string_view message);

} // namespace vaxel
