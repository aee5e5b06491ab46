// A session channel with a subsystem started on it (the file service's and the terminal's
// "sftp"): the channel open and the subsystem request, each waited for within its own limit.
#pragma once

#include "ssh/ssh_connection.h"

#include <chrono>
#include <string_view>

namespace vaxel {

// The caller's texts: each takes one cause, the library's text or `timed_out`.
struct SubsystemTexts {
    std::string_view open_failed;
    std::string_view request_failed;
    std::string_view timed_out;
};

Result<SshChannel> open_subsystem_channel(ssh_session session, const char *subsystem,
                                          std::chrono::milliseconds each_limit,
                                          const SubsystemTexts &texts,
                                          const CancelSignal &cancel = {});

} // namespace vaxel
