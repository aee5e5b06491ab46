// Result<T>: a value or a CommandError, the way every expected failure travels through the
// back end. A CommandError is one user-facing text; there are no error codes.
#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vaxel {

struct CommandError {
    std::string message;
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(CommandError error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return m_data.index() == 0; }
    T &value() & { return std::get<0>(m_data); }
    const T &value() const & { return std::get<0>(m_data); }
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const CommandError &error() const & { return std::get<1>(m_data); }
    CommandError &&error() && { return std::get<1>(std::move(m_data)); }
    T release_value() { return std::move(std::get<0>(m_data)); }
    CommandError release_error() { return std::move(std::get<1>(m_data)); }

private:
    std::variant<T, CommandError> m_data;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(CommandError error) : m_error(std::move(error)), m_failed(true) {}

    bool has_value() const { return !m_failed; }
    void value() const {}
    const CommandError &error() const & { return m_error; }
    CommandError release_error() { return std::move(m_error); }
    void release_value() {}

private:
    CommandError m_error;
    bool m_failed = false;
};

inline CommandError error(std::string message) {
    return CommandError{std::move(message)};
}
inline CommandError error(std::string_view message) {
    return CommandError{std::string(message)};
}
inline CommandError error(const char *message) {
    return CommandError{message};
}

} // namespace vaxel

// Propagates a failure out of the enclosing function; evaluates to the value otherwise.
// Uses a GNU statement expression, which GCC and Clang both accept.
#define TRY(expr)                                                                                  \
    ({                                                                                             \
        auto _vaxel_try = (expr);                                                                  \
        if (!_vaxel_try.has_value())                                                               \
            return _vaxel_try.release_error();                                                     \
        _vaxel_try.release_value();                                                                \
    })
