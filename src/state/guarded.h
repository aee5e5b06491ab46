// A value behind its own lock, reached only inside a callback so that the lock can never be
// held across a wait, a network step or a file write by accident.
#pragma once

#include <mutex>
#include <utility>

namespace vaxel {

template <typename T> class Guarded {
public:
    template <typename F> decltype(auto) with(F &&f) {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }
    template <typename F> decltype(auto) with(F &&f) const {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

} // namespace vaxel
