/*
 * Replaces files, creates folder chains and reads files up to a limit, all through plain system
 * calls whose errno becomes the error. A replacement keeps a fixed order: create the temporary
 * file, write, fsync, close, rename, then fsync the folder. Until the rename the old contents stay
 * untouched, and a failure up to that point removes the temporary file. The reader hands back the
 * bare errno instead of a Result.
 */
#include "base/private_file.h"

#include "base/random.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaxel {

std::string system_error_text(int error_number) {
    return std::strerror(error_number);
}

namespace {

// Appending to the full path keeps the file in the target's folder, since rename cannot cross file
// systems.
std::string temp_name_for(const std::string &path) {
    return path + ".tmp-" + random_hex(6);
}

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so each round goes on from `done`.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string parent_of(const std::string &path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

Result<void> replace_file_contents(const std::string &path, std::string_view bytes, unsigned mode) {
    std::string temp = temp_name_for(path);
    // O_EXCL fails on a name that already exists, even a symbolic link, so no other file is
    // overwritten.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return error(system_error_text(errno));
    // Takes errno as an argument because close and unlink may change it.
    auto fail = [&](int saved) -> Result<void> {
        ::close(fd);
        ::unlink(temp.c_str());
        return error(system_error_text(saved));
    };
    if (!write_all(fd, bytes))
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    // Does not go through `fail`, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        return error(system_error_text(saved));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        return error(system_error_text(saved));
    }
    // The rename itself lasts only once the folder's entry is on disk.
    int dir = ::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

Result<void> create_folders(const std::string &path, unsigned mode) {
    if (path.empty())
        return error(system_error_text(ENOENT));
    // Starts at 1 to skip a leading slash: "/a/b" makes "/a" at position 2 and "/a/b" at position
    // 4.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return error(system_error_text(errno));
    }
    // EEXIST also comes back for a plain file, so this check makes sure the path really ends in a
    // folder.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return error(system_error_text(errno));
    if (!S_ISDIR(info.st_mode))
        return error(system_error_text(ENOTDIR));
    return {};
}

int read_file_bounded(const std::string &path, std::uint64_t limit, std::string &out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    std::array<char, 65536> buffer;
    while (out.size() <= limit) {
        // With a limit of 10 and `out` empty this asks for 11 bytes; an `out` of 11 then tells the
        // caller the file is too large. Bytes already in `out` count too.
        std::size_t want = std::min<std::uint64_t>(buffer.size(), limit + 1 - out.size());
        ssize_t n = ::read(fd, buffer.data(), want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int saved = errno;
            ::close(fd);
            return saved;
        }
        if (n == 0)
            break;
        out.append(buffer.data(), std::size_t(n));
    }
    ::close(fd);
    return 0;
}

} // namespace vaxel
