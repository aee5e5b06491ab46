// The secret store: every secret of the system lives here, never in a file or a command result.
// An entry is addressed by the service "vod.ezuvodez.avoriru" and the account "<scope>:<kind>".
#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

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
