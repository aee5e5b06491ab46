// User texts of the AI settings and the chat request.
#pragma once

#include <string_view>

namespace vaxel::ai_text {

// Settings.
inline constexpr std::string_view k_settings_unreadable = "无法读取 AI 设置：{}";
inline constexpr std::string_view k_settings_unparsable = "无法解析 AI 设置：{}";
inline constexpr std::string_view k_settings_unencodable = "无法编码 AI 设置：{}";
inline constexpr std::string_view k_settings_unwritable = "无法保存 AI 设置：{}";
inline constexpr std::string_view k_base_url_empty = "请填写 API 接口地址，例如 {}";
inline constexpr std::string_view k_base_url_scheme = "API 接口地址必须以 http:// 或 https:// 开头";
inline constexpr std::string_view k_base_url_space = "API 接口地址不能包含空格";
inline constexpr std::string_view k_model_empty =
    "请填写模型名称，例如 gpt-4o-mini 或 deepseek-chat";
inline constexpr std::string_view k_model_long = "模型名称过长";
inline constexpr std::string_view k_key_long = "API Key 过长";

// Chat request.
inline constexpr std::string_view k_no_messages = "对话内容为空";
inline constexpr std::string_view k_no_key = "尚未配置 AI 的 API Key，请先在设置 → AI 助手中填写";
inline constexpr std::string_view k_client_failed = "无法初始化 AI 请求客户端：{}";
inline constexpr std::string_view k_timed_out =
    "AI 请求超时（150 秒），请检查网络、代理或缩短对话上下文";
inline constexpr std::string_view k_unreachable = "无法连接 AI 接口 {}：{}";
inline constexpr std::string_view k_request_failed = "AI 请求失败：{}";
inline constexpr std::string_view k_read_failed = "读取 AI 响应失败：{}";
inline constexpr std::string_view k_unusable_reply =
    "AI 返回了无法解析的内容，请检查模型是否兼容 OpenAI Chat Completions 接口";
inline constexpr std::string_view k_status_with_detail = "{}（{}）";
inline constexpr std::string_view k_status_with_number = "{}（HTTP {}）";

// Reasons of our own after "AI 请求失败：" and "读取 AI 响应失败：".
inline constexpr std::string_view k_key_control =
    "API Key 含有换行或其他控制字符，请在设置中重新填写";
inline constexpr std::string_view k_reply_too_large = "响应内容超过 32 MB";
inline constexpr std::string_view k_out_of_memory = "内存不足";

inline constexpr std::string_view k_status_400 = "请求参数无效，可能所选模型不支持该接口";
inline constexpr std::string_view k_status_401 = "API Key 无效或已过期，请到设置中重新填写";
inline constexpr std::string_view k_status_402 = "账户额度不足，请检查服务商余额";
inline constexpr std::string_view k_status_403 = "没有权限调用这个模型或接口";
inline constexpr std::string_view k_status_404 = "接口地址或模型不存在，请检查 Base URL 和模型名称";
inline constexpr std::string_view k_status_408 = "模型服务响应超时";
inline constexpr std::string_view k_status_413 = "对话内容太长，请减少终端上下文或开启新对话";
inline constexpr std::string_view k_status_429 = "请求过于频繁或额度不足，请稍后再试";
inline constexpr std::string_view k_status_5xx = "模型服务暂时不可用，请稍后再试";
inline constexpr std::string_view k_status_other = "模型服务返回了错误";

} // namespace vaxel::ai_text
