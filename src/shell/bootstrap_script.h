// The script that runs first in the app's own page: the bridge object the page uses to call
// commands and listen to events, and the message-box replacements of alert and confirm.
#pragma once

#include <string>
#include <string_view>

namespace vaxel {

struct BootstrapKeys {
    std::string invoke;   // goes with every call from the page
    std::string delivery; // goes with every batch of events to the page
};
enum class Automation { Off, On };

// With automation on, the page also exposes its read-outs for tests.
std::string make_bootstrap_script(const BootstrapKeys& keys, std::string_view os_name,
                                  Automation automation);

// Name of the page function through which the shell hands over events; its first argument is
// the delivery key.
inline constexpr std::string_view k_event_delivery_function = "__vaxelDeliver";
// Name of the script message handler.
inline constexpr std::string_view k_message_handler = "vaxel";

} // namespace vaxel
