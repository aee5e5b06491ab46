// The JSON value type of the whole back end: keys keep the order in which they were declared.
#pragma once

#include <nlohmann/json.hpp>

namespace vaxel {

using Json = nlohmann::ordered_json;

} // namespace vaxel
