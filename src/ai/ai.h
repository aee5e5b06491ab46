// The AI assistant's back end: the settings in ai-settings.json with the API key in the secret
// store, and the chat request to an OpenAI-compatible Chat Completions endpoint over libcurl.
#pragma once

#include "base/command_args.h"
#include "state/app_handle.h"
#include "state/secret_store.h"

#include <chrono>
#include <string>

namespace vaxel {

inline constexpr std::string_view k_default_ai_base_url = "https://api.openai.com/v1";
inline constexpr std::string_view k_default_ai_model = "gpt-4o-mini";
inline constexpr std::string_view k_ai_secret_scope = k_ai_key_scope;
inline constexpr std::string_view k_ai_secret_kind = k_ai_key_kind;

struct StoredAiSettings {
    std::string base_url{k_default_ai_base_url};
    std::string model{k_default_ai_model};
};

// The file's content, the defaults for a missing or blank file.
Result<StoredAiSettings> load_ai_settings();

Result<Json> get_ai_settings(AppHandle &app, const CommandArgs &args);
Result<Json> save_ai_settings(AppHandle &app, const CommandArgs &args);
Result<Json> ai_chat(AppHandle &app, const CommandArgs &args);

// Once at start-up, before any other thread runs (libcurl's global set-up is not thread-safe).
void start_http_client();

// The command harness shortens the 150-second limit so time-outs can be tested.
void set_ai_time_limit_for_tests(std::chrono::milliseconds limit);
// And trusts a test's own certificate authority instead of the system's.
void set_ai_ca_file_for_tests(std::string path);

} // namespace vaxel
