// Reads the fields of a record argument (such as `input`) with the argument-decoding texts of
// the command surface: a failure names the argument, the command and the field.
#pragma once

#include "base/command_args.h"
#include "base/json_io.h"

#include <optional>
#include <string>
#include <string_view>

namespace vaxel {

class InputReader {
public:
    // Fails unless the argument is a JSON object.
    static Result<InputReader> open(const CommandArgs &args, std::string_view key);

    Result<std::string> text(std::string_view field) const;
    // Absent and null both read as no value.
    Result<std::optional<std::string>> optional_text(std::string_view field) const;
    // A text that becomes a host name, a user name, a path or a secret-store account: the
    // system reads those up to a NUL, so a NUL in one is refused.
    Result<std::string> name_text(std::string_view field) const;
    Result<std::optional<std::string>> optional_name_text(std::string_view field) const;
    // A record's id that becomes the scope of its secret-store entries: refused when it is not
    // blank and names no entry (see secret_address_refusal). A blank one reads as it is.
    Result<std::optional<std::string>> optional_scope_text(std::string_view field) const;
    Result<std::uint16_t> port(std::string_view field) const;
    Result<std::uint32_t> count32(std::string_view field) const;
    // One of the listed words, e.g. {"password", "key"}.
    Result<std::string> variant(std::string_view field,
                                std::initializer_list<std::string_view> words) const;

    // The record's fields, whose failures name this argument and command; `fields_in` reads
    // an object inside the record, named by `where` (" in messages[0]").
    JsonFields fields() const;
    JsonFields fields_in(const Json &inner, std::string where) const;

private:
    InputReader(std::string command, std::string key, Json value)
        : m_command(std::move(command)), m_key(std::move(key)), m_value(std::move(value)) {}
    CommandError fail(std::string_view detail) const;
    Result<std::uint64_t> bounded(std::string_view field, std::uint64_t max) const;

    std::string m_command;
    std::string m_key;
    Json m_value;
};

} // namespace vaxel
