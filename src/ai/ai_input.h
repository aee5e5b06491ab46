// The record arguments of save_ai_settings and ai_chat, read with the command surface's
// argument texts (naming the argument, the command and the field).
#pragma once

#include "base/command_args.h"

#include <optional>
#include <string>
#include <vector>

namespace vaxel {

struct AiSettingsInput {
    std::string base_url;
    std::string model;
    std::optional<std::string> api_key;
    bool clear_api_key = false;
};

struct AiMessage {
    std::string role;
    std::string content;
};

struct AiChatRequest {
    std::vector<AiMessage> messages;
    std::optional<float> temperature;
};

Result<AiSettingsInput> read_ai_settings_input(const CommandArgs &args);
Result<AiChatRequest> read_ai_chat_request(const CommandArgs &args);

} // namespace vaxel
