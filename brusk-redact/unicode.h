#pragma once
// Small Unicode helpers over UTF-8 text, shared by the redaction steps. The
// rules brusk-basics already has are its own.
#include <cstddef>
#include <string>
#include <string_view>

#include "brusk-basics/text.h"

namespace brusk::redact {

// The character starting at `pos`, and the offset after it. Bytes that are not
// UTF-8 give U+FFFD and advance by the ill-formed part only.
char32_t char_at(std::string_view text, std::size_t pos, std::size_t* next);
// The character ending right before `pos` (pos > 0).
char32_t char_before(std::string_view text, std::size_t pos);

// The regex engines' Unicode word character: Alphabetic, marks, decimal
// digits, connector punctuation and the joiners.
bool is_word_char(char32_t c);
// Unicode Alphabetic, or a number (Nd, Nl, No).
bool is_alphanumeric(char32_t c);
// Unicode White_Space.
using basics::is_white_space;

// The text with every ill-formed byte sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);
// The same, with every character that `drop` picks left out.
std::string valid_utf8_without(std::string_view text, bool (*drop)(char32_t));
using basics::is_valid_utf8;

void append_utf8(std::string& out, char32_t c);

// Unicode White_Space trimmed from both ends.
inline std::string_view trim_white_space(std::string_view text) { return basics::trim_unicode_space(text); }

// The number of Unicode scalar values.
std::size_t char_count(std::string_view text);

// The full lower-case form (root locale).
inline std::string full_lower(std::string_view text) { return basics::unicode_lower(text); }

}  // namespace brusk::redact
