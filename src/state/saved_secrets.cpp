#include "state/saved_secrets.h"

#include "base/format.h"
#include "state/messages.h"

namespace vaxel {

std::optional<std::string_view> secret_address_refusal(std::string_view scope,
                                                       std::string_view kind) {
    auto unfit = [](std::string_view part) {
        return part.empty() || part.find('\0') != std::string_view::npos ||
               part.find(':') != std::string_view::npos;
    };
    if (unfit(scope) || unfit(kind))
        return "a scope or kind that is empty or holds a NUL or \":\" names no entry";
    if ((scope == k_ai_key_scope && kind != k_ai_key_kind) ||
        (scope == k_auto_backup_key_scope && kind != k_auto_backup_key_kind))
        return "this scope belongs to the store's own entries";
    return std::nullopt;
}

// The store implementations carry the texts; these are the names the callers use. The address
// is checked here too, so a store of a test refuses what the real one refuses.
Result<std::optional<std::string>> read_saved_secret(SecretStore &store, std::string_view scope,
                                                     std::string_view kind) {
    if (auto refused = secret_address_refusal(scope, kind))
        return error(fill(state_text::k_store_unreachable, *refused));
    return store.read(scope, kind);
}

Result<void> write_saved_secret(SecretStore &store, std::string_view scope, std::string_view kind,
                                std::string_view secret) {
    if (auto refused = secret_address_refusal(scope, kind))
        return error(fill(state_text::k_store_unreachable, *refused));
    return store.write(scope, kind, secret);
}

void delete_saved_secret(SecretStore &store, std::string_view scope, std::string_view kind) {
    if (secret_address_refusal(scope, kind))
        return;
    store.remove(scope, kind);
}

} // namespace vaxel
