// Writing a whole file so that a crash or a full disk never leaves it truncated: the bytes
// go to a temporary file in the same folder, are flushed to disk and renamed over the old one.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vaxel {

// The error text is the system's description of the failure (strerror).
Result<void> replace_file_contents(const std::string &path, std::string_view bytes,
                                   unsigned mode = 0600);

// Creates the folder and its missing parents; an existing folder is no error.
Result<void> create_folders(const std::string &path, unsigned mode = 0700);

std::string system_error_text(int error_number);

// Reads at most `limit` + 1 bytes of a file into `out`, so a file larger than the limit is
// noticed without holding more than that. Opened non-blocking, so a FIFO cannot hang the
// caller. Returns 0, or the errno of the failure.
int read_file_bounded(const std::string &path, std::uint64_t limit, std::string &out);

} // namespace vaxel
