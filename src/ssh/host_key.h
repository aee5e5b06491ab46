// The server's host key as every connection sees it: its facts, its OpenSSH text, and the rule
// for a key that must already be saved. Only the terminal asks about a new or changed key
// (terminal/host_key_prompt.h); the file service and the monitor accept only the saved one.
#pragma once

#include "ssh/connect_sequence.h"
#include "state/app_state.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vaxel {

struct HostKeyFacts {
    std::string fingerprint; // "SHA256:" and 43 characters of unpadded base64
    std::string algorithm;   // such as ssh-ed25519
    std::string public_key;  // "<algorithm> <base64>"
};

// The key as known_hosts.json keeps it: "<algorithm> <base64>", no comment. A key libssh cannot
// render fails with "无法读取服务器主机密钥：" and libssh's reason.
Result<std::string> public_key_text(ssh_key key);

Result<HostKeyFacts> host_key_facts(ssh_key key);

// The saved text read as a key equals the server's key; a comment or other spacing after the
// key in the saved text does not matter, an unreadable saved text never matches.
bool saved_key_matches(std::string_view saved_public_key, ssh_key server_key);

// The texts of a kind that accepts only a saved key.
struct SavedKeyTexts {
    std::string_view not_confirmed; // nothing saved for this host and port
    std::string_view mismatch;      // something else saved
};

// Accepts only the key saved for `host` and `port`; never prompts, emits or saves.
Result<void> check_saved_host_key(AppState &state, std::string_view host, std::uint16_t port,
                                  ssh_key server_key, const SavedKeyTexts &texts);

// check_saved_host_key as the handshake's key check.
HostKeyCheck saved_host_key_check(AppState &state, std::string host, std::uint16_t port,
                                  SavedKeyTexts texts);

} // namespace vaxel
