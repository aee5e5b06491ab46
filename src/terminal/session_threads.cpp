#include "terminal/session_threads.h"

#include "terminal/terminal_commands.h"

#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vaxel {

namespace {

struct Owned {
    std::thread thread;
    // Shared with the thread, which may outlive its entry after a stop that gave up on it.
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};

struct StateThreads {
    std::list<Owned> threads;
    bool stopping = false;
};

// Keyed by the state: the command harness and the tests run several applications in one
// process.
struct Registry {
    std::mutex mutex;
    std::condition_variable finished;
    std::map<const AppState *, StateThreads> by_state;
};

Registry &registry() {
    static auto *instance = new Registry(); // never destroyed: threads may outlive main
    return *instance;
}

// Joins and forgets the threads of `entry` that have finished. Called with the lock held;
// a finished thread only has its return left, so the join is short.
void reap(StateThreads &entry) {
    for (auto it = entry.threads.begin(); it != entry.threads.end();) {
        if (*it->done) {
            it->thread.join();
            it = entry.threads.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

bool start_session_thread(AppState &state, std::function<void()> body) {
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    StateThreads &entry = r.by_state[&state];
    if (entry.stopping)
        return false;
    reap(entry);
    Owned &owned = entry.threads.emplace_back();
    try {
        owned.thread = std::thread([&r, done = owned.done, body = std::move(body)] {
            body();
            std::lock_guard done_lock(r.mutex);
            *done = true;
            r.finished.notify_all();
        });
    } catch (const std::system_error &) {
        entry.threads.pop_back();
        return false;
    }
    return true;
}

bool stop_terminal_sessions(AppState &state, std::chrono::milliseconds limit) {
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.by_state[&state].stopping = true;
    }
    end_all_terminal_sessions(state);
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(r.mutex);
    StateThreads &entry = r.by_state[&state];
    bool all = r.finished.wait_until(lock, deadline, [&] {
        for (const Owned &owned : entry.threads)
            if (!*owned.done)
                return false;
        return true;
    });
    reap(entry);
    if (!all) {
        // They keep running; the caller keeps what they use alive.
        for (Owned &owned : entry.threads)
            owned.thread.detach();
        entry.threads.clear();
        return false;
    }
    r.by_state.erase(&state);
    return true;
}

} // namespace vaxel
