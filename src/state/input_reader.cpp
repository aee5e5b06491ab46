#include "state/input_reader.h"

#include "base/format.h"
#include "base/json_io.h"
#include "base/text.h"
#include "state/saved_secrets.h"

#include <limits>

namespace vaxel {

Result<InputReader> InputReader::open(const CommandArgs &args, std::string_view key) {
    Json value = TRY(args.record(key));
    InputReader reader(args.command(), std::string(key), std::move(value));
    if (!reader.m_value.is_object())
        return reader.fail("expected a record");
    return reader;
}

JsonFields InputReader::fields() const {
    return fields_in(m_value, {});
}

JsonFields InputReader::fields_in(const Json &inner, std::string where) const {
    return JsonFields(
        inner, [this](std::string_view detail) { return fail(detail); }, std::move(where));
}

CommandError InputReader::fail(std::string_view detail) const {
    return error(fill("invalid args `{}` for command `{}`: {}", m_key, m_command, detail));
}

Result<std::string> InputReader::text(std::string_view field) const {
    return fields().text(field);
}

Result<std::optional<std::string>> InputReader::optional_text(std::string_view field) const {
    return fields().optional_text(field);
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

Result<std::uint64_t> InputReader::bounded(std::string_view field, std::uint64_t max) const {
    const Json *v = json_member(m_value, field);
    if (!v)
        return fields().missing(field);
    if (auto n = json_whole_number(*v, max))
        return *n;
    return fail(
        fill("invalid value for `{}`: expected an integer 0 to {}", field, std::to_string(max)));
}

Result<std::uint16_t> InputReader::port(std::string_view field) const {
    return std::uint16_t(TRY(bounded(field, std::numeric_limits<std::uint16_t>::max())));
}

Result<std::uint32_t> InputReader::count32(std::string_view field) const {
    return std::uint32_t(TRY(bounded(field, std::numeric_limits<std::uint32_t>::max())));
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
