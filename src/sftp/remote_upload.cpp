#include "sftp/remote_upload.h"

#include "base/format.h"
#include "base/random.h"
#include "sftp/file_messages.h"
#include "sftp/remote_path.h"

#include <optional>

namespace vaxel {

namespace t = sftp_text;

namespace {

enum class Existing { None, RegularFile, Other };

struct OldEntry {
    Existing kind = Existing::Other;
    SftpAttributes attributes;
};

// What the upload would replace. An entry that cannot be looked up counts as existing, so a
// failed upload never removes it.
OldEntry look_up(SftpClient &client, const std::string &path) {
    Result<SftpAttributes> found = client.lstat(path);
    if (found.has_value()) {
        const std::optional<std::uint32_t> &mode = found.value().permissions;
        bool regular = sftp::has_file_type(mode, sftp::k_type_regular);
        return {regular ? Existing::RegularFile : Existing::Other, found.release_value()};
    }
    Result<std::optional<SftpAttributes>> followed = client.stat_if_exists(path);
    if (followed.has_value() && !followed.value())
        return {Existing::None, {}};
    return {};
}

enum class Written { Temporary, NewFile, OldFile };

struct Target {
    std::string path;
    Written kind;
    std::string handle;
};

// Removes what a failed upload wrote, unless the file was there before; the note that names
// what is left on the server, empty when nothing is.
std::string left_behind(SftpClient &client, const Target &target) {
    if (target.kind != Written::OldFile && client.remove(target.path).has_value())
        return {};
    return vaxel::fill(target.kind == Written::Temporary ? t::k_left_temporary : t::k_left_partial,
                       target.path);
}

// A new file is created with our own owner: give it the old file's, where the server lets us.
bool keeps_owner(SftpClient &client, const std::string &path, const SftpAttributes &old) {
    if (!old.uid || !old.gid)
        return true; // nothing known to keep
    Result<SftpAttributes> created = client.lstat(path);
    if (!created.has_value())
        return false;
    if (created.value().uid == old.uid && created.value().gid == old.gid)
        return true;
    SftpAttributes owner;
    owner.uid = old.uid;
    owner.gid = old.gid;
    return client.setstat(path, owner).has_value();
}

// The temporary file beside the old one, or nullopt when the folder refuses a new name or the
// old owner cannot be kept. It starts with the old file's permission bits, so a private
// file's new content is never readable by others while it is written.
Result<std::optional<Target>> open_temporary(SftpClient &client, const std::string &remote_dir,
                                             const std::string &name,
                                             const std::string &remote_path,
                                             const SftpAttributes &old) {
    Target target{join_remote_path(remote_dir, "." + name + ".vaxel-upload-" + random_hex(6)),
                  Written::Temporary,
                  {}};
    SftpAttributes created;
    created.permissions = *old.permissions & 0777;
    Result<std::string> handle = client.open(
        target.path, sftp::k_open_write | sftp::k_open_create | sftp::k_open_exclusive, created);
    if (!handle.has_value())
        return std::optional<Target>();
    target.handle = handle.release_value();
    if (keeps_owner(client, target.path, old))
        return std::optional<Target>(std::move(target));
    (void)client.close_handle(target.handle);
    Result<void> removed = client.remove(target.path);
    if (!removed.has_value())
        return error(vaxel::fill(t::k_create_file_failed, remote_path, removed.error().message) +
                     vaxel::fill(t::k_left_temporary, target.path));
    return std::optional<Target>();
}

} // namespace

Result<void> upload_file(SftpClient &client, const std::string &remote_dir, const std::string &name,
                         std::uint64_t size, const ChunkSource &source) {
    std::string remote_path = join_remote_path(remote_dir, name);
    OldEntry old = look_up(client, remote_path);
    std::optional<Target> target;
    if (old.kind == Existing::RegularFile && client.has_extension("posix-rename@openssh.com"))
        target = TRY(open_temporary(client, remote_dir, name, remote_path, old.attributes));
    if (!target) {
        constexpr std::uint32_t flags =
            sftp::k_open_write | sftp::k_open_create | sftp::k_open_truncate;
        Result<std::string> handle = client.open(remote_path, flags);
        if (!handle.has_value())
            return error(vaxel::fill(t::k_create_file_failed, remote_path, handle.error().message));
        Written kind = old.kind == Existing::None ? Written::NewFile : Written::OldFile;
        target = Target{remote_path, kind, handle.release_value()};
    }
    Result<void> copied = upload_from(client, target->handle, size, source);
    if (!copied.has_value()) {
        (void)client.close_handle(target->handle);
        return error(vaxel::fill(t::k_upload_failed, name, copied.error().message) +
                     left_behind(client, *target));
    }
    Result<void> closed = client.close_handle(target->handle);
    if (!closed.has_value()) {
        // A file written in place stays: its content may well be complete.
        std::string text = vaxel::fill(t::k_upload_close_failed, name, closed.error().message);
        if (target->kind == Written::Temporary)
            text += left_behind(client, *target);
        return error(std::move(text));
    }
    if (target->kind != Written::Temporary)
        return {};
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    SftpAttributes mode;
    mode.permissions = *old.attributes.permissions & 07777;
    (void)client.setstat(target->path, mode);
    Result<void> replaced = client.posix_rename(target->path, remote_path);
    if (!replaced.has_value())
        return error(vaxel::fill(t::k_upload_failed, name, replaced.error().message) +
                     left_behind(client, *target));
    return {};
}

} // namespace vaxel
