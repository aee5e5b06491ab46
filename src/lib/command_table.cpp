#include "lib/command_table.h"

#include <vector>

namespace vaxel {

std::span<const CommandRow> command_table() {
    // Every command of the surface, each pointing at its body. Commands are matched by their
    // name's length first and then byte for byte (exact, case-sensitive).
    static const std::vector<CommandRow> rows = {};
    return rows;
}

} // namespace vaxel
