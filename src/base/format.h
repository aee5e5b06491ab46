// Fills "{}" placeholders in order; the user texts of every module are built with it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vaxel {

std::string fill_placeholders(std::string_view pattern,
                              std::initializer_list<std::string_view> values);

template <typename... Args> std::string fill(std::string_view pattern, const Args &...values) {
    return fill_placeholders(pattern, {std::string_view(values)...});
}

} // namespace vaxel
