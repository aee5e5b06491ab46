// The scripts that run first in the app's own page. The relay runs in a script world of its
// own, the only one that can reach the shell's message handler, and adds the invoke key to each
// call; the page's scripts never see the key and subframes never reach the handler. The
// bootstrap runs in the page's world: the bridge object the page uses to call commands and
// listen to events, the report of uncaught errors, and the message-box replacements of alert
// and confirm.
#pragma once

#include <string>
#include <string_view>

namespace vaxel {

enum class Automation { Off, On };

std::string make_relay_script(std::string_view invoke_key);
// The delivery key goes with every batch of events the shell hands to the page, so other page
// script cannot forge events. With automation on, the page also exposes its read-outs for tests.
std::string make_bootstrap_script(std::string_view delivery_key, std::string_view os_name,
                                  Automation automation);

// Name of the page function through which the shell hands over events; its first argument is
// the delivery key.
inline constexpr std::string_view k_event_delivery_function = "__vaxelDeliver";
// Name of the script message handler.
inline constexpr std::string_view k_message_handler = "vaxel";
// The reply that promises the call's answer with a later batch of events.
inline constexpr std::string_view k_answer_follows = "{\"later\":true}";
// The script world of the relay and the handler.
inline constexpr std::string_view k_bridge_world = "vaxel-bridge";

} // namespace vaxel
