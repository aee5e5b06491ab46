#include "base/command_args.h"

#include "base/format.h"
#include "base/json_io.h"

#include <cstring>
#include <limits>

namespace vaxel {

namespace {
constexpr std::string_view k_missing = "command {} missing required key {}";
constexpr std::string_view k_invalid = "invalid args `{}` for command `{}`: expected {}";
constexpr std::string_view k_nul =
    "invalid args `{}` for command `{}`: a path or name cannot contain a NUL character";
constexpr std::string_view k_lone_surrogate =
    "invalid args `{}` for command `{}`: expected valid Unicode text, but it holds half of a "
    "UTF-16 surrogate pair";
constexpr std::string_view k_too_deep = "the call could not be read: it is nested deeper than {} "
                                        "levels";

bool has_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}
} // namespace

std::string nul_refused_text(std::string_view key, std::string_view command) {
    return vaxel::fill(k_nul, key, command);
}

std::string unknown_command_text(std::string_view name) {
    return fill("command {} not found", name);
}

CommandArgs::CommandArgs(std::string command, Json args, std::vector<std::string> ill_formed)
    : m_command(std::move(command)), m_args(std::move(args)), m_ill_formed(std::move(ill_formed)) {}

std::optional<CommandError> CommandArgs::check_well_formed(std::string_view key) const {
    for (const auto &bad : m_ill_formed) {
        if (bad == key)
            return error(vaxel::fill(k_lone_surrogate, key, m_command));
    }
    return std::nullopt;
}

const Json *CommandArgs::find(std::string_view key) const {
    return json_member(m_args, key);
}

CommandError CommandArgs::missing(std::string_view key) const {
    return error(fill(k_missing, m_command, key));
}

CommandError CommandArgs::invalid(std::string_view key, std::string_view expected) const {
    return error(fill(k_invalid, key, m_command, expected));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
    if (auto bad = check_well_formed(key))
        return *bad;
    const Json *value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (!value->is_string())
        return invalid(key, "a string");
    return value->get<std::string>();
}

Result<std::string> CommandArgs::secret_text(std::string_view key) const {
    std::string value = TRY(text(key));
    auto &held = m_args.find(key)->get_ref<std::string &>();
    // The whole allocation: the text may sit in a longer buffer (or inside the string itself).
    held.resize(held.capacity());
    ::explicit_bzero(held.data(), held.size());
    held.clear();
    return value;
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
    if (auto bad = check_well_formed(key))
        return *bad;
    const Json *value = find(key);
    if (!value || value->is_null())
        return std::optional<std::string>{};
    if (!value->is_string())
        return invalid(key, "a string or null");
    return std::optional<std::string>(value->get<std::string>());
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
    if (auto bad = check_well_formed(key))
        return *bad;
    const Json *value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (!value->is_boolean())
        return invalid(key, "a boolean");
    return value->get<bool>();
}

Result<std::uint64_t> CommandArgs::count(std::string_view key, std::uint64_t max,
                                         std::string_view expected) const {
    if (auto bad = check_well_formed(key))
        return *bad;
    const Json *value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (auto n = json_whole_number(*value, max))
        return *n;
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
    if (auto bad = check_well_formed(key))
        return *bad;
    const Json *value = find(key);
    if (!value || value->is_null())
        return missing(key);
    if (!value->is_array())
        return invalid(key, "an array of strings");
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const auto &item : *value) {
        if (!item.is_string())
            return invalid(key, "an array of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<std::string> CommandArgs::path(std::string_view key) const {
    std::string value = TRY(text(key));
    if (has_nul(value))
        return error(nul_refused_text(key, m_command));
    return value;
}

Result<std::optional<std::string>> CommandArgs::optional_path(std::string_view key) const {
    std::optional<std::string> value = TRY(optional_text(key));
    if (value && has_nul(*value))
        return error(nul_refused_text(key, m_command));
    return value;
}

Result<std::vector<std::string>> CommandArgs::paths(std::string_view key) const {
    std::vector<std::string> values = TRY(texts(key));
    for (const auto &value : values) {
        if (has_nul(value))
            return error(nul_refused_text(key, m_command));
    }
    return values;
}

Result<Json> CommandArgs::record(std::string_view key) const {
    if (auto bad = check_well_formed(key))
        return *bad;
    const Json *value = find(key);
    if (!value)
        return missing(key);
    return *value;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long escape_unit(std::string_view text, size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    long unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        int d = hex_digit(text[i]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// One pass over the text that knows just enough of JSON's grammar: containers, strings, and
// which string is a key. The parser proper runs afterwards on a text known to be shallow.
class MessageScanner {
public:
    explicit MessageScanner(std::string_view text) : m_text(text) {}

    // False when the text nests deeper than the limit.
    bool scan() {
        for (size_t i = 0; i < m_text.size(); ++i) {
            char c = m_text[i];
            if (c == '{' || c == '[') {
                if (int(m_stack.size()) == k_max_message_depth)
                    return false;
                m_stack.push_back(c);
                m_key_next = c == '{';
                if (m_stack.size() == 2)
                    m_key2.clear();
            } else if (c == '}' || c == ']') {
                if (!m_stack.empty())
                    m_stack.pop_back();
                m_key_next = false;
            } else if (c == ',') {
                m_key_next = !m_stack.empty() && m_stack.back() == '{';
            } else if (c == ':') {
                m_key_next = false;
            } else if (c == '"') {
                i = string_at(i);
            }
        }
        return true;
    }

    std::string take_repaired() { return std::move(m_repaired); }
    bool repaired() const { return !m_repaired.empty(); }
    std::vector<std::string> take_ill_formed() { return std::move(m_ill_formed); }

private:
    // Reads the string whose opening quote is at `open`; returns the index of its closing quote.
    size_t string_at(size_t open) {
        bool is_key = m_key_next;
        size_t depth = m_stack.size();
        size_t i = open + 1;
        for (; i < m_text.size() && m_text[i] != '"'; ++i) {
            if (m_text[i] != '\\')
                continue;
            long unit = escape_unit(m_text, i);
            if (unit < 0) {
                ++i; // a two-character escape; a bad one is the parser's to report
                continue;
            }
            bool high = unit >= 0xD800 && unit <= 0xDBFF;
            bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            long next = high ? escape_unit(m_text, i + 6) : -1;
            if (high && next >= 0xDC00 && next <= 0xDFFF) {
                i += 11;
            } else {
                if (high || low)
                    lone_surrogate_at(i, depth, is_key);
                i += 5;
            }
        }
        if (is_key) {
            std::string key(m_text.substr(open + 1, i - open - 1));
            if (depth == 1)
                m_key1 = std::move(key);
            else if (depth == 2)
                m_key2 = std::move(key);
            m_key_next = false;
        }
        return i;
    }

    void lone_surrogate_at(size_t at, size_t depth, bool in_key) {
        if (m_repaired.empty())
            m_repaired.assign(m_text);
        m_repaired.replace(at, 6, "\\ufffd");
        // Only a value inside a member of "args" names an argument; a broken name of an
        // argument is a key that no command reads.
        if (depth < 2 || m_key1 != "args" || (depth == 2 && in_key) || m_key2.empty())
            return;
        for (const auto &name : m_ill_formed) {
            if (name == m_key2)
                return;
        }
        m_ill_formed.push_back(m_key2);
    }

    std::string_view m_text;
    std::vector<char> m_stack;
    bool m_key_next = false;
    std::string m_key1;
    std::string m_key2;
    std::string m_repaired;
    std::vector<std::string> m_ill_formed;
};

} // namespace

Result<CallMessage> read_call_message(std::string_view text) {
    MessageScanner scanner(text);
    if (!scanner.scan())
        return error(fill(k_too_deep, std::to_string(k_max_message_depth)));
    CallMessage out;
    if (scanner.repaired()) {
        std::string repaired = scanner.take_repaired();
        out.value = Json::parse(repaired, nullptr, false);
    } else {
        out.value = Json::parse(text, nullptr, false);
    }
    out.ill_formed_args = scanner.take_ill_formed();
    return out;
}

std::optional<OutputAck> read_output_ack(const Json &ack) {
    constexpr std::uint64_t k_max_safe = (std::uint64_t(1) << 53) - 1;
    if (!ack.is_object())
        return std::nullopt;
    const Json *session = json_member(ack, "sessionId");
    const Json *bytes = json_member(ack, "bytes");
    if (!session || !bytes || !session->is_string())
        return std::nullopt;
    std::optional<std::uint64_t> n = json_whole_number(*bytes, k_max_safe);
    if (!n || *n == 0)
        return std::nullopt;
    return OutputAck{session->get<std::string>(), *n};
}

} // namespace vaxel
