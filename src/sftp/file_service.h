// The file-service connection: every remote-file command opens a fresh SSH connection to the
// saved server, starts the "sftp" subsystem, does its one job and closes everything again. No
// pool and no cache: two commands at once use two connections. The host key must equal the one
// a terminal connection saved; the file service never prompts.
#pragma once

#include "base/command_args.h"
#include "sftp/sftp_client.h"
#include "ssh/connect_sequence.h"
#include "state/app_handle.h"

#include <memory>

namespace vaxel {

struct FileServiceSession {
    SshConnection ssh;
    std::unique_ptr<SftpClient> sftp;
};

// 20 seconds for the SFTP start-up, 45 for each request; the shared TCP and handshake limits.
SshLimits file_service_limits();

// The server-key check of a file-service connection.
HostKeyCheck file_service_host_key_check(AppState &state, std::string host, std::uint16_t port);

Result<FileServiceSession> open_sftp_session(AppHandle &app, std::string_view connection_id,
                                             const SshLimits &limits = file_service_limits());
// Closes the SFTP session, then disconnects (reason 11); never fails.
void close_sftp_session(FileServiceSession session);

// Runs `work` over a file-service connection, which is closed whatever the outcome.
template <typename Work>
Result<Json> with_file_session(AppHandle app, const std::string &connection_id, Work work) {
    FileServiceSession session = TRY(open_sftp_session(app, connection_id));
    Result<Json> result = work(*session.sftp);
    close_sftp_session(std::move(session));
    return result;
}

} // namespace vaxel
