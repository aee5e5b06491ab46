// User texts of the connection sequence that every SSH connection shares.
#pragma once

#include <string_view>

namespace vaxel::ssh_text {

// Connection sequence.
inline constexpr std::string_view k_connection_not_found = "找不到该连接配置，可能已被删除";
// Takes the address first and the reason second; the order of the placeholders is part of the
// contract with the code that fills them.
inline constexpr std::string_view k_resolve_failed = "无法解析服务器地址“{}”：{}";
inline constexpr std::string_view k_no_address = "服务器地址“{}”没有可用的 IP 地址";
// The 15 seconds are fixed words, not a placeholder, so a changed connect limit needs a change
// here too.
inline constexpr std::string_view k_tcp_timeout =
    "连接 {}:{} 超时（15 秒），请检查地址、端口和网络";
inline constexpr std::string_view k_tcp_failed = "无法连接到 {}:{}：{}";
inline constexpr std::string_view k_handshake_timeout =
    "SSH 握手超时，请检查服务器的 SSH 服务是否正常";
inline constexpr std::string_view k_no_password = "未找到已保存的密码，请编辑该连接并重新填写密码";
// Carries a reason, for a request that failed; the next text has no placeholder, because a refused
// password is a plain answer from the server.
inline constexpr std::string_view k_password_request_failed = "身份认证失败：{}";
inline constexpr std::string_view k_password_refused =
    "认证失败：用户名或密码不正确，或服务器未开放密码登录";
inline constexpr std::string_view k_no_key_path = "该连接没有配置私钥文件路径";
inline constexpr std::string_view k_key_not_found =
    "找不到私钥文件 {}，请检查路径；可以通过“浏览”选择文件，或使用 ~ 表示用户目录";
inline constexpr std::string_view k_key_load_failed = "无法加载私钥 {}：{}";
// The two hints differ by whether a passphrase was given: this one asks to check it, the next one
// to fill it in. Their full-width brackets let them follow another text without a space.
inline constexpr std::string_view k_key_hint_passphrase = "（请检查私钥口令是否正确）";
inline constexpr std::string_view k_key_hint_no_passphrase = "（若私钥设置有口令，请在连接中填写）";
// Needs a reason filled in, unlike k_no_common_algorithm, which starts with the same words but is
// complete as it stands.
inline constexpr std::string_view k_algorithm_failed = "SSH 算法协商失败：{}";
inline constexpr std::string_view k_pubkey_request_failed = "公钥认证失败：{}";
inline constexpr std::string_view k_pubkey_refused =
    "认证失败：服务器拒绝了该私钥，请确认对应的公钥已加入服务器的 authorized_keys";

// describe_connect_error.
inline constexpr std::string_view k_net_permission = "网络连接被系统拒绝";
inline constexpr std::string_view k_net_refused =
    "连接被拒绝，请检查主机地址、端口以及服务器防火墙";
inline constexpr std::string_view k_net_reset = "连接被服务器重置";
inline constexpr std::string_view k_net_timeout = "连接超时，请检查网络和服务器防火墙";

// describe_ssh_error.
inline constexpr std::string_view k_no_common_algorithm =
    "SSH 算法协商失败：客户端与服务器没有共同支持的算法";
inline constexpr std::string_view k_server_disconnected = "服务器断开了连接";
inline constexpr std::string_view k_connection_reset = "连接被服务器重置";
inline constexpr std::string_view k_protocol_error = "SSH 协议错误：{}";

// Host keys and the end of a connection.
inline constexpr std::string_view k_host_key_unreadable = "无法读取服务器主机密钥：{}";
// Causes for when libssh logs no reason of its own.
inline constexpr std::string_view k_key_type_unknown = "密钥类型无法识别";
// Fills the placeholder of k_host_key_unreadable, so it is a bare cause without closing
// punctuation.
inline constexpr std::string_view k_key_not_encodable = "公钥无法编码";
inline constexpr std::string_view k_disconnected = "已断开连接";

} // namespace vaxel::ssh_text
