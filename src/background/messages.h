// User texts of the appearance commands.
#pragma once

#include <string_view>

namespace vaxel::background_text {

inline constexpr std::string_view k_not_a_window = "current webview is not a WebviewWindow";
inline constexpr std::string_view k_unknown_face = "unknown RIZ Ivevi icon: {}";

// Filled with the path, then the system's error text.
inline constexpr std::string_view k_image_stat_failed = "无法读取图片文件 {}：{}";
inline constexpr std::string_view k_image_not_file = "所选路径不是图片文件";
inline constexpr std::string_view k_image_empty = "所选图片文件为空";
// The 32 MB is written out here, so it must change together with k_background_image_limit.
inline constexpr std::string_view k_image_too_large =
    "图片文件超过 32 MB，请先压缩或换一张较小的图片";
// Names the formats that mime_for knows; a new entry there belongs here too.
inline constexpr std::string_view k_image_bad_format =
    "请选择 PNG / JPG / WebP / GIF / BMP / AVIF 格式的图片";
inline constexpr std::string_view k_image_read_failed = "读取图片文件失败 {}：{}";

} // namespace vaxel::background_text
