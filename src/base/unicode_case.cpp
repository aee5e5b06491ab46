#include "base/unicode_case.h"

#include <unicode/casemap.h>
#include <unicode/utypes.h>

namespace vaxel {

std::string unicode_lower(std::string_view text) {
    // The root locale ("") has no Turkish or Lithuanian special cases: the default mapping.
    std::string out(text.size() + 8, '\0');
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length =
            icu::CaseMap::utf8ToLower("", 0, text.data(), int32_t(text.size()), out.data(),
                                      int32_t(out.size()), nullptr, status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(std::size_t(length) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status))
            return std::string(text); // only malformed input gets here; callers pass UTF-8
        out.resize(std::size_t(length));
        return out;
    }
}

} // namespace vaxel
