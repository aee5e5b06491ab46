// User texts of the backup file, export and import.
#pragma once

#include <string_view>

namespace vaxel::backup_text {

// Sealing and opening a backup file.
inline constexpr std::string_view k_salt_random_failed = "无法生成备份加密所需的随机盐";
inline constexpr std::string_view k_nonce_random_failed = "无法生成备份加密所需的随机数";
inline constexpr std::string_view k_encrypt_setup_failed = "无法初始化备份加密算法";
inline constexpr std::string_view k_encrypt_failed = "备份加密失败";
inline constexpr std::string_view k_not_a_backup = "不是有效的 Vaxel SSH 备份文件";
inline constexpr std::string_view k_version_unsupported = "不支持这个备份文件的版本";
inline constexpr std::string_view k_algorithm_unsupported = "不支持这个备份文件使用的加密算法";
inline constexpr std::string_view k_kdf_invalid = "备份文件的密钥派生参数无效";
inline constexpr std::string_view k_salt_format = "备份文件的盐值格式无效";
inline constexpr std::string_view k_salt_length = "备份文件的盐值长度无效";
inline constexpr std::string_view k_nonce_format = "备份文件的随机数格式无效";
inline constexpr std::string_view k_nonce_length = "备份文件的随机数长度无效";
inline constexpr std::string_view k_data_format = "备份文件的数据格式无效";
inline constexpr std::string_view k_data_short = "备份文件的数据不完整";
inline constexpr std::string_view k_decrypt_setup_failed = "无法初始化备份解密算法";
// A failed GCM tag check looks the same for a wrong password and for altered data, so one text has
// to name both.
inline constexpr std::string_view k_tag_mismatch = "备份密码错误，或者备份文件已损坏 / 被篡改";

// Export.
inline constexpr std::string_view k_export_password_short = "备份密码至少需要 8 个字符";
// The limit is counted in code points and repeats k_max_password, so both change together; exactly
// 256 still passes.
inline constexpr std::string_view k_export_password_long = "备份密码不能超过 256 个字符";
inline constexpr std::string_view k_export_path_empty = "请选择备份文件保存位置";
inline constexpr std::string_view k_export_payload_failed = "无法生成备份数据：{}";
inline constexpr std::string_view k_export_envelope_failed = "无法编码备份文件：{}";
// Filled with k_path_holds_nul before any data is gathered, or with the error of
// replace_file_contents at the end.
inline constexpr std::string_view k_export_write_failed = "无法写入备份文件：{}";

// Import.
inline constexpr std::string_view k_import_password_empty = "请输入备份密码";
// Import refuses only an empty password; the export minimum of 8 is not applied here.
inline constexpr std::string_view k_import_path_empty = "请选择要导入的备份文件";
inline constexpr std::string_view k_import_read_failed = "无法读取备份文件：{}";
// Chosen when stat reports anything but a regular file, such as a directory; a symbolic link is
// judged by its target.
inline constexpr std::string_view k_import_not_a_file = "所选路径不是备份文件";
// Used for the size stat gives and again for the bytes read; 33554432 bytes pass, one more does
// not.
inline constexpr std::string_view k_import_too_large = "备份文件过大，无法导入";
inline constexpr std::string_view k_import_payload_invalid = "备份文件解密成功，但备份内容格式无效";
// Concerns the schema inside the decrypted payload, checked before anything is merged.
inline constexpr std::string_view k_import_schema_unsupported = "不支持这个备份内容的数据结构版本";

// The detail of a path that the system could not even be given.
inline constexpr std::string_view k_path_holds_nul = "the path holds a NUL character";

} // namespace vaxel::backup_text
