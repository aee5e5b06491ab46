/*
 * Converts connections, folders and known hosts to and from their JSON form. The writers build an
 * object with fixed keys; the readers first check that the value is an object, then fetch the
 * fields one by one through JsonFields and stop at the first that fails. Lists go through
 * list_from_json, which applies a record reader to each element. Key names are repeated in the
 * writer and the reader of a record, so both must change together.
 */
#include "state/records.h"

#include "base/format.h"
#include "base/json_io.h"

#include <limits>

namespace vaxel {

// The result must stay a text that parse_auth_type accepts, or a written connection could not be
// read back.
std::string_view auth_type_text(AuthType type) {
    return type == AuthType::Key ? "key" : "password";
}

// The match is exact and case-sensitive: "Key" gives nullopt.
std::optional<AuthType> parse_auth_type(std::string_view text) {
    if (text == "password")
        return AuthType::Password;
    if (text == "key")
        return AuthType::Key;
    return std::nullopt;
}

namespace {

// An absent value is written as an explicit null, so the key is present in every record.
Json optional_text_json(const std::optional<std::string> &value) {
    return value ? Json(*value) : Json(nullptr);
}

// The number fields every record shares: a port, and times that read as 0 when absent.
Result<std::uint16_t> read_port(const JsonFields &r) {
    // The upper limit of 65535 is what makes the narrowing cast below lossless. Zero is accepted
    // here.
    auto n = TRY(r.number("port", 65535, "an integer 0 to 65535"));
    return std::uint16_t(n);
}

Result<std::uint64_t> read_time(const JsonFields &r, std::string_view key) {
    auto n = TRY(
        r.optional_number(key, std::numeric_limits<std::uint64_t>::max(), "an unsigned integer"));
    return n.value_or(0);
}

CommandError not_object() {
    return error("invalid type: expected an object");
}

// All or nothing: the first bad element fails the whole list. The index counts from 0, so an error
// in the third record begins with "element 2: ".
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

// Of the secrets only the two flags are written, telling whether a password or passphrase is
// saved; the secrets themselves are not part of the record.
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
    // Starts as an array, so an empty list is written as [] and passes the array check when read
    // back.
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

// Fields are read in a fixed order, so with several faults the error names the first one in that
// order.
Result<Connection> connection_from_json(const Json &value) {
    if (!value.is_object())
        return not_object();
    JsonFields r(value);
    Connection c;
    c.id = TRY(r.text("id"));
    c.name = TRY(r.text("name"));
    c.host = TRY(r.text("host"));
    c.port = TRY(read_port(r));
    c.username = TRY(r.text("username"));
    // The raw text is kept in a local, since the error for an unknown type quotes it.
    auto auth = TRY(r.text("authType"));
    auto type = parse_auth_type(auth);
    if (!type)
        return error(
            fill("unknown variant `{}` for `authType`, expected `password` or `key`", auth));
    c.auth_type = *type;
    c.key_path = TRY(r.optional_text("keyPath"));
    c.folder_id = TRY(r.optional_text("folderId"));
    // A missing flag reads as false, so a record without these keys counts as having no saved
    // secret.
    c.has_password = TRY(r.optional_flag("hasPassword")).value_or(false);
    c.has_passphrase = TRY(r.optional_flag("hasPassphrase")).value_or(false);
    c.created_at = TRY(read_time(r, "createdAt"));
    c.updated_at = TRY(read_time(r, "updatedAt"));
    return c;
}

Result<Folder> folder_from_json(const Json &value) {
    if (!value.is_object())
        return not_object();
    JsonFields r(value);
    Folder f;
    f.id = TRY(r.text("id"));
    f.name = TRY(r.text("name"));
    f.color = TRY(r.text("color"));
    f.created_at = TRY(read_time(r, "createdAt"));
    f.updated_at = TRY(read_time(r, "updatedAt"));
    return f;
}

// Reads one entry only and does not compare host and port with the key it is filed under.
Result<KnownHost> known_host_from_json(const Json &value) {
    if (!value.is_object())
        return not_object();
    JsonFields r(value);
    KnownHost h;
    h.host = TRY(r.text("host"));
    h.port = TRY(read_port(r));
    h.algorithm = TRY(r.text("algorithm"));
    h.fingerprint = TRY(r.text("fingerprint"));
    h.public_key = TRY(r.text("publicKey"));
    h.added_at = TRY(read_time(r, "addedAt"));
    return h;
}

Result<std::vector<Connection>> connections_from_json(const Json &value) {
    return list_from_json<Connection>(value, connection_from_json);
}

Result<std::vector<Folder>> folders_from_json(const Json &value) {
    return list_from_json<Folder>(value, folder_from_json);
}

} // namespace vaxel
