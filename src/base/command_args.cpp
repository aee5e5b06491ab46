#include "base/command_args.h"

#include "base/format.h"

#include <limits>

namespace vaxel {

namespace {
constexpr std::string_view k_missing = "command {} missing required key {}";
constexpr std::string_view k_invalid = "invalid args `{}` for command `{}`: expected {}";
} // namespace

std::string unknown_command_text(std::string_view name) {
    return fill("command {} not found", name);
}

CommandArgs::CommandArgs(std::string command, Json args)
    : m_command(std::move(command)), m_args(std::move(args)) {}

const Json* CommandArgs::find(std::string_view key) const {
    if (!m_args.is_object())
        return nullptr;
    auto it = m_args.find(key);
    return it == m_args.end() ? nullptr : &*it;
}

CommandError CommandArgs::missing(std::string_view key) const {
    return error(fill(k_missing, m_command, key));
}

CommandError CommandArgs::invalid(std::string_view key, std::string_view expected) const {
    return error(fill(k_invalid, key, m_command, expected));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
    const Json* value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (!value->is_string())
        return invalid(key, "a string");
    return value->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
    const Json* value = find(key);
    if (!value || value->is_null())
        return std::optional<std::string>{};
    if (!value->is_string())
        return invalid(key, "a string or null");
    return std::optional<std::string>(value->get<std::string>());
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
    const Json* value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (!value->is_boolean())
        return invalid(key, "a boolean");
    return value->get<bool>();
}

// Only integers written without a fraction or an exponent count: the reader keeps those as
// integer kinds, everything else as a float.
Result<std::uint64_t> CommandArgs::count(std::string_view key, std::uint64_t max,
                                         std::string_view expected) const {
    const Json* value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        if (n <= max)
            return n;
    } else if (value->is_number_integer()) {
        auto n = value->get<std::int64_t>();
        if (n >= 0 && std::uint64_t(n) <= max)
            return std::uint64_t(n);
    }
    return invalid(key, expected);
}

Result<std::uint16_t> CommandArgs::count16(std::string_view key) const {
    auto n = TRY(count(key, std::numeric_limits<std::uint16_t>::max(), "an integer 0 to 65535"));
    return std::uint16_t(n);
}

Result<std::uint32_t> CommandArgs::count32(std::string_view key) const {
    auto n =
        TRY(count(key, std::numeric_limits<std::uint32_t>::max(), "an integer 0 to 4294967295"));
    return std::uint32_t(n);
}

Result<std::vector<std::string>> CommandArgs::texts(std::string_view key) const {
    const Json* value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (!value->is_array())
        return invalid(key, "an array of strings");
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const auto& item : *value) {
        if (!item.is_string())
            return invalid(key, "an array of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<Json> CommandArgs::record(std::string_view key) const {
    const Json* value = find(key);
    if (!value)
        return missing(key);
    return *value;
}

} // namespace vaxel
