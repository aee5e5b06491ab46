// The program's main routine: the invoke key, the application builder, the context, the window.
#pragma once

namespace vaxel {

struct RunOptions {
    bool automation = false;
};

int run_application(const RunOptions &options);

} // namespace vaxel
