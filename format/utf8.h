#pragma once
// Walking UTF-8 text by code points, for the rules that count characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace brusk::format {

inline constexpr char32_t invalid_code_point = 0xFFFD;

// Decodes the code point at `at` and moves past it. An ill-formed sequence
// reads as U+FFFD and is passed as far as it looked like a character.
char32_t next_code_point(std::string_view text, std::size_t& at);

// True when the whole text is well-formed UTF-8.
bool is_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace brusk::format
