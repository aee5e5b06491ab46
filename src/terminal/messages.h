// User texts of the terminal sessions: the host-key prompt, the connect and the session loop.
#pragma once

#include <string_view>

namespace vaxel::terminal_text {

// Host-key confirmation.
inline constexpr std::string_view k_host_key_refused = "已取消连接：未信任服务器的主机密钥";
inline constexpr std::string_view k_host_key_expired = "主机密钥确认请求已过期，请重新连接";
inline constexpr std::string_view k_host_key_ended = "主机密钥确认请求已结束，请重新连接";
inline constexpr std::string_view k_log_host_key_save = "保存主机指纹失败：{}";

// Terminal connect.
inline constexpr std::string_view k_session_exists = "该会话已经存在";
inline constexpr std::string_view k_status_connecting = "正在连接 {}:{}…";
inline constexpr std::string_view k_status_authenticating = "正在进行身份认证…";
inline constexpr std::string_view k_status_opening = "正在打开远程终端…";
inline constexpr std::string_view k_status_connected = "已连接 {}@{}:{}";
inline constexpr std::string_view k_channel_open_failed = "无法打开 SSH 会话通道：{}";
inline constexpr std::string_view k_pty_failed = "无法申请远程伪终端：{}";
inline constexpr std::string_view k_shell_failed = "无法启动远程 Shell：{}";

// Session loop and commands.
inline constexpr std::string_view k_session_not_connected = "会话尚未连接或已经关闭";
// Returned when the session was connected at the check but refuses the command a moment later,
// because its loop ended between the two calls.
inline constexpr std::string_view k_session_closed = "会话已经关闭";
// SessionLoop starts with this text as its result, and its end() compares against it, storing only
// a message that differs.
inline constexpr std::string_view k_connection_closed = "连接已关闭";
inline constexpr std::string_view k_input_failed = "发送终端输入失败：{}";
inline constexpr std::string_view k_shell_refused =
    "服务器拒绝了 Shell 会话请求，请检查该账号的登录 Shell 配置";
// Chosen for exit status 0 or for a signal, whatever the status; the seconds are cut to whole
// ones, so 59.9 shows as 59.
inline constexpr std::string_view k_exit_ended = "远程终端会话已结束（耗时 {} 秒）";
// Needs a nonzero status and no signal, such as status 1. With neither seen, the loop's own
// closing text is shown instead.
inline constexpr std::string_view k_exit_exited = "远程终端会话已退出（耗时 {} 秒）";
inline constexpr std::string_view k_log_resize = "调整终端尺寸失败：{}";

} // namespace vaxel::terminal_text
