// The decrypted content of a backup file, for tests that seal their own.
#pragma once

#include "base/json.h"

namespace vaxel {

inline Json backup_payload(Json connections, Json folders = Json::array(),
                           Json known_hosts = Json::object()) {
    return Json{{"schema", 1},
                {"exportedAt", 1},
                {"appVersion", "0.9.2"},
                {"includesSecrets", true},
                {"connections", std::move(connections)},
                {"folders", std::move(folders)},
                {"knownHosts", std::move(known_hosts)}};
}

} // namespace vaxel
