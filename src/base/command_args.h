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
    // `ill_formed` names the arguments whose text held a lone UTF-16 surrogate when the call
    // was read (see read_call_message); reading one of them fails with a text that names it.
    CommandArgs(std::string command, Json args, std::vector<std::string> ill_formed = {});

    const std::string &command() const { return m_command; }

    Result<std::string> text(std::string_view key) const;
    // Absent and null both read as no value.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    Result<std::uint16_t> count16(std::string_view key) const;
    Result<std::uint32_t> count32(std::string_view key) const;
    Result<std::vector<std::string>> texts(std::string_view key) const;
    // Texts that become a file path: a NUL would cut the path short where the system reads
    // it, so it is refused.
    Result<std::string> path(std::string_view key) const;
    Result<std::optional<std::string>> optional_path(std::string_view key) const;
    Result<std::vector<std::string>> paths(std::string_view key) const;
    // Any JSON value, null included; only a missing key is refused.
    Result<Json> record(std::string_view key) const;
    // A text that is a secret (a backup password): read as `text`, then the arguments' own copy
    // is overwritten, so the caller's copy is the one left to wipe. The call's message text
    // that was parsed into these arguments is not reached from here.
    Result<std::string> secret_text(std::string_view key) const;

private:
    const Json *find(std::string_view key) const;
    std::optional<CommandError> check_well_formed(std::string_view key) const;
    CommandError missing(std::string_view key) const;
    CommandError invalid(std::string_view key, std::string_view expected) const;
    Result<std::uint64_t> count(std::string_view key, std::uint64_t max,
                                std::string_view expected) const;

    std::string m_command;
    mutable Json m_args; // mutable only for secret_text's wipe
    std::vector<std::string> m_ill_formed;
};

// The shell's text for a NUL inside a text that becomes a path or a name.
std::string nul_refused_text(std::string_view key, std::string_view command);

// Answers a call once, from any thread.
using Responder = std::function<void(Result<Json>)>;

// The shell's text for a name that is no command.
std::string unknown_command_text(std::string_view name);

struct CommandCall {
    std::string name;
    Json args;
    Responder respond;
    // Arguments whose text held a lone surrogate (read_call_message).
    std::vector<std::string> ill_formed = {};
};

// The deepest nesting of a call message, the message object itself being level 1. The deepest
// call the page makes (a chat request's messages, a dialog's filters) needs five.
inline constexpr int k_max_message_depth = 8;

// One call message of the page or of the harness, read from its JSON text. Nesting deeper than
// k_max_message_depth is refused before anything is parsed, so no recursive copy, writer or
// destructor can run out of stack on it. A lone UTF-16 surrogate escape (which JavaScript's
// JSON.stringify writes for a broken string) is read as U+FFFD, and the member of "args" that
// held it is listed so that reading that argument fails with a text naming it.
struct CallMessage {
    Json value;
    std::vector<std::string> ill_formed_args;
};
Result<CallMessage> read_call_message(std::string_view text);

// The page's report that it has written a session's output: a session id and a whole number
// of bytes, 1 to 2^53 - 1 (exact in a JavaScript number). Anything else is ignored.
struct OutputAck {
    std::string session_id;
    std::uint64_t bytes = 0;
};
std::optional<OutputAck> read_output_ack(const Json &ack);

} // namespace vaxel
