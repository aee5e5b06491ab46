/*
 * Converts a backup between its records, a JSON payload and an encrypted envelope, using
 * AES-256-GCM under a key that PBKDF2 derives from the password. Export runs write_backup_payload,
 * seal_backup_payload and write_backup_envelope; import runs read_backup_envelope,
 * open_backup_envelope and read_backup_payload. read_backup_envelope checks only that the members
 * exist with the right types, and open_backup_envelope judges their values before it decrypts.
 * Decrypted text, derived keys and the JSON copies of passwords are overwritten when their step
 * ends.
 */
#include "backup/backup_format.h"

#include "backup/messages.h"
#include "base/base64.h"
#include "base/format.h"
#include "base/json_io.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <limits>
#include <memory>

namespace vaxel {

namespace {

constexpr std::size_t k_salt_size = 16;
constexpr std::size_t k_nonce_size = 12;
constexpr std::size_t k_key_size = 32;
constexpr std::size_t k_tag_size = 16;
// Sealing writes 16-byte salts, but opening accepts any length from 8 to 128 bytes.
constexpr std::size_t k_min_salt = 8;
constexpr std::size_t k_max_salt = 128;
// The envelope is one flat object; anything nested deeper than this is not ours.
constexpr std::size_t k_envelope_max_depth = 8;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The derived key, overwritten with zeros however the operation ends.
struct DerivedKey {
    std::array<std::uint8_t, k_key_size> bytes{};
    ~DerivedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// The same password, salt and iteration count give the same 32-byte key, which is why the envelope
// carries the salt and the count in clear.
bool derive_key(std::string_view password, std::span<const std::uint8_t> salt,
                std::uint32_t iterations, DerivedKey &key) {
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()),
                             int(iterations), EVP_sha256(), int(key.bytes.size()),
                             key.bytes.data()) == 1;
}

// An absent member and one of the wrong type both give nullopt; callers report the two alike.
std::optional<std::string> string_member(const Json &object, std::string_view key) {
    const Json *v = json_member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::uint64_t> unsigned_member(const Json &object, std::string_view key,
                                             std::uint64_t max) {
    const Json *v = json_member(object, key);
    return v ? json_whole_number(*v, max) : std::nullopt;
}

// The secrets a JSON copy of the connections holds, overwritten before the copy goes away.
void wipe_secret_members(Json &connections) {
    if (!connections.is_array())
        return;
    for (auto &element : connections) {
        if (!element.is_object())
            continue;
        for (const char *key : {"password", "passphrase"}) {
            auto it = element.find(key);
            // get_ref reaches the string inside the JSON value itself; get would return a copy,
            // and wiping that would leave the original in memory.
            if (it != element.end() && it->is_string())
                wipe_text(it->get_ref<std::string &>());
        }
    }
}

CommandError payload_field(std::string_view key) {
    return error(fill("missing or invalid field `{}`", key));
}

} // namespace

// The old bytes are wiped before they are replaced. The source is wiped as well, because moving a
// short string copies its characters and can leave them behind. Without the self check, assigning
// an object to itself would erase it.
WipedBytes &WipedBytes::operator=(WipedBytes &&other) noexcept {
    if (this != &other) {
        wipe();
        m_bytes = std::move(other.m_bytes);
        other.wipe();
    }
    return *this;
}

void WipedBytes::wipe() {
    wipe_text(m_bytes);
}

// Growing to the capacity never reallocates, so the buffer being wiped is the one that held the
// secret. If 5 characters sit in a buffer that has room for 40, all 40 are zeroed. The text ends
// up empty and can be used again.
void wipe_text(std::string &text) {
    // The whole allocation, not only the used bytes: a shorter text may sit in a longer buffer.
    text.resize(text.capacity());
    // OPENSSL_cleanse is used because a compiler may drop an ordinary fill of memory that is not
    // read again.
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// For example, "AA==" and "AB==" both stand for one zero byte; only "AA==" is what encoding gives
// back, so "AB==" is refused.
std::optional<std::vector<std::uint8_t>> decode_base64_canonical(std::string_view text) {
    auto bytes = decode_base64(text);
    // Anything that does not encode back to the same text (stray bits in the last digit) is
    // a second spelling of the same bytes, and the file is not ours.
    if (!bytes || encode_base64(*bytes) != text)
        return std::nullopt;
    return bytes;
}

Result<BackupEnvelope> seal_backup_payload(std::string_view payload, std::string_view password) {
    std::array<std::uint8_t, k_salt_size> salt{};
    std::array<std::uint8_t, k_nonce_size> nonce{};
    // Salt and nonce are drawn anew on each call. GCM breaks down when a nonce repeats under one
    // key, and a new salt gives a new key even for an unchanged password.
    if (RAND_bytes(salt.data(), int(salt.size())) != 1)
        return error(backup_text::k_salt_random_failed);
    if (RAND_bytes(nonce.data(), int(nonce.size())) != 1)
        return error(backup_text::k_nonce_random_failed);

    DerivedKey key;
    if (!derive_key(password, salt, k_backup_iterations, key))
        return error(backup_text::k_encrypt_setup_failed);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The order matters: choose the cipher, set the nonce length, and only then hand over key and
    // nonce, since the nonce is read with the length set by then.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), nonce.data()) != 1)
        return error(backup_text::k_encrypt_setup_failed);

    // Encrypted in place in a fresh buffer, the tag appended after the ciphertext.
    std::vector<std::uint8_t> buffer(payload.begin(), payload.end());
    // A 100-byte payload gives a 116-byte buffer, which becomes 156 base64 characters.
    buffer.resize(payload.size() + k_tag_size);
    int written = 0, final_written = 0;
    // An empty payload skips the update and yields just the 16-byte tag. The tag exists only after
    // the final call, so it has to be fetched last.
    bool sealed = (payload.empty() || EVP_EncryptUpdate(ctx.get(), buffer.data(), &written,
                                                        buffer.data(), int(payload.size())) == 1) &&
                  EVP_EncryptFinal_ex(ctx.get(), buffer.data() + written, &final_written) == 1 &&
                  std::size_t(written + final_written) == payload.size() &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(k_tag_size),
                                      buffer.data() + payload.size()) == 1;
    if (!sealed) {
        // After a failure the buffer may still hold plaintext, and a vector does not wipe itself.
        // After success it holds only ciphertext and tag.
        OPENSSL_cleanse(buffer.data(), buffer.size());
        return error(backup_text::k_encrypt_failed);
    }

    BackupEnvelope envelope;
    envelope.format = std::string(k_backup_format);
    envelope.version = k_backup_version;
    envelope.kdf = std::string(k_backup_kdf);
    envelope.iterations = k_backup_iterations;
    envelope.cipher = std::string(k_backup_cipher);
    envelope.salt = encode_base64(salt);
    envelope.nonce = encode_base64(nonce);
    envelope.ciphertext = encode_base64(buffer);
    return envelope;
}

// The cheap checks come first, so a file of another kind or version gets its own message without
// the slow key derivation.
Result<WipedBytes> open_backup_envelope(const BackupEnvelope &envelope, std::string_view password) {
    if (envelope.format != k_backup_format)
        return error(backup_text::k_not_a_backup);
    if (envelope.version != k_backup_version)
        return error(backup_text::k_version_unsupported);
    if (envelope.kdf != k_backup_kdf || envelope.cipher != k_backup_cipher)
        return error(backup_text::k_algorithm_unsupported);
    // The count comes from the file and decides how long the derivation runs, so it is bounded
    // before any key is derived.
    if (envelope.iterations < k_backup_min_iterations ||
        envelope.iterations > k_backup_max_iterations)
        return error(backup_text::k_kdf_invalid);
    auto salt = decode_base64_canonical(envelope.salt);
    if (!salt)
        return error(backup_text::k_salt_format);
    if (salt->size() < k_min_salt || salt->size() > k_max_salt)
        return error(backup_text::k_salt_length);
    auto nonce = decode_base64_canonical(envelope.nonce);
    if (!nonce)
        return error(backup_text::k_nonce_format);
    if (nonce->size() != k_nonce_size)
        return error(backup_text::k_nonce_length);
    auto data = decode_base64_canonical(envelope.ciphertext);
    if (!data)
        return error(backup_text::k_data_format);
    // Exactly 16 bytes is a sealed empty payload and passes. This check also keeps the subtraction
    // that gives `body` from wrapping around.
    if (data->size() < k_tag_size)
        return error(backup_text::k_data_short);

    DerivedKey key;
    if (!derive_key(password, *salt, envelope.iterations, key))
        return error(backup_text::k_decrypt_setup_failed);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce->size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), nonce->data()) != 1)
        return error(backup_text::k_decrypt_setup_failed);

    std::size_t body = data->size() - k_tag_size;
    // Sized up front so that decryption writes straight into the buffer that wipes itself, with no
    // second plaintext copy.
    WipedBytes plain(std::string(body, '\0'));
    auto *out = reinterpret_cast<std::uint8_t *>(plain.bytes().data());
    int written = 0, final_written = 0;
    // The update already writes plaintext before anything is proven; only the final call compares
    // the tag, which must be set before it. Nothing may be returned unless the whole chain
    // succeeds. A wrong password and damaged data both fail here and cannot be told apart.
    bool opened =
        (body == 0 || EVP_DecryptUpdate(ctx.get(), out, &written, data->data(), int(body)) == 1) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(k_tag_size),
                            data->data() + body) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + written, &final_written) == 1 &&
        std::size_t(written + final_written) == body;
    if (!opened)
        return error(backup_text::k_tag_mismatch); // `plain` wipes what was decrypted
    return plain;
}

// Retention in the automatic backup recognises its files by their first bytes, so "format" must
// stay the first member and the indentation must stay as it is; otherwise expired files would no
// longer be deleted.
Result<std::string> write_backup_envelope(const BackupEnvelope &e) {
    Json value{{"format", e.format},         {"version", e.version},      {"kdf", e.kdf},
               {"iterations", e.iterations}, {"cipher", e.cipher},        {"salt", e.salt},
               {"nonce", e.nonce},           {"ciphertext", e.ciphertext}};
    return write_json_pretty(value);
}

Result<BackupEnvelope> read_backup_envelope(std::string_view text) {
    // Every parse failure, a repeated top-level member included, ends in the same "not a backup"
    // answer, so the parser's detail is dropped.
    auto parsed = parse_json_strict(text, TopLevelDuplicates::Refuse, k_envelope_max_depth);
    if (!parsed.has_value() || !parsed.value().is_object())
        return error(backup_text::k_not_a_backup);
    const Json &v = parsed.value();
    constexpr auto u32 = std::numeric_limits<std::uint32_t>::max();
    auto format = string_member(v, "format");
    auto version = unsigned_member(v, "version", u32);
    auto kdf = string_member(v, "kdf");
    auto iterations = unsigned_member(v, "iterations", u32);
    auto cipher = string_member(v, "cipher");
    auto salt = string_member(v, "salt");
    auto nonce = string_member(v, "nonce");
    auto ciphertext = string_member(v, "ciphertext");
    // All eight members are required. Both numbers were read with the 32-bit maximum as limit, so
    // the casts below lose nothing.
    if (!format || !version || !kdf || !iterations || !cipher || !salt || !nonce || !ciphertext)
        return error(backup_text::k_not_a_backup);
    return BackupEnvelope{std::move(*format),         std::uint32_t(*version), std::move(*kdf),
                          std::uint32_t(*iterations), std::move(*cipher),      std::move(*salt),
                          std::move(*nonce),          std::move(*ciphertext)};
}

// A secret that is not there is written as null, so both members are in every exported connection.
Json backup_connection_to_json(const BackupConnection &entry) {
    Json value = connection_to_json(entry.connection);
    value["password"] = entry.password ? Json(*entry.password) : Json(nullptr);
    value["passphrase"] = entry.passphrase ? Json(*entry.passphrase) : Json(nullptr);
    return value;
}

Result<BackupConnection> read_backup_connection(const Json &value) {
    BackupConnection entry;
    entry.connection = TRY(connection_from_json(value));
    for (auto [key, slot] :
         {std::pair{"password", &entry.password}, std::pair{"passphrase", &entry.passphrase}}) {
        // Absent and null both leave the slot unset; an empty string is kept as a secret that is
        // set.
        const Json *v = json_member(value, key);
        if (!v || v->is_null())
            continue;
        if (!v->is_string())
            return error(fill("invalid type for `{}`: expected a string or null", key));
        *slot = v->get<std::string>();
    }
    return entry;
}

// The returned text holds any exported passwords in clear, so wiping it is up to the caller.
Result<std::string> write_backup_payload(const BackupPayload &payload) {
    Json connections = Json::array();
    for (const auto &c : payload.connections)
        connections.push_back(backup_connection_to_json(c));
    Json value{{"schema", payload.schema},
               {"exportedAt", payload.exported_at},
               {"appVersion", payload.app_version},
               {"includesSecrets", payload.includes_secrets},
               {"connections", std::move(connections)},
               {"folders", folders_to_json(payload.folders)},
               {"knownHosts", known_hosts_to_json(payload.known_hosts)}};
    Result<std::string> text = error("");
    // Strict dumping throws on text that is not UTF-8. It is caught here so that the wipe below
    // still runs and the caller gets an ordinary error.
    try {
        text = value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception &e) {
        text = error(std::string(e.what()));
    }
    // The array was moved into `value`, so this is the JSON copy to wipe, whether or not the dump
    // worked.
    wipe_secret_members(value["connections"]);
    return text;
}

Result<BackupPayload> read_backup_payload(std::string_view plaintext) {
    auto parsed = parse_json_strict(plaintext);
    if (!parsed.has_value())
        return parsed.release_error();
    Json v = parsed.release_value();
    // Runs on every return from here on, early TRY exits included, so a bad later field does not
    // leave passwords in the parsed JSON. Being declared after `v`, it is destroyed first, while
    // `v` still exists.
    struct Wiper {
        Json &value;
        ~Wiper() {
            // The contains check matters because operator[] on an object inserts a missing key.
            if (value.is_object() && value.contains("connections"))
                wipe_secret_members(value["connections"]);
        }
    } wiper{v};
    if (!v.is_object())
        return error("invalid type: expected an object");
    BackupPayload payload;
    // Only the type and range are checked here; the number is passed on in the payload without
    // deciding whether that schema is supported.
    auto schema = unsigned_member(v, "schema", std::numeric_limits<std::uint32_t>::max());
    if (!schema)
        return payload_field("schema");
    payload.schema = std::uint32_t(*schema);
    auto exported = unsigned_member(v, "exportedAt", std::numeric_limits<std::uint64_t>::max());
    if (!exported)
        return payload_field("exportedAt");
    payload.exported_at = *exported;
    auto version = string_member(v, "appVersion");
    if (!version)
        return payload_field("appVersion");
    payload.app_version = std::move(*version);
    const Json *secrets = json_member(v, "includesSecrets");
    if (!secrets || !secrets->is_boolean())
        return payload_field("includesSecrets");
    payload.includes_secrets = secrets->get<bool>();

    const Json *connections = json_member(v, "connections");
    if (!connections || !connections->is_array())
        return payload_field("connections");
    // One unreadable connection fails the whole payload, so the caller never gets a partial list.
    for (const auto &element : *connections)
        payload.connections.push_back(TRY(read_backup_connection(element)));
    // This and "knownHosts" are checked here only for presence; their own readers judge the shape.
    const Json *folders = json_member(v, "folders");
    if (!folders)
        return payload_field("folders");
    payload.folders = TRY(folders_from_json(*folders));
    const Json *hosts = json_member(v, "knownHosts");
    if (!hosts)
        return payload_field("knownHosts");
    payload.known_hosts = TRY(known_hosts_from_json(*hosts));
    return payload;
}

} // namespace vaxel
