#include "state/saved_secrets.h"

namespace vaxel {

// The store implementations carry the texts; these are the names the callers use.
Result<std::optional<std::string>> read_saved_secret(SecretStore &store, std::string_view scope,
                                                     std::string_view kind) {
    return store.read(scope, kind);
}

Result<void> write_saved_secret(SecretStore &store, std::string_view scope, std::string_view kind,
                                std::string_view secret) {
    return store.write(scope, kind, secret);
}

void delete_saved_secret(SecretStore &store, std::string_view scope, std::string_view kind) {
    store.remove(scope, kind);
}

} // namespace vaxel
