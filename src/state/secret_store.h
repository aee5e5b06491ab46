// The secret store: every secret of the system lives here, never in a file or a command result.
// An entry is addressed by the service "vod.ezuvodez.avoriru" and the account "<scope>:<kind>".
#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

// The store's own entries. Their scopes are no connection's, so no record can name them.
inline constexpr std::string_view k_ai_key_scope = "vaxel-ssh-ai";
inline constexpr std::string_view k_ai_key_kind = "api-key";
inline constexpr std::string_view k_auto_backup_key_scope = "vaxel-ssh-auto-backup";
inline constexpr std::string_view k_auto_backup_key_kind = "system-key";

// Why (scope, kind) names no entry, or nullopt when it names exactly one. The store reads the
// account "<scope>:<kind>" up to a NUL, and a ":" in either part would let one pair spell
// another's account; a store-owned scope goes only with its own kind. Every store refuses
// such a pair: a read or a write fails with "无法访问系统凭据存储：{}", a delete does nothing.
std::optional<std::string_view> secret_address_refusal(std::string_view scope,
                                                       std::string_view kind);

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // A missing entry is no secret, not an error.
    virtual Result<std::optional<std::string>> read(std::string_view scope,
                                                    std::string_view kind) = 0;
    virtual Result<void> write(std::string_view scope, std::string_view kind,
                               std::string_view secret) = 0;
    // Never fails towards the caller: a missing entry is ignored, other failures are logged.
    virtual void remove(std::string_view scope, std::string_view kind) = 0;
};

} // namespace vaxel
