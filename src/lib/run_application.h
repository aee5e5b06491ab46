// The program's main routine: the invoke key, the application builder, the context, the window.
#pragma once

#include "state/secret_store.h"

#include <memory>

namespace vaxel {

struct RunOptions {
    bool automation = false;
};

int run_application(const RunOptions& options);

// The real secret store of the desktop session.
std::unique_ptr<SecretStore> make_secret_store();

} // namespace vaxel
