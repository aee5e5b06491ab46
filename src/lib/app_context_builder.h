// The fixed configuration the program runs with.
#pragma once

#include "shell/application_context.h"

namespace vaxel {

ApplicationContext build_application_context();

// Builds the context on a short-lived thread with an 8 MiB stack and waits for it.
ApplicationContext run_context_creation_thread();

} // namespace vaxel
