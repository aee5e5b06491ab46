// An SFTP version 3 client on a libssh session channel with the "sftp" subsystem. Every call
// runs on the session's owner thread. Requests carry ids and deadlines and may be pipelined:
// `send` queues a request, `wait_for` or `next_reply` take replies in any order. A reply that
// arrives for a request already given up is dropped.
#pragma once

#include "sftp/sftp_codec.h"
#include "ssh/ssh_connection.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace vaxel {

class SftpClient {
public:
    // Opens nothing: the channel must already run the "sftp" subsystem. Sends INIT and waits for
    // VERSION within `startup`; asks for the server's limits when it offers them.
    static Result<std::unique_ptr<SftpClient>> start(ssh_session session, SshChannel channel,
                                                     std::chrono::milliseconds startup,
                                                     CancelSignal cancel = {});
    ~SftpClient();

    void set_request_timeout(std::chrono::milliseconds timeout) { m_request_timeout = timeout; }
    bool has_extension(std::string_view name) const;
    // Bytes asked for by one READ and carried by one WRITE.
    std::uint32_t read_length() const { return m_read_length; }
    std::uint32_t write_length() const { return m_write_length; }

    // Pipelining.
    std::uint32_t next_id() { return m_next_id++; }
    Result<void> send(std::uint32_t id, std::string packet);
    // `sooner` ends the wait before the request's own deadline (a whole operation's limit).
    Result<SftpMessage> wait_for(std::uint32_t id, const Deadline &sooner = {});
    // The next reply to any request in flight.
    Result<SftpMessage> next_reply();
    std::size_t queued_bytes() const { return m_out.size() - m_out_pos; }

    // One request, one reply.
    Result<std::string> realpath(std::string_view path);
    // "expand-path@openssh.com"; fails when the server does not offer it.
    Result<std::string> expand_path(std::string_view path);
    Result<SftpAttributes> stat(std::string_view path);
    Result<SftpAttributes> lstat(std::string_view path);
    // STAT that tells "no such file" (nullopt) apart from other failures.
    Result<std::optional<SftpAttributes>> stat_if_exists(std::string_view path);
    Result<std::string> open(std::string_view path, std::uint32_t flags,
                             const SftpAttributes &attributes = {});
    Result<void> write(std::string_view handle, std::uint64_t offset, std::string_view data);
    Result<void> close_handle(std::string_view handle);
    // Cuts or extends an open file to `size` bytes.
    Result<void> set_size(std::string_view handle, std::uint64_t size);
    Result<void> mkdir(std::string_view path);
    Result<void> rmdir(std::string_view path);
    Result<void> remove(std::string_view path);
    Result<void> rename(std::string_view from, std::string_view to);
    // "posix-rename@openssh.com": replaces an existing target.
    Result<void> posix_rename(std::string_view from, std::string_view to);
    Result<void> setstat(std::string_view path, const SftpAttributes &attributes);

    // A STATUS reply that must say OK; its message is the failure text otherwise.
    static Result<void> expect_ok(const SftpMessage &reply);
    static bool is_status(const SftpMessage &reply, std::uint32_t code);

    // Ends the channel politely (end of file, the server's close, ours), waiting `wait` at most
    // for the server; later requests fail. After a time-out it sends nothing and waits for
    // nothing: the channel is left for the session's end to free.
    void close(std::chrono::milliseconds wait = std::chrono::seconds(5));
    // A request or the start-up ran out of time: the server is taken for dead, every later
    // request fails at once with the time-out text and nothing more is sent.
    bool timed_out() const { return m_timed_out; }

private:
    SftpClient(ssh_session session, SshChannel channel, CancelSignal cancel);

    Result<SftpMessage> call(std::uint32_t id, std::string packet);
    Result<void> path_call(sftp::Packet type, std::string_view path);
    Result<SftpAttributes> attrs_call(sftp::Packet type, std::string_view path);
    Result<std::string> name_call(std::uint32_t id, std::string packet);
    Result<void> query_limits(const Deadline &deadline);
    // Moves bytes both ways once; waits on the session when nothing moved. False when the
    // deadline passed.
    Result<bool> pump(const Deadline &deadline);
    Result<bool> flush_out();
    Result<bool> read_in();
    Result<SftpMessage> take(const std::function<bool(const SftpMessage &)> &match,
                             const Deadline &deadline, std::string_view timeout_text);

    ssh_session m_session;
    SshChannel m_channel;
    CancelSignal m_cancel;
    SftpFrameReader m_frames;
    std::chrono::milliseconds m_request_timeout{10'000};
    bool m_timed_out = false;
    std::uint32_t m_next_id = 1;
    std::uint32_t m_version = 0;
    std::vector<std::pair<std::string, std::string>> m_extensions;
    std::uint32_t m_read_length = 32 * 1024;
    std::uint32_t m_write_length = 32 * 1024;
    // Requests in flight and their deadlines.
    std::map<std::uint32_t, SteadyClock::time_point> m_in_flight;
    // Replies that arrived and were not taken yet, in arrival order.
    std::deque<SftpMessage> m_arrived;
    // Request bytes that the channel's window has not taken yet.
    std::string m_out;
    std::size_t m_out_pos = 0;
    // The channel window when a write last moved nothing.
    std::uint32_t m_window_when_full = 0;
    std::vector<char> m_read_buffer;
    // Bytes read since a read last topped the receive window up; the first read tops it up.
    std::uint32_t m_read_since_top_up = ~std::uint32_t(0) / 2;
};

} // namespace vaxel
