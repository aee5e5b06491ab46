// User texts of the file service and its commands.
#pragma once

#include <string_view>

namespace vaxel::sftp_text {

// The file-service connection.
inline constexpr std::string_view k_tcp_timeout = "连接文件服务超时：{}:{}";
inline constexpr std::string_view k_tcp_failed = "无法连接到文件服务 {}:{}：{}";
inline constexpr std::string_view k_handshake_timeout = "文件服务 SSH 握手超时";
inline constexpr std::string_view k_handshake_failed = "文件服务 SSH 握手失败：{}";
inline constexpr std::string_view k_channel_open_failed = "无法打开文件服务通道：{}";
inline constexpr std::string_view k_no_subsystem = "服务器不支持 SFTP 子系统：{}";
inline constexpr std::string_view k_init_timeout = "SFTP 初始化超时：服务器可能未启用 SFTP 子系统";
inline constexpr std::string_view k_init_failed = "无法初始化 SFTP：{}";
inline constexpr std::string_view k_host_not_confirmed =
    "尚未确认该服务器的主机指纹，请先正常连接一次终端再打开文件面板。";
inline constexpr std::string_view k_host_key_mismatch =
    "服务器主机指纹与已保存记录不一致，请先在终端中重新确认主机指纹。";

// Listing.
inline constexpr std::string_view k_read_dir_failed = "无法读取远程目录 {}：{}";
inline constexpr std::string_view k_log_list = "sftp list finished in {} ms";
// The bounds of one folder's listing, as the cause of a failed read.
inline constexpr std::string_view k_folder_too_many = "目录条目超过 {} 个，已停止读取";
inline constexpr std::string_view k_folder_too_large = "目录数据超过 {} MB，已停止读取";
inline constexpr std::string_view k_folder_too_slow = "读取目录超过 {} 秒，已停止读取";

// Operations.
inline constexpr std::string_view k_bad_file_name = "文件名包含不支持的字符";
inline constexpr std::string_view k_check_failed = "无法检查目标路径：{}";
inline constexpr std::string_view k_already_exists = "同名文件或文件夹已存在：{}";
inline constexpr std::string_view k_create_file_failed = "无法创建远程文件 {}：{}";
inline constexpr std::string_view k_create_file_close_failed = "无法完成远程文件创建 {}：{}";
inline constexpr std::string_view k_bad_folder_name = "文件夹名称包含不支持的字符";
inline constexpr std::string_view k_mkdir_failed = "新建远程文件夹失败：{}";
inline constexpr std::string_view k_bad_new_name = "新名称包含不支持的字符";
inline constexpr std::string_view k_rename_root = "不能重命名根目录";
inline constexpr std::string_view k_target_exists = "目标名称已存在：{}";
inline constexpr std::string_view k_rename_failed = "重命名失败：{}";
inline constexpr std::string_view k_mode_range = "权限值必须在 000 - 777 之间";
inline constexpr std::string_view k_lstat_failed = "无法读取远程路径 {}：{}";
inline constexpr std::string_view k_chmod_failed = "修改权限失败 {}：{}";
inline constexpr std::string_view k_delete_root = "不能删除根目录";
inline constexpr std::string_view k_delete_file_failed = "删除文件失败 {}：{}";
inline constexpr std::string_view k_delete_dir_failed = "删除文件夹失败 {}：{}";
inline constexpr std::string_view k_delete_read_failed = "无法读取待删除的文件夹 {}：{}";
inline constexpr std::string_view k_server_bad_name = "服务器返回了无效的文件名";
// The bounds of one deletion, as the cause of "删除文件夹失败 {}：{}" for the folder asked for.
inline constexpr std::string_view k_delete_too_deep = "文件夹层级超过 {} 层，已停止删除";
inline constexpr std::string_view k_delete_path_too_long = "路径超过 {} 字节，已停止删除";
inline constexpr std::string_view k_delete_too_many = "待删除的文件夹过多，已停止删除";
inline constexpr std::string_view k_delete_too_slow = "删除超过 {} 分钟，已停止删除";

// Transfers.
inline constexpr std::string_view k_choose_local_path = "请选择下载保存位置";
inline constexpr std::string_view k_open_remote_failed = "无法打开远程文件 {}：{}";
inline constexpr std::string_view k_download_not_regular = "只能下载普通文件：{}";
inline constexpr std::string_view k_create_local_failed = "无法创建本地文件 {}：{}";
inline constexpr std::string_view k_download_failed = "下载 {} 失败：{}";
inline constexpr std::string_view k_flush_local_failed = "写入本地文件失败：{}";
inline constexpr std::string_view k_bad_upload_data = "上传数据编码无效";
inline constexpr std::string_view k_upload_too_large = "文件超过 128 MB 上限";
inline constexpr std::string_view k_upload_failed = "上传 {} 失败：{}";
inline constexpr std::string_view k_upload_close_failed = "上传完成后关闭 {} 失败：{}";
// Appended to an upload's failure when what it wrote could not be removed.
inline constexpr std::string_view k_left_temporary = "；未完成的临时文件 {} 仍留在服务器上";
inline constexpr std::string_view k_left_partial = "；服务器上的 {} 只写入了一部分";
inline constexpr std::string_view k_read_local_failed = "无法读取本地文件 {}：{}";
inline constexpr std::string_view k_only_regular_upload = "只能上传普通文件：{}";
inline constexpr std::string_view k_no_file_name = "无法获取文件名：{}";
inline constexpr std::string_view k_bad_local_name = "文件名包含不支持的字符：{}";
inline constexpr std::string_view k_open_local_failed = "无法打开本地文件 {}：{}";
inline constexpr std::string_view k_local_size_failed = "无法读取本地文件大小：{}";
inline constexpr std::string_view k_local_too_large = "文件 {} 超过 128 MB 上限";
inline constexpr std::string_view k_background_failed = "background task failed";

} // namespace vaxel::sftp_text
