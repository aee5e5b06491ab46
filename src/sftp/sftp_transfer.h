// Pipelined copies between a remote file handle and local bytes: many READ or WRITE requests in
// flight, replies taken in any order, memory bounded by the requests in flight.
#pragma once

#include "sftp/sftp_client.h"

#include <functional>

namespace vaxel {

// Requests kept in flight for a request size: about 8 MiB of data, at least 16 requests.
std::size_t transfer_requests_in_flight(std::uint32_t request_size);

// Reads the whole remote file into `fd` (at the file's offsets). `size_hint` is the size that
// STAT gave, if any: no request is sent far beyond it, but a file that grew is still read to
// its end. The failure text is the cause alone (the server's message or the local error).
Result<std::uint64_t> download_to_fd(SftpClient &client, std::string_view handle, int fd,
                                     std::optional<std::uint64_t> size_hint);

// Gives up to `length` bytes at `offset` into `buffer`; 0 at the end.
using ChunkSource =
    std::function<Result<std::size_t>(std::uint64_t offset, char *buffer, std::size_t length)>;

// Writes `size` bytes taken from `source` to the remote handle.
Result<void> upload_from(SftpClient &client, std::string_view handle, std::uint64_t size,
                         const ChunkSource &source);

} // namespace vaxel
