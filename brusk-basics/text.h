#pragma once
// Small text rules shared by the readers of version texts, plans and notes.
#include <compare>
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
