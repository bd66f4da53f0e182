#pragma once
// The text rules every library shares: the Unicode rules (strict UTF-8,
// stepping over scalars, the White_Space property, control and word
// characters, the full lower-case mapping) and small ASCII ones for version
// texts, plans and notes.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::basics {

// The White_Space property: U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The full Unicode lower-case mapping (root locale, through ICU). Bytes that
// are not valid UTF-8 become U+FFFD.
std::string unicode_lower(std::string_view text);

// U+0000-U+001F and U+007F-U+009F.
bool is_control(char32_t c);
// The regex engines' Unicode word character: Alphabetic, marks, decimal
// digits, connector punctuation and the joiners.
bool is_word_char(char32_t c);
// Unicode Alphabetic, or a number (Nd, Nl, No).
bool is_alphanumeric(char32_t c);

// Decodes the scalar at `pos` and moves `pos` past it. Bytes that are not
// UTF-8 give U+FFFD and move `pos` past the ill-formed part only.
char32_t next_scalar(std::string_view text, std::size_t& pos);
// The scalar ending right before `pos` (pos > 0); U+FFFD for bytes that are
// not UTF-8.
char32_t char_before(std::string_view text, std::size_t pos);
// The number of scalars; an ill-formed part counts as one.
std::size_t char_count(std::string_view text);
void append_utf8(std::string& out, char32_t c);
// The text with every ill-formed byte sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);
// The same, with every character that `drop` picks left out.
std::string valid_utf8_without(std::string_view text, bool (*drop)(char32_t));

// A-Z made a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);
// A signed 32-bit decimal: an optional "+" or "-", then one or more ASCII
// digits and nothing else, within range ("-0" is 0). Nothing otherwise.
std::optional<std::int32_t> parse_decimal_i32(std::string_view text);
// Trims Unicode white space (the White_Space property) from both ends of
// UTF-8 text. Bytes that are not valid UTF-8 count as other characters.
std::string_view trim_unicode_space(std::string_view text);

// Three numbers, each read from one to nine ASCII digits.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  auto operator<=>(const Version&) const = default;
};

// White space trimmed, any number of leading "v"/"V" dropped, then one to
// three "."-separated parts; missing parts are 0. Nothing for anything else
// (an empty part, another character, more than three parts, ten digits).
std::optional<Version> parse_version(std::string_view text);

}  // namespace brusk::basics
