/*
 * Hands out a limited number of start-up turns per server address, first come, first served.
 * Callers for the same address share one StartupServer, whose lock guards the turns in use and the
 * queue. A caller takes a free turn at once or queues with its own eventfd and polls; whoever
 * frees a turn, or notices a lapsed one, grants it to the front of the queue and wakes that
 * waiter. No thread runs in the background, so lapsed turns are collected by the callers
 * themselves.
 */
#include "ssh/startup_pacing.h"

#include "ssh/ssh_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace vaxel {

namespace {

using Clock = std::chrono::steady_clock;

// One queued start-up. Its descriptor is written once, under the server's lock, when the
// turn is granted: the waiter's poll is its one-shot channel.
struct Waiter {
    std::uint64_t id = 0;
    std::chrono::milliseconds lapse{0};
    int fd = -1;
    bool granted = false;
};

} // namespace

struct StartupServer {
    std::mutex mutex;
    std::map<std::uint64_t, Clock::time_point> holders; // turn id -> when it lapses
    std::deque<std::shared_ptr<Waiter>> waiters;
    std::uint64_t next_id = 1;

    // The calls below run with the lock held.
    void forget_lapsed(Clock::time_point now) {
        std::erase_if(holders, [now](const auto &holder) { return holder.second <= now; });
    }
    void grant_waiting(Clock::time_point now) {
        while (holders.size() < k_startups_per_server && !waiters.empty()) {
            std::shared_ptr<Waiter> next = std::move(waiters.front());
            waiters.pop_front();
            next->granted = true;
            // The lapse counts from the grant, not from queueing: with a lapse of 10 s, a waiter
            // queued at 0 s and granted at 30 s holds its turn until 40 s.
            holders[next->id] = now + next->lapse;
            std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(next->fd, &one, sizeof one);
        }
    }
    // Milliseconds until the first turn lapses, for the waiters' polls.
    int until_first_lapse(Clock::time_point now) const {
        if (holders.empty())
            return -1;
        auto first = std::min_element(holders.begin(), holders.end(), [](auto &a, auto &b) {
                         return a.second < b.second;
                     })->second;
        // Rounded up so that the poll does not wake just before the lapse: 0.3 ms left becomes 1
        // ms, where rounding down would give 0 and a busy loop.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(first - now).count();
        return int(std::clamp<long long>(left, 1, 24 * 3600 * 1000));
    }
};

namespace {

std::shared_ptr<StartupServer> server_for(const std::string &server) {
    static std::mutex mutex;
    // The weak pointers let a server's state go with its last turn or waiter. The map itself is
    // never destroyed, so it stays usable while the process exits.
    static auto *servers = new std::map<std::string, std::weak_ptr<StartupServer>>();
    std::lock_guard lock(mutex);
    std::erase_if(*servers, [](const auto &entry) { return entry.second.expired(); });
    std::shared_ptr<StartupServer> found = (*servers)[server].lock();
    if (!found) {
        found = std::make_shared<StartupServer>();
        (*servers)[server] = found;
    }
    return found;
}

} // namespace

StartupTurn &StartupTurn::operator=(StartupTurn &&other) noexcept {
    if (this != &other) {
        end();
        m_server = std::move(other.m_server);
        m_id = other.m_id;
    }
    return *this;
}

void StartupTurn::end() {
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_server->mutex);
        // Erases nothing if the turn has lapsed and been collected already; its place is then not
        // freed twice.
        m_server->holders.erase(m_id);
        m_server->grant_waiting(Clock::now());
    }
    // Only after the lock is released: this may be the last reference, and it would destroy the
    // mutex while locked.
    m_server.reset();
}

std::optional<StartupTurn> wait_startup_turn(const std::string &server,
                                             std::chrono::milliseconds lapse,
                                             const CancelSignal &cancel) {
    std::shared_ptr<StartupServer> at = server_for(server);
    auto waiter = std::make_shared<Waiter>();
    waiter->lapse = lapse;
    {
        std::lock_guard lock(at->mutex);
        waiter->id = at->next_id++;
        auto now = Clock::now();
        at->forget_lapsed(now);
        // With others queued, a newcomer joins the queue even when a turn is free, so it cannot
        // overtake them.
        if (at->waiters.empty() && at->holders.size() < k_startups_per_server) {
            at->holders[waiter->id] = now + lapse;
            return StartupTurn(at, waiter->id);
        }
        waiter->fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (waiter->fd < 0) { // no way to wait: go ahead unpaced rather than fail
            at->holders[waiter->id] = now + lapse;
            return StartupTurn(at, waiter->id);
        }
        at->waiters.push_back(waiter);
    }
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard lock(at->mutex);
            auto now = Clock::now();
            if (!waiter->granted) {
                at->forget_lapsed(now);
                at->grant_waiting(now);
            }
            if (waiter->granted) {
                ::close(waiter->fd);
                return StartupTurn(at, waiter->id);
            }
            timeout = at->until_first_lapse(now);
        }
        pollfd fds[2] = {{waiter->fd, POLLIN, 0}, {cancel.fd, POLLIN, 0}};
        ::poll(fds, cancel.fd >= 0 ? 2 : 1, timeout);
        if (cancel.cancelled()) {
            std::lock_guard lock(at->mutex);
            // The grant may have come between the poll and this lock; the unused turn then goes to
            // the next waiter. Either branch ends all use of the descriptor by others before it is
            // closed.
            if (waiter->granted) {
                at->holders.erase(waiter->id);
                at->grant_waiting(Clock::now());
            } else {
                std::erase(at->waiters, waiter);
            }
            ::close(waiter->fd);
            return std::nullopt;
        }
    }
}

} // namespace vaxel
