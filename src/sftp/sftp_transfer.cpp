/*
 * Both copies run the same loop: fill the window with requests, take one reply, match it to its
 * request by id, and fill the window again. A download writes the bytes at the offset of their
 * request, so the order of replies does not matter, and it ends on an EOF status, not on the size
 * hint. An upload pulls chunks from a callback and drops a write from its pending set when the
 * reply arrives. The first error ends either copy with the other replies unread.
 */
#include "sftp/sftp_transfer.h"

#include "base/format.h"
#include "sftp/sftp_messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace vaxel {

namespace {

constexpr std::size_t k_bytes_in_flight = 8 * 1024 * 1024;

bool is_type(const SftpMessage &message, sftp::Packet type) {
    return message.type == static_cast<std::uint8_t>(type);
}

Result<void> write_all_at(int fd, std::string_view data, std::uint64_t offset) {
    while (!data.empty()) {
        ssize_t n = ::pwrite(fd, data.data(), data.size(), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return error(std::strerror(errno));
        data.remove_prefix(std::size_t(n));
        offset += std::uint64_t(n);
    }
    return {};
}

struct ReadRequest {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
};

} // namespace

// Requests of 32 KiB give 8 MiB / 32 KiB = 256, and requests of 256 KiB give 32. For 1 MiB the
// quotient 8 is raised to 16, so 16 MiB may be in flight. A size of 0 counts as 1, which avoids
// the division by zero and ends at 256.
std::size_t transfer_requests_in_flight(std::uint32_t request_size) {
    std::size_t count = k_bytes_in_flight / std::max<std::uint32_t>(request_size, 1);
    return std::clamp<std::size_t>(count, 16, 256);
}

Result<std::uint64_t> download_to_fd(SftpClient &client, std::string_view handle, int fd,
                                     std::optional<std::uint64_t> size_hint) {
    const std::uint32_t chunk = client.read_length();
    const std::size_t window = transfer_requests_in_flight(chunk);
    std::unordered_map<std::uint32_t, ReadRequest> pending;
    std::deque<ReadRequest> remainders; // what short reads left out
    std::uint64_t next = 0;
    // The largest value stands for an end not yet known; an EOF status can only lower it.
    std::uint64_t eof_at = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t end = 0;

    auto issue = [&](ReadRequest request) -> Result<void> {
        std::uint32_t id = client.next_id();
        TRY(client.send(id, encode_read(id, handle, request.offset, request.length)));
        pending.emplace(id, request);
        return {};
    };
    for (;;) {
        // With a hint of 100000 and chunks of 32768, requests go out at 0, 32768, 65536 and 98304;
        // the next offset, 131072, is past the hint and waits. The fourth reply brings 1696 bytes,
        // its remainder at 100000 is asked for first and meets EOF, and the copy ends at 100000.
        while (pending.size() < window) {
            if (!remainders.empty()) {
                ReadRequest request = remainders.front();
                remainders.pop_front();
                if (request.offset < eof_at)
                    TRY(issue(request));
                continue;
            }
            if (next >= eof_at)
                break;
            // Past the size STAT gave, one request at a time until the end shows.
            if (size_hint && next > *size_hint && !pending.empty())
                break;
            TRY(issue({next, chunk}));
            next += chunk;
        }
        if (pending.empty())
            break;
        SftpMessage reply = TRY(client.next_reply());
        auto found = pending.find(reply.id);
        if (found == pending.end())
            continue;
        ReadRequest request = found->second;
        pending.erase(found);
        if (is_type(reply, sftp::Packet::Data)) {
            std::string data = TRY(decode_data(reply));
            // An empty DATA reply would queue the same request again without end, and one longer
            // than asked would write into the range of the next request.
            if (data.empty() || data.size() > request.length)
                return error(
                    vaxel::fill(sftp_text::k_unexpected_reply, std::to_string(reply.type)));
            TRY(write_all_at(fd, data, request.offset));
            end = std::max(end, request.offset + data.size());
            if (data.size() < request.length)
                remainders.push_back(
                    {request.offset + data.size(), std::uint32_t(request.length - data.size())});
            continue;
        }
        if (SftpClient::is_status(reply, sftp::k_status_eof)) {
            eof_at = std::min(eof_at, request.offset);
            continue;
        }
        // A failure status returns the server's error here; an OK status or another packet type is
        // no answer to a READ and falls through to the next line.
        TRY(SftpClient::expect_ok(reply));
        return error(vaxel::fill(sftp_text::k_unexpected_reply, std::to_string(reply.type)));
    }
    return std::min(end, eof_at);
}

Result<void> upload_from(SftpClient &client, std::string_view handle, std::uint64_t size,
                         const ChunkSource &source) {
    const std::uint32_t chunk = client.write_length();
    const std::size_t window = transfer_requests_in_flight(chunk);
    std::unordered_set<std::uint32_t> pending;
    std::vector<char> buffer(std::min<std::uint64_t>(chunk, std::max<std::uint64_t>(size, 1)));
    std::uint64_t offset = 0;
    while (offset < size || !pending.empty()) {
        while (offset < size && pending.size() < window) {
            // The source may give less than asked: the offset moves on by what it gave, so the
            // next chunk starts right behind it.
            std::size_t length = std::size_t(std::min<std::uint64_t>(buffer.size(), size - offset));
            std::size_t got = TRY(source(offset, buffer.data(), length));
            if (got == 0) {
                size = offset; // the local file became shorter: what there is was sent
                break;
            }
            std::uint32_t id = client.next_id();
            TRY(client.send(
                id, encode_write(id, handle, offset, std::string_view(buffer.data(), got))));
            pending.insert(id);
            offset += got;
        }
        // Reached when the source ended with no write outstanding; waiting for a reply here would
        // wait for one that was never asked for.
        if (pending.empty())
            break;
        SftpMessage reply = TRY(client.next_reply());
        if (pending.erase(reply.id) == 0)
            continue;
        TRY(SftpClient::expect_ok(reply));
    }
    return {};
}

} // namespace vaxel
