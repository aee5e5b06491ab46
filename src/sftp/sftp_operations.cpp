#include "base/format.h"
#include "base/memory.h"
#include "base/text.h"
#include "sftp/file_messages.h"
#include "sftp/file_service.h"
#include "sftp/remote_folder.h"
#include "sftp/remote_path.h"
#include "sftp/sftp_commands.h"

#include <optional>
#include <utility>
#include <vector>

namespace vaxel {

namespace t = sftp_text;

namespace {

bool is_dir(const std::optional<std::uint32_t> &permissions) {
    return sftp::has_file_type(permissions, sftp::k_type_dir);
}

struct NewEntry {
    std::string connection_id;
    std::string path;
};

// The connection and the path of an entry to create under remoteParent.
Result<NewEntry> read_new_entry(const CommandArgs &args, std::string_view bad_name_text) {
    std::string id = TRY(args.text("connectionId"));
    std::string parent = TRY(args.path("remoteParent"));
    // As text, not as a path: a NUL in it is an unsupported character of the name.
    std::string name = TRY(args.text("name"));
    if (!is_valid_entry_name(name))
        return error(bad_name_text);
    return NewEntry{id, join_remote_path(parent, name)};
}

// STAT of a target that must not exist; "no such file" means free.
Result<void> require_absent(SftpClient &client, const std::string &path,
                            std::string_view present_text) {
    Result<std::optional<SftpAttributes>> found = client.stat_if_exists(path);
    if (!found.has_value())
        return error(vaxel::fill(t::k_check_failed, found.error().message));
    if (found.value())
        return error(vaxel::fill(present_text, path));
    return {};
}

Result<Json> create_file(SftpClient &client, const std::string &path) {
    TRY(require_absent(client, path, t::k_already_exists));
    // Exclusive, so a file created meanwhile or the target of a dangling link is never
    // truncated.
    Result<std::string> handle =
        client.open(path, sftp::k_open_write | sftp::k_open_create | sftp::k_open_exclusive);
    if (!handle.has_value())
        return error(vaxel::fill(t::k_create_file_failed, path, handle.error().message));
    Result<void> closed = client.close_handle(handle.value());
    if (!closed.has_value())
        return error(vaxel::fill(t::k_create_file_close_failed, path, closed.error().message));
    return Json(path);
}

// The bounds of one deletion, far beyond any real tree (a path longer than PATH_MAX cannot be
// used on the server anyway); a server that makes a folder contain itself meets one of them.
struct DeleteLimits {
    std::size_t depth = 1024;
    std::size_t path_bytes = 4096;
    std::size_t pending_bytes = 64u << 20; // of the folders still to visit
    std::chrono::minutes time{30};
};

struct PendingFolder {
    std::string path;
    std::size_t depth = 0;
    bool visited = false;
};

// Post-order on an explicit stack: files while a folder's listing is walked, its sub-folders
// afterwards, the folder itself last. Links are removed as links, never entered.
Result<void> delete_tree(SftpClient &client, const std::string &root,
                         const DeleteLimits &limits = {}) {
    Deadline deadline = SteadyClock::now() + limits.time;
    auto bound = [&](std::string_view cause) {
        return error(vaxel::fill(t::k_delete_dir_failed, root, cause));
    };
    auto too_slow = [&] {
        return bound(vaxel::fill(t::k_delete_too_slow, std::to_string(limits.time.count())));
    };
    std::vector<PendingFolder> stack{{root, 0, false}};
    std::size_t pending_bytes = root.size();
    while (!stack.empty()) {
        PendingFolder folder = std::move(stack.back());
        stack.pop_back();
        pending_bytes -= folder.path.size();
        if (SteadyClock::now() >= *deadline)
            return too_slow();
        if (folder.visited) {
            Result<void> removed = client.rmdir(folder.path);
            if (!removed.has_value())
                return error(
                    vaxel::fill(t::k_delete_dir_failed, folder.path, removed.error().message));
            continue;
        }
        Result<std::vector<FolderEntry>> entries =
            read_remote_folder(client, folder.path, deadline);
        if (!entries.has_value() && SteadyClock::now() >= *deadline)
            return too_slow();
        if (!entries.has_value())
            return error(
                vaxel::fill(t::k_delete_read_failed, folder.path, entries.error().message));
        for (const FolderEntry &entry : entries.value()) {
            // A name with a '/' (or empty) would join into some other path: never act on it.
            if (!is_valid_entry_name(entry.name))
                return error(vaxel::fill(t::k_delete_file_failed,
                                         join_remote_path(folder.path, to_valid_utf8(entry.name)),
                                         t::k_server_bad_name));
            if (folder.path.size() + 1 + entry.name.size() > limits.path_bytes)
                return bound(
                    vaxel::fill(t::k_delete_path_too_long, std::to_string(limits.path_bytes)));
        }
        std::string path = folder.path;
        std::size_t depth = folder.depth;
        pending_bytes += path.size();
        folder.visited = true;
        stack.push_back(std::move(folder));
        for (const FolderEntry &entry : entries.value()) {
            std::string child = join_remote_path(path, entry.name);
            if (is_dir(entry.permissions)) {
                if (depth + 1 > limits.depth)
                    return bound(vaxel::fill(t::k_delete_too_deep, std::to_string(limits.depth)));
                pending_bytes += child.size();
                if (pending_bytes > limits.pending_bytes)
                    return bound(t::k_delete_too_many);
                stack.push_back({std::move(child), depth + 1, false});
                continue;
            }
            Result<void> removed = client.remove(child);
            if (!removed.has_value())
                return error(vaxel::fill(t::k_delete_file_failed, to_valid_utf8(child),
                                         removed.error().message));
        }
    }
    return {};
}

Result<Json> delete_path(SftpClient &client, const std::string &path) {
    Result<SftpAttributes> attributes = client.lstat(path);
    if (!attributes.has_value())
        return error(vaxel::fill(t::k_lstat_failed, path, attributes.error().message));
    if (is_dir(attributes.value().permissions)) {
        TRY(delete_tree(client, path));
        return Json(nullptr);
    }
    Result<void> removed = client.remove(path);
    if (!removed.has_value())
        return error(vaxel::fill(t::k_delete_file_failed, path, removed.error().message));
    return Json(nullptr);
}

Result<Json> change_mode(SftpClient &client, const std::string &path, std::uint32_t mode) {
    Result<SftpAttributes> old = client.lstat(path);
    if (!old.has_value())
        return error(vaxel::fill(t::k_lstat_failed, path, old.error().message));
    std::uint32_t value = mode & 0777;
    if (old.value().permissions)
        value |= *old.value().permissions & sftp::k_type_mask;
    SftpAttributes attributes;
    attributes.permissions = value;
    Result<void> set = client.setstat(path, attributes);
    if (!set.has_value())
        return error(vaxel::fill(t::k_chmod_failed, path, set.error().message));
    return Json(mode & 0777);
}

// Guards of sftp_delete that need no server: the root, and any path whose last component is
// '.' or '..' ("/." or "dir/.." would name a whole other tree).
bool refused_delete_path(std::string_view path) {
    if (path.empty())
        return true;
    std::string_view last = last_remote_component(path);
    return last == "." || last == "..";
}

} // namespace

Result<Json> sftp_create_file(AppHandle &app, const CommandArgs &args) {
    NewEntry entry = TRY(read_new_entry(args, t::k_bad_file_name));
    return with_file_session(app, entry.connection_id,
                             [&](SftpClient &client) { return create_file(client, entry.path); });
}

Result<Json> sftp_create_dir(AppHandle &app, const CommandArgs &args) {
    NewEntry entry = TRY(read_new_entry(args, t::k_bad_folder_name));
    return with_file_session(app, entry.connection_id, [&](SftpClient &client) -> Result<Json> {
        Result<void> made = client.mkdir(entry.path);
        if (!made.has_value())
            return error(vaxel::fill(t::k_mkdir_failed, made.error().message));
        return Json(entry.path);
    });
}

Result<Json> sftp_rename(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    std::string remote = TRY(args.path("remotePath"));
    std::string new_name = TRY(args.text("newName")); // a NUL fails the name check below
    if (!is_valid_entry_name(new_name))
        return error(std::string(t::k_bad_new_name));
    std::string source(trim_trailing_slashes(remote));
    std::optional<std::string> parent = parent_remote_path(source);
    if (!parent)
        return error(std::string(t::k_rename_root));
    std::string target = join_remote_path(*parent, new_name);
    if (target == source)
        return Json(target);
    return with_file_session(app, id, [&](SftpClient &client) -> Result<Json> {
        TRY(require_absent(client, target, t::k_target_exists));
        Result<void> renamed = client.rename(source, target);
        if (!renamed.has_value())
            return error(vaxel::fill(t::k_rename_failed, renamed.error().message));
        return Json(target);
    });
}

Result<Json> sftp_delete(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    std::string remote = TRY(args.path("remotePath"));
    std::string path(trim_trailing_slashes(remote));
    if (refused_delete_path(path))
        return error(std::string(t::k_delete_root));
    Result<Json> result =
        with_file_session(app, id, [&](SftpClient &client) { return delete_path(client, path); });
    release_free_memory(); // a large tree's listings and pending folders are freed by now
    return result;
}

Result<Json> sftp_chmod(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    std::string remote = TRY(args.path("remotePath"));
    std::uint32_t mode = TRY(args.count32("mode"));
    if (mode > 0777)
        return error(std::string(t::k_mode_range));
    return with_file_session(app, id,
                             [&](SftpClient &client) { return change_mode(client, remote, mode); });
}

} // namespace vaxel
