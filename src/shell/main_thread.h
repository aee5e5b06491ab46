// Posting work to the GTK main thread from any thread, in order.
#pragma once

#include <functional>

namespace vaxel {

void post_to_main(std::function<void()> task);

} // namespace vaxel
