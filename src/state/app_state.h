// AppState: the back end's one shared in-memory state. Each member has its own lock; code locks
// one member, copies or changes what it needs and unlocks before any wait, network step or file
// write. No code holds two members at once.
#pragma once

#include "state/guarded.h"
#include "state/random_hash.h"
#include "state/records.h"
#include "state/session_handle.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vaxel {

// The one-shot answer of an open host-key prompt: called at most once, with the user's choice.
// False when its waiter had already ended (expired or abandoned) and the answer went nowhere.
using HostKeyAnswer = std::function<bool(bool accept)>;

template <typename V> using RandomMap = std::unordered_map<std::string, V, RandomHash>;

struct AppState {
    Guarded<std::vector<Connection>> connections;
    Guarded<std::vector<Folder>> folders;
    Guarded<RandomMap<KnownHost>> known_hosts;
    Guarded<RandomMap<HostKeyAnswer>> pending_host_keys;
    Guarded<RandomMap<SessionHandle>> sessions;
};

} // namespace vaxel
