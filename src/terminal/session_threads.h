// The one owner of the terminal sessions' threads (each runs a connect and then its session
// loop). Before the state, the secrets and the event sink that the threads use go away, the
// application ends every session and joins their threads here, with a bounded wait.
#pragma once

#include "state/app_state.h"

#include <chrono>
#include <functional>

namespace vaxel {

// Runs `body` on a thread of its own, owned for `state`. False when no thread could be
// started, or when the sessions of `state` are being stopped (the body does not run).
bool start_session_thread(AppState &state, std::function<void()> body);

// Ends every session and connect of `state` (host-key prompts refused, sessions closed), then
// waits up to `limit` for their threads. From the call on no new thread starts for `state`.
// False when some thread was still running at the limit: what it uses must then outlive it.
bool stop_terminal_sessions(AppState &state, std::chrono::milliseconds limit);

} // namespace vaxel
