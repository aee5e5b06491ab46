#include "sftp/file_service.h"

#include "base/format.h"
#include "base/text.h"
#include "sftp/file_messages.h"
#include "sftp/sftp_messages.h"
#include "state/known_hosts.h"

namespace vaxel {

namespace t = file_text;

namespace {

struct KeyDeleter {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyDeleter>;

// The saved text decoded into a key: "<algorithm> <base64>", a comment after it allowed.
KeyPtr decode_saved_key(std::string_view text) {
    std::string trimmed = trim(text);
    std::size_t space = trimmed.find_first_of(" \t");
    if (space == std::string::npos)
        return nullptr;
    std::string type = trimmed.substr(0, space);
    std::string rest = trim(std::string_view(trimmed).substr(space + 1));
    std::string blob = rest.substr(0, rest.find_first_of(" \t"));
    ssh_key key = nullptr;
    enum ssh_keytypes_e key_type = ssh_key_type_from_name(type.c_str());
    if (key_type == SSH_KEYTYPE_UNKNOWN ||
        ssh_pki_import_pubkey_base64(blob.c_str(), key_type, &key) != SSH_OK)
        return nullptr;
    return KeyPtr(key);
}

Result<void> check_file_service_host_key(AppState &state, const std::string &host,
                                         std::uint16_t port, ssh_key server_key) {
    char *base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(server_key, &base64) != SSH_OK || !base64)
        return error(vaxel::fill(t::k_host_key_unreadable, "ssh_pki_export_pubkey_base64"));
    ssh_string_free_char(base64);
    std::optional<KnownHost> saved = find_known_host(state, known_host_key(host, port));
    if (!saved)
        return error(std::string(t::k_host_not_confirmed));
    // Compared as keys, not as texts, so another valid spelling of the saved entry (a comment,
    // other spacing) still matches, as it does for the terminal.
    KeyPtr saved_key = decode_saved_key(saved->public_key);
    if (!saved_key || ssh_key_cmp(saved_key.get(), server_key, SSH_KEY_CMP_PUBLIC) != 0)
        return error(std::string(t::k_host_key_mismatch));
    return {};
}

Result<SshConnection> open_transport(AppHandle &app, const Connection &connection,
                                     const SshLimits &limits) {
    SequenceTexts texts{t::k_tcp_timeout, t::k_tcp_failed, t::k_handshake_timeout};
    TransportOutcome opened = open_ssh_transport(
        connection, file_service_host_key_check(*app.state, connection.host, connection.port),
        texts, limits, CancelSignal{});
    if (!opened.ssh.has_value() && failed_inside_handshake(opened.step))
        return error(vaxel::fill(t::k_handshake_failed, opened.ssh.error().message));
    return std::move(opened.ssh);
}

Result<SshChannel> open_sftp_channel(ssh_session session, const SshLimits &limits) {
    SshChannel channel(ssh_channel_new(session));
    if (!channel.get())
        return error(vaxel::fill(t::k_channel_open_failed, ssh_get_error(session)));
    ssh_channel raw = channel.get();
    std::optional<int> rc = drive_ssh_call(
        session, [raw] { return ssh_channel_open_session(raw); }, SSH_AGAIN,
        deadline_after(limits.sftp_request), CancelSignal{});
    if (!rc)
        return error(vaxel::fill(t::k_channel_open_failed, sftp_text::k_request_timeout));
    if (*rc != SSH_OK)
        return error(vaxel::fill(t::k_channel_open_failed, ssh_get_error(session)));
    rc = drive_ssh_call(
        session, [raw] { return ssh_channel_request_subsystem(raw, "sftp"); }, SSH_AGAIN,
        deadline_after(limits.sftp_request), CancelSignal{});
    if (!rc)
        return error(vaxel::fill(t::k_no_subsystem, sftp_text::k_request_timeout));
    if (*rc != SSH_OK)
        return error(vaxel::fill(t::k_no_subsystem, ssh_get_error(session)));
    return channel;
}

} // namespace

SshLimits file_service_limits() {
    SshLimits limits;
    limits.sftp_start = std::chrono::seconds(20);
    limits.sftp_request = std::chrono::seconds(45);
    return limits;
}

HostKeyCheck file_service_host_key_check(AppState &state, std::string host, std::uint16_t port) {
    return [&state, host = std::move(host), port](ssh_key key, SteadyClock::time_point) {
        return check_file_service_host_key(state, host, port, key);
    };
}

Result<FileServiceSession> open_sftp_session(AppHandle &app, std::string_view connection_id,
                                             const SshLimits &limits) {
    Connection connection = TRY(copy_saved_connection(*app.state, connection_id));
    FileServiceSession session;
    session.ssh = TRY(open_transport(app, connection, limits));
    TRY(authenticate_connection(session.ssh, connection, *app.secrets, CancelSignal{}));
    ssh_session raw = session.ssh.get();
    SshChannel channel = TRY(open_sftp_channel(raw, limits));
    Result<std::unique_ptr<SftpClient>> client =
        SftpClient::start(raw, std::move(channel), limits.sftp_start);
    if (!client.has_value()) {
        if (client.error().message == sftp_text::k_start_timeout)
            return error(std::string(t::k_init_timeout));
        return error(vaxel::fill(t::k_init_failed, client.error().message));
    }
    session.sftp = client.release_value();
    session.sftp->set_request_timeout(limits.sftp_request);
    return session;
}

void close_sftp_session(FileServiceSession session) {
    // The channel goes first: the disconnect frees the session's channels itself.
    bool dead = session.sftp && session.sftp->timed_out();
    if (session.sftp)
        session.sftp->close();
    session.sftp.reset();
    // A server that let a request time out gets no disconnect either: dropping the session
    // closes the socket without sending anything.
    if (!dead)
        session.ssh.disconnect();
}

} // namespace vaxel
