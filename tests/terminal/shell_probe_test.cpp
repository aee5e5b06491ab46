// The login-shell probe against OpenSSH and Dropbear.
#include "ssh/sshd_fixture.h"
#include "terminal/shell_setup.h"

#include <gtest/gtest.h>

namespace vaxel::test {
namespace {

TEST(ShellProbe, FindsTheShellOnEveryServer) {
    REQUIRE_SSHD();
    REQUIRE_PASSWORD_USER();
    struct Case {
        std::string port_key;
    };
    for (const Case &c : {Case{"PORT"}, Case{"DROPBEAR_PORT"}}) {
        SCOPED_TRACE(c.port_key);
        if (sshd->get(c.port_key).empty())
            GTEST_SKIP() << "no " << c.port_key << " in the fixture";
        auto ssh = open_fixture_connection(*sshd, sshd->port_of(c.port_key), sshd->get("USER"));
        ASSERT_TRUE(ssh.has_value()) << ssh.error().message;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(probe_login_shell(ssh.value().get(), SshLimits{}, {}), ShellKind::BashZsh);
    }
}

} // namespace
} // namespace vaxel::test
