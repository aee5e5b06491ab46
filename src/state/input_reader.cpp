#include "state/input_reader.h"

#include "base/format.h"
#include "base/text.h"
#include "state/saved_secrets.h"

namespace vaxel {

Result<InputReader> InputReader::open(const CommandArgs &args, std::string_view key) {
    Json value = TRY(args.record(key));
    InputReader reader(args.command(), std::string(key), std::move(value));
    if (!reader.m_value.is_object())
        return reader.fail("expected a record");
    return reader;
}

const Json *InputReader::find(std::string_view field) const {
    auto it = m_value.find(field);
    return it == m_value.end() ? nullptr : &*it;
}

CommandError InputReader::fail(std::string_view detail) const {
    return error(fill("invalid args `{}` for command `{}`: {}", m_key, m_command, detail));
}

Result<std::string> InputReader::text(std::string_view field) const {
    const Json *v = find(field);
    if (!v)
        return fail(fill("missing field `{}`", field));
    if (!v->is_string())
        return fail(fill("invalid type for `{}`: expected a string", field));
    return v->get<std::string>();
}

Result<std::optional<std::string>> InputReader::optional_text(std::string_view field) const {
    const Json *v = find(field);
    if (!v || v->is_null())
        return std::optional<std::string>{};
    if (!v->is_string())
        return fail(fill("invalid type for `{}`: expected a string or null", field));
    return std::optional<std::string>(v->get<std::string>());
}

namespace {
bool has_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}
} // namespace

Result<std::string> InputReader::name_text(std::string_view field) const {
    std::string value = TRY(text(field));
    if (has_nul(value))
        return fail(fill("invalid value for `{}`: a NUL character is not allowed", field));
    return value;
}

Result<std::optional<std::string>> InputReader::optional_name_text(std::string_view field) const {
    std::optional<std::string> value = TRY(optional_text(field));
    if (value && has_nul(*value))
        return fail(fill("invalid value for `{}`: a NUL character is not allowed", field));
    return value;
}

Result<std::optional<std::string>> InputReader::optional_scope_text(std::string_view field) const {
    std::optional<std::string> value = TRY(optional_name_text(field));
    if (value && !is_blank(*value)) {
        if (auto refused = secret_address_refusal(*value, k_secret_password))
            return fail(fill("invalid value for `{}`: {}", field, *refused));
    }
    return value;
}

Result<std::uint16_t> InputReader::port(std::string_view field) const {
    const Json *v = find(field);
    if (!v)
        return fail(fill("missing field `{}`", field));
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= 65535)
        return std::uint16_t(v->get<std::uint64_t>());
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0 && v->get<std::int64_t>() <= 65535)
        return std::uint16_t(v->get<std::int64_t>());
    return fail(fill("invalid value for `{}`: expected an integer 0 to 65535", field));
}

Result<std::string> InputReader::variant(std::string_view field,
                                         std::initializer_list<std::string_view> words) const {
    std::string value = TRY(text(field));
    std::string expected;
    for (auto word : words) {
        if (value == word)
            return value;
        if (!expected.empty())
            expected += " or ";
        expected += fill("`{}`", word);
    }
    return fail(fill("unknown variant `{}` for `{}`, expected {}", value, field, expected));
}

} // namespace vaxel
