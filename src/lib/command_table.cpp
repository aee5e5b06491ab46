#include "lib/command_table.h"

#include "autobackup/autobackup_commands.h"
#include "background/appearance.h"
#include "backup/backup_commands.h"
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
        // Backups and automatic backups.
        {"export_backup", export_backup},
        {"import_backup", import_backup},
        {"get_auto_backup_settings", get_auto_backup_settings},
        {"update_auto_backup_settings", update_auto_backup_settings},
        {"run_auto_backup", run_auto_backup},
        {"list_auto_backups", list_auto_backups},
        {"import_auto_backup", import_auto_backup},
        {"set_app_icon", set_app_icon},
        {"read_background_image", nullptr, read_background_image},
        {"ssh_connect", nullptr, ssh_connect},
        {"ssh_write", ssh_write},
        {"ssh_resize", ssh_resize},
        {"ssh_disconnect", ssh_disconnect},
        {"ssh_host_key_response", ssh_host_key_response},
    };
    return rows;
}

} // namespace vaxel
