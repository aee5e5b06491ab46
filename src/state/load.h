// The start-up load: fills AppState from the three data files once, before the first command.
#pragma once

#include "state/app_state.h"

namespace vaxel {

// Never fails: the first failure stops the load and is logged; what was loaded stays.
void load_app_state(AppState &state);

} // namespace vaxel
