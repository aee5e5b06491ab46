// An SFTP version 3 client on a libssh session channel with the "sftp" subsystem. Every call
// runs on the session's owner thread. Requests carry ids and deadlines; a reply that arrives
// for a request already given up is dropped.
#pragma once

#include "sftp/sftp_codec.h"
#include "ssh/ssh_connection.h"

#include <map>
#include <memory>

namespace vaxel {

class SftpClient {
public:
    // Opens nothing: the channel must already run the "sftp" subsystem. Sends INIT and waits for
    // VERSION within `startup`.
    static Result<std::unique_ptr<SftpClient>> start(ssh_session session, SshChannel channel,
                                                     std::chrono::milliseconds startup,
                                                     CancelSignal cancel = {});
    ~SftpClient();

    void set_request_timeout(std::chrono::milliseconds timeout) { m_request_timeout = timeout; }
    std::uint32_t server_version() const { return m_version; }

    Result<std::string> realpath(std::string_view path);
    Result<std::string> open(std::string_view path, std::uint32_t flags,
                             const SftpAttributes &attributes = {});
    Result<void> write(std::string_view handle, std::uint64_t offset, std::string_view data);
    Result<void> close_handle(std::string_view handle);
    // Cuts or extends an open file to `size` bytes.
    Result<void> set_size(std::string_view handle, std::uint64_t size);
    // Closes the channel; later requests fail.
    void close();

private:
    SftpClient(ssh_session session, SshChannel channel, CancelSignal cancel);

    std::uint32_t next_id() { return m_next_id++; }
    // Sends one request and waits for the reply with its id.
    Result<SftpMessage> call(std::uint32_t id, const std::string &packet);
    Result<void> send_bytes(const std::string &bytes, const Deadline &deadline);
    Result<SftpMessage> read_message(const Deadline &deadline, std::string_view timeout_text);
    Result<void> expect_ok(const SftpMessage &reply);

    ssh_session m_session;
    SshChannel m_channel;
    CancelSignal m_cancel;
    SftpFrameReader m_frames;
    std::chrono::milliseconds m_request_timeout{10'000};
    std::uint32_t m_next_id = 1;
    std::uint32_t m_version = 0;
    // Requests in flight and their deadlines.
    std::map<std::uint32_t, SteadyClock::time_point> m_in_flight;
};

} // namespace vaxel
