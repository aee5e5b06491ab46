// Reading one remote folder for a listing or a deletion, within bounds that no real folder
// comes near, so a server that never ends a listing cannot hold a command or its memory.
#pragma once

#include "sftp/sftp_client.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vaxel {

// What a listing or a deletion keeps of an entry; the long name and extended attributes are
// dropped as each batch arrives.
struct FolderEntry {
    std::string name;
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> permissions;
    std::optional<std::uint32_t> mtime;
};

// The whole read's time limit: 120 seconds unless a test shortened it.
std::chrono::milliseconds folder_time_limit();
void set_folder_time_limit_for_tests(std::chrono::milliseconds limit);

struct FolderLimits {
    std::size_t entries = 1'000'000;
    std::uint64_t bytes = 256ull << 20; // of the server's NAME replies
    std::chrono::milliseconds time = folder_time_limit();
};

// OPENDIR, READDIR until the end, CLOSE; '.' and '..' are left out. A folder that passes one
// of `limits` fails with its text; `deadline` (a whole command's) ends the read sooner, with
// the client's time-out text. After a time-out the handle is not closed: the command ends
// with its connection.
Result<std::vector<FolderEntry>> read_remote_folder(SftpClient &client, std::string_view path,
                                                    const Deadline &deadline = {},
                                                    const FolderLimits &limits = {});

} // namespace vaxel
