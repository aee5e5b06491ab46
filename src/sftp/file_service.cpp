#include "sftp/file_service.h"

#include "base/format.h"
#include "sftp/file_messages.h"
#include "sftp/sftp_messages.h"
#include "ssh/host_key.h"
#include "ssh/subsystem_channel.h"

namespace vaxel {

namespace t = sftp_text;

namespace {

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
    SubsystemTexts texts{t::k_channel_open_failed, t::k_no_subsystem, sftp_text::k_request_timeout};
    return open_subsystem_channel(session, "sftp", limits.sftp_request, texts);
}

} // namespace

SshLimits file_service_limits() {
    SshLimits limits;
    limits.sftp_start = std::chrono::seconds(20);
    limits.sftp_request = std::chrono::seconds(45);
    return limits;
}

HostKeyCheck file_service_host_key_check(AppState &state, std::string host, std::uint16_t port) {
    return saved_host_key_check(state, std::move(host), port,
                                {t::k_host_not_confirmed, t::k_host_key_mismatch});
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
