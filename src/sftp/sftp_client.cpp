#include "sftp/sftp_client.h"

#include "base/format.h"
#include "sftp/sftp_messages.h"

#include <algorithm>

namespace vaxel {

namespace {

// The channel's receive window. libssh keeps it near 1.28 MB, which would cap a transfer on a
// slow link, unless a read asks for more than is buffered and open: then it tops the window up
// to the count asked for.
constexpr std::uint32_t k_receive_window = 4 * 1024 * 1024;
// The most one write call hands to libssh; the rest waits for the next pump.
constexpr std::size_t k_write_slice = 1024 * 1024;
// What a data reply may carry within the message cap.
constexpr std::uint32_t k_max_data_length = sftp::k_max_message_length - 1024;

CommandError status_error(const SftpStatus &status) {
    if (!status.message.empty())
        return error(status.message);
    return error(vaxel::fill(sftp_text::k_status_code, std::to_string(status.code)));
}

bool is_type(const SftpMessage &message, sftp::Packet type) {
    return message.type == static_cast<std::uint8_t>(type);
}

CommandError unexpected(const SftpMessage &message) {
    return error(vaxel::fill(sftp_text::k_unexpected_reply, std::to_string(message.type)));
}

std::uint32_t clamp_length(std::uint64_t offered, std::uint32_t fallback) {
    if (offered == 0)
        return fallback;
    return std::uint32_t(std::min<std::uint64_t>(offered, k_max_data_length));
}

} // namespace

SftpClient::SftpClient(ssh_session session, SshChannel channel, CancelSignal cancel)
    : m_session(session), m_channel(std::move(channel)), m_cancel(std::move(cancel)) {}

SftpClient::~SftpClient() {
    // Only a failed start or command drops a client unclosed: nothing is waited for then, and
    // after a time-out nothing is sent either.
    if (m_timed_out)
        m_channel.release();
    m_channel.reset();
}

Result<std::unique_ptr<SftpClient>> SftpClient::start(ssh_session session, SshChannel channel,
                                                      std::chrono::milliseconds startup,
                                                      CancelSignal cancel) {
    std::unique_ptr<SftpClient> client(new SftpClient(session, std::move(channel), cancel));
    Deadline deadline = deadline_after(startup);
    client->m_out = encode_init();
    SftpMessage reply =
        TRY(client->take([](const SftpMessage &m) { return is_type(m, sftp::Packet::Version); },
                         deadline, sftp_text::k_start_timeout));
    SftpVersionInfo info = TRY(decode_version_info(reply));
    client->m_version = info.version;
    client->m_extensions = std::move(info.extensions);
    if (client->m_version < sftp::k_version)
        return error(vaxel::fill(sftp_text::k_version, std::to_string(client->m_version)));
    if (client->has_extension("limits@openssh.com"))
        TRY(client->query_limits(deadline));
    return client;
}

Result<void> SftpClient::query_limits(const Deadline &deadline) {
    std::uint32_t id = next_id();
    TRY(send(id, encode_extended(id, "limits@openssh.com")));
    m_in_flight[id] = std::min(*deadline, m_in_flight[id]);
    SftpMessage reply = TRY(take([id](const SftpMessage &m) { return m.id == id; }, deadline,
                                 sftp_text::k_start_timeout));
    if (!is_type(reply, sftp::Packet::ExtendedReply))
        return {}; // offered but refused: the defaults stay
    Result<SftpLimits> limits = decode_limits(reply);
    if (!limits.has_value())
        return {};
    m_read_length = clamp_length(limits.value().read_length, m_read_length);
    m_write_length = clamp_length(limits.value().write_length, m_write_length);
    // A WRITE carries its header beside the data.
    if (limits.value().packet_length > 1024)
        m_write_length = std::uint32_t(
            std::min<std::uint64_t>(m_write_length, limits.value().packet_length - 1024));
    return {};
}

bool SftpClient::has_extension(std::string_view name) const {
    return std::any_of(m_extensions.begin(), m_extensions.end(),
                       [name](const auto &e) { return e.first == name; });
}

void SftpClient::close(std::chrono::milliseconds wait) {
    if (!m_channel.get())
        return;
    if (m_timed_out) {
        // Freeing the channel would send its close; ssh_free frees it without a word.
        m_channel.release();
        return;
    }
    // The server's sftp-server ends on our end of file and closes its side first.
    finish_channel(m_session, m_channel.get(), deadline_after(wait), m_cancel);
    m_channel.reset();
}

Result<void> SftpClient::send(std::uint32_t id, std::string packet) {
    if (m_timed_out)
        return error(std::string(sftp_text::k_request_timeout));
    if (!m_channel.get())
        return error(std::string(sftp_text::k_channel_closed));
    m_in_flight[id] = SteadyClock::now() + m_request_timeout;
    if (m_out_pos == m_out.size()) {
        m_out = std::move(packet);
        m_out_pos = 0;
    } else {
        m_out.append(packet);
    }
    Result<bool> flushed = flush_out();
    if (!flushed.has_value()) {
        m_in_flight.erase(id);
        return flushed.release_error();
    }
    return {};
}

Result<bool> SftpClient::flush_out() {
    bool moved = false;
    while (m_out_pos < m_out.size()) {
        std::size_t length = std::min(m_out.size() - m_out_pos, k_write_slice);
        int n = ssh_channel_write(m_channel.get(), m_out.data() + m_out_pos, std::uint32_t(length));
        if (n == SSH_ERROR)
            return error(vaxel::fill(sftp_text::k_channel_failed, ssh_get_error(m_session)));
        if (n <= 0) {
            m_window_when_full = ssh_channel_window_size(m_channel.get());
            break; // the window is full
        }
        m_out_pos += std::size_t(n);
        moved = true;
    }
    if (m_out_pos == m_out.size()) {
        m_out.clear();
        m_out_pos = 0;
    } else if (m_out_pos > k_write_slice) {
        m_out.erase(0, m_out_pos);
        m_out_pos = 0;
    }
    return moved;
}

Result<bool> SftpClient::read_in() {
    if (m_read_buffer.empty())
        m_read_buffer.resize(k_receive_window);
    // A non-blocking read (time-out 0). NOTE: a read that asks for the whole window tops it up
    // at once, so it asks for that only once half the window has been read since the last top-up,
    // and otherwise for no more than is buffered and open (which adjusts nothing). A top-up after
    // every read sends the server a small window adjustment for each reply; asyncssh then cuts
    // what it has queued into small pieces and its downloads crawl.
    auto read_out = [this] {
        bool top_up = m_read_since_top_up >= k_receive_window / 2;
        std::uint32_t count = top_up ? k_receive_window : k_receive_window - m_read_since_top_up;
        int n = ssh_channel_read_timeout(m_channel.get(), m_read_buffer.data(), count, 0, 0);
        if (top_up)
            m_read_since_top_up = 0;
        if (n > 0)
            m_read_since_top_up += std::uint32_t(n);
        return n;
    };
    int n = read_out();
    if (n == 0) {
        // What the server writes to standard error is dropped, so it never piles up.
        char discard[4096];
        while (ssh_channel_read_timeout(m_channel.get(), discard, sizeof discard, 1, 0) > 0) {
        }
        // NOTE: those reads handle whatever packets have arrived, replies included; the last
        // call before a wait must be a read of the replies, or one already handled would sit
        // in libssh's buffer while the wait sees nothing new on the socket.
        n = read_out();
    }
    if (n == SSH_ERROR)
        return error(vaxel::fill(sftp_text::k_channel_failed, ssh_get_error(m_session)));
    if (n <= 0) {
        if (ssh_channel_is_eof(m_channel.get()) || ssh_channel_is_closed(m_channel.get()))
            return error(std::string(sftp_text::k_channel_closed));
        return false;
    }
    m_frames.feed(std::string_view(m_read_buffer.data(), std::size_t(n)));
    for (;;) {
        std::optional<SftpMessage> message = TRY(m_frames.next());
        if (!message)
            break;
        bool version = is_type(*message, sftp::Packet::Version);
        auto waiting = m_in_flight.find(message->id);
        if (!version && waiting == m_in_flight.end())
            continue; // a late reply to a request that was given up
        if (!version)
            m_in_flight.erase(waiting);
        m_arrived.push_back(std::move(*message));
    }
    return true;
}

Result<bool> SftpClient::pump(const Deadline &deadline) {
    if (!m_channel.get())
        return error(std::string(sftp_text::k_channel_closed));
    bool moved = TRY(flush_out());
    moved = TRY(read_in()) || moved;
    if (moved)
        return true;
    // NOTE: the reads handle every packet that has arrived, a window adjustment too: when one
    // came after the flush found the window full, nothing more arrives until we write, so
    // waiting now would wait for ever.
    if (queued_bytes() > 0 && ssh_channel_window_size(m_channel.get()) > m_window_when_full)
        return true;
    if (!ssh_is_connected(m_session))
        return error(std::string(sftp_text::k_channel_closed));
    switch (wait_for_socket(m_session, deadline, m_cancel)) {
    case WaitOutcome::TimedOut:
        return false;
    case WaitOutcome::Cancelled:
        return error(std::string(sftp_text::k_channel_closed));
    case WaitOutcome::Ready:
        break;
    }
    return true;
}

Result<SftpMessage> SftpClient::take(const std::function<bool(const SftpMessage &)> &match,
                                     const Deadline &deadline, std::string_view timeout_text) {
    for (;;) {
        auto found = std::find_if(m_arrived.begin(), m_arrived.end(), match);
        if (found != m_arrived.end()) {
            SftpMessage message = std::move(*found);
            m_arrived.erase(found);
            return message;
        }
        if (m_timed_out)
            return error(std::string(sftp_text::k_request_timeout));
        if (!TRY(pump(deadline))) {
            m_timed_out = true;
            return error(std::string(timeout_text));
        }
    }
}

Result<SftpMessage> SftpClient::wait_for(std::uint32_t id, const Deadline &sooner) {
    if (m_timed_out)
        return error(std::string(sftp_text::k_request_timeout));
    Deadline deadline;
    auto waiting = m_in_flight.find(id);
    if (waiting != m_in_flight.end())
        deadline = sooner ? std::min(*sooner, waiting->second) : waiting->second;
    else if (std::none_of(m_arrived.begin(), m_arrived.end(),
                          [id](const SftpMessage &m) { return m.id == id; }))
        return error(std::string(sftp_text::k_request_timeout));
    Result<SftpMessage> reply = take(
        [id](const SftpMessage &m) { return m.id == id && !is_type(m, sftp::Packet::Version); },
        deadline, sftp_text::k_request_timeout);
    if (!reply.has_value())
        m_in_flight.erase(id);
    return reply;
}

Result<SftpMessage> SftpClient::next_reply() {
    if (!m_arrived.empty()) {
        SftpMessage message = std::move(m_arrived.front());
        m_arrived.pop_front();
        return message;
    }
    if (m_in_flight.empty() || m_timed_out)
        return error(std::string(sftp_text::k_request_timeout));
    auto earliest =
        std::min_element(m_in_flight.begin(), m_in_flight.end(),
                         [](const auto &a, const auto &b) { return a.second < b.second; });
    Deadline deadline = earliest->second;
    Result<SftpMessage> reply =
        take([](const SftpMessage &) { return true; }, deadline, sftp_text::k_request_timeout);
    if (!reply.has_value()) {
        auto now = SteadyClock::now();
        std::erase_if(m_in_flight, [now](const auto &entry) { return entry.second <= now; });
    }
    return reply;
}

Result<SftpMessage> SftpClient::call(std::uint32_t id, std::string packet) {
    TRY(send(id, std::move(packet)));
    return wait_for(id);
}

Result<void> SftpClient::expect_ok(const SftpMessage &reply) {
    if (!is_type(reply, sftp::Packet::Status))
        return unexpected(reply);
    SftpStatus status = TRY(decode_status(reply));
    if (status.code != sftp::k_status_ok)
        return status_error(status);
    return {};
}

bool SftpClient::is_status(const SftpMessage &reply, std::uint32_t code) {
    if (!is_type(reply, sftp::Packet::Status))
        return false;
    Result<SftpStatus> status = decode_status(reply);
    return status.has_value() && status.value().code == code;
}

Result<std::string> SftpClient::name_call(std::uint32_t id, std::string packet) {
    SftpMessage reply = TRY(call(id, std::move(packet)));
    if (is_type(reply, sftp::Packet::Status))
        return status_error(TRY(decode_status(reply)));
    std::vector<SftpNameEntry> names = TRY(decode_name(reply));
    if (names.empty())
        return error(vaxel::fill(sftp_text::k_unexpected_reply, std::to_string(reply.type)));
    return std::move(names.front().filename);
}

Result<std::string> SftpClient::realpath(std::string_view path) {
    std::uint32_t id = next_id();
    return name_call(id, encode_path_request(sftp::Packet::Realpath, id, path));
}

Result<std::string> SftpClient::expand_path(std::string_view path) {
    if (!has_extension("expand-path@openssh.com"))
        return error(vaxel::fill(sftp_text::k_no_extension, "expand-path@openssh.com"));
    std::uint32_t id = next_id();
    return name_call(id, encode_extended(id, "expand-path@openssh.com", {path}));
}

Result<SftpAttributes> SftpClient::attrs_call(sftp::Packet type, std::string_view path) {
    std::uint32_t id = next_id();
    SftpMessage reply = TRY(call(id, encode_path_request(type, id, path)));
    if (is_type(reply, sftp::Packet::Status))
        return status_error(TRY(decode_status(reply)));
    return decode_attrs(reply);
}

Result<SftpAttributes> SftpClient::stat(std::string_view path) {
    return attrs_call(sftp::Packet::Stat, path);
}

Result<SftpAttributes> SftpClient::lstat(std::string_view path) {
    return attrs_call(sftp::Packet::Lstat, path);
}

Result<std::optional<SftpAttributes>> SftpClient::stat_if_exists(std::string_view path) {
    std::uint32_t id = next_id();
    SftpMessage reply = TRY(call(id, encode_path_request(sftp::Packet::Stat, id, path)));
    if (is_status(reply, sftp::k_status_no_such_file))
        return std::optional<SftpAttributes>();
    if (is_type(reply, sftp::Packet::Status))
        return status_error(TRY(decode_status(reply)));
    return std::optional<SftpAttributes>(TRY(decode_attrs(reply)));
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

Result<void> SftpClient::path_call(sftp::Packet type, std::string_view path) {
    std::uint32_t id = next_id();
    SftpMessage reply = TRY(call(id, encode_path_request(type, id, path)));
    return expect_ok(reply);
}

Result<void> SftpClient::mkdir(std::string_view path) {
    std::uint32_t id = next_id();
    return expect_ok(TRY(call(id, encode_mkdir(id, path))));
}

Result<void> SftpClient::rmdir(std::string_view path) {
    return path_call(sftp::Packet::Rmdir, path);
}

Result<void> SftpClient::remove(std::string_view path) {
    return path_call(sftp::Packet::Remove, path);
}

Result<void> SftpClient::rename(std::string_view from, std::string_view to) {
    std::uint32_t id = next_id();
    return expect_ok(TRY(call(id, encode_rename(id, from, to))));
}

Result<void> SftpClient::posix_rename(std::string_view from, std::string_view to) {
    if (!has_extension("posix-rename@openssh.com"))
        return error(vaxel::fill(sftp_text::k_no_extension, "posix-rename@openssh.com"));
    std::uint32_t id = next_id();
    return expect_ok(TRY(call(id, encode_extended(id, "posix-rename@openssh.com", {from, to}))));
}

Result<void> SftpClient::setstat(std::string_view path, const SftpAttributes &attributes) {
    std::uint32_t id = next_id();
    return expect_ok(TRY(call(id, encode_setstat(id, path, attributes))));
}

Result<void> SftpClient::set_size(std::string_view handle, std::uint64_t size) {
    std::uint32_t id = next_id();
    SftpAttributes attributes;
    attributes.size = size;
    SftpMessage reply = TRY(call(id, encode_fsetstat(id, handle, attributes)));
    return expect_ok(reply);
}

} // namespace vaxel
