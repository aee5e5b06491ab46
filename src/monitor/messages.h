// User texts of the server status monitor.
#pragma once

#include <string_view>

namespace vaxel::monitor_text {

// Connection.
inline constexpr std::string_view k_tcp_timeout = "连接服务器超时：{}:{}";
inline constexpr std::string_view k_tcp_failed = "无法连接到服务器 {}:{}：{}";
// Also the answer when authentication or the channel open runs out of time, since both share the
// handshake's deadline.
inline constexpr std::string_view k_handshake_timeout = "服务器状态连接 SSH 握手超时";
inline constexpr std::string_view k_handshake_failed = "服务器状态连接 SSH 握手失败：{}";
// The monitor never asks about a key, so this text sends the user to a terminal, where the key can
// be confirmed and saved.
inline constexpr std::string_view k_host_key_unknown =
    "尚未确认该服务器的主机指纹，请先正常连接一次终端再打开服务器状态。";
inline constexpr std::string_view k_host_key_changed =
    "服务器主机指纹与已保存记录不一致，请先在终端中重新确认主机指纹。";

// Channel, exec and read.
inline constexpr std::string_view k_channel_failed = "无法打开服务器状态通道：{}";
inline constexpr std::string_view k_exec_not_sent = "服务器不允许执行状态采集命令：{}";
inline constexpr std::string_view k_exec_refused = "服务器拒绝了状态采集请求";
// Used once the exec request has gone out; a timeout before that gives k_handshake_timeout.
inline constexpr std::string_view k_read_timeout = "读取服务器状态超时，请检查服务器是否响应缓慢";
inline constexpr std::string_view k_output_too_large = "服务器状态输出过大，已停止采集";
// Takes at most the first 260 characters of the error output.
inline constexpr std::string_view k_no_output_stderr = "服务器没有返回状态数据：{}";
inline constexpr std::string_view k_no_output =
    "服务器没有返回状态数据，请确认系统提供 sh、/proc、ps 与 df";

// Collection warnings.
inline constexpr std::string_view k_warn_stderr = "采集脚本提示：{}";
// Added only when the status carries no other warning.
inline constexpr std::string_view k_warn_exit_status = "采集脚本以状态码 {} 结束";
// Filled with the milliseconds, the escaped host name and the two list sizes, in that order.
inline constexpr std::string_view k_log_collected =
    "server status collected in {} ms (host={}, disks={}, processes={})";

// Parser.
inline constexpr std::string_view k_unrecognised =
    "服务器返回的状态数据无法识别（可能不支持 POSIX Shell）";
// Stands in when the host name section is absent or blank.
inline constexpr std::string_view k_unknown_host = "未知主机";
inline constexpr std::string_view k_warn_cpu =
    "未读取到 /proc/stat，CPU 使用率暂不可用（服务器状态面板主要支持 Linux）";
inline constexpr std::string_view k_warn_memory = "未读取到 /proc/meminfo，内存信息暂不可用";
inline constexpr std::string_view k_warn_disks =
    "未读取到磁盘分区信息（df 不可用或仅返回虚拟文件系统）";
inline constexpr std::string_view k_warn_processes = "未读取到进程列表（ps 不可用）";

} // namespace vaxel::monitor_text
