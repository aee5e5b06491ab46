// The stored records of the saved data: connections, folders and confirmed host keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

} // namespace vaxel
