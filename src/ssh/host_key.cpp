/*
 * Renders a server's host key as text and as a SHA-256 fingerprint, and decides whether it equals
 * the key saved for a host and port. The handshake calls the function that saved_host_key_check
 * builds; it looks up the saved entry, decodes it and compares the public parts, without writing
 * to the state itself. Where libssh cannot render a key, a LibsshWarningScope opened before the
 * call supplies the reason for the error text.
 */
#include "ssh/host_key.h"

#include "base/base64.h"
#include "base/format.h"
#include "base/text.h"
#include "ssh/libssh_warning.h"
#include "ssh/messages.h"
#include "state/known_hosts.h"

#include <memory>

namespace vaxel {

namespace t = ssh_text;

namespace {

struct KeyDeleter {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyDeleter>;

// "<algorithm> <base64>", a comment after it allowed.
KeyPtr decode_saved_key(std::string_view text) {
    std::string trimmed = trim(text);
    std::size_t space = trimmed.find_first_of(" \t");
    if (space == std::string::npos)
        return nullptr;
    std::string type = trimmed.substr(0, space);
    std::string rest = trim(std::string_view(trimmed).substr(space + 1));
    // Without a comment find_first_of gives npos and substr keeps the whole rest; from "AAAA
    // me@pc" the blob is "AAAA".
    std::string blob = rest.substr(0, rest.find_first_of(" \t"));
    ssh_key key = nullptr;
    enum ssh_keytypes_e key_type = ssh_key_type_from_name(type.c_str());
    if (key_type == SSH_KEYTYPE_UNKNOWN ||
        ssh_pki_import_pubkey_base64(blob.c_str(), key_type, &key) != SSH_OK)
        return nullptr;
    return KeyPtr(key);
}

std::string unreadable(const LibsshWarningScope &warnings, std::string_view fallback) {
    std::string reason = warnings.last();
    return vaxel::fill(t::k_host_key_unreadable, reason.empty() ? fallback : reason);
}

} // namespace

Result<std::string> public_key_text(ssh_key key) {
    LibsshWarningScope warnings;
    const char *type = ssh_key_type_to_char(ssh_key_type(key));
    if (!type)
        return error(unreadable(warnings, t::k_key_type_unknown));
    char *base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK || !base64)
        return error(unreadable(warnings, t::k_key_not_encodable));
    std::string text = std::string(type) + " " + base64;
    ssh_string_free_char(base64);
    return text;
}

Result<HostKeyFacts> host_key_facts(ssh_key key) {
    HostKeyFacts facts;
    facts.public_key = TRY(public_key_text(key));
    facts.algorithm = facts.public_key.substr(0, facts.public_key.find(' '));
    // The scope inside public_key_text has ended by now. This one starts with no kept warning, so
    // a failed hash cannot report an older reason.
    LibsshWarningScope warnings;
    unsigned char *hash = nullptr;
    size_t hash_length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hash_length) != 0)
        return error(unreadable(warnings, "SHA256"));
    std::string digest = encode_base64(std::span<const std::uint8_t>(hash, hash_length));
    ssh_clean_pubkey_hash(&hash);
    // The 32 bytes of a SHA-256 digest encode to 44 characters, the last one '='; without it 43
    // remain, the form OpenSSH shows.
    while (!digest.empty() && digest.back() == '=')
        digest.pop_back();
    facts.fingerprint = "SHA256:" + digest;
    return facts;
}

bool saved_key_matches(std::string_view saved_public_key, ssh_key server_key) {
    KeyPtr saved = decode_saved_key(saved_public_key);
    // A saved text that does not decode gives a null pointer and so counts as a mismatch, not as
    // an error of its own.
    return saved && ssh_key_cmp(saved.get(), server_key, SSH_KEY_CMP_PUBLIC) == 0;
}

Result<void> check_saved_host_key(AppState &state, std::string_view host, std::uint16_t port,
                                  ssh_key server_key, const SavedKeyTexts &texts) {
    // The text itself is dropped. The call comes first so that a key libssh cannot render fails
    // with that reason instead of as unconfirmed or mismatched.
    TRY(public_key_text(server_key));
    std::optional<KnownHost> saved = find_known_host(state, known_host_key(host, port));
    if (!saved)
        return error(std::string(texts.not_confirmed));
    if (!saved_key_matches(saved->public_key, server_key))
        return error(std::string(texts.mismatch));
    return {};
}

HostKeyCheck saved_host_key_check(AppState &state, std::string host, std::uint16_t port,
                                  SavedKeyTexts texts) {
    // The host is moved into the function, but the state is held by reference and the texts are
    // views, so both must outlive it. The deadline goes unused because nothing here waits for a
    // user.
    return [&state, host = std::move(host), port, texts](ssh_key key, SteadyClock::time_point) {
        return check_saved_host_key(state, host, port, key, texts);
    };
}

} // namespace vaxel
