#include "state/secret_access.h"

#include "base/format.h"
#include "base/log.h"
#include "state/messages.h"

namespace vaxel {

namespace {

class UnavailableStore final : public SecretStore {
public:
    Result<std::optional<std::string>> read(std::string_view, std::string_view) override {
        return error(fill(state_text::k_store_unreachable, k_reason));
    }
    Result<void> write(std::string_view, std::string_view, std::string_view) override {
        return error(fill(state_text::k_store_unreachable, k_reason));
    }
    void remove(std::string_view, std::string_view) override {}

private:
    static constexpr std::string_view k_reason = "no secret store is available";
};

} // namespace

SecretStore &secret_store_of(AppHandle &app) {
    // One instance serves all handles; it holds no state, so sharing it is harmless.
    static UnavailableStore unavailable;
    return app.secrets ? *app.secrets : unavailable;
}

} // namespace vaxel
