// Paces the start-ups of connections to one server address. Servers drop connections that
// have not logged in yet once too many are in progress from one client (OpenSSH's MaxStartups
// from ten on, Dropbear's sixth per address), so at most a few of ours are between their TCP
// connect and the end of their authentication at once; the rest wait their turn in order.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vaxel {

struct CancelSignal;

// Start-ups to one server address that may be in progress at once: below Dropbear's five.
inline constexpr std::size_t k_startups_per_server = 4;

struct StartupServer;

// One turn to start a connection, given back when ended or dropped.
class StartupTurn {
public:
    StartupTurn() = default;
    StartupTurn(std::shared_ptr<StartupServer> server, std::uint64_t id)
        : m_server(std::move(server)), m_id(id) {}
    StartupTurn(StartupTurn &&other) noexcept
        : m_server(std::move(other.m_server)), m_id(other.m_id) {}
    StartupTurn &operator=(StartupTurn &&other) noexcept;
    StartupTurn(const StartupTurn &) = delete;
    StartupTurn &operator=(const StartupTurn &) = delete;
    ~StartupTurn() { end(); }

    void end();

private:
    std::shared_ptr<StartupServer> m_server;
    std::uint64_t m_id = 0;
};

// Waits for a turn at `server` (the address and port it is reached at) without a limit of its
// own: a turn that is not given back lapses `lapse` after it was granted, so a stuck start-up
// holds the others up no longer than its own limits. Nullopt when cancelled.
std::optional<StartupTurn> wait_startup_turn(const std::string &server,
                                             std::chrono::milliseconds lapse,
                                             const CancelSignal &cancel);

} // namespace vaxel
