/*
 * Decides whether a terminal connect may go on with the server's host key. A key whose fingerprint
 * matches the stored entry passes at once; otherwise an answer function is put into
 * pending_host_keys under the session id, an event is sent to the page, and the connecting thread
 * blocks in HostKeyWait. The page's reply arrives through ssh_host_key_response, which takes the
 * function out of the map and calls it. The timer, a cancel or the loss of the function can end
 * the wait too, and the first decision stands. Only an accepted key is stored.
 */
#include "terminal/host_key_prompt.h"

#include "base/format.h"
#include "base/ids.h"
#include "base/log.h"
#include "base/runtime.h"
#include "ssh/messages.h"
#include "state/known_hosts.h"
#include "terminal/messages.h"

#include <asio/steady_timer.hpp>

#include <condition_variable>
#include <mutex>

namespace vaxel {

namespace t = terminal_text;

namespace {

// The one-shot answer of one prompt. Whichever comes first decides: the page's answer, the
// timer, or every copy of the answer function being dropped unanswered.
class HostKeyWait {
public:
    // Abandoned means that nobody can answer any more; Expired comes from the timer. Every outcome
    // but Accepted fails the check.
    enum class Outcome { Accepted, Refused, Abandoned, Expired };

    // Returns true only to the caller whose outcome was recorded, which is how a late answer
    // learns that it had no effect.
    bool decide(Outcome outcome) {
        std::lock_guard lock(m_mutex);
        if (m_outcome)
            return false;
        m_outcome = outcome;
        m_decided.notify_all();
        return true;
    }
    // A cancel of the connect also ends the wait: ssh_disconnect answers a waiter it finds,
    // but a prompt inserted just after it looked is only reached through the cancel.
    Outcome wait(const CancelSignal &cancel) {
        std::unique_lock lock(m_mutex);
        while (!m_outcome) {
            // Wakes at least every 100 ms because a cancel does not notify this condition. The
            // outcome is tested first, so an answer already recorded wins over a cancel.
            m_decided.wait_for(lock, std::chrono::milliseconds(100));
            if (!m_outcome && cancel.cancelled())
                m_outcome = Outcome::Refused;
        }
        return *m_outcome;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_decided;
    std::optional<Outcome> m_outcome;
};

// Shared by the copies of one HostKeyAnswer; the last copy to go marks the wait abandoned.
struct AnswerToken {
    // Weak, so an answer function left in the map does not keep a finished wait alive.
    std::weak_ptr<HostKeyWait> wait;
    ~AnswerToken() {
        if (auto w = wait.lock())
            w->decide(HostKeyWait::Outcome::Abandoned);
    }
};

// The returned function gives true only if its answer decided the wait, and false if the wait is
// gone or already decided.
HostKeyAnswer make_answer(const std::shared_ptr<HostKeyWait> &wait) {
    auto token = std::make_shared<AnswerToken>();
    token->wait = wait;
    return [token](bool accept) {
        auto w = token->wait.lock();
        return w &&
               w->decide(accept ? HostKeyWait::Outcome::Accepted : HostKeyWait::Outcome::Refused);
    };
}

// Finds and erases in one access to the map, so two callers cannot both get the same answer. The
// function is handed back to be called outside that access.
std::optional<HostKeyAnswer> take_pending(AppState &state, const std::string &session_id) {
    return state.pending_host_keys.with([&](auto &map) -> std::optional<HostKeyAnswer> {
        auto it = map.find(session_id);
        if (it == map.end())
            return std::nullopt;
        HostKeyAnswer answer = std::move(it->second);
        map.erase(it);
        return answer;
    });
}

HostKeyWait::Outcome wait_with_timer(const std::shared_ptr<HostKeyWait> &wait,
                                     SteadyClock::time_point until, const CancelSignal &cancel) {
    auto timer = std::make_shared<asio::steady_timer>(Runtime::global().executor(), until);
    // The handler holds the wait and the timer, so both still exist if it runs after this function
    // has returned.
    timer->async_wait([wait, timer](const std::error_code &ec) {
        // A cancelled timer arrives here with an error code and must not count as expiry.
        if (!ec)
            wait->decide(HostKeyWait::Outcome::Expired);
    });
    HostKeyWait::Outcome outcome = wait->wait(cancel);
    timer->cancel();
    return outcome;
}

void emit_host_key_event(const TerminalHandler &handler, const HostKeyFacts &facts,
                         const std::optional<KnownHost> &stored) {
    if (!handler.app.events)
        return;
    // A stored entry at this point has a different fingerprint, so "changed" is true exactly when
    // there is an earlier key to show.
    handler.app.events->emit(
        "ssh-host-key",
        Json{{"sessionId", handler.session_id},
             {"host", handler.host},
             {"port", handler.port},
             {"fingerprint", facts.fingerprint},
             {"algorithm", facts.algorithm},
             {"changed", stored.has_value()},
             {"previousFingerprint", stored ? Json(stored->fingerprint) : Json(nullptr)}});
}

Result<void> check_terminal_host_key(const TerminalHandler &handler, ssh_key key,
                                     std::chrono::milliseconds prompt_limit,
                                     SteadyClock::time_point handshake_deadline,
                                     const CancelSignal &cancel) {
    HostKeyFacts facts = TRY(host_key_facts(key));
    std::string store_key = known_host_key(handler.host, handler.port);
    std::optional<KnownHost> stored = find_known_host(*handler.app.state, store_key);
    if (stored && stored->fingerprint == facts.fingerprint)
        return {};

    auto wait = std::make_shared<HostKeyWait>();
    // A session has at most one pending prompt. The older answer is moved out and refused after
    // the map access ends, which wakes its waiter.
    std::optional<HostKeyAnswer> previous =
        handler.app.state->pending_host_keys.with([&](auto &map) {
            std::optional<HostKeyAnswer> old;
            auto it = map.find(handler.session_id);
            if (it != map.end())
                old = std::move(it->second);
            map.insert_or_assign(handler.session_id, make_answer(wait));
            return old;
        });
    if (previous)
        (*previous)(false);
    // Sent after the answer is registered, so even an immediate reply from the page finds it.
    emit_host_key_event(handler, facts, stored);

    auto prompt_deadline = SteadyClock::now() + prompt_limit;
    // With a prompt limit of 60 s and 20 s left for the handshake, the timer fires after 20 s and
    // the handshake timeout is reported. With 90 s left it fires after 60 s and counts as a
    // refusal.
    auto until = std::min(prompt_deadline, handshake_deadline);
    HostKeyWait::Outcome outcome = wait_with_timer(wait, until, cancel);
    take_pending(*handler.app.state, handler.session_id);

    if (outcome == HostKeyWait::Outcome::Expired && handshake_deadline <= prompt_deadline)
        return error(std::string(ssh_text::k_handshake_timeout));
    if (outcome != HostKeyWait::Outcome::Accepted)
        return error(std::string(t::k_host_key_refused));
    KnownHost entry{handler.host,      handler.port,     facts.algorithm,
                    facts.fingerprint, facts.public_key, now_unix_millis()};
    // A failed write is only logged: the user has accepted the key, and the entry stays in memory,
    // so the connect goes on.
    Result<void> saved = store_known_host(*handler.app.state, store_key, std::move(entry));
    if (!saved.has_value())
        log_line(vaxel::fill(t::k_log_host_key_save, saved.error().message));
    return {};
}

} // namespace

HostKeyCheck terminal_host_key_check(TerminalHandler handler,
                                     std::chrono::milliseconds prompt_limit, CancelSignal cancel) {
    // The check runs later, during the handshake, so the closure owns its handler and cancel
    // signal.
    return [handler = std::move(handler), prompt_limit,
            cancel = std::move(cancel)](ssh_key key, SteadyClock::time_point deadline) {
        return check_terminal_host_key(handler, key, prompt_limit, deadline, cancel);
    };
}

// Discards the answer uncalled; if that was its last copy, the wait ends as Abandoned.
void drop_pending_host_key(AppState &state, const std::string &session_id) {
    take_pending(state, session_id);
}

void refuse_pending_host_key(AppState &state, const std::string &session_id) {
    if (std::optional<HostKeyAnswer> answer = take_pending(state, session_id))
        (*answer)(false);
}

Result<Json> ssh_host_key_response(AppHandle &app, const CommandArgs &args) {
    std::string session_id = TRY(args.text("sessionId"));
    bool accept = TRY(args.boolean("accept"));
    std::optional<HostKeyAnswer> answer = take_pending(*app.state, session_id);
    // No entry means that the prompt is over or was answered before. An entry whose wait has
    // already been decided gives the other error below.
    if (!answer)
        return error(std::string(t::k_host_key_expired));
    if (!(*answer)(accept))
        return error(std::string(t::k_host_key_ended));
    return Json(nullptr);
}

} // namespace vaxel
