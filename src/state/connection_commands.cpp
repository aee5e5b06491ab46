// save_connection, delete_connection, duplicate_connection, move_connection, list_connections.
#include "base/format.h"
#include "base/ids.h"
#include "base/text.h"
#include "state/commands.h"
#include "state/connections.h"
#include "state/data_files.h"
#include "state/folders.h"
#include "state/input_reader.h"
#include "state/messages.h"
#include "state/saved_secrets.h"
#include "state/secret_access.h"

namespace vaxel {

namespace {

// The input as the page sent it, before trimming. Without an id it describes a new connection; an
// absent or empty secret means that none was entered.
struct ConnectionInput {
    std::optional<std::string> id;
    std::string name;
    std::string host;
    std::uint16_t port = 0;
    std::string username;
    AuthType auth_type = AuthType::Password;
    std::optional<std::string> key_path;
    std::optional<std::string> folder_id;
    std::optional<std::string> password;
    std::optional<std::string> passphrase;
};

Result<ConnectionInput> read_connection_input(const CommandArgs &args) {
    auto r = TRY(InputReader::open(args, "input"));
    ConnectionInput in;
    in.id = TRY(r.optional_scope_text("id"));
    in.name = TRY(r.text("name"));
    in.host = TRY(r.name_text("host"));
    in.port = TRY(r.port("port"));
    in.username = TRY(r.name_text("username"));
    // The dereference relies on parse_auth_type knowing every name in the list given to `variant`;
    // a new kind must be added to both.
    in.auth_type = *parse_auth_type(TRY(r.variant("authType", {"password", "key"})));
    in.key_path = TRY(r.optional_name_text("keyPath"));
    in.folder_id = TRY(r.optional_text("folderId"));
    in.password = TRY(r.optional_text("password"));
    in.passphrase = TRY(r.optional_text("passphrase"));
    return in;
}

// Trimmed, with double quotes around it removed; absent when it trims to nothing.
std::optional<std::string> normalise_key_path(const std::optional<std::string> &raw) {
    if (!raw || is_blank(*raw))
        return std::nullopt;
    std::string_view path = trim_view(*raw);
    // Quotes need not be paired: ""/keys/id" becomes /keys/id.
    while (!path.empty() && path.front() == '"')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '"')
        path.remove_suffix(1);
    return std::string(path);
}

// An empty string counts as not given, so saving with an empty secret field keeps the stored
// secret instead of overwriting it.
bool present(const std::optional<std::string> &value) {
    return value && !value->empty();
}

// Step 10: the secret the input brings, the two flags and the key path, by the kind.
Result<void> store_secrets(SecretStore &secrets, const ConnectionInput &in, const std::string &id,
                           const std::optional<std::string> &key_path,
                           const std::optional<Connection> &existing, Connection &record) {
    // The flags start from the saved record, so an edit that brings no new secret still counts the
    // one stored earlier. For a new connection both start as false.
    record.has_password = existing && existing->has_password;
    record.has_passphrase = existing && existing->has_passphrase;
    if (in.auth_type == AuthType::Password) {
        if (present(in.password)) {
            TRY(write_saved_secret(secrets, id, k_secret_password, *in.password));
            record.has_password = true;
        } else if (!record.has_password) {
            return error(std::string(state_text::k_password_needed));
        }
        // The kind is password here, so the path in the input is ignored and the saved one kept,
        // ready for a switch back to the key.
        record.key_path = existing ? existing->key_path : std::nullopt;
        return {};
    }
    if (!key_path)
        return error(std::string(state_text::k_key_path_needed));
    // Unlike the password, a passphrase may be missing, as a key file need not have one.
    if (present(in.passphrase)) {
        TRY(write_saved_secret(secrets, id, k_secret_passphrase, *in.passphrase));
        record.has_passphrase = true;
    }
    record.key_path = key_path;
    return {};
}

// Replaces the record with the same id in place or appends it; returns a copy of the list.
std::vector<Connection> put_connection(AppState &state, const Connection &record) {
    // The copy is made under the list's lock, so the caller can write the file without holding it.
    return state.connections.with([&](std::vector<Connection> &list) {
        upsert_by_id(list, record);
        return list;
    });
}

Json list_json(const std::vector<Connection> &list) {
    return connections_to_json(list);
}

} // namespace

Result<Json> list_connections(AppHandle &app, const CommandArgs &) {
    auto copy = app.state->connections.with([](const std::vector<Connection> &l) { return l; });
    return list_json(copy);
}

Result<Json> save_connection(AppHandle &app, const CommandArgs &args) {
    ConnectionInput in = TRY(read_connection_input(args));
    AppState &state = *app.state;

    // An id that matches no record is kept as it stands, and the connection is added under it; a
    // blank one counts as absent.
    std::string id = in.id && !is_blank(*in.id) ? *in.id : make_uuid_v4();
    std::string host = trim(in.host);
    std::string username = trim(in.username);
    std::optional<std::string> key_path = normalise_key_path(in.key_path);
    if (host.empty())
        return error(std::string(state_text::k_host_empty));
    // Only white space at the ends is forgiven: " host " is saved as "host", while "my host" is
    // refused.
    if (contains_white_space(host))
        return error(std::string(state_text::k_host_blank_inside));
    if (in.port == 0)
        return error(std::string(state_text::k_port_zero));
    if (username.empty())
        return error(std::string(state_text::k_username_empty));
    if (contains_white_space(username))
        return error(std::string(state_text::k_username_blank_inside));
    // From the folder check to the replacement, no other change of the lists comes between.
    Connection record;
    TRY(with_saved_lists_lock([&]() -> Result<void> {
        std::optional<std::string> folder_id;
        // A blank folder id means no folder, and skips the check.
        if (in.folder_id && !is_blank(*in.folder_id)) {
            folder_id = trim(*in.folder_id);
            if (!folder_exists(state, *folder_id))
                return error(std::string(state_text::k_folder_missing));
        }
        std::optional<Connection> existing = find_connection(state, id);

        // Before the list changes: if the secret cannot be stored, the error returns with the
        // record in memory and in the file as it was.
        TRY(store_secrets(secret_store_of(app), in, id, key_path, existing, record));

        std::string name = trim(in.name);
        // Must come before the moves below, which empty `host` and `username`. With user root and
        // host server, a blank name becomes root@server.
        if (name.empty())
            name = username + "@" + host;
        std::uint64_t now = now_unix_millis();
        record.id = id;
        record.name = std::move(name);
        record.host = std::move(host);
        record.port = in.port;
        record.username = std::move(username);
        record.auth_type = in.auth_type;
        record.folder_id = std::move(folder_id);
        // An edit keeps the creation time; only a new record gets `now` for both times.
        record.created_at = existing ? existing->created_at : now;
        record.updated_at = now;

        return write_connections_file(put_connection(state, record));
    }));
    return connection_to_json(record);
}

Result<Json> delete_connection(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("id"));
    AppState &state = *app.state;
    bool found = false;
    TRY(with_saved_lists_lock([&]() -> Result<void> {
        auto copy = state.connections.with([&](std::vector<Connection> &list) {
            found = erase_by_id(list, id);
            return list;
        });
        // An unknown id ends here, before the file or a secret is touched.
        if (!found)
            return error(std::string(state_text::k_connection_missing));
        return write_connections_file(copy);
    }));
    SecretStore &secrets = secret_store_of(app);
    // Only after the file was written without the record, so a failed write does not leave a
    // listed connection stripped of its secrets. The results are not checked, and both kinds are
    // tried whatever the flags say.
    delete_saved_secret(secrets, id, k_secret_password);
    delete_saved_secret(secrets, id, k_secret_passphrase);
    return Json(nullptr);
}

Result<Json> duplicate_connection(AppHandle &app, const CommandArgs &args) {
    std::string id = TRY(args.text("id"));
    AppState &state = *app.state;
    // A copy taken before the lists lock, so the original may be gone by the time the duplicate is
    // inserted.
    auto source = find_connection(state, id);
    if (!source)
        return error(std::string(state_text::k_connection_missing));

    Connection copy = clone_connection(*source);
    copy.id = make_uuid_v4();
    copy.name = source->name + std::string(state_text::k_copy_suffix);
    // Each flag is set again only once its secret has been copied under the new id; the flags of
    // the source are not relied on.
    copy.has_password = false;
    copy.has_passphrase = false;
    copy.created_at = copy.updated_at = now_unix_millis();

    SecretStore &secrets = secret_store_of(app);
    auto password = TRY(read_saved_secret(secrets, id, k_secret_password));
    if (password) {
        TRY(write_saved_secret(secrets, copy.id, k_secret_password, *password));
        copy.has_password = true;
    }
    // Run at once as a lambda so that a failing TRY returns into `passphrase_copied` and not out
    // of the command; the password already copied can then be removed.
    auto passphrase_copied = [&]() -> Result<void> {
        auto passphrase = TRY(read_saved_secret(secrets, id, k_secret_passphrase));
        if (passphrase) {
            TRY(write_saved_secret(secrets, copy.id, k_secret_passphrase, *passphrase));
            copy.has_passphrase = true;
        }
        return {};
    }();
    if (!passphrase_copied.has_value()) {
        delete_saved_secret(secrets, copy.id, k_secret_password);
        return passphrase_copied.release_error();
    }

    auto written = with_saved_lists_lock([&]() -> Result<void> {
        auto list = state.connections.with([&](std::vector<Connection> &l) {
            const Connection *original = find_by_id(l, id);
            // Right behind the original: at index 2 of 5, the copy goes in at index 3. If the
            // original was deleted meanwhile, the copy goes to the end.
            l.insert(original ? l.begin() + (original - l.data()) + 1 : l.end(), copy);
            return l;
        });
        return write_connections_file(list);
    });
    if (!written.has_value()) {
        // Undoes the duplicate in memory and in the secret store. It is looked up by id because,
        // with the lists lock released, its position may have changed.
        state.connections.with([&](std::vector<Connection> &l) {
            std::erase_if(l, [&](const Connection &c) { return c.id == copy.id; });
        });
        delete_saved_secret(secrets, copy.id, k_secret_password);
        delete_saved_secret(secrets, copy.id, k_secret_passphrase);
        return written.release_error();
    }
    return connection_to_json(copy);
}

Result<Json> move_connection(AppHandle &app, const CommandArgs &args) {
    std::string connection_id = TRY(args.text("connectionId"));
    std::optional<std::string> folder_arg = TRY(args.optional_text("folderId"));
    AppState &state = *app.state;

    // An absent or blank folder id leaves `target` empty, which takes the connection out of its
    // folder.
    std::optional<std::string> target;
    if (folder_arg && !is_blank(*folder_arg))
        target = trim(*folder_arg);
    std::uint64_t now = now_unix_millis();

    std::optional<Connection> moved;
    bool changed = false;
    // The folder cannot go away between its check and the move.
    TRY(with_saved_lists_lock([&]() -> Result<void> {
        if (target && !folder_exists(state, *target))
            return error(std::string(state_text::k_target_folder_missing));
        auto list = state.connections.with([&](std::vector<Connection> &l) {
            if (Connection *c = find_by_id(l, connection_id)) {
                // Moving to the folder it is already in changes nothing: `updated_at` stays and
                // the file is not written.
                if (c->folder_id != target) {
                    c->folder_id = target;
                    c->updated_at = now;
                    changed = true;
                }
                // Set whether or not the folder changed, so that an empty `moved` means just one
                // thing: no such connection.
                moved = clone_connection(*c);
            }
            // Without a change the empty list only saves a copy. It must never reach the file,
            // which the `changed` check below ensures; without that check every saved connection
            // would be overwritten.
            return changed ? l : std::vector<Connection>{};
        });
        if (!moved)
            return error(std::string(state_text::k_connection_missing));
        if (!changed)
            return {};
        return write_connections_file(list);
    }));
    return connection_to_json(*moved);
}

} // namespace vaxel
