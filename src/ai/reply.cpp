#include "ai/reply.h"

#include "ai/messages.h"
#include "base/format.h"
#include "base/text.h"

namespace vaxel {

namespace {

constexpr std::size_t k_detail_limit = 300;

// Walks object members and array indexes; nothing when a step is missing.
const Json *at(const Json &root, std::initializer_list<std::string_view> steps) {
    const Json *v = &root;
    for (std::string_view step : steps) {
        if (v->is_object()) {
            auto it = v->find(step);
            if (it == v->end())
                return nullptr;
            v = &*it;
        } else if (v->is_array()) {
            if (step.empty() || step.find_first_not_of("0123456789") != std::string_view::npos ||
                (step.size() > 1 && step[0] == '0'))
                return nullptr;
            std::size_t index = std::stoul(std::string(step));
            if (index >= v->size())
                return nullptr;
            v = &(*v)[index];
        } else {
            return nullptr;
        }
    }
    return v;
}

const Json *string_at(const Json &root, std::initializer_list<std::string_view> steps) {
    const Json *v = at(root, steps);
    return v && v->is_string() ? v : nullptr;
}

std::string_view base_text(long status) {
    switch (status) {
    case 400:
        return ai_text::k_status_400;
    case 401:
        return ai_text::k_status_401;
    case 402:
        return ai_text::k_status_402;
    case 403:
        return ai_text::k_status_403;
    case 404:
        return ai_text::k_status_404;
    case 408:
        return ai_text::k_status_408;
    case 413:
        return ai_text::k_status_413;
    case 429:
        return ai_text::k_status_429;
    default:
        return status >= 500 && status <= 599 ? ai_text::k_status_5xx : ai_text::k_status_other;
    }
}

// The first `limit` characters, and an ellipsis when there were more.
std::string cut(const std::string &text, std::size_t limit) {
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < text.size() && count < limit) {
        next_code_point(text, pos);
        ++count;
    }
    if (pos >= text.size())
        return text;
    return text.substr(0, pos) + "\u2026";
}

std::string status_error(long status, const Json &value) {
    const Json *detail = string_at(value, {"error", "message"});
    if (!detail)
        detail = string_at(value, {"message"});
    if (!detail)
        detail = string_at(value, {"detail"});
    std::string base(base_text(status));
    if (detail && !is_blank(detail->get_ref<const std::string &>()))
        return vaxel::fill(ai_text::k_status_with_detail, base,
                           cut(detail->get_ref<const std::string &>(), k_detail_limit));
    return vaxel::fill(ai_text::k_status_with_number, base, std::to_string(status));
}

} // namespace

std::optional<std::string> extract_reply_text(const Json &content) {
    if (content.is_string())
        return content.get<std::string>();
    if (!content.is_array())
        return std::nullopt;
    std::string joined;
    bool found = false;
    for (const auto &part : content) {
        const Json *text = string_at(part, {"text"});
        if (!text)
            text = string_at(part, {"content"});
        if (!text)
            continue;
        joined += text->get_ref<const std::string &>();
        found = true;
    }
    if (!found)
        return std::nullopt;
    return joined;
}

Result<Json> interpret_reply(long status, const std::string &text,
                             const std::string &configured_model) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        value = nullptr;
    if (status < 200 || status > 299)
        return error(status_error(status, value));
    std::optional<std::string> reply;
    if (const Json *content = at(value, {"choices", "0", "message", "content"}))
        reply = extract_reply_text(*content);
    if (!reply) {
        if (const Json *fallback = string_at(value, {"choices", "0", "text"}))
            reply = fallback->get<std::string>();
    }
    if (!reply)
        return error(std::string(ai_text::k_unusable_reply));
    const Json *model = string_at(value, {"model"});
    return Json{{"content", *reply},
                {"model", model ? model->get<std::string>() : configured_model}};
}

} // namespace vaxel
