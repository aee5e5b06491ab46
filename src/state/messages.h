// User texts of the saved data and the secret store.
#pragma once

#include <string_view>

namespace vaxel::state_text {

// Data folder and data files.
inline constexpr std::string_view k_data_dir_unresolved = "无法获取应用数据目录：{}";
inline constexpr std::string_view k_data_dir_uncreatable = "无法创建应用数据目录 {}：{}";
inline constexpr std::string_view k_data_unreadable = "无法读取数据文件 {}：{}";
// Filled with the file's path, then the reader's message, which for a list names the failing
// element.
inline constexpr std::string_view k_data_unparsable = "无法解析数据文件 {}：{}";
inline constexpr std::string_view k_serialise_failed = "无法序列化连接配置：{}";
inline constexpr std::string_view k_write_failed = "无法写入 {}：{}";
// Written to the log by load_app_state, around the complete text of the first failure.
inline constexpr std::string_view k_load_failed_log = "启动时加载本地数据失败：{}";

// Connections.
inline constexpr std::string_view k_host_empty = "请填写服务器地址";
inline constexpr std::string_view k_host_blank_inside = "服务器地址不能包含空格";
// This range is narrower than that of the record readers, which also take port 0.
inline constexpr std::string_view k_port_zero = "端口必须在 1 到 65535 之间";
inline constexpr std::string_view k_username_empty = "请填写用户名";
inline constexpr std::string_view k_username_blank_inside = "用户名不能包含空格";
inline constexpr std::string_view k_folder_missing = "所选文件夹不存在或已被删除";
inline constexpr std::string_view k_password_needed = "请输入 SSH 密码";
inline constexpr std::string_view k_key_path_needed = "请选择或填写私钥文件路径";
inline constexpr std::string_view k_connection_missing = "连接不存在或已被删除";
inline constexpr std::string_view k_target_folder_missing = "目标文件夹不存在或已被删除";
// A fragment, not a sentence; the leading underscore is part of it.
inline constexpr std::string_view k_copy_suffix = "_复制";

// Folders.
inline constexpr std::string_view k_folder_name_empty = "请填写文件夹名称";
// The limit is spelled out in the text, so it has to change together with the check that uses it.
inline constexpr std::string_view k_folder_name_long = "文件夹名称不能超过 40 个字符";
inline constexpr std::string_view k_folder_name_invalid = "文件夹名称包含无效字符";
inline constexpr std::string_view k_folder_color_invalid = "不支持的文件夹颜色";
inline constexpr std::string_view k_folder_name_taken = "已存在名为“{}”的文件夹";
inline constexpr std::string_view k_folder_not_found = "文件夹不存在或已被删除";

// Secret store.
inline constexpr std::string_view k_store_unreachable = "无法访问系统凭据存储：{}";
// Filled with the error text from libsecret, or with the note that the stored bytes are not UTF-8.
inline constexpr std::string_view k_store_read_failed = "无法从系统凭据存储读取密钥：{}";
inline constexpr std::string_view k_store_write_failed = "无法写入系统凭据存储：{}";
// Two places, in this order: the kind of the secret, then the cause. The scope is not logged.
inline constexpr std::string_view k_store_delete_failed_log = "清理凭据 {} 失败：{}";

} // namespace vaxel::state_text
