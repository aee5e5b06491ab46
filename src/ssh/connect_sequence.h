// The connection sequence that the terminal, the file service and the status monitor share:
// copy the saved connection, resolve the first address, connect over TCP, run the handshake
// with the kind's host-key check and authenticate with the connection's saved secrets.
#pragma once

#include "ssh/ssh_connection.h"
#include "state/app_state.h"
#include "state/secret_store.h"

#include <sys/socket.h>

#include <string>
#include <string_view>
#include <system_error>

namespace vaxel {

// The texts a kind may replace; the defaults are the terminal's.
struct SequenceTexts {
    std::string_view tcp_timeout;
    std::string_view tcp_failed;
    std::string_view handshake_timeout;
};
SequenceTexts terminal_sequence_texts();

// The kind's server-key check: accept, or refuse with a user text. It runs on the owner
// thread inside the handshake and may wait until `handshake_deadline`.
using HostKeyCheck =
    std::function<Result<void>(ssh_key server_key, SteadyClock::time_point handshake_deadline)>;

std::string expand_home_path(std::string_view path);
std::string describe_connect_error(std::error_code error);
// The rules over the library's error text.
std::string describe_ssh_error_text(std::string_view text);
std::string describe_ssh_error(ssh_session session);
// The user text of a failed key load.
std::string private_key_load_error(std::string_view path, std::string_view loader_text,
                                   bool passphrase_given);

// Step 1.
Result<Connection> copy_saved_connection(AppState &state, std::string_view connection_id);

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Step 2: the first address of the system resolver's answer, resolved on the blocking pool.
Result<SocketAddress> resolve_first_address(const std::string &host, std::uint16_t port);

struct TcpOutcome {
    int fd = -1;
    bool timed_out = false;
    bool cancelled = false;
    std::error_code error;
};
// One non-blocking connect to exactly that address, within `limit`.
TcpOutcome connect_tcp_with_timeout(const SocketAddress &address, std::chrono::milliseconds limit,
                                    const CancelSignal &cancel);

// Where the transport's set-up stopped. Resolving, connecting, a cancel and the handshake's
// time-out fail with their own texts; the other failures of the handshake and of the key check
// fail with a text that a kind may wrap in its handshake-failure text.
enum class TransportStep {
    Done,
    Resolve,
    Connect,
    Cancelled,
    HandshakeTimedOut,
    Handshake, // the session's set-up or the key exchange failed
    HostKey,   // the server's key could not be read or the kind's check refused it
};
bool failed_inside_handshake(TransportStep step);

struct TransportOutcome {
    Result<SshConnection> ssh;
    TransportStep step = TransportStep::Done; // the step that failed, when ssh holds an error
};

// Steps 2 to 4: resolve, connect (TCP no-delay set) and handshake within the limits.
TransportOutcome open_ssh_transport(const Connection &connection, const HostKeyCheck &check,
                                    const SequenceTexts &texts, const SshLimits &limits,
                                    const CancelSignal &cancel);

// Step 6: password or public-key authentication by the connection's auth type.
Result<void> authenticate_connection(SshConnection &ssh, const Connection &connection,
                                     SecretStore &secrets, const CancelSignal &cancel);

} // namespace vaxel
