// Preparing the remote shell before the terminal opens: the probe of the login shell and the
// upload of its integration file. Neither can fail the connect; each wait is bounded.
#pragma once

#include "ssh/ssh_connection.h"
#include "terminal/shell_integration.h"

#include <optional>

namespace vaxel {

inline constexpr std::string_view k_probe_command = "printf '%s' \"$SHELL\"";
// The most output (both streams together) that the probe takes from the server.
inline constexpr std::size_t k_probe_output_cap = 4096;

std::optional<ShellKind> probe_login_shell(ssh_session session, const SshLimits &limits,
                                           const CancelSignal &cancel);

// True when the kind's file was written into the SFTP login folder.
bool upload_shell_integration(ssh_session session, ShellKind kind, const SshLimits &limits,
                              const CancelSignal &cancel);

// The login folder with its trailing "/" removed, "/", the file name.
std::string integration_remote_path(std::string_view folder, std::string_view file_name);

} // namespace vaxel
