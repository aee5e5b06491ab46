// What a command body reaches through its call: the state, the secret store, the event emitter
// and, for calls from the page of a window, that window.
#pragma once

#include "base/ports.h"
#include "state/app_state.h"
#include "state/secret_store.h"

namespace vaxel {

struct AppHandle {
    AppState *state = nullptr;
    SecretStore *secrets = nullptr;
    EventSink *events = nullptr;
    WindowPort *window = nullptr; // null when the caller is not a window's page
};

} // namespace vaxel
