#include "base/format.h"

namespace vaxel {

std::string fill_placeholders(std::string_view pattern,
                              std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
            next != values.end()) {
            out.append(*next++);
            ++i;
            continue;
        }
        out.push_back(pattern[i]);
    }
    return out;
}

} // namespace vaxel
