#include "state/records.h"

#include "base/format.h"

#include <limits>

namespace vaxel {

std::string_view auth_type_text(AuthType type) {
    return type == AuthType::Key ? "key" : "password";
}

std::optional<AuthType> parse_auth_type(std::string_view text) {
    if (text == "password")
        return AuthType::Password;
    if (text == "key")
        return AuthType::Key;
    return std::nullopt;
}

namespace {

Json optional_text_json(const std::optional<std::string> &value) {
    return value ? Json(*value) : Json(nullptr);
}

// Reads the fields of one JSON object with the rules every record shares.
class FieldReader {
public:
    explicit FieldReader(const Json &object) : m_object(object) {}

    Result<std::string> text(std::string_view key) const {
        const Json *v = find(key);
        if (!v)
            return missing(key);
        if (!v->is_string())
            return wrong(key, "a string");
        return v->get<std::string>();
    }
    Result<std::optional<std::string>> optional_text(std::string_view key) const {
        const Json *v = find(key);
        if (!v || v->is_null())
            return std::optional<std::string>{};
        if (!v->is_string())
            return wrong(key, "a string or null");
        return std::optional<std::string>(v->get<std::string>());
    }
    Result<bool> flag(std::string_view key) const {
        const Json *v = find(key);
        if (!v)
            return false;
        if (!v->is_boolean())
            return wrong(key, "a boolean");
        return v->get<bool>();
    }
    Result<std::uint64_t> number(std::string_view key, bool required, std::uint64_t max) const {
        const Json *v = find(key);
        if (!v) {
            if (required)
                return missing(key);
            return std::uint64_t(0);
        }
        if (v->is_number_unsigned() && v->get<std::uint64_t>() <= max)
            return v->get<std::uint64_t>();
        if (v->is_number_integer() && v->get<std::int64_t>() >= 0 &&
            std::uint64_t(v->get<std::int64_t>()) <= max)
            return std::uint64_t(v->get<std::int64_t>());
        return wrong(key, max == 65535 ? "an integer 0 to 65535" : "an unsigned integer");
    }
    Result<std::uint16_t> port() const {
        auto n = TRY(number("port", true, 65535));
        return std::uint16_t(n);
    }
    Result<std::uint64_t> time(std::string_view key) const {
        return number(key, false, std::numeric_limits<std::uint64_t>::max());
    }

private:
    const Json *find(std::string_view key) const {
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }
    static CommandError missing(std::string_view key) {
        return error(fill("missing field `{}`", key));
    }
    static CommandError wrong(std::string_view key, std::string_view expected) {
        return error(fill("invalid type for `{}`: expected {}", key, expected));
    }
    const Json &m_object;
};

CommandError not_object() {
    return error("invalid type: expected an object");
}

template <typename T, typename F>
Result<std::vector<T>> list_from_json(const Json &value, F &&read_one) {
    if (!value.is_array())
        return error("invalid type: expected an array");
    std::vector<T> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto record = read_one(value[i]);
        if (!record.has_value())
            return error(fill("element {}: {}", std::to_string(i), record.error().message));
        out.push_back(record.release_value());
    }
    return out;
}

} // namespace

Json connection_to_json(const Connection &c) {
    return Json{{"id", c.id},
                {"name", c.name},
                {"host", c.host},
                {"port", c.port},
                {"username", c.username},
                {"authType", auth_type_text(c.auth_type)},
                {"keyPath", optional_text_json(c.key_path)},
                {"folderId", optional_text_json(c.folder_id)},
                {"hasPassword", c.has_password},
                {"hasPassphrase", c.has_passphrase},
                {"createdAt", c.created_at},
                {"updatedAt", c.updated_at}};
}

Json folder_to_json(const Folder &f) {
    return Json{{"id", f.id},
                {"name", f.name},
                {"color", f.color},
                {"createdAt", f.created_at},
                {"updatedAt", f.updated_at}};
}

Json known_host_to_json(const KnownHost &h) {
    return Json{{"host", h.host},
                {"port", h.port},
                {"algorithm", h.algorithm},
                {"fingerprint", h.fingerprint},
                {"publicKey", h.public_key},
                {"addedAt", h.added_at}};
}

Json connections_to_json(const std::vector<Connection> &list) {
    Json out = Json::array();
    for (const auto &c : list)
        out.push_back(connection_to_json(c));
    return out;
}

Json folders_to_json(const std::vector<Folder> &list) {
    Json out = Json::array();
    for (const auto &f : list)
        out.push_back(folder_to_json(f));
    return out;
}

Result<Connection> connection_from_json(const Json &value) {
    if (!value.is_object())
        return not_object();
    FieldReader r(value);
    Connection c;
    c.id = TRY(r.text("id"));
    c.name = TRY(r.text("name"));
    c.host = TRY(r.text("host"));
    c.port = TRY(r.port());
    c.username = TRY(r.text("username"));
    auto auth = TRY(r.text("authType"));
    auto type = parse_auth_type(auth);
    if (!type)
        return error(
            fill("unknown variant `{}` for `authType`, expected `password` or `key`", auth));
    c.auth_type = *type;
    c.key_path = TRY(r.optional_text("keyPath"));
    c.folder_id = TRY(r.optional_text("folderId"));
    c.has_password = TRY(r.flag("hasPassword"));
    c.has_passphrase = TRY(r.flag("hasPassphrase"));
    c.created_at = TRY(r.time("createdAt"));
    c.updated_at = TRY(r.time("updatedAt"));
    return c;
}

Result<Folder> folder_from_json(const Json &value) {
    if (!value.is_object())
        return not_object();
    FieldReader r(value);
    Folder f;
    f.id = TRY(r.text("id"));
    f.name = TRY(r.text("name"));
    f.color = TRY(r.text("color"));
    f.created_at = TRY(r.time("createdAt"));
    f.updated_at = TRY(r.time("updatedAt"));
    return f;
}

Result<KnownHost> known_host_from_json(const Json &value) {
    if (!value.is_object())
        return not_object();
    FieldReader r(value);
    KnownHost h;
    h.host = TRY(r.text("host"));
    h.port = TRY(r.port());
    h.algorithm = TRY(r.text("algorithm"));
    h.fingerprint = TRY(r.text("fingerprint"));
    h.public_key = TRY(r.text("publicKey"));
    h.added_at = TRY(r.time("addedAt"));
    return h;
}

Result<std::vector<Connection>> connections_from_json(const Json &value) {
    return list_from_json<Connection>(value, connection_from_json);
}

Result<std::vector<Folder>> folders_from_json(const Json &value) {
    return list_from_json<Folder>(value, folder_from_json);
}

} // namespace vaxel
