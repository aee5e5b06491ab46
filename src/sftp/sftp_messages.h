// User texts of the SFTP client.
#pragma once

#include <string_view>

namespace vaxel::sftp_text {

inline constexpr std::string_view k_truncated = "SFTP 数据不完整";
inline constexpr std::string_view k_bad_length = "SFTP 消息长度 {} 超出允许范围";
inline constexpr std::string_view k_unexpected_reply = "SFTP 服务器返回了意外的消息类型 {}";
inline constexpr std::string_view k_start_timeout = "SFTP 会话启动超时";
inline constexpr std::string_view k_request_timeout = "SFTP 请求超时";
inline constexpr std::string_view k_channel_failed = "SFTP 通道读写失败：{}";
inline constexpr std::string_view k_channel_closed = "SFTP 通道已关闭";
inline constexpr std::string_view k_status_code = "SFTP 错误码 {}";
inline constexpr std::string_view k_no_extension = "SFTP 服务器未提供扩展 {}";
inline constexpr std::string_view k_version = "SFTP 服务器版本 {} 不受支持";

} // namespace vaxel::sftp_text
