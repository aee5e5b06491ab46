// The script that runs first in the app's own page: the bridge object the page uses to call
// commands and listen to events, and the message-box replacements of alert and confirm.
#pragma once

#include <string>
#include <string_view>

namespace vaxel {

std::string make_bootstrap_script(std::string_view invoke_key, std::string_view os_name);

// Name of the page function through which the shell hands over events.
inline constexpr std::string_view k_event_delivery_function = "__vaxelDeliver";
// Name of the script message handler.
inline constexpr std::string_view k_message_handler = "vaxel";

} // namespace vaxel
