// The sending end of a terminal session's command queue, as AppState keeps it from the start of
// its connect on. The session loop (in src/ssh) implements it; the commands only queue into it.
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
    // Never blocks; false once the session has ended and no longer takes commands. While the
    // connect that reserved the id still runs, only Close is taken (it cancels the connect).
    virtual bool send(SessionCommand command) = 0;
    // False while the session id is only reserved by a connect in progress.
    virtual bool is_connected() const = 0;
    // The page has written this many bytes of the session's output.
    virtual void acknowledge_output(std::uint64_t bytes) = 0;
};

using SessionHandle = std::shared_ptr<SessionQueue>;

} // namespace vaxel
