// UTF-8 and Unicode White_Space helpers. To trim is to remove White_Space characters at both
// ends; user input is trimmed before it is checked, secrets never are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vaxel {

bool is_valid_utf8(std::string_view text);

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// Text must be valid UTF-8 for the trimming and the tests to see whole characters; an invalid
// byte counts as one character that is not white space.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);
bool contains_white_space(std::string_view text);
bool is_blank(std::string_view text);

// Unicode scalar values in valid UTF-8 text.
std::size_t count_code_points(std::string_view text);

// Decodes the character at `pos` and advances `pos`; an invalid byte reads as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t &pos);

// The text with each byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

// The first `count` characters of valid UTF-8 text.
std::string first_characters(std::string_view text, std::size_t count);

// C0 and C1 control characters written as escapes, for a server's text in a log line.
std::string escape_for_log(std::string_view text);

// C0 and C1 control characters (a line break included); an invalid byte is not one.
bool has_control_character(std::string_view text);

std::string ascii_lower(std::string_view text);

} // namespace vaxel
