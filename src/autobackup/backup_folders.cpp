// The dated folders under the backup root: which names count as days, and retention. Every
// step works relative to an open folder and never follows a link, so a link placed under the
// root cannot lead a deletion outside it.
#include "autobackup/autobackup_commands.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vaxel {

namespace {

// The first bytes of every envelope this program writes.
constexpr std::string_view k_envelope_start = "{\n  \"format\": \"vaxel-ssh-backup\",";

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A regular file (not a link) that starts the way our backups start.
bool is_our_backup_file(int folder, const std::string &name) {
    Fd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.ok())
        return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::string head(k_envelope_start.size(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        ssize_t n = ::read(file.get(), head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got == head.size() && head == k_envelope_start;
}

} // namespace

bool is_valid_day_text(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!is_digit(t[i]))
            return false;
    }
    int month = (t[5] - '0') * 10 + (t[6] - '0');
    int day = (t[8] - '0') * 10 + (t[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::uint64_t remove_expired_backups(const std::string &root, std::string_view cutoff_day) {
    DIR *dir = ::opendir(root.c_str());
    if (!dir)
        return 0;
    int root_fd = ::dirfd(dir);
    std::uint64_t removed = 0;
    while (dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (!is_valid_day_text(name) || !(name < cutoff_day))
            continue;
        // A real folder, not a link to one.
        Fd day(::openat(root_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!day.ok())
            continue;
        std::string file = "vaxel-ssh-" + name + ".vaxelbackup";
        if (!is_our_backup_file(day.get(), file))
            continue;
        if (::unlinkat(day.get(), file.c_str(), 0) != 0)
            continue;
        ++removed;
        // Only an empty folder goes; one that holds anything of the user's stays.
        ::unlinkat(root_fd, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(dir);
    return removed;
}

} // namespace vaxel
