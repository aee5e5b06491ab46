// Writing one remote file from local bytes. Over an existing regular file the bytes go to a
// temporary name beside it, renamed over it once complete, where the folder takes a new name
// and the old file's owner can be kept; otherwise they are written in place. What a failed
// upload leaves is removed while the connection allows (never a file that was there before),
// and named in the failure text when it cannot be.
#pragma once

#include "sftp/sftp_transfer.h"

#include <string>

namespace vaxel {

Result<void> upload_file(SftpClient &client, const std::string &remote_dir, const std::string &name,
                         std::uint64_t size, const ChunkSource &source);

} // namespace vaxel
