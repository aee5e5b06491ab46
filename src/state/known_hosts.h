// Confirmed server host keys, by `known_host_key`; the map is AppState::known_hosts and the
// file known_hosts.json. Entries are never removed at run time.
#pragma once

#include "state/app_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

using KnownHostMap = RandomMap<KnownHost>;

// Trimmed, '[' at the start and ']' at the end removed, ASCII letters lower-cased; "[h]:port"
// for a port other than 22.
std::string known_host_key(std::string_view host, std::uint16_t port);

// Inserts, or replaces the value under an existing key.
void insert_known_host(KnownHostMap &map, const std::string &key, KnownHost host);

// A copy of the whole map, taken under the known_hosts lock.
KnownHostMap clone_known_hosts(AppState &state);

// A copy of one entry, taken under the lock.
std::optional<KnownHost> find_known_host(AppState &state, std::string_view key);

Result<void> write_known_hosts_file(const KnownHostMap &map);

// Inserts the entry and writes the file from a copy taken under the file's write lock, so of
// two concurrent acceptances neither key is lost. A failed write keeps the insertion.
Result<void> store_known_host(AppState &state, const std::string &key, KnownHost host);

// Parses the file's JSON: members in order, a later duplicate name replacing the earlier.
Result<KnownHostMap> known_hosts_from_json(const Json &value);
Json known_hosts_to_json(const KnownHostMap &map);

} // namespace vaxel
