// The stored records of the saved data: connections, folders and confirmed host keys, and
// their JSON form (keys in declaration order, as every data file and backup writes them).
#pragma once

#include "base/json.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

enum class AuthType { Password, Key };

struct Connection {
    std::string id;
    std::string name;
    std::string host;
    std::uint16_t port = 22;
    std::string username;
    AuthType auth_type = AuthType::Password;
    std::optional<std::string> key_path;
    std::optional<std::string> folder_id;
    bool has_password = false;
    bool has_passphrase = false;
    std::uint64_t created_at = 0;
    std::uint64_t updated_at = 0;
};

struct Folder {
    std::string id;
    std::string name;
    std::string color;
    std::uint64_t created_at = 0;
    std::uint64_t updated_at = 0;
};

struct KnownHost {
    std::string host;
    std::uint16_t port = 22;
    std::string algorithm;
    std::string fingerprint;
    std::string public_key;
    std::uint64_t added_at = 0;
};

std::string_view auth_type_text(AuthType type); // "password" | "key"
std::optional<AuthType> parse_auth_type(std::string_view text);

Json connection_to_json(const Connection &connection);
Json folder_to_json(const Folder &folder);
Json known_host_to_json(const KnownHost &host);
Json connections_to_json(const std::vector<Connection> &list);
Json folders_to_json(const std::vector<Folder> &list);

// The strict record readers: required keys must be there with the right JSON type, optional
// ones may be missing, unknown keys are ignored. The error text names what is wrong.
Result<Connection> connection_from_json(const Json &value);
Result<Folder> folder_from_json(const Json &value);
Result<KnownHost> known_host_from_json(const Json &value);
Result<std::vector<Connection>> connections_from_json(const Json &value);
Result<std::vector<Folder>> folders_from_json(const Json &value);

// The record with this id (exact bytes), or null.
template <typename Record> Record *find_by_id(std::vector<Record> &list, std::string_view id) {
    for (auto &record : list) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}
template <typename Record>
const Record *find_by_id(const std::vector<Record> &list, std::string_view id) {
    return find_by_id(const_cast<std::vector<Record> &>(list), id);
}

// Replaces the record with the same id in place, or appends it.
template <typename Record> void upsert_by_id(std::vector<Record> &list, const Record &record) {
    if (Record *found = find_by_id(list, record.id))
        *found = record;
    else
        list.push_back(record);
}

// Removes the record with this id (exact bytes); false when there is none.
template <typename Record> bool erase_by_id(std::vector<Record> &list, std::string_view id) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace vaxel
