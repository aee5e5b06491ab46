// The fixed, read-only status script that the monitor runs on a server, and the remote command
// that carries it through `sh -c` as one single-quoted argument.
#pragma once

#include <string>
#include <string_view>

namespace vaxel {

std::string_view status_script();

// Encloses text in single quotes; each single quote inside becomes '\''.
std::string quote_for_shell(std::string_view text);

// "sh -c " followed by the quoted script.
std::string status_remote_command();

} // namespace vaxel
