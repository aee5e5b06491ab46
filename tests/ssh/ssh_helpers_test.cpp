// The pure helpers of the SSH connections and terminal sessions.
#include "ssh/connect_sequence.h"
#include "ssh/messages.h"
#include "ssh/session_loop.h"
#include "ssh/shell_integration.h"
#include "ssh/shell_setup.h"
#include "ssh/ssh_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vaxel {
namespace {

namespace t = ssh_text;

// Sets or clears environment variables for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : m_name(name) {
        if (const char *old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

TEST(ExpandHomePath, TildeForms) {
    ScopedEnv profile("USERPROFILE", nullptr);
    ScopedEnv home("HOME", "/home/ann");
    struct Case {
        const char *in;
        const char *out;
    };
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
    ScopedEnv profile("USERPROFILE", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(expand_home_path("~/k"), "~/k");
}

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

TEST(DescribeErrors, PrivateKeyHints) {
    EXPECT_EQ(private_key_load_error("/k", "bad", true),
              "无法加载私钥 /k：bad（请检查私钥口令是否正确）");
    EXPECT_EQ(private_key_load_error("/k", "bad", false),
              "无法加载私钥 /k：bad（若私钥设置有口令，请在连接中填写）");
}

TEST(TerminalConnect, TerminalSizeIsHeldToItsRange) {
    struct Case {
        std::uint32_t cols, rows, want_cols, want_rows;
    };
    for (const Case &c : {Case{0, 0, 80, 24}, Case{10, 3, 20, 5}, Case{900, 1000, 500, 300},
                          Case{120, 40, 120, 40}}) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        TerminalSize size = terminal_size(c.cols, c.rows);
        EXPECT_EQ(size.cols, c.want_cols);
        EXPECT_EQ(size.rows, c.want_rows);
    }
}

TEST(ShellIntegration, ProbeOutputSelectsTheKind) {
    struct Case {
        const char *output;
        std::optional<ShellKind> kind;
    };
    for (const Case &c :
         {Case{"/usr/bin/zsh", ShellKind::BashZsh}, Case{"/bin/bash\n", ShellKind::BashZsh},
          Case{"/bin/ksh93", ShellKind::Posix}, Case{"/usr/local/bin/MKSH", ShellKind::Posix},
          Case{"  /bin/dash  ", ShellKind::Posix}, Case{"sh", ShellKind::Posix},
          Case{"/usr/bin/fish", ShellKind::Fish}, Case{"/bin/tcsh", std::nullopt},
          Case{"/usr/bin/nu", std::nullopt}, Case{"", std::nullopt}, Case{"/bin/", std::nullopt}}) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(shell_kind_from_probe(c.output), c.kind);
    }
}

TEST(ShellIntegration, ScriptsHaveTheirSizesAndEndings) {
    struct Case {
        ShellKind kind;
        const char *file;
        std::size_t content, line;
    };
    for (const Case &c : {Case{ShellKind::Posix, ".vaxel_ssh_rc.sh", 256, 21},
                          Case{ShellKind::BashZsh, ".vaxel_ssh_rc", 478, 18},
                          Case{ShellKind::Fish, ".vaxel_ssh_rc.fish", 181, 28}}) {
        SCOPED_TRACE(c.file);
        const ShellIntegrationScript &s = shell_integration_script(c.kind);
        EXPECT_EQ(s.file_name, c.file);
        EXPECT_EQ(s.content.size(), c.content);
        EXPECT_EQ(s.source_line.size(), c.line);
        EXPECT_EQ(s.content.back(), '\n');
        EXPECT_EQ(s.source_line.back(), '\r');
        EXPECT_EQ(s.content.find('\r'), std::string_view::npos);
        EXPECT_NE(s.content.find("printf '\\033]7;file://localhost%s\\a' \"$PWD\""),
                  std::string_view::npos);
    }
}

TEST(ShellIntegration, RemotePathHasOneSlash) {
    EXPECT_EQ(integration_remote_path("/", ".vaxel_ssh_rc"), "/.vaxel_ssh_rc");
    EXPECT_EQ(integration_remote_path("/home/ann//", ".vaxel_ssh_rc"), "/home/ann/.vaxel_ssh_rc");
    EXPECT_EQ(integration_remote_path("/home/ann", ".x"), "/home/ann/.x");
}

TEST(SessionLoop, SignalNames) {
    EXPECT_EQ(signal_text("TERM"), "TERM");
    EXPECT_EQ(signal_text("USR1"), "USR1");
    EXPECT_EQ(signal_text("USR2"), "Custom(\"USR2\")");
    EXPECT_EQ(signal_text("a\"b\\c\n"), "Custom(\"a\\\"b\\\\c\\n\")");
}

TEST(SessionLoop, ExitMessages) {
    auto message = [](std::optional<std::uint32_t> code, std::optional<std::string> signal,
                      std::string_view kept) {
        return session_exit_message(TerminalChannelState{code, std::move(signal)}, kept, 65);
    };
    EXPECT_EQ(message(0, std::nullopt, t::k_connection_closed), "远程终端会话已结束（耗时 65 秒）");
    EXPECT_EQ(message(127, std::nullopt, t::k_connection_closed),
              "远程终端会话已退出（耗时 65 秒）");
    EXPECT_EQ(message(std::nullopt, "TERM", t::k_disconnected), "远程终端会话已结束（耗时 65 秒）");
    EXPECT_EQ(message(std::nullopt, std::nullopt, t::k_connection_closed), "连接已关闭");
    EXPECT_EQ(message(std::nullopt, std::nullopt, t::k_disconnected), "已断开连接");
}

} // namespace
} // namespace vaxel
