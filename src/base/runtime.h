// The async runtime: a worker pool (one thread per processor) for tasks and timers, and a
// separate blocking pool for DNS, file I/O and blocking library calls. Created on first use.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <utility>

namespace vaxel {

class Runtime {
public:
    static Runtime &global();

    asio::any_io_executor executor() { return m_workers.get_executor(); }

    template <typename F> void spawn(F &&task) { asio::post(m_workers, std::forward<F>(task)); }
    template <typename F> void spawn_blocking(F &&task) {
        asio::post(m_blocking, std::forward<F>(task));
    }

private:
    Runtime();
    asio::thread_pool m_workers;
    asio::thread_pool m_blocking;
};

} // namespace vaxel
