// SshClientSettings: the fixed client algorithm lists and re-key limits, applied through
// libssh's options to every connection. libssh reads no configuration or known-hosts file.
#pragma once

#include "base/result.h"

#include <libssh/libssh.h>

#include <cstdint>
#include <string_view>

namespace vaxel {

struct SshClientSettings {
    // Names libssh does not implement (diffie-hellman-group17/15) are dropped by libssh; it adds
    // the extension-negotiation and strict key-exchange markers itself.
    static constexpr std::string_view key_exchange =
        "curve25519-sha256,curve25519-sha256@libssh.org,diffie-hellman-group-exchange-sha256,"
        "diffie-hellman-group18-sha512,diffie-hellman-group16-sha512,"
        "diffie-hellman-group14-sha256";
    static constexpr std::string_view ciphers =
        "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr";
    static constexpr std::string_view macs =
        "hmac-sha2-512-etm@openssh.com,hmac-sha2-256-etm@openssh.com,hmac-sha2-512,hmac-sha2-256";
    static constexpr std::string_view compression = "none,zlib,zlib@openssh.com";
    static constexpr std::string_view host_keys =
        "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,rsa-sha2-512,"
        "rsa-sha2-256,ssh-rsa";
    static constexpr std::uint64_t rekey_bytes = 1ull << 30;
    static constexpr std::uint32_t rekey_seconds = 3600;
};

// Sets the settings, the peer's name and user, and keeps libssh away from ~/.ssh/config and
// every known-hosts file.
Result<void> apply_client_settings(ssh_session session, const char *host, unsigned port,
                                   const char *user);

} // namespace vaxel
