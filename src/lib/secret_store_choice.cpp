#include "lib/run_application.h"

namespace vaxel {

std::unique_ptr<SecretStore> make_secret_store() { return nullptr; }

} // namespace vaxel
