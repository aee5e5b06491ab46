/*
 * Turns the fixed client settings and the caller's host, port and user into libssh options, one
 * call after another. The first option libssh refuses ends the sequence with an error that names
 * it, and the options set before it stay on the session. Values travel as untyped pointers, so
 * each variable must have exactly the type libssh reads for its option.
 */
#include "ssh/ssh_settings.h"

#include <string>

namespace vaxel {

namespace {

Result<void> set_option(ssh_session session, ssh_options_e option, const void *value,
                        std::string_view name) {
    if (ssh_options_set(session, option, value) != SSH_OK)
        return error("SSH 协议错误：无法设置 " + std::string(name) + "：" + ssh_get_error(session));
    return {};
}

Result<void> set_text(ssh_session session, ssh_options_e option, std::string_view value,
                      std::string_view name) {
    // A string_view need not end in a zero byte, but libssh reads a C string; it keeps its own
    // copy, so this one may go after the call.
    std::string text(value);
    return set_option(session, option, text.c_str(), name);
}

} // namespace

Result<void> apply_client_settings(ssh_session session, const char *host, unsigned port,
                                   const char *user) {
    using S = SshClientSettings;
    int no = 0;
    TRY(set_option(session, SSH_OPTIONS_PROCESS_CONFIG, &no, "config"));
    TRY(set_option(session, SSH_OPTIONS_HOST, host, "host"));
    TRY(set_option(session, SSH_OPTIONS_PORT, &port, "port"));
    TRY(set_option(session, SSH_OPTIONS_USER, user, "user"));
    TRY(set_option(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null", "known hosts"));
    TRY(set_option(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null", "known hosts"));
    TRY(set_text(session, SSH_OPTIONS_KEY_EXCHANGE, S::key_exchange, "kex"));
    TRY(set_text(session, SSH_OPTIONS_CIPHERS_C_S, S::ciphers, "ciphers"));
    TRY(set_text(session, SSH_OPTIONS_CIPHERS_S_C, S::ciphers, "ciphers"));
    TRY(set_text(session, SSH_OPTIONS_HMAC_C_S, S::macs, "macs"));
    TRY(set_text(session, SSH_OPTIONS_HMAC_S_C, S::macs, "macs"));
    TRY(set_text(session, SSH_OPTIONS_COMPRESSION_C_S, S::compression, "compression"));
    TRY(set_text(session, SSH_OPTIONS_COMPRESSION_S_C, S::compression, "compression"));
    TRY(set_text(session, SSH_OPTIONS_HOSTKEYS, S::host_keys, "host keys"));
    // 1ull << 30 is 1,073,741,824 bytes, so keys are renewed after 1 GiB at the latest.
    std::uint64_t bytes = S::rekey_bytes;
    TRY(set_option(session, SSH_OPTIONS_REKEY_DATA, &bytes, "rekey"));
    std::uint32_t seconds = S::rekey_seconds;
    TRY(set_option(session, SSH_OPTIONS_REKEY_TIME, &seconds, "rekey"));
    return {};
}

} // namespace vaxel
