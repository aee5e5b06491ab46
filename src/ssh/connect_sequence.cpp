/*
 * Takes a saved connection from host name to authenticated SSH session, in two stages.
 * open_ssh_transport resolves the name, waits for a start-up turn, connects TCP, runs the key
 * exchange and has the caller's check judge the host key; authenticate_connection then logs in by
 * password or key on the session it returned. A shared step value records how far the transport
 * got, so a caller can tell a timeout or a cancel from other failures. The start-up turn travels
 * inside the SshConnection and ends only after authentication, or earlier if the attempt fails.
 */
#include "ssh/connect_sequence.h"

#include "base/format.h"
#include "base/runtime.h"
#include "base/text.h"
#include "ssh/libssh_warning.h"
#include "ssh/messages.h"
#include "ssh/ssh_settings.h"
#include "state/connections.h"
#include "state/saved_secrets.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>

namespace vaxel {

namespace t = ssh_text;

SequenceTexts terminal_sequence_texts() {
    // The first two are templates: the timeout text is filled with host and port, the failure text
    // with host, port and reason. The handshake text is used as it stands.
    return {t::k_tcp_timeout, t::k_tcp_failed, t::k_handshake_timeout};
}

std::string expand_home_path(std::string_view path) {
    // Only a bare "~" or "~" followed by a slash or backslash counts. "~bob/key" is another user's
    // home in shell notation and comes back unchanged, as does any path when neither variable is
    // set.
    bool tilde_path =
        path == "~" || (path.size() >= 2 && path[0] == '~' && (path[1] == '/' || path[1] == '\\'));
    if (!tilde_path)
        return std::string(path);
    const char *home = std::getenv("USERPROFILE");
    if (!home)
        home = std::getenv("HOME");
    if (!home)
        return std::string(path);
    // Leading separators must go, because joining a filesystem path with an absolute one discards
    // the left side: with home "/home/u", "~//k" has to become "k" here to give "/home/u/k" rather
    // than "/k".
    std::string_view rest = path.substr(1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    if (rest.empty())
        return home;
    return (std::filesystem::path(home) / std::string(rest)).string();
}

std::string describe_connect_error(std::error_code error) {
    // Comparing with std::errc matches by meaning, so the errno values wrapped in the generic
    // category by connect_tcp_with_timeout work here. Codes without a text of their own fall back
    // to the system's message.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return std::string(t::k_net_permission);
    if (error == std::errc::connection_refused)
        return std::string(t::k_net_refused);
    if (error == std::errc::connection_reset || error == std::errc::connection_aborted)
        return std::string(t::k_net_reset);
    if (error == std::errc::timed_out)
        return std::string(t::k_net_timeout);
    return error.message();
}

std::string describe_ssh_error_text(std::string_view text) {
    auto has = [text](std::string_view part) { return text.find(part) != std::string_view::npos; };
    // libssh says "no match for method" where other libraries say "No common".
    if (has("No common") || has("no match for method"))
        return std::string(t::k_no_common_algorithm);
    // This has to come before the "Socket error:" test: "Socket error: Connection reset by peer"
    // fits both and should be reported as a reset. run_transport_steps compares the resulting
    // texts to decide on a second try, so changing the mapping changes that too.
    if (has("Connection reset") || has("Broken pipe"))
        return std::string(t::k_connection_reset);
    // NOTE: libssh reports a peer that closed the TCP connection as "Socket error: " with
    // whatever errno was left over (such as "File exists"); any socket failure other than a
    // reset means the transport has ended.
    if (text.starts_with("Socket error:"))
        return std::string(t::k_server_disconnected);
    // libssh's other texts for a transport that the peer ended.
    if (has("Received SSH_MSG_DISCONNECT") || has("Connection closed by remote host"))
        return std::string(t::k_server_disconnected);
    return vaxel::fill(t::k_protocol_error, text);
}

std::string describe_ssh_error(ssh_session session) {
    return describe_ssh_error_text(ssh_get_error(session));
}

std::string private_key_load_error(std::string_view path, std::string_view loader_text,
                                   bool passphrase_given) {
    // The hint depends on whether a passphrase was supplied: with one, it may be the wrong one;
    // without one, the key may need one.
    return vaxel::fill(t::k_key_load_failed, path, loader_text) +
           std::string(passphrase_given ? t::k_key_hint_passphrase : t::k_key_hint_no_passphrase);
}

Result<Connection> copy_saved_connection(AppState &state, std::string_view connection_id) {
    std::optional<Connection> found = find_connection(state, connection_id);
    if (!found)
        return error(std::string(t::k_connection_not_found));
    return std::move(*found);
}

Result<SocketAddress> resolve_first_address(const std::string &host, std::uint16_t port) {
    // The resolver reads the name only up to a NUL, and would reach a host the user never saw.
    if (host.find('\0') != std::string::npos)
        return error(vaxel::fill(t::k_resolve_failed, host, "the name holds a NUL character"));
    // A packaged_task can't be copied, so the shared pointer lets the lambda that carries it be
    // copied. Host and port are captured by value, which leaves the task independent of the
    // caller's arguments.
    auto task = std::make_shared<std::packaged_task<Result<SocketAddress>()>>([host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *list = nullptr;
        std::string service = std::to_string(port);
        int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        if (rc != 0) {
            // EAI_SYSTEM means the real reason is in errno; the other codes have their own text
            // from gai_strerror.
            std::string reason = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
            return Result<SocketAddress>(error(vaxel::fill(t::k_resolve_failed, host, reason)));
        }
        if (!list)
            return Result<SocketAddress>(error(vaxel::fill(t::k_no_address, host)));
        // The first entry is the only one tried, in the order the resolver prefers. The address is
        // copied out because freeaddrinfo releases the list it lives in; sockaddr_storage is large
        // enough for IPv4 and IPv6 alike.
        SocketAddress address;
        std::memcpy(&address.storage, list->ai_addr, list->ai_addrlen);
        address.length = list->ai_addrlen;
        ::freeaddrinfo(list);
        return Result<SocketAddress>(address);
    });
    std::future<Result<SocketAddress>> answer = task->get_future();
    Runtime::global().spawn_blocking([task] { (*task)(); });
    // Blocks the calling thread until the resolver answers. A cancel can't interrupt this wait,
    // which is why run_transport_steps looks at the signal right afterwards.
    return answer.get();
}

TcpOutcome connect_tcp_with_timeout(const SocketAddress &address, std::chrono::milliseconds limit,
                                    const CancelSignal &cancel) {
    // The socket belongs to this function until success, when outcome.fd hands it to the caller;
    // every other exit closes it and leaves outcome.fd at its initial value, which the caller
    // tests as negative.
    TcpOutcome outcome;
    auto deadline = SteadyClock::now() + limit;
    int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        outcome.error = std::error_code(errno, std::generic_category());
        return outcome;
    }
    // The error is an argument so that errno is read before close can overwrite it.
    auto fail = [&](std::error_code error) {
        ::close(fd);
        outcome.error = error;
        return outcome;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address.storage), address.length) != 0 &&
        errno != EINPROGRESS)
        return fail(std::error_code(errno, std::generic_category()));
    for (;;) {
        // Rounding up matters: with 0.4 ms left, rounding down would give 0 and report a timeout
        // early, while 1 lets poll wait out the rest. The time is worked out anew on each pass, so
        // interrupted waits don't extend the limit.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            ::close(fd);
            outcome.timed_out = true;
            return outcome;
        }
        pollfd fds[2] = {{fd, POLLOUT, 0}, {cancel.fd, POLLIN, 0}};
        // Without a cancel descriptor only the first entry is polled. An EINTR falls through to
        // the cancel test and then loops; a cancel wins over a socket that became ready in the
        // same pass.
        int rc = ::poll(fds, cancel.fd >= 0 ? 2 : 1, int(left.count()));
        if (rc < 0 && errno != EINTR)
            return fail(std::error_code(errno, std::generic_category()));
        if (cancel.cancelled()) {
            ::close(fd);
            outcome.cancelled = true;
            return outcome;
        }
        if (rc > 0 && fds[0].revents != 0)
            break;
    }
    // Poll wakes for a failed connect as well as a finished one, so readiness proves nothing by
    // itself. SO_ERROR holds the actual result, 0 meaning connected.
    int so_error = 0;
    socklen_t length = sizeof so_error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &length);
    if (so_error != 0)
        return fail(std::error_code(so_error, std::generic_category()));
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // a failure is ignored
    outcome.fd = fd;
    return outcome;
}

namespace {

// The non-blocking handshake: libssh runs the key exchange while we wait on its socket.
Result<void> run_handshake(ssh_session session, SteadyClock::time_point deadline,
                           const SequenceTexts &texts, const CancelSignal &cancel,
                           TransportStep &step) {
    WaitOutcome outcome = WaitOutcome::Ready;
    std::optional<int> rc = drive_ssh_call(
        session, [session] { return ssh_connect(session); }, SSH_AGAIN, deadline, cancel, &outcome);
    // An empty result means the wait ended before libssh gave a final answer, and step is narrowed
    // to say why. A failure reported by libssh leaves step at Handshake, which the caller requires
    // before it considers a retry.
    if (!rc) {
        if (outcome == WaitOutcome::Cancelled) {
            step = TransportStep::Cancelled;
            return error(std::string(t::k_disconnected));
        }
        step = TransportStep::HandshakeTimedOut;
        return error(std::string(texts.handshake_timeout));
    }
    if (*rc != SSH_OK)
        return error(describe_ssh_error(session));
    return {};
}

// The pacing key of a server: its numeric address and port.
std::string server_name(const SocketAddress &address) {
    // Numeric output avoids a reverse lookup and makes two host names with the same address and
    // port share one queue. The buffers start empty so that a failed call still leaves valid
    // strings.
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    ::getnameinfo(reinterpret_cast<const sockaddr *>(&address.storage), address.length, host,
                  sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
    return std::string(host) + " " + service;
}

// `reset_before_sending`: the server closed or reset the connection before its key exchange,
// as servers do with start-ups beyond their limits; nothing of the user's was sent.
Result<SshConnection> run_transport_steps(const Connection &connection, const HostKeyCheck &check,
                                          const SequenceTexts &texts, const SshLimits &limits,
                                          const CancelSignal &cancel, TransportStep &step,
                                          bool &reset_before_sending) {
    reset_before_sending = false;
    step = TransportStep::Resolve;
    SocketAddress address = TRY(resolve_first_address(connection.host, connection.port));
    // Set ahead of the cancel check, the queue and the TCP connect, so that each early return for
    // a cancel below already carries the right step. It moves on to Connect once the TCP attempt
    // is known not to have been cancelled.
    step = TransportStep::Cancelled;
    if (cancel.cancelled())
        return error(std::string(t::k_disconnected));
    // The TCP and handshake limits start when the turn comes: time spent queued behind other
    // start-ups to this server never fails a connection, and every turn ahead lapses within
    // those same limits, so the queue cannot hold one up for ever.
    std::optional<StartupTurn> turn =
        wait_startup_turn(server_name(address), limits.tcp + limits.handshake, cancel);
    if (!turn)
        return error(std::string(t::k_disconnected));
    std::string port_text = std::to_string(connection.port);
    TcpOutcome tcp = connect_tcp_with_timeout(address, limits.tcp, cancel);
    if (tcp.cancelled)
        return error(std::string(t::k_disconnected));
    step = TransportStep::Connect;
    reset_before_sending = tcp.error == std::errc::connection_reset;
    if (tcp.timed_out)
        return error(vaxel::fill(texts.tcp_timeout, connection.host, port_text));
    if (tcp.fd < 0)
        return error(vaxel::fill(texts.tcp_failed, connection.host, port_text,
                                 describe_connect_error(tcp.error)));

    step = TransportStep::Handshake;
    // One deadline covers both the key exchange and the host key check. With a limit of 15 s and
    // an exchange that took 4 s, the check is handed a deadline 11 s away.
    auto deadline = SteadyClock::now() + limits.handshake;
    ssh_session session = ssh_new();
    if (!session) {
        ::close(tcp.fd);
        return error(vaxel::fill(t::k_protocol_error, "ssh_new"));
    }
    SshConnection ssh(session);
    // Moving the turn into the connection makes it outlast this function; authenticate_connection
    // ends it.
    ssh.hold_startup_turn(std::move(*turn));
    Result<void> applied = apply_client_settings(session, connection.host.c_str(), connection.port,
                                                 connection.username.c_str());
    socket_t fd = tcp.fd;
    // If the settings failed, the descriptor is never offered to libssh. On either failure the
    // socket is closed here, and the message comes from whichever call failed.
    if (!applied.has_value() || ssh_options_set(session, SSH_OPTIONS_FD, &fd) != SSH_OK) {
        ::close(tcp.fd);
        return applied.has_value() ? error(describe_ssh_error(session)) : applied.release_error();
    }
    ssh_set_blocking(session, 0);
    ssh_counter_struct received{}; // what the socket brought during the handshake
    ssh_set_counters(session, &received, nullptr);
    Result<void> handshake = run_handshake(session, deadline, texts, cancel, step);
    // The counters are a local of this function while the session lives on in the returned
    // connection, so libssh must drop its pointer before they go out of scope.
    ssh_set_counters(session, nullptr, nullptr);
    if (!handshake.has_value()) {
        // Closed or reset before the server sent a single byte: it has not taken the
        // connection. One that answered anything at all is not asked again.
        const std::string &text = handshake.error().message;
        reset_before_sending = step == TransportStep::Handshake && received.in_bytes == 0 &&
                               (text == t::k_connection_reset || text == t::k_server_disconnected);
        return handshake.release_error();
    }
    ssh.make_socket_nonblocking();

    step = TransportStep::HostKey;
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK)
        return error(vaxel::fill(t::k_host_key_unreadable, ssh_get_error(session)));
    Result<void> verdict = check(key, deadline);
    // Freed before the verdict is examined, so a rejected host key doesn't leak it. The check must
    // therefore not keep the key pointer.
    ssh_key_free(key);
    TRY(std::move(verdict));
    step = TransportStep::Done;
    return ssh;
}

} // namespace

// A handshake that ran out of time is not included, as it has its own step, HandshakeTimedOut; a
// host key that was unreadable or rejected is.
bool failed_inside_handshake(TransportStep step) {
    return step == TransportStep::Handshake || step == TransportStep::HostKey;
}

TransportOutcome open_ssh_transport(const Connection &connection, const HostKeyCheck &check,
                                    const SequenceTexts &texts, const SshLimits &limits,
                                    const CancelSignal &cancel) {
    TransportStep step = TransportStep::Done;
    bool reset_before_sending = false;
    // Both attempts write to the same step and flag, so the outcome describes the last one. The
    // second starts again from name resolution, and its own reset is not followed by a third.
    Result<SshConnection> ssh =
        run_transport_steps(connection, check, texts, limits, cancel, step, reset_before_sending);
    // One more try, in its turn again, for a connection that a busy server dropped at once.
    if (!ssh.has_value() && reset_before_sending && !cancel.cancelled())
        ssh = run_transport_steps(connection, check, texts, limits, cancel, step,
                                  reset_before_sending);
    return {std::move(ssh), step};
}

namespace {

int refuse_passphrase_prompt(const char *, char *, size_t, int, int, void *) {
    return SSH_ERROR;
}

Result<ssh_key> load_private_key(const std::string &path,
                                 const std::optional<std::string> &passphrase) {
    // Must be in place before the import, since the loader's reason is read back from it
    // afterwards. If nothing was caught, the return code picks a general text, SSH_EOF standing
    // for a file that could not be read. On success the caller owns the key and frees it.
    LibsshWarningScope warnings;
    ssh_key key = nullptr;
    // A refusing prompt keeps the crypto library from asking on a terminal for a passphrase.
    int rc = ssh_pki_import_privkey_file(path.c_str(), passphrase ? passphrase->c_str() : nullptr,
                                         refuse_passphrase_prompt, nullptr, &key);
    if (rc == SSH_OK)
        return key;
    std::string reason = warnings.last();
    if (reason.empty())
        reason = rc == SSH_EOF ? "无法读取私钥文件" : "私钥格式无法识别或无法解密";
    return error(private_key_load_error(path, reason, passphrase.has_value()));
}

std::optional<int> drive_auth(ssh_session session, const std::function<int()> &call,
                              const CancelSignal &cancel) {
    // No deadline is passed: a login waits for the server's answer until it comes or the user
    // cancels. The call is repeated while it returns SSH_AUTH_AGAIN, so what it refers to must
    // stay alive until then.
    return drive_ssh_call(session, call, SSH_AUTH_AGAIN, std::nullopt, cancel);
}

Result<void> authenticate_password(ssh_session session, const Connection &connection,
                                   SecretStore &secrets, const CancelSignal &cancel) {
    std::optional<std::string> password =
        TRY(read_saved_secret(secrets, connection.id, k_secret_password));
    if (!password)
        return error(std::string(t::k_no_password));
    std::optional<int> rc = drive_auth(
        session, [&] { return ssh_userauth_password(session, nullptr, password->c_str()); },
        cancel);
    if (!rc)
        return error(std::string(t::k_disconnected));
    if (*rc == SSH_AUTH_SUCCESS)
        return {};
    if (*rc == SSH_AUTH_ERROR)
        return error(vaxel::fill(t::k_password_request_failed, describe_ssh_error(session)));
    // Every remaining code ends here, including partial success, where the server accepts the
    // password but asks for another method as well.
    return error(std::string(t::k_password_refused));
}

Result<void> authenticate_key(ssh_session session, const Connection &connection,
                              SecretStore &secrets, const CancelSignal &cancel) {
    std::string trimmed = trim(connection.key_path.value_or(""));
    if (trimmed.empty())
        return error(std::string(t::k_no_key_path));
    std::string path = expand_home_path(trimmed);
    std::error_code ignored;
    // The error_code overload keeps an unreadable folder from throwing; such a path is reported as
    // not found, like a directory or a missing file.
    if (!std::filesystem::is_regular_file(path, ignored))
        return error(vaxel::fill(t::k_key_not_found, path));
    std::optional<std::string> passphrase =
        TRY(read_saved_secret(secrets, connection.id, k_secret_passphrase));
    ssh_key key = TRY(load_private_key(path, passphrase));
    // libssh picks the RSA signature hash from the server's server-sig-algs itself.
    std::optional<int> rc = drive_auth(
        session, [&] { return ssh_userauth_publickey(session, nullptr, key); }, cancel);
    // Freed ahead of the result checks so that cancel, refusal and success all release it.
    ssh_key_free(key);
    if (!rc)
        return error(std::string(t::k_disconnected));
    if (*rc == SSH_AUTH_SUCCESS)
        return {};
    if (*rc == SSH_AUTH_ERROR)
        return error(vaxel::fill(t::k_pubkey_request_failed, describe_ssh_error(session)));
    return error(std::string(t::k_pubkey_refused));
}

} // namespace

Result<void> authenticate_connection(SshConnection &ssh, const Connection &connection,
                                     SecretStore &secrets, const CancelSignal &cancel) {
    Result<void> done = connection.auth_type == AuthType::Password
                            ? authenticate_password(ssh.get(), connection, secrets, cancel)
                            : authenticate_key(ssh.get(), connection, secrets, cancel);
    // Reached on failure as well, because the TRY returns inside the two helpers leave only the
    // helper.
    ssh.end_startup_turn(); // the server no longer counts it as a start-up
    return done;
}

} // namespace vaxel
