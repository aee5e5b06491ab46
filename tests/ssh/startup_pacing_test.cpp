// The pacing of start-ups to one server: a few at a time, the rest in order, a cancelled
// waiter out of the queue, a turn that is never given back lapsing.
#include "ssh/ssh_connection.h"
#include "ssh/startup_pacing.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <vector>

namespace vaxel {
namespace {

using namespace std::chrono_literals;

// A cancel signal that a test fires.
class TestCancel {
public:
    TestCancel() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TestCancel() { ::close(m_fd); }
    CancelSignal signal() {
        return CancelSignal{m_fd, [this] { return m_fired.load(); }};
    }
    void fire() {
        m_fired = true;
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_fd, &one, sizeof one);
    }

private:
    int m_fd;
    std::atomic<bool> m_fired{false};
};

std::future<std::optional<StartupTurn>>
wait_async(const std::string &server, std::chrono::milliseconds lapse, CancelSignal cancel = {}) {
    return std::async(std::launch::async,
                      [server, lapse, cancel] { return wait_startup_turn(server, lapse, cancel); });
}

bool still_waiting(std::future<std::optional<StartupTurn>> &waiting) {
    return waiting.wait_for(100ms) == std::future_status::timeout;
}

std::optional<StartupTurn> granted(std::future<std::optional<StartupTurn>> &waiting) {
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
    return waiting.get();
}

TEST(StartupPacing, AFewAtATimeTheRestInOrder) {
    const std::string server = "192.0.2.1 22";
    std::vector<StartupTurn> holding;
    for (std::size_t i = 0; i < k_startups_per_server; ++i) {
        std::optional<StartupTurn> turn = wait_startup_turn(server, 60s, CancelSignal{});
        ASSERT_TRUE(turn);
        holding.push_back(std::move(*turn));
    }
    auto first = wait_async(server, 60s);
    ASSERT_TRUE(still_waiting(first));
    auto second = wait_async(server, 60s);
    ASSERT_TRUE(still_waiting(second));
    // Another server is not held up by this one's queue.
    EXPECT_TRUE(wait_startup_turn("192.0.2.2 22", 60s, CancelSignal{}));

    holding.front().end();
    std::optional<StartupTurn> next = granted(first);
    ASSERT_TRUE(next);
    EXPECT_TRUE(still_waiting(second)) << "one turn given back lets one waiter go";
    holding.back() = StartupTurn(); // dropping a turn gives it back too
    EXPECT_TRUE(granted(second));
}

TEST(StartupPacing, ACancelledWaiterLeavesAndAStuckTurnLapses) {
    const std::string server = "192.0.2.3 22";
    std::vector<StartupTurn> holding;
    for (std::size_t i = 0; i < k_startups_per_server; ++i)
        holding.push_back(std::move(*wait_startup_turn(server, 60s, CancelSignal{})));
    TestCancel cancel;
    auto cancelled = wait_async(server, 60s, cancel.signal());
    ASSERT_TRUE(still_waiting(cancelled));
    cancel.fire();
    EXPECT_FALSE(granted(cancelled));

    // The freed place goes to a start-up that never gives it back: it lapses.
    holding.back().end();
    std::optional<StartupTurn> stuck = wait_startup_turn(server, 300ms, CancelSignal{});
    ASSERT_TRUE(stuck);
    auto after_lapse = wait_async(server, 60s);
    EXPECT_TRUE(granted(after_lapse)) << "the lapsed turn went to the next waiter";
}

} // namespace
} // namespace vaxel
