// The sending end of a terminal session's command queue, as AppState keeps it. The session
// loop (in src/ssh) implements it; the commands only ever queue into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vaxel {

struct SessionInput {
    std::string bytes;
};
struct SessionResize {
    std::uint32_t cols = 0;
    std::uint32_t rows = 0;
};
struct SessionClose {};

using SessionCommand = std::variant<SessionInput, SessionResize, SessionClose>;

class SessionQueue {
public:
    virtual ~SessionQueue() = default;
    // Never blocks; false once the session has ended and no longer takes commands.
    virtual bool send(SessionCommand command) = 0;
};

using SessionHandle = std::shared_ptr<SessionQueue>;

} // namespace vaxel
