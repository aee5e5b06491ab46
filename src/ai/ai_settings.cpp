// ai-settings.json, get_ai_settings and save_ai_settings. The key lives only in the secret store;
// the file holds the base URL and the model.
#include "ai/ai.h"
#include "ai/ai_input.h"
#include "ai/messages.h"
#include "base/format.h"
#include "base/json_io.h"
#include "base/text.h"
#include "state/data_files.h"
#include "state/saved_secrets.h"
#include "state/secret_access.h"

namespace vaxel {

namespace {

constexpr std::size_t k_max_model = 120;
constexpr std::size_t k_max_key = 512;

const DataFile &settings_file() {
    static DataFile file{"ai-settings.json"};
    return file;
}

Result<std::string> setting_text(const Json &value, std::string_view key) {
    if (!value.is_string())
        return error(fill("invalid type for `{}`: expected a string", key));
    return value.get<std::string>();
}

Result<StoredAiSettings> settings_from_json(const Json &json) {
    StoredAiSettings settings;
    if (json.is_object()) {
        if (auto it = json.find("baseUrl"); it != json.end())
            settings.base_url = TRY(setting_text(*it, "baseUrl"));
        if (auto it = json.find("model"); it != json.end())
            settings.model = TRY(setting_text(*it, "model"));
        return settings;
    }
    // The positional form: baseUrl, then model.
    if (json.is_array()) {
        if (json.size() > 2)
            return error(fill("invalid length {}, expected at most 2 elements",
                              std::to_string(json.size())));
        if (json.size() > 0)
            settings.base_url = TRY(setting_text(json[0], "baseUrl"));
        if (json.size() > 1)
            settings.model = TRY(setting_text(json[1], "model"));
        return settings;
    }
    return error(std::string("invalid type: expected an object with `baseUrl` and `model`"));
}

Result<Json> build_ai_settings_view(AppHandle &app, const StoredAiSettings &settings) {
    auto key = TRY(read_saved_secret(secret_store_of(app), k_ai_secret_scope, k_ai_secret_kind));
    return Json{
        {"baseUrl", settings.base_url}, {"model", settings.model}, {"hasApiKey", key.has_value()}};
}

// Trimmed, without any "/" at its end; the text of the first rule it breaks.
Result<std::string> checked_base_url(std::string_view typed) {
    std::string url = trim(typed);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    if (url.empty())
        return error(fill(ai_text::k_base_url_empty, k_default_ai_base_url));
    if (!url.starts_with("https://") && !url.starts_with("http://"))
        return error(std::string(ai_text::k_base_url_scheme));
    if (contains_white_space(url))
        return error(std::string(ai_text::k_base_url_space));
    return url;
}

Result<std::string> checked_model(std::string_view typed) {
    std::string model = trim(typed);
    if (model.empty())
        return error(std::string(ai_text::k_model_empty));
    if (count_code_points(model) > k_max_model)
        return error(std::string(ai_text::k_model_long));
    return model;
}

Result<void> write_settings_file(const StoredAiSettings &settings) {
    const DataFile &file = settings_file();
    std::string path = TRY(file.path()); // the data folder's own text, unchanged
    Json record{{"baseUrl", settings.base_url}, {"model", settings.model}};
    auto text = write_json_pretty(record);
    if (!text.has_value())
        return error(fill(ai_text::k_settings_unencodable, text.error().message));
    auto written = file.write_text_at(path, text.value());
    if (!written.has_value())
        return error(fill(ai_text::k_settings_unwritable, written.error().message));
    return {};
}

} // namespace

Result<StoredAiSettings> load_ai_settings() {
    const DataFile &file = settings_file();
    TRY(file.path());
    auto text = file.read_text();
    if (!text.has_value()) {
        // A later save keeps what the unreadable file held instead of destroying it.
        file.set_kept_aside_on_write(true);
        return error(fill(ai_text::k_settings_unreadable, text.error().message));
    }
    if (!text.value())
        return StoredAiSettings{};
    const std::string &bytes = *text.value();
    if (!is_valid_utf8(bytes)) {
        file.set_kept_aside_on_write(true);
        return error(fill(ai_text::k_settings_unreadable, "stream did not contain valid UTF-8"));
    }
    if (is_blank(bytes))
        return StoredAiSettings{};
    auto parsed = parse_json_strict(bytes);
    if (!parsed.has_value()) {
        file.set_kept_aside_on_write(true);
        return error(fill(ai_text::k_settings_unparsable, parsed.error().message));
    }
    auto settings = settings_from_json(parsed.value());
    if (!settings.has_value()) {
        file.set_kept_aside_on_write(true);
        return error(fill(ai_text::k_settings_unparsable, settings.error().message));
    }
    return settings;
}

Result<Json> get_ai_settings(AppHandle &app, const CommandArgs &) {
    StoredAiSettings settings = TRY(load_ai_settings());
    return build_ai_settings_view(app, settings);
}

Result<Json> save_ai_settings(AppHandle &app, const CommandArgs &args) {
    AiSettingsInput input = TRY(read_ai_settings_input(args));
    StoredAiSettings settings;
    settings.base_url = TRY(checked_base_url(input.base_url));
    settings.model = TRY(checked_model(input.model));

    // The key comes before the file: a key stored or deleted stays so if the file then fails.
    SecretStore &store = secret_store_of(app);
    if (input.clear_api_key) {
        delete_saved_secret(store, k_ai_secret_scope, k_ai_secret_kind);
    } else if (input.api_key && !is_blank(*input.api_key)) {
        std::string key = trim(*input.api_key);
        if (count_code_points(key) > k_max_key)
            return error(std::string(ai_text::k_key_long));
        TRY(write_saved_secret(store, k_ai_secret_scope, k_ai_secret_kind, key));
    }

    TRY(write_settings_file(settings));
    return build_ai_settings_view(app, settings);
}

} // namespace vaxel
