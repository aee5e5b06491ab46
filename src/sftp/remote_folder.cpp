#include "sftp/remote_folder.h"

#include "base/format.h"
#include "sftp/file_messages.h"
#include "sftp/sftp_messages.h"

#include <algorithm>
#include <atomic>

namespace vaxel {

namespace t = sftp_text;

namespace {

std::atomic<long> g_time_limit_ms{120'000};

enum class Ending { Open, Closed };

// A STATUS where another reply was expected: the server's failure text.
CommandError status_text(const SftpMessage &reply) {
    Result<void> ok = SftpClient::expect_ok(reply);
    if (!ok.has_value())
        return ok.release_error();
    return error(vaxel::fill(sftp_text::k_unexpected_reply, std::to_string(reply.type)));
}

bool is_status(const SftpMessage &reply) {
    return reply.type == std::uint8_t(sftp::Packet::Status);
}

} // namespace

std::chrono::milliseconds folder_time_limit() {
    return std::chrono::milliseconds(g_time_limit_ms.load());
}

void set_folder_time_limit_for_tests(std::chrono::milliseconds limit) {
    g_time_limit_ms = long(limit.count());
}

Result<std::vector<FolderEntry>> read_remote_folder(SftpClient &client, std::string_view path,
                                                    const Deadline &deadline,
                                                    const FolderLimits &limits) {
    Deadline own = SteadyClock::now() + limits.time;
    Deadline until = deadline ? std::min(*deadline, *own) : own;
    auto exchange = [&](std::string packet, std::uint32_t id) -> Result<SftpMessage> {
        TRY(client.send(id, std::move(packet)));
        Result<SftpMessage> reply = client.wait_for(id, until);
        if (!reply.has_value() && SteadyClock::now() >= *own)
            return error(
                vaxel::fill(t::k_folder_too_slow, std::to_string(limits.time.count() / 1000)));
        return reply;
    };
    std::uint32_t id = client.next_id();
    SftpMessage opened = TRY(exchange(encode_path_request(sftp::Packet::Opendir, id, path), id));
    if (is_status(opened))
        return status_text(opened);
    std::string handle = TRY(decode_handle(opened));

    std::vector<FolderEntry> entries;
    std::uint64_t bytes = 0;
    Ending ending = Ending::Open;
    auto read_all = [&]() -> Result<void> {
        for (;;) {
            std::uint32_t rid = client.next_id();
            Result<SftpMessage> reply =
                exchange(encode_handle_request(sftp::Packet::Readdir, rid, handle), rid);
            if (!reply.has_value()) {
                ending = Ending::Closed; // timed out or the channel broke: nothing more is sent
                return reply.release_error();
            }
            if (SftpClient::is_status(reply.value(), sftp::k_status_eof))
                return {};
            if (is_status(reply.value()))
                return status_text(reply.value());
            bytes += reply.value().body.size();
            if (bytes > limits.bytes)
                return error(
                    vaxel::fill(t::k_folder_too_large, std::to_string(limits.bytes >> 20)));
            std::vector<SftpNameEntry> batch = TRY(decode_name(reply.value()));
            if (batch.empty())
                return {}; // a server that ends with an empty batch instead of EOF
            for (SftpNameEntry &entry : batch) {
                if (entry.filename == "." || entry.filename == "..")
                    continue;
                if (entries.size() == limits.entries)
                    return error(vaxel::fill(t::k_folder_too_many, std::to_string(limits.entries)));
                const SftpAttributes &a = entry.attributes;
                entries.push_back({std::move(entry.filename), a.size, a.permissions, a.mtime});
            }
        }
    };
    Result<void> read = read_all();
    if (ending == Ending::Closed)
        return read.release_error();
    std::uint32_t cid = client.next_id();
    Result<SftpMessage> closed = exchange(encode_close(cid, handle), cid);
    TRY(std::move(read));
    TRY(SftpClient::expect_ok(TRY(std::move(closed))));
    entries.shrink_to_fit();
    return entries;
}

} // namespace vaxel
