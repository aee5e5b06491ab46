#include "state/connections.h"

#include "state/data_files.h"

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

Result<void> write_connections_file(const std::vector<Connection> &list) {
    return write_data_file(DataFile::Connections, connections_to_json(list));
}

Result<void> persist_connections(AppState &state) {
    return with_data_file_lock(DataFile::Connections, [&]() -> Result<void> {
        auto copy = state.connections.with([](const std::vector<Connection> &l) { return l; });
        return write_connections_file(copy);
    });
}

} // namespace vaxel
