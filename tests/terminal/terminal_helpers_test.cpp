// The pure helpers of the terminal sessions.
#include "ssh/messages.h"
#include "terminal/messages.h"
#include "terminal/session_loop.h"
#include "terminal/shell_integration.h"
#include "terminal/shell_setup.h"
#include "terminal/terminal_commands.h"

#include <gtest/gtest.h>

namespace vaxel {
namespace {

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
    EXPECT_EQ(message(0, std::nullopt, terminal_text::k_connection_closed),
              "远程终端会话已结束（耗时 65 秒）");
    EXPECT_EQ(message(127, std::nullopt, terminal_text::k_connection_closed),
              "远程终端会话已退出（耗时 65 秒）");
    EXPECT_EQ(message(std::nullopt, "TERM", ssh_text::k_disconnected),
              "远程终端会话已结束（耗时 65 秒）");
    EXPECT_EQ(message(std::nullopt, std::nullopt, terminal_text::k_connection_closed),
              "连接已关闭");
    EXPECT_EQ(message(std::nullopt, std::nullopt, ssh_text::k_disconnected), "已断开连接");
}

} // namespace
} // namespace vaxel
