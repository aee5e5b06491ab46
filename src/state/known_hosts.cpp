#include "state/known_hosts.h"

#include "base/format.h"
#include "base/text.h"
#include "state/data_files.h"

namespace vaxel {

std::string known_host_key(std::string_view host, std::uint16_t port) {
    std::string_view text = trim_view(host);
    while (!text.empty() && text.front() == '[')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ']')
        text.remove_suffix(1);
    std::string bare = ascii_lower(text);
    if (port == 22)
        return bare;
    return "[" + bare + "]:" + std::to_string(port);
}

void insert_known_host(KnownHostMap &map, const std::string &key, KnownHost host) {
    map.insert_or_assign(key, std::move(host));
}

KnownHostMap clone_known_hosts(AppState &state) {
    return state.known_hosts.with([](const KnownHostMap &map) { return map; });
}

std::optional<KnownHost> find_known_host(AppState &state, std::string_view key) {
    return state.known_hosts.with([&](const KnownHostMap &map) {
        auto it = map.find(std::string(key));
        return it == map.end() ? std::optional<KnownHost>() : std::optional<KnownHost>(it->second);
    });
}

Json known_hosts_to_json(const KnownHostMap &map) {
    Json out = Json::object();
    for (const auto &[key, host] : map)
        out[key] = known_host_to_json(host);
    return out;
}

Result<KnownHostMap> known_hosts_from_json(const Json &value) {
    if (!value.is_object())
        return error("invalid type: expected an object");
    KnownHostMap map;
    for (const auto &[key, record] : value.items()) {
        auto host = known_host_from_json(record);
        if (!host.has_value())
            return error(fill("entry \"{}\": {}", key, host.error().message));
        insert_known_host(map, key, host.release_value());
    }
    return map;
}

Result<void> write_known_hosts_file(const KnownHostMap &map) {
    return DataFile::KnownHosts.write(known_hosts_to_json(map));
}

Result<void> store_known_host(AppState &state, const std::string &key, KnownHost host) {
    return DataFile::KnownHosts.with_lock([&]() -> Result<void> {
        auto copy = state.known_hosts.with([&](KnownHostMap &map) {
            insert_known_host(map, key, std::move(host));
            return map;
        });
        return write_known_hosts_file(copy);
    });
}

} // namespace vaxel
