// The seams between the back end's logic and the window shell. The shell implements them for
// the real window; the command harness and the tests implement them on standard output.
#pragma once

#include "base/json.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vaxel {

// Events to the page. Callable from any thread; events reach the page in the order emitted.
// `on_delivered`, when given, runs once the page has been handed the event (on any thread).
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, Json payload,
                      std::function<void()> on_delivered = {}) = 0;
};

// The window whose page made a call. Used on the main thread only.
class WindowPort {
public:
    virtual ~WindowPort() = default;
    virtual void set_title(std::string_view title) = 0;
    virtual Result<void> set_icon_rgba(std::span<const std::uint8_t> rgba, int width,
                                       int height) = 0;
};

} // namespace vaxel
