// The real SecretStore: the desktop session's Secret Service through libsecret. Items live in
// the default collection under the schema "vod.ezuvodez.avoriru" with the string attributes
// service ("vod.ezuvodez.avoriru") and account ("<scope>:<kind>").
#pragma once

#include "state/secret_store.h"

#include <memory>

namespace vaxel {

std::unique_ptr<SecretStore> make_libsecret_store();

} // namespace vaxel
