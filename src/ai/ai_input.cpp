#include "ai/ai_input.h"

#include "base/format.h"
#include "base/json_io.h"
#include "state/input_reader.h"

namespace vaxel {

Result<AiSettingsInput> read_ai_settings_input(const CommandArgs &args) {
    auto reader = TRY(InputReader::open(args, "input"));
    AiSettingsInput input;
    input.base_url = TRY(reader.text("baseUrl"));
    input.model = TRY(reader.text("model"));
    input.api_key = TRY(reader.optional_text("apiKey"));
    JsonFields fields = reader.fields();
    if (const Json *clear = fields.find("clearApiKey"); clear && !clear->is_null())
        input.clear_api_key = TRY(fields.flag("clearApiKey"));
    return input;
}

Result<AiChatRequest> read_ai_chat_request(const CommandArgs &args) {
    auto reader = TRY(InputReader::open(args, "request"));
    JsonFields fields = reader.fields();
    AiChatRequest request;
    const Json *messages = fields.find("messages");
    if (!messages)
        return fields.missing("messages");
    if (!messages->is_array())
        return fields.wrong("messages", "an array");
    for (std::size_t i = 0; i < messages->size(); ++i) {
        const Json &m = (*messages)[i];
        std::string index = std::to_string(i);
        if (!m.is_object())
            return fields.fail(fill("invalid type for messages[{}]: expected a record", index));
        JsonFields message_fields = reader.fields_in(m, fill(" in messages[{}]", index));
        AiMessage message;
        message.role = TRY(message_fields.text("role"));
        message.content = TRY(message_fields.text("content"));
        request.messages.push_back(std::move(message));
    }
    if (const Json *t = fields.find("temperature"); t && !t->is_null()) {
        if (!t->is_number())
            return fields.wrong("temperature", "a number");
        request.temperature = static_cast<float>(t->get<double>());
    }
    return request;
}

} // namespace vaxel
