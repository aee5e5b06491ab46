// The encrypted backup file: a plain JSON envelope (algorithm names, salt, nonce, ciphertext)
// around a compact JSON payload (connections with their secrets, folders, known hosts). The
// password is stretched with PBKDF2-HMAC-SHA256 and the payload sealed with AES-256-GCM.
#pragma once

#include "base/json.h"
#include "base/result.h"
#include "state/known_hosts.h"
#include "state/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

inline constexpr std::string_view k_backup_format = "vaxel-ssh-backup";
inline constexpr std::uint32_t k_backup_version = 1;
inline constexpr std::string_view k_backup_kdf = "PBKDF2-HMAC-SHA256";
inline constexpr std::string_view k_backup_cipher = "AES-256-GCM";
inline constexpr std::uint32_t k_backup_iterations = 600000;
inline constexpr std::uint32_t k_backup_min_iterations = 100000;
inline constexpr std::uint32_t k_backup_max_iterations = 5000000;
inline constexpr std::uint32_t k_backup_schema = 1;
inline constexpr std::string_view k_app_version = "0.9.2";

struct BackupEnvelope {
    std::string format;
    std::uint32_t version = 0;
    std::string kdf;
    std::uint32_t iterations = 0;
    std::string cipher;
    std::string salt;       // base64
    std::string nonce;      // base64
    std::string ciphertext; // base64 of the encrypted payload and its 16-byte tag
};

struct BackupConnection {
    Connection connection;
    std::optional<std::string> password;
    std::optional<std::string> passphrase;
};

struct BackupPayload {
    std::uint32_t schema = k_backup_schema;
    std::uint64_t exported_at = 0;
    std::string app_version;
    bool includes_secrets = false;
    std::vector<BackupConnection> connections;
    std::vector<Folder> folders;
    KnownHostMap known_hosts;
};

// Plaintext that overwrites its whole allocation with zeros when it goes away.
class WipedBytes {
public:
    WipedBytes() = default;
    explicit WipedBytes(std::string bytes) : m_bytes(std::move(bytes)) {}
    WipedBytes(const WipedBytes &) = delete;
    WipedBytes &operator=(const WipedBytes &) = delete;
    WipedBytes(WipedBytes &&other) noexcept : m_bytes(std::move(other.m_bytes)) { other.wipe(); }
    WipedBytes &operator=(WipedBytes &&other) noexcept;
    ~WipedBytes() { wipe(); }

    std::string_view view() const { return m_bytes; }
    std::string &bytes() { return m_bytes; }
    void wipe();

private:
    std::string m_bytes;
};

// Overwrites the whole allocation of a text that held a secret.
void wipe_text(std::string &text);

// Seals the payload bytes under the password with a fresh salt and nonce.
Result<BackupEnvelope> seal_backup_payload(std::string_view payload, std::string_view password);

// The envelope checks in their fixed order, then the key derivation and the tag check.
Result<WipedBytes> open_backup_envelope(const BackupEnvelope &envelope, std::string_view password);

// The pretty two-space JSON text of the envelope, keys in their fixed order.
Result<std::string> write_backup_envelope(const BackupEnvelope &envelope);
// Reads the envelope from the file's text. Every JSON or shape error is the same failure (its
// detail is not shown); nesting is limited so a hostile file cannot exhaust the stack.
Result<BackupEnvelope> read_backup_envelope(std::string_view text);

// The compact payload text, keys in their fixed order.
Result<std::string> write_backup_payload(const BackupPayload &payload);
Result<BackupPayload> read_backup_payload(std::string_view plaintext);
Result<BackupConnection> read_backup_connection(const Json &value);
Json backup_connection_to_json(const BackupConnection &entry);

// Standard base64 in its one canonical form: padded, no whitespace, unused bits zero.
std::optional<std::vector<std::uint8_t>> decode_base64_canonical(std::string_view text);

} // namespace vaxel
