#include "ai/ai_input.h"

#include "base/format.h"
#include "state/input_reader.h"

namespace vaxel {

namespace {

CommandError invalid(const CommandArgs &args, std::string_view key, std::string_view detail) {
    return error(fill("invalid args `{}` for command `{}`: {}", key, args.command(), detail));
}

Result<std::string> message_text(const CommandArgs &args, const Json &message, std::size_t index,
                                 std::string_view field) {
    auto it = message.find(field);
    std::string where = fill("messages[{}]", std::to_string(index));
    if (it == message.end())
        return invalid(args, "request", fill("missing field `{}` in {}", field, where));
    if (!it->is_string())
        return invalid(args, "request",
                       fill("invalid type for `{}` in {}: expected a string", field, where));
    return it->get<std::string>();
}

} // namespace

Result<AiSettingsInput> read_ai_settings_input(const CommandArgs &args) {
    auto reader = TRY(InputReader::open(args, "input"));
    AiSettingsInput input;
    input.base_url = TRY(reader.text("baseUrl"));
    input.model = TRY(reader.text("model"));
    input.api_key = TRY(reader.optional_text("apiKey"));
    Json record = TRY(args.record("input"));
    if (auto it = record.find("clearApiKey"); it != record.end() && !it->is_null()) {
        if (!it->is_boolean())
            return invalid(args, "input", "invalid type for `clearApiKey`: expected a boolean");
        input.clear_api_key = it->get<bool>();
    }
    return input;
}

Result<AiChatRequest> read_ai_chat_request(const CommandArgs &args) {
    Json record = TRY(args.record("request"));
    if (!record.is_object())
        return invalid(args, "request", "expected a record");
    AiChatRequest request;
    auto messages = record.find("messages");
    if (messages == record.end())
        return invalid(args, "request", "missing field `messages`");
    if (!messages->is_array())
        return invalid(args, "request", "invalid type for `messages`: expected an array");
    for (std::size_t i = 0; i < messages->size(); ++i) {
        const Json &m = (*messages)[i];
        if (!m.is_object())
            return invalid(
                args, "request",
                fill("invalid type for messages[{}]: expected a record", std::to_string(i)));
        AiMessage message;
        message.role = TRY(message_text(args, m, i, "role"));
        message.content = TRY(message_text(args, m, i, "content"));
        request.messages.push_back(std::move(message));
    }
    if (auto t = record.find("temperature"); t != record.end() && !t->is_null()) {
        if (!t->is_number())
            return invalid(args, "request", "invalid type for `temperature`: expected a number");
        request.temperature = static_cast<float>(t->get<double>());
    }
    return request;
}

} // namespace vaxel
