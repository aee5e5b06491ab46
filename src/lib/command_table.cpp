#include "lib/command_table.h"

#include "background/appearance.h"
#include "monitor/server_status.h"
#include "ssh/host_key.h"
#include "ssh/ssh_commands.h"
#include "state/commands.h"

#include <vector>

namespace vaxel {

std::span<const CommandRow> command_table() {
    // Every command of the surface, each pointing at its body. Commands are matched by their
    // name's length first and then byte for byte (exact, case-sensitive).
    static const std::vector<CommandRow> rows = {
        {"list_connections", list_connections},
        {"save_connection", save_connection},
        {"delete_connection", delete_connection},
        {"duplicate_connection", duplicate_connection},
        {"move_connection", move_connection},
        {"list_folders", list_folders},
        {"save_folder", save_folder},
        {"delete_folder", delete_folder},
        {"set_app_icon", set_app_icon},
        {"read_background_image", nullptr, read_background_image},
        {"ssh_connect", nullptr, ssh_connect},
        {"ssh_write", ssh_write},
        {"ssh_resize", ssh_resize},
        {"ssh_disconnect", ssh_disconnect},
        {"ssh_host_key_response", ssh_host_key_response},
        {"server_status", nullptr, server_status},
    };
    return rows;
}

} // namespace vaxel
