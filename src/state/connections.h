// Saved connections: lookup helpers for other subsystems and the writer of connections.json.
// The list lives in AppState::connections, in file order.
#pragma once

#include "state/app_state.h"

#include <optional>
#include <string_view>
#include <vector>

namespace vaxel {

// An independent deep copy of one record.
Connection clone_connection(const Connection &connection);

// Looks a connection up by exact id under the lock and returns a copy (the lock is released
// before this returns).
std::optional<Connection> find_connection(AppState &state, std::string_view id);

// What save_connection refuses in a record's texts, also refused in every record an import
// brings in: an id that names no secret-store entry (see secret_address_refusal), and a NUL in
// the host, the user name or the key path, which the system reads only up to the NUL.
bool is_storable_connection_id(std::string_view id);
bool holds_refused_connection_text(const Connection &connection);

// Writes the list as connections.json.
Result<void> write_connections_file(const std::vector<Connection> &list);

} // namespace vaxel
