// The secret store the app and the harness use: the desktop session's Secret Service.
#pragma once

#include "state/secret_store.h"

#include <memory>

namespace vaxel {

std::unique_ptr<SecretStore> make_secret_store();

} // namespace vaxel
