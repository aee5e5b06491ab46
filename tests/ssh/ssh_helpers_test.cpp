// The pure helpers of the SSH connection sequence.
#include "ssh/connect_sequence.h"
#include "ssh/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vaxel {
namespace {

namespace t = ssh_text;

// Sets or clears environment variables for one scope.
class ScopedEnv {
public:
    // A null value clears the variable. The old value is copied into a string, because the setenv
    // or unsetenv that follows may invalidate the pointer from getenv.
    ScopedEnv(const char *name, const char *value) : m_name(name) {
        if (const char *old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Objects end in reverse order, so nested scopes for the same name unwind correctly.
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char *m_name;
    // Empty means that the variable was not set, which differs from set to an empty string.
    std::optional<std::string> m_old;
};

TEST(ExpandHomePath, TildeForms) {
    // USERPROFILE wins over HOME, so a value from the outside would spoil the expected paths.
    ScopedEnv profile("USERPROFILE", nullptr);
    ScopedEnv home("HOME", "/home/ann");
    struct Case {
        const char *in;
        const char *out;
    };
    // Only a tilde at the start that stands alone or is followed by a slash or backslash is
    // expanded. The separators right after it become one slash, or none if nothing follows:
    // "~//.ssh/id_ed25519" gives "/home/ann/.ssh/id_ed25519". Later backslashes stay as they are,
    // and "~bob" is not looked up.
    for (const Case &c : {Case{"~", "/home/ann"}, Case{"~/", "/home/ann"},
                          Case{"~\\.ssh\\id_ed25519", "/home/ann/.ssh\\id_ed25519"},
                          Case{"~//.ssh/id_ed25519", "/home/ann/.ssh/id_ed25519"},
                          Case{"~bob/.ssh/id", "~bob/.ssh/id"}, Case{"/abs/key", "/abs/key"},
                          Case{"rel/~/key", "rel/~/key"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expand_home_path(c.in), c.out);
    }
}

TEST(ExpandHomePath, UserProfileFirstThenHomeThenUnchanged) {
    {
        ScopedEnv profile("USERPROFILE", "/profile");
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(expand_home_path("~/k"), "/profile/k");
    }
    // With neither variable set there is no home folder to insert, so the path keeps its tilde.
    ScopedEnv profile("USERPROFILE", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(expand_home_path("~/k"), "~/k");
}

// Reset and aborted share one text. A kind without its own text falls back to the system's
// message.
TEST(DescribeErrors, ConnectErrorsByKind) {
    auto e = [](std::errc c) { return std::make_error_code(c); };
    EXPECT_EQ(describe_connect_error(e(std::errc::permission_denied)), t::k_net_permission);
    EXPECT_EQ(describe_connect_error(e(std::errc::connection_refused)), t::k_net_refused);
    EXPECT_EQ(describe_connect_error(e(std::errc::connection_reset)), t::k_net_reset);
    EXPECT_EQ(describe_connect_error(e(std::errc::connection_aborted)), t::k_net_reset);
    EXPECT_EQ(describe_connect_error(e(std::errc::timed_out)), t::k_net_timeout);
    EXPECT_EQ(describe_connect_error(e(std::errc::network_unreachable)),
              e(std::errc::network_unreachable).message());
}

TEST(DescribeErrors, SshErrorRulesInOrder) {
    struct Case {
        const char *text;
        std::string expected;
    };
    // Two cases start with "Socket error:" but expect different texts, so that prefix alone must
    // not decide. Text that fits no rule is kept in full behind a general prefix.
    for (const Case &c : {
             Case{"No common cipher", std::string(t::k_no_common_algorithm)},
             Case{"kex error : no match for method encryption client->server: server [a]",
                  std::string(t::k_no_common_algorithm)},
             Case{"Socket error: disconnected", std::string(t::k_server_disconnected)},
             Case{"Received SSH_MSG_DISCONNECT: 2:bye", std::string(t::k_server_disconnected)},
             Case{"Socket error: Connection reset by peer", std::string(t::k_connection_reset)},
             Case{"Broken pipe", std::string(t::k_connection_reset)},
             Case{"Something else", "SSH 协议错误：Something else"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe_ssh_error_text(c.text), c.expected);
    }
}

// The flag chooses the hint: true asks the user to check the passphrase, false to enter one if the
// key has it.
TEST(DescribeErrors, PrivateKeyHints) {
    EXPECT_EQ(private_key_load_error("/k", "bad", true),
              "无法加载私钥 /k：bad（请检查私钥口令是否正确）");
    EXPECT_EQ(private_key_load_error("/k", "bad", false),
              "无法加载私钥 /k：bad（若私钥设置有口令，请在连接中填写）");
}

} // namespace
} // namespace vaxel
