/*
 * Makes the libsecret store the program's secret store.
 */
#include "lib/secret_store_choice.h"
#include "state/libsecret_store.h"

namespace vaxel {

std::unique_ptr<SecretStore> make_secret_store() {
    return make_libsecret_store();
}

} // namespace vaxel
