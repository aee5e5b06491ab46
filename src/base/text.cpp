/*
 * Decodes UTF-8 strictly, one character at a time, and builds the trimming, counting, testing and
 * cleaning helpers on that decoder. sequence_length judges the bytes at a position;
 * next_code_point wraps it and moves on by at least one byte even when they are invalid, so the
 * loops over it end. Validation asks sequence_length directly, because a U+FFFD from
 * next_code_point may also be a real character of the text. No state is kept between calls.
 */
#include "base/text.h"

#include <cstdio>

namespace vaxel {

namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are not one.
std::size_t sequence_length(std::string_view text, std::size_t pos, char32_t &out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t c;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2. A
    // stray continuation byte (80 to BF) matches no branch and is rejected.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this also keeps the loop below within
    // bounds.
    if (pos + len > text.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC, `c` goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    // Written only on success, so callers must look at the length before they use it.
    out = c;
    return len;
}

} // namespace

bool is_valid_utf8(std::string_view text) {
    std::size_t pos = 0;
    char32_t c;
    while (pos < text.size()) {
        std::size_t len = sequence_length(text, pos, c);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

// `pos` must be below the text's size, as the first byte is read unchecked. Only one byte is
// skipped on failure: E2 82 41 reads as U+FFFD, U+FFFD, "A".
char32_t next_code_point(std::string_view text, std::size_t &pos) {
    char32_t c;
    std::size_t len = sequence_length(text, pos, c);
    if (len == 0) {
        ++pos;
        return 0xFFFD;
    }
    pos += len;
    return c;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// One forward pass, since characters vary in length. For " a b " `begin` stays 1 and `end` moves
// to 2, then 4, giving "a b". The result points into the caller's text and must not outlive it.
std::string_view trim_view(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0; // one past the last character that is not white space
    std::size_t pos = 0;
    bool seen = false;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t c = next_code_point(text, pos);
        bool blank = is_white_space(c) && !(c == 0xFFFD && pos - start == 1);
        if (!blank) {
            if (!seen)
                begin = start;
            seen = true;
            end = pos;
        }
    }
    if (!seen)
        return text.substr(0, 0);
    return text.substr(begin, end - begin);
}

std::string trim(std::string_view text) {
    return std::string(trim_view(text));
}

bool contains_white_space(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_white_space(next_code_point(text, pos)))
            return true;
    }
    return false;
}

bool is_blank(std::string_view text) {
    return trim_view(text).empty();
}

std::size_t count_code_points(std::string_view text) {
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < text.size()) {
        next_code_point(text, pos);
        ++count;
    }
    return count;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        // Bytes of multi-byte characters all lie outside A to Z, so UTF-8 text stays intact.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t c = next_code_point(text, pos);
        std::string_view piece = text.substr(start, pos - start);
        // An invalid byte grows to the three bytes of U+FFFD, so "a", FF, "b" becomes five bytes;
        // a U+FFFD already in the text is copied as it is.
        out += c == 0xFFFD && piece != "\xEF\xBF\xBD" ? std::string_view("\xEF\xBF\xBD") : piece;
    }
    return out;
}

bool has_control_character(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = next_code_point(text, pos);
        // Tests whole characters, not bytes: 0x85 inside a longer sequence is harmless, while C2
        // 85 is the control character U+0085.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F))
            return true;
    }
    return false;
}

std::string escape_for_log(std::string_view text) {
    std::string escaped;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t c = next_code_point(text, pos);
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, c < 0x80 ? "\\x%02x" : "\\u%04x", unsigned(c));
            escaped += buffer;
        } else {
            escaped.append(text.substr(start, pos - start));
        }
    }
    return escaped;
}

// The cut falls between characters, and a `count` beyond the end returns the whole text.
std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

} // namespace vaxel
