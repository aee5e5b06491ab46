// User texts of the automatic backup.
#pragma once

#include <string_view>

namespace vaxel::autobackup_text {

// Settings and the machine key.
inline constexpr std::string_view k_settings_unreadable = "无法读取自动备份设置：{}";
// Used both for broken JSON and for a field of the wrong type; the detail fills the placeholder.
inline constexpr std::string_view k_settings_unparsable = "无法解析自动备份设置：{}";
inline constexpr std::string_view k_settings_unencodable = "无法编码自动备份设置：{}";
inline constexpr std::string_view k_settings_unsaved = "无法保存自动备份设置：{}";
// The lower limit 1 is part of the text and only the upper one is filled in, so a new lower limit
// means editing this line.
inline constexpr std::string_view k_retention_range = "备份保留天数必须在 1 到 {} 之间";
inline constexpr std::string_view k_directory_relative = "自定义备份目录必须使用绝对路径";
inline constexpr std::string_view k_directory_uncreatable = "无法创建或访问备份目录 {}：{}";
inline constexpr std::string_view k_default_dir_unresolved = "无法获取自动备份的默认目录：{}";
// Returned as it stands when RAND_bytes fails, so it has no placeholder.
inline constexpr std::string_view k_key_random_failed = "无法生成自动备份的随机密钥";

// Runs, listing and restore.
inline constexpr std::string_view k_day_invalid = "自动备份日期格式无效";
inline constexpr std::string_view k_disabled = "自动备份已关闭";
// The folder comes first, then the reason.
inline constexpr std::string_view k_root_uncreatable = "无法创建自动备份目录 {}：{}";
inline constexpr std::string_view k_day_dir_uncreatable = "无法创建当天的备份目录 {}：{}";
inline constexpr std::string_view k_no_key = "这台电脑还没有自动备份密钥，无法恢复自动备份";
inline constexpr std::string_view k_done_log = "自动备份已完成（{}）：{}";

} // namespace vaxel::autobackup_text
