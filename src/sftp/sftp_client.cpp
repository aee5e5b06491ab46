#include "sftp/sftp_client.h"

#include "base/format.h"
#include "sftp/sftp_messages.h"

namespace vaxel {

namespace {

CommandError status_error(const SftpStatus &status) {
    return error(vaxel::fill(sftp_text::k_status, status.message.empty()
                                                      ? "code " + std::to_string(status.code)
                                                      : status.message));
}

bool is_type(const SftpMessage &message, sftp::Packet type) {
    return message.type == static_cast<std::uint8_t>(type);
}

} // namespace

SftpClient::SftpClient(ssh_session session, SshChannel channel, CancelSignal cancel)
    : m_session(session), m_channel(std::move(channel)), m_cancel(std::move(cancel)) {}

SftpClient::~SftpClient() {
    close();
}

Result<std::unique_ptr<SftpClient>> SftpClient::start(ssh_session session, SshChannel channel,
                                                      std::chrono::milliseconds startup,
                                                      CancelSignal cancel) {
    std::unique_ptr<SftpClient> client(new SftpClient(session, std::move(channel), cancel));
    Deadline deadline = deadline_after(startup);
    TRY(client->send_bytes(encode_init(), deadline));
    SftpMessage reply = TRY(client->read_message(deadline, sftp_text::k_start_timeout));
    client->m_version = TRY(decode_version(reply));
    if (client->m_version < sftp::k_version)
        return error(vaxel::fill(sftp_text::k_version, std::to_string(client->m_version)));
    return client;
}

void SftpClient::close() {
    if (!m_channel.get())
        return;
    ssh_channel_close(m_channel.get()); // the result is not needed
    m_channel.reset();
}

Result<void> SftpClient::send_bytes(const std::string &bytes, const Deadline &deadline) {
    if (!m_channel.get())
        return error(std::string(sftp_text::k_channel_closed));
    Result<void> sent = write_channel_all(m_session, m_channel.get(), bytes, deadline, m_cancel);
    if (!sent.has_value())
        return error(vaxel::fill(sftp_text::k_channel_failed, sent.error().message));
    return {};
}

Result<SftpMessage> SftpClient::read_message(const Deadline &deadline,
                                             std::string_view timeout_text) {
    char buffer[64 * 1024];
    for (;;) {
        std::optional<SftpMessage> message = TRY(m_frames.next());
        if (message)
            return std::move(*message);
        if (!m_channel.get())
            return error(std::string(sftp_text::k_channel_closed));
        int n = ssh_channel_read_nonblocking(m_channel.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            m_frames.feed(std::string_view(buffer, std::size_t(n)));
            continue;
        }
        if (n == SSH_ERROR)
            return error(vaxel::fill(sftp_text::k_channel_failed, ssh_get_error(m_session)));
        if (n == SSH_EOF || ssh_channel_is_closed(m_channel.get()) ||
            ssh_channel_is_eof(m_channel.get()))
            return error(std::string(sftp_text::k_channel_closed));
        WaitOutcome waited = wait_for_socket(m_session, deadline, m_cancel);
        if (waited == WaitOutcome::TimedOut)
            return error(std::string(timeout_text));
        if (waited == WaitOutcome::Cancelled)
            return error(std::string(sftp_text::k_channel_closed));
    }
}

Result<SftpMessage> SftpClient::call(std::uint32_t id, const std::string &packet) {
    auto deadline = SteadyClock::now() + m_request_timeout;
    m_in_flight[id] = deadline;
    Result<void> sent = send_bytes(packet, deadline);
    if (!sent.has_value()) {
        m_in_flight.erase(id);
        return sent.release_error();
    }
    for (;;) {
        Result<SftpMessage> message = read_message(deadline, sftp_text::k_request_timeout);
        if (!message.has_value()) {
            m_in_flight.erase(id);
            return message.release_error();
        }
        if (message.value().id == id) {
            m_in_flight.erase(id);
            return message.release_value();
        }
        // A late reply to a request that timed out: its id is no longer in flight.
        m_in_flight.erase(message.value().id);
    }
}

Result<void> SftpClient::expect_ok(const SftpMessage &reply) {
    SftpStatus status = TRY(decode_status(reply));
    if (status.code != sftp::k_status_ok)
        return status_error(status);
    return {};
}

Result<std::string> SftpClient::realpath(std::string_view path) {
    std::uint32_t id = next_id();
    SftpMessage reply = TRY(call(id, encode_realpath(id, path)));
    if (is_type(reply, sftp::Packet::Status))
        return status_error(TRY(decode_status(reply)));
    std::vector<SftpNameEntry> names = TRY(decode_name(reply));
    if (names.size() != 1)
        return error(vaxel::fill(sftp_text::k_unexpected_reply, std::to_string(reply.type)));
    return std::move(names.front().filename);
}

Result<std::string> SftpClient::open(std::string_view path, std::uint32_t flags,
                                     const SftpAttributes &attributes) {
    std::uint32_t id = next_id();
    SftpMessage reply = TRY(call(id, encode_open(id, path, flags, attributes)));
    if (is_type(reply, sftp::Packet::Status))
        return status_error(TRY(decode_status(reply)));
    return decode_handle(reply);
}

Result<void> SftpClient::write(std::string_view handle, std::uint64_t offset,
                               std::string_view data) {
    std::uint32_t id = next_id();
    SftpMessage reply = TRY(call(id, encode_write(id, handle, offset, data)));
    return expect_ok(reply);
}

Result<void> SftpClient::close_handle(std::string_view handle) {
    std::uint32_t id = next_id();
    SftpMessage reply = TRY(call(id, encode_close(id, handle)));
    return expect_ok(reply);
}

Result<void> SftpClient::set_size(std::string_view handle, std::uint64_t size) {
    std::uint32_t id = next_id();
    SftpAttributes attributes;
    attributes.size = size;
    SftpMessage reply = TRY(call(id, encode_fsetstat(id, handle, attributes)));
    return expect_ok(reply);
}

} // namespace vaxel
