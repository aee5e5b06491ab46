#include "state/connections.h"

#include "state/data_files.h"
#include "state/saved_secrets.h"

namespace vaxel {

Connection clone_connection(const Connection &connection) {
    return connection;
}

std::optional<Connection> find_connection(AppState &state, std::string_view id) {
    return state.connections.with([&](const std::vector<Connection> &list) {
        const Connection *found = find_by_id(list, id);
        return found ? std::optional<Connection>(clone_connection(*found)) : std::nullopt;
    });
}

bool is_storable_connection_id(std::string_view id) {
    // Both kinds of a connection share the scope; a kind of its own cannot be refused.
    return !secret_address_refusal(id, k_secret_password);
}

bool holds_refused_connection_text(const Connection &c) {
    auto nul = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
    return !is_storable_connection_id(c.id) || nul(c.host) || nul(c.username) ||
           (c.key_path && nul(*c.key_path));
}

Result<void> write_connections_file(const std::vector<Connection> &list) {
    return DataFile::Connections.write(connections_to_json(list));
}

} // namespace vaxel
