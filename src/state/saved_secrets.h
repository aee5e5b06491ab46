// The three secret operations every Part uses, over the SecretStore of the call. Secrets are
// passed and returned byte for byte (never trimmed). Scopes and kinds in use:
//   <connection id>:password, <connection id>:passphrase, vaxel-ssh-ai:api-key,
//   vaxel-ssh-auto-backup:system-key
#pragma once

#include "state/secret_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

inline constexpr std::string_view k_secret_password = "password";
inline constexpr std::string_view k_secret_passphrase = "passphrase";

// No secret (nullopt) when the entry does not exist; an error text otherwise.
Result<std::optional<std::string>> read_saved_secret(SecretStore &store, std::string_view scope,
                                                     std::string_view kind);
Result<void> write_saved_secret(SecretStore &store, std::string_view scope, std::string_view kind,
                                std::string_view secret);
// Never fails towards the caller: a missing entry is ignored, other failures are logged.
void delete_saved_secret(SecretStore &store, std::string_view scope, std::string_view kind);

} // namespace vaxel
