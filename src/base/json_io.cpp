#include "base/json_io.h"

#include "base/format.h"

#include <iterator>
#include <vector>

namespace vaxel {

namespace {

// Reports how far the reader has read, so a duplicate key can be placed by line and column.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    const char *at;
    const char **reached;

    reference operator*() const { return *at; }
    CountingIterator &operator++() {
        ++at;
        *reached = at;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator &other) const { return at == other.at; }
    bool operator!=(const CountingIterator &other) const { return at != other.at; }
};

std::string position_text(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return fill("line {}, column {}", std::to_string(line), std::to_string(column));
}

std::string strip_exception_prefix(std::string message) {
    if (!message.empty() && message[0] == '[') {
        auto end = message.find("] ");
        if (end != std::string::npos)
            message.erase(0, end + 2);
    }
    return message;
}

// Builds the document like the library's own reader, but refuses a key given twice.
class StrictBuilder : public nlohmann::json_sax<Json> {
public:
    StrictBuilder(std::string_view text, const char **reached, TopLevelDuplicates top,
                  std::size_t max_depth)
        : m_text(text), m_reached(reached), m_top(top), m_max_depth(max_depth) {}

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool v) override { return put(Json(v)); }
    bool number_integer(number_integer_t v) override { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t &) override { return put(Json(v)); }
    bool string(string_t &v) override { return put(Json(std::move(v))); }
    bool binary(binary_t &v) override { return put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool key(string_t &k) override {
        Json &object = *m_stack.back();
        bool top_level = m_stack.size() == 1;
        if (object.contains(k) && !(top_level && m_top == TopLevelDuplicates::LaterWins)) {
            std::size_t offset = std::size_t(*m_reached - m_text.data());
            m_error = fill("duplicate key \"{}\" at {}", k, position_text(m_text, offset));
            return false;
        }
        m_key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &e) override {
        m_error = strip_exception_prefix(e.what());
        return false;
    }

    Json take() { return std::move(m_root); }
    const std::string &error_text() const { return m_error; }

private:
    // Places a value in the open container (or as the root) and returns where it landed.
    Json *place(Json value) {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json &parent = *m_stack.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json &slot = parent[m_key];
        slot = std::move(value);
        return &slot;
    }
    bool put(Json value) {
        place(std::move(value));
        return true;
    }
    bool open(Json container) {
        if (m_stack.size() >= m_max_depth) {
            std::size_t offset = std::size_t(*m_reached - m_text.data());
            m_error = fill("nesting deeper than {} levels at {}", std::to_string(m_max_depth),
                           position_text(m_text, offset));
            return false;
        }
        m_stack.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        m_stack.pop_back();
        return true;
    }

    std::string_view m_text;
    const char **m_reached;
    TopLevelDuplicates m_top;
    std::size_t m_max_depth;
    Json m_root;
    std::vector<Json *> m_stack;
    std::string m_key;
    std::string m_error;
};

} // namespace

Result<Json> parse_json_strict(std::string_view text, TopLevelDuplicates top,
                               std::size_t max_depth) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        return error("syntax error at line 1, column 1: unexpected byte order mark");
    const char *reached = text.data();
    CountingIterator first{text.data(), &reached};
    CountingIterator last{text.data() + text.size(), &reached};
    StrictBuilder builder(text, &reached, top, max_depth);
    bool ok = false;
    try {
        ok = Json::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json, true,
                             false);
    } catch (const std::exception &e) {
        return error(strip_exception_prefix(e.what()));
    }
    if (!ok)
        return error(builder.error_text().empty() ? "invalid JSON" : builder.error_text());
    return builder.take();
}

Result<std::string> write_json_pretty(const Json &value) {
    try {
        return value.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception &e) {
        return error(strip_exception_prefix(e.what()));
    }
}

namespace {

// Without an early exit the compiler checks many bytes at a time.
bool needs_no_escape(std::string_view text) {
    bool escape = false;
    for (char byte : text) {
        auto c = static_cast<unsigned char>(byte);
        escape |= (c < 0x20) | (c >= 0x7f) | (c == '"') | (c == '\\');
    }
    return !escape;
}

void append_string(std::string_view text, std::string &out) {
    if (needs_no_escape(text)) {
        out.push_back('"');
        out.append(text);
        out.push_back('"');
    } else {
        out.append(Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

} // namespace

void append_json_line(const Json &value, std::string &out) {
    if (value.is_string()) {
        append_string(value.get_ref<const std::string &>(), out);
    } else if (value.is_object()) {
        out.push_back('{');
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out.push_back(',');
            append_string(it.key(), out);
            out.push_back(':');
            append_json_line(it.value(), out);
        }
        out.push_back('}');
    } else if (value.is_array()) {
        out.push_back('[');
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out.push_back(',');
            append_json_line(*it, out);
        }
        out.push_back(']');
    } else {
        out.append(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

std::string write_json_line(const Json &value) {
    std::string out;
    append_json_line(value, out);
    return out;
}

const Json *json_member(const Json &object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::uint64_t> json_whole_number(const Json &value, std::uint64_t max) {
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n <= max)
            return n;
    } else if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        if (n >= 0 && std::uint64_t(n) <= max)
            return std::uint64_t(n);
    }
    return std::nullopt;
}

CommandError JsonFields::fail(std::string_view detail) const {
    return m_frame ? m_frame(detail) : error(std::string(detail));
}

CommandError JsonFields::missing(std::string_view key) const {
    return fail(fill("missing field `{}`{}", key, m_where));
}

CommandError JsonFields::wrong(std::string_view key, std::string_view expected) const {
    return fail(fill("invalid type for `{}`{}: expected {}", key, m_where, expected));
}

Result<std::string> JsonFields::text(std::string_view key) const {
    const Json *v = find(key);
    if (!v)
        return missing(key);
    if (!v->is_string())
        return wrong(key, "a string");
    return v->get<std::string>();
}

Result<std::optional<std::string>> JsonFields::optional_text(std::string_view key) const {
    const Json *v = find(key);
    if (!v || v->is_null())
        return std::optional<std::string>{};
    if (!v->is_string())
        return wrong(key, "a string or null");
    return std::optional<std::string>(v->get<std::string>());
}

Result<bool> JsonFields::flag(std::string_view key) const {
    if (!find(key))
        return missing(key);
    return *TRY(optional_flag(key));
}

Result<std::optional<bool>> JsonFields::optional_flag(std::string_view key) const {
    const Json *v = find(key);
    if (!v)
        return std::optional<bool>{};
    if (!v->is_boolean())
        return wrong(key, "a boolean");
    return std::optional<bool>(v->get<bool>());
}

Result<std::uint64_t> JsonFields::number(std::string_view key, std::uint64_t max,
                                         std::string_view expected) const {
    if (!find(key))
        return missing(key);
    return *TRY(optional_number(key, max, expected));
}

Result<std::optional<std::uint64_t>> JsonFields::optional_number(std::string_view key,
                                                                 std::uint64_t max,
                                                                 std::string_view expected) const {
    const Json *v = find(key);
    if (!v)
        return std::optional<std::uint64_t>{};
    auto n = json_whole_number(*v, max);
    if (!n)
        return wrong(key, expected);
    return n;
}

} // namespace vaxel
