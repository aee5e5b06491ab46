// The shell-integration files: each makes the remote shell report its working directory as
// OSC 7 (ESC ]7;file://localhost<$PWD> BEL) at every prompt, or for fish at every cd.
#pragma once

#include <optional>
#include <string_view>

namespace vaxel {

enum class ShellKind { Posix, BashZsh, Fish };

struct ShellIntegrationScript {
    std::string_view file_name;
    std::string_view content;     // line feeds, ends with one
    std::string_view source_line; // ends with a carriage return, as if typed
};

const ShellIntegrationScript &shell_integration_script(ShellKind kind);

// The kind for the probe's output ($SHELL), by the name after its last "/".
std::optional<ShellKind> shell_kind_from_probe(std::string_view output);

} // namespace vaxel
