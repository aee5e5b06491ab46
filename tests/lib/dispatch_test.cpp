#include "lib/command_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace vaxel {
namespace {

bool dispatched(const std::string& name) {
    AppState state;
    CommandCall call{name, Json::object(), [](Result<Json>) {}};
    return dispatch_command(AppHandle{&state}, call);
}

TEST(Dispatch, NamesDifferingByCaseOrBlanksAreUnknown) {
    std::vector<std::string> names = {"list_connections", "ssh_write", "sftp_list"};
    for (const auto& row : command_table())
        names.emplace_back(row.name);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        std::string upper = name;
        upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
        EXPECT_FALSE(dispatched(upper));
        EXPECT_FALSE(dispatched(name + " "));
        EXPECT_FALSE(dispatched(" " + name));
        EXPECT_FALSE(dispatched(name.substr(0, name.size() - 1)));
    }
    EXPECT_FALSE(dispatched(""));
    EXPECT_FALSE(dispatched("plugin:dialog|open"));
}

TEST(Dispatch, TableNamesAreUniqueAndSnakeCase) {
    std::set<std::string_view> seen;
    for (const auto& row : command_table()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(seen.insert(row.name).second);
        EXPECT_NE(row.sync == nullptr, row.async == nullptr);
        for (char c : row.name)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_');
    }
}

} // namespace
} // namespace vaxel
