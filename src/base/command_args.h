// Reading one command argument of a given kind by key. A missing or malformed argument is a
// failure whose text names the argument and the command; keys a command does not read are
// ignored.
#pragma once

#include "base/json.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaxel {

class CommandArgs {
public:
    CommandArgs(std::string command, Json args);

    const std::string& command() const { return m_command; }

    Result<std::string> text(std::string_view key) const;
    // Absent and null both read as no value.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    Result<std::uint16_t> count16(std::string_view key) const;
    Result<std::uint32_t> count32(std::string_view key) const;
    Result<std::vector<std::string>> texts(std::string_view key) const;
    // Any JSON value, null included; only a missing key is refused.
    Result<Json> record(std::string_view key) const;

private:
    const Json* find(std::string_view key) const;
    CommandError missing(std::string_view key) const;
    CommandError invalid(std::string_view key, std::string_view expected) const;
    Result<std::uint64_t> count(std::string_view key, std::uint64_t max,
                                std::string_view expected) const;

    std::string m_command;
    Json m_args;
};

// Answers a call once, from any thread.
using Responder = std::function<void(Result<Json>)>;

// The shell's text for a name that is no command.
std::string unknown_command_text(std::string_view name);

struct CommandCall {
    std::string name;
    Json args;
    Responder respond;
};

} // namespace vaxel
