#include "lib/command_table.h"

#include "ai/ai.h"
#include "autobackup/autobackup_commands.h"
#include "background/appearance.h"
#include "backup/backup_commands.h"
#include "monitor/server_status.h"
#include "sftp/sftp_commands.h"
#include "state/commands.h"
#include "terminal/host_key_prompt.h"
#include "terminal/terminal_commands.h"

#include <vector>

namespace vaxel {

std::span<const CommandRow> command_table() {
    // Every command of the surface, each pointing at its body. Commands are matched by their
    // name's length first and then byte for byte (exact, case-sensitive).
    //
    // Where code runs:
    // - a sync body (second column) runs on the GTK main thread inside the page's call, so it
    //   must be short; it blocks the window while it runs;
    // - an async body (third column) is moved to the runtime and answers later, on the worker
    //   pool;
    // - a row that says BlockingPool runs its body, sync or async, on the blocking pool (long
    //   network, disk or key-derivation work);
    // - a terminal session runs on a thread of its own from connect to exit, owned by the
    //   session registry, which stops and joins them all before the window goes away;
    // - answers and events reach the page only through the shell's post to the main thread.
    static const std::vector<CommandRow> rows = {
        {"list_connections", list_connections},
        {"save_connection", save_connection},
        {"delete_connection", delete_connection},
        {"duplicate_connection", duplicate_connection},
        {"move_connection", move_connection},
        {"list_folders", list_folders},
        {"save_folder", save_folder},
        {"delete_folder", delete_folder},
        // Backups and automatic backups: the key derivation takes about half a second, and the
        // files are read and written whole.
        {"export_backup", export_backup, nullptr, RunsOn::BlockingPool},
        {"import_backup", import_backup, nullptr, RunsOn::BlockingPool},
        {"get_auto_backup_settings", get_auto_backup_settings},
        {"update_auto_backup_settings", update_auto_backup_settings},
        {"run_auto_backup", run_auto_backup, nullptr, RunsOn::BlockingPool},
        {"list_auto_backups", list_auto_backups, nullptr, RunsOn::BlockingPool},
        {"import_auto_backup", import_auto_backup, nullptr, RunsOn::BlockingPool},
        {"set_app_icon", set_app_icon},
        {"read_background_image", nullptr, read_background_image},
        {"ssh_connect", nullptr, ssh_connect},
        {"ssh_write", ssh_write},
        {"ssh_resize", ssh_resize},
        {"ssh_disconnect", ssh_disconnect},
        {"ssh_host_key_response", ssh_host_key_response},
        // AI assistant.
        {"get_ai_settings", get_ai_settings},
        {"save_ai_settings", save_ai_settings},
        {"ai_chat", ai_chat, nullptr, RunsOn::BlockingPool},
        // Server status.
        {"server_status", server_status, nullptr, RunsOn::BlockingPool},
        // Remote files: each holds its own SSH connection and waits on the network and the
        // local disk for as long as the job takes.
        {"sftp_list", sftp_list, nullptr, RunsOn::BlockingPool},
        {"sftp_create_dir", sftp_create_dir, nullptr, RunsOn::BlockingPool},
        {"sftp_create_file", sftp_create_file, nullptr, RunsOn::BlockingPool},
        {"sftp_rename", sftp_rename, nullptr, RunsOn::BlockingPool},
        {"sftp_delete", sftp_delete, nullptr, RunsOn::BlockingPool},
        {"sftp_chmod", sftp_chmod, nullptr, RunsOn::BlockingPool},
        {"sftp_download_file", sftp_download_file, nullptr, RunsOn::BlockingPool},
        {"sftp_upload_bytes", sftp_upload_bytes, nullptr, RunsOn::BlockingPool},
        {"sftp_upload_local", sftp_upload_local, nullptr, RunsOn::BlockingPool},
    };
    return rows;
}

} // namespace vaxel
