// The secret store of a call. A handle without one (a test that wires none) gets a store that
// refuses every access, so no command can skip the store by accident.
#pragma once

#include "state/app_handle.h"

namespace vaxel {

SecretStore &secret_store_of(AppHandle &app);

} // namespace vaxel
