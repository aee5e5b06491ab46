/*
 * Turns the page's terminal commands into entries for the queue of the session they name, and ends
 * every session of a state at once. Input and resizes need a connected session, while a Close is
 * also sent to one still connecting. The shared maps are locked only to find, copy or take out
 * entries; queues and host-key answers are called after the lock is released.
 */
#include "terminal/host_key_prompt.h"
#include "terminal/messages.h"
#include "terminal/terminal_commands.h"

#include <vector>

namespace vaxel {

namespace t = terminal_text;

namespace {

SessionHandle find_session(AppState &state, std::string_view session_id) {
    return state.sessions.with([&](auto &map) -> SessionHandle {
        auto it = map.find(std::string(session_id));
        return it == map.end() ? nullptr : it->second;
    });
}

Result<void> send_to_session(AppState &state, const std::string &session_id,
                             SessionCommand command) {
    SessionHandle handle = find_session(state, session_id);
    // Checked before sending because a queue that is still connecting also refuses input, which
    // would otherwise be reported as a closed session.
    if (!handle || !handle->is_connected())
        return error(std::string(t::k_session_not_connected));
    if (!handle->send(std::move(command)))
        return error(std::string(t::k_session_closed));
    return {};
}

} // namespace

Result<Json> ssh_write(AppHandle &app, const CommandArgs &args) {
    std::string session_id = TRY(args.text("sessionId"));
    std::string data = TRY(args.text("data"));
    TRY(send_to_session(*app.state, session_id, SessionInput{std::move(data)}));
    return Json(nullptr);
}

Result<Json> ssh_resize(AppHandle &app, const CommandArgs &args) {
    std::string session_id = TRY(args.text("sessionId"));
    std::uint16_t cols = TRY(args.count16("cols"));
    std::uint16_t rows = TRY(args.count16("rows"));
    // A size with a zero side is dropped before the session is looked up, so 0 x 24 succeeds even
    // for an unknown id.
    if (cols == 0 || rows == 0)
        return Json(nullptr);
    TRY(send_to_session(*app.state, session_id, SessionResize{cols, rows}));
    return Json(nullptr);
}

Result<Json> ssh_disconnect(AppHandle &app, const CommandArgs &args) {
    std::string session_id = TRY(args.text("sessionId"));
    refuse_pending_host_key(*app.state, session_id);
    // A connect still in progress takes the Close as its cancel.
    if (SessionHandle handle = find_session(*app.state, session_id))
        handle->send(SessionClose{});
    // Succeeds for an unknown or already ended session too, so a repeated disconnect is no error.
    return Json(nullptr);
}

void end_all_terminal_sessions(AppState &state) {
    // Taking the answers out and clearing the map in one locked step means no other caller can
    // find and answer the same prompt again.
    auto answers = state.pending_host_keys.with([](auto &map) {
        std::vector<HostKeyAnswer> out;
        for (auto &entry : map)
            out.push_back(std::move(entry.second));
        map.clear();
        return out;
    });
    for (auto &answer : answers)
        answer(false);
    // The handles are copied and the entries stay: each session loop erases its own entry when it
    // finishes.
    auto handles = state.sessions.with([](auto &map) {
        std::vector<SessionHandle> out;
        for (auto &entry : map)
            out.push_back(entry.second);
        return out;
    });
    for (auto &handle : handles)
        handle->send(SessionClose{});
}

void acknowledge_session_output(AppState &state, std::string_view session_id, std::uint64_t bytes) {
    if (SessionHandle handle = find_session(state, session_id))
        handle->acknowledge_output(bytes);
}

} // namespace vaxel
