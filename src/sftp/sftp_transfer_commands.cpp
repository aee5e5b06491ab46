/*
 * The commands check their arguments first, then run the copy inside a file session and answer
 * with the remote path, the name and a size. A download goes into a hidden part file in the
 * target's folder and is renamed over the target after a successful close, so a failed copy leaves
 * an existing target as it was. Both upload commands wrap their bytes, from memory or from an open
 * file, in a ChunkSource and hand it to the same upload function.
 */
#include "base/base64.h"
#include "base/format.h"
#include "base/random.h"
#include "base/text.h"
#include "sftp/file_messages.h"
#include "sftp/file_service.h"
#include "sftp/remote_path.h"
#include "sftp/remote_upload.h"
#include "sftp/sftp_commands.h"
#include "sftp/sftp_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vaxel {

namespace t = sftp_text;

namespace {

std::string errno_text(int code) {
    return std::strerror(code);
}

Json transfer_result(const std::string &remote_path, const std::string &name, std::uint64_t size) {
    return Json{{"remotePath", remote_path}, {"fileName", name}, {"sizeBytes", size}};
}

// A local file created beside the target, renamed over it only once it is complete.
struct LocalPart {
    std::string path;
    int fd = -1;
    // The destructor makes every early return of a download remove the part file. The struct owns
    // its descriptor and path, so it must not be copied: two owners would close and unlink the
    // same file.
    ~LocalPart() { discard(); }
    // Resets both members, so a second call, such as the destructor's after an explicit discard,
    // does nothing. After the descriptor was taken out it still removes the file, and after the
    // path was cleared it leaves the file in place.
    void discard() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!path.empty())
            ::unlink(path.c_str()); // a failure of the removal is ignored
        path.clear();
    }
};

// Permissions of the remote file, at most 0666, through the umask.
Result<void> create_local_part(LocalPart &part, const std::string &local_path, mode_t mode) {
    std::filesystem::path target(local_path);
    std::filesystem::path folder = target.parent_path();
    std::string base = target.filename().string();
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The part file lies in the target's own folder because rename cannot move a file across
        // file systems. For "/home/u/a.txt" the name is "/home/u/.a.txt.", random hex digits and
        // ".part".
        std::string name = "." + base + "." + random_hex(6) + ".part";
        std::string candidate = folder.empty() ? name : (folder / name).string();
        // O_EXCL refuses a name that exists, so no other file or link is opened and overwritten. A
        // mode without write permission, such as 0444, still gives a writable descriptor, since
        // the mode applies to later opens.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            part.fd = fd;
            part.path = candidate;
            return {};
        }
        // Only a name already taken is worth another random name; a missing folder or a denied
        // permission would fail the same way 16 times.
        if (errno != EEXIST)
            return error(errno_text(errno));
    }
    return error(errno_text(EEXIST));
}

Result<Json> download(SftpClient &client, const std::string &remote_path,
                      const std::string &local_path) {
    // STAT first: a FIFO or a device would never end (and opening one may block the server).
    Result<SftpAttributes> attributes = client.stat(remote_path);
    std::optional<std::uint64_t> size;
    mode_t mode = 0666;
    // A failed STAT does not stop the download: it goes on without a size hint and with mode 0666,
    // and the open decides. The same mode holds when the server gives no permissions, and then the
    // file type is not checked either.
    if (attributes.has_value()) {
        const SftpAttributes &a = attributes.value();
        if (a.permissions && !sftp::has_file_type(a.permissions, sftp::k_type_regular))
            return error(vaxel::fill(t::k_download_not_regular, remote_path));
        size = a.size;
        // The mask drops the execute and set-id bits: a remote 0755 becomes 0644, which a umask of
        // 077 narrows to 0600.
        if (a.permissions)
            mode = mode_t(*a.permissions & 0666);
    }
    Result<std::string> handle = client.open(remote_path, sftp::k_open_read);
    if (!handle.has_value())
        return error(vaxel::fill(t::k_open_remote_failed, remote_path, handle.error().message));
    // Created after the remote open, so a remote file that cannot be opened leaves nothing behind
    // locally. From here on each return also has to close the remote handle, which no destructor
    // does.
    LocalPart part;
    Result<void> created = create_local_part(part, local_path, mode);
    if (!created.has_value()) {
        (void)client.close_handle(handle.value());
        return error(vaxel::fill(t::k_create_local_failed, local_path, created.error().message));
    }
    Result<std::uint64_t> copied = download_to_fd(client, handle.value(), part.fd, size);
    if (!copied.has_value()) {
        part.discard();
        (void)client.close_handle(handle.value());
        return error(vaxel::fill(t::k_download_failed, remote_path, copied.error().message));
    }
    // The descriptor is taken out of the part before the close, so discard cannot close the same
    // number again, which by then might belong to another file. The result of close matters
    // because some file systems report a failed write only there.
    int fd = std::exchange(part.fd, -1);
    if (::close(fd) != 0) {
        // Saved at once, since the unlink in discard can overwrite errno.
        int code = errno;
        part.discard();
        (void)client.close_handle(handle.value());
        return error(vaxel::fill(t::k_flush_local_failed, errno_text(code)));
    }
    // On one file system rename replaces an existing target in a single step, so a reader sees
    // either the old file or the complete new one.
    if (::rename(part.path.c_str(), local_path.c_str()) != 0) {
        int code = errno;
        part.discard();
        (void)client.close_handle(handle.value());
        return error(vaxel::fill(t::k_create_local_failed, local_path, errno_text(code)));
    }
    // The file now bears the target's name; with the path cleared the destructor has nothing left
    // to unlink.
    part.path.clear();
    (void)client.close_handle(handle.value()); // a failure is ignored
    std::string name(last_remote_component(remote_path));
    return transfer_result(remote_path, name, size.value_or(0));
}

struct PreparedUpload {
    std::string local_path;
    std::string name;
};

// Checks the file by its path without opening it. The result keeps the path byte for byte for the
// later open, while the name for the server is first made valid UTF-8 and only then tested, so the
// test sees the very text that is sent.
Result<PreparedUpload> prepare_local_upload(const std::string &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return error(vaxel::fill(t::k_read_local_failed, path, errno_text(errno)));
    if (!S_ISREG(info.st_mode))
        return error(vaxel::fill(t::k_only_regular_upload, path));
    std::string name = std::filesystem::path(path).filename().string();
    if (name.empty() || name == "." || name == "..")
        return error(vaxel::fill(t::k_no_file_name, path));
    name = to_valid_utf8(name);
    if (!is_valid_entry_name(name))
        return error(vaxel::fill(t::k_bad_local_name, name));
    return PreparedUpload{path, name};
}

Result<Json> upload_local_file(SftpClient &client, const std::string &remote_dir,
                               const PreparedUpload &file) {
    int fd = ::open(file.local_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return error(vaxel::fill(t::k_open_local_failed, file.local_path, errno_text(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks the open descriptor and not the path, because the file may have changed or been
    // replaced since prepare_local_upload looked at it. A size equal to the limit is still
    // accepted.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return error(vaxel::fill(t::k_local_size_failed, errno_text(errno)));
    std::uint64_t size = std::uint64_t(info.st_size);
    if (size > k_upload_limit)
        return error(vaxel::fill(t::k_local_too_large, file.name));
    // Follows the ChunkSource contract: pread returns 0 at the end of the file, and a short read
    // is passed on as it is. The descriptor is borrowed, so the source must not be used after
    // closer has run.
    ChunkSource source = [fd](std::uint64_t offset, char *buffer,
                              std::size_t length) -> Result<std::size_t> {
        for (;;) {
            ssize_t n = ::pread(fd, buffer, length, off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return error(errno_text(errno));
            return std::size_t(n);
        }
    };
    TRY(upload_file(client, remote_dir, file.name, size, source));
    return transfer_result(join_remote_path(remote_dir, file.name), file.name, size);
}

} // namespace

// Works from the length and the padding alone: "TWFu" gives 3, "TWE=" gives 2, "TQ==" gives 1 and
// an empty text gives 0. A length that is no multiple of 4 gives no size. Other characters are not
// looked at, so decode_base64 can still refuse a text that has a size here.
std::optional<std::uint64_t> base64_decoded_size(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::uint64_t size = text.size() / 4 * 3;
    if (!text.empty() && text.back() == '=')
        --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        --size;
    return size;
}

Result<Json> sftp_download_file(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    std::string remote = TRY(args.path("remotePath"));
    std::string local = TRY(args.path("localPath"));
    if (is_blank(local))
        return error(std::string(t::k_choose_local_path));
    return with_file_session(app, id,
                             [&](SftpClient &client) { return download(client, remote, local); });
}

Result<Json> sftp_upload_bytes(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    std::string dir = TRY(args.path("remoteDir"));
    std::string name = TRY(args.text("fileName")); // a NUL fails the name check below
    std::string data = TRY(args.text("dataBase64"));
    if (!is_valid_entry_name(name))
        return error(std::string(t::k_bad_file_name));
    // The size follows from the text's length: a huge text is refused without decoding it.
    std::optional<std::uint64_t> size = base64_decoded_size(data);
    if (!size)
        return error(std::string(t::k_bad_upload_data));
    if (*size > k_upload_limit)
        return error(std::string(t::k_upload_too_large));
    auto decoded = decode_base64(data);
    if (!decoded)
        return error(std::string(t::k_bad_upload_data));
    std::vector<std::uint8_t> bytes = std::move(*decoded);
    data = std::string(); // the text is not needed any more
    // The lambda holds references to locals of this function, so it has to run before the function
    // returns.
    return with_file_session(app, id, [&](SftpClient &client) -> Result<Json> {
        ChunkSource source = [&](std::uint64_t offset, char *buffer,
                                 std::size_t length) -> Result<std::size_t> {
            // With 10 bytes, offset 8 and length 4 this gives 2, and at offset 10 it gives 0. The
            // offset must not exceed the size, as the unsigned difference would wrap round.
            std::size_t n = std::min<std::size_t>(length, bytes.size() - offset);
            std::memcpy(buffer, bytes.data() + offset, n);
            return n;
        };
        TRY(upload_file(client, dir, name, bytes.size(), source));
        return transfer_result(join_remote_path(dir, name), name, bytes.size());
    });
}

Result<Json> sftp_upload_local(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("connectionId"));
    std::vector<std::string> paths = TRY(args.paths("localPaths"));
    std::string dir = TRY(args.path("remoteDir"));
    if (paths.empty())
        return Json::array();
    // Every path is checked before anything is sent.
    std::vector<PreparedUpload> files;
    for (const std::string &path : paths)
        files.push_back(TRY(prepare_local_upload(path)));
    // Files go up one after another in the order given. The first failure ends the command with
    // that error, and the results gathered for earlier files are not returned.
    return with_file_session(app, id, [&](SftpClient &client) -> Result<Json> {
        Json results = Json::array();
        for (const PreparedUpload &file : files)
            results.push_back(TRY(upload_local_file(client, dir, file)));
        return results;
    });
}

} // namespace vaxel
