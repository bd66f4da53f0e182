#pragma once
// The few Unicode rules the pass formats and input checks share: strict UTF-8,
// the White_Space property, control characters and the full lower-case
// mapping (through ICU). The rules brusk-basics already has are its own.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-basics/text.h"

namespace brusk::pass {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
using basics::is_valid_utf8;

// Decodes the scalar value at `pos` of valid UTF-8 and moves `pos` past it.
char32_t next_scalar(std::string_view text, std::size_t& pos);

// Number of scalar values of valid UTF-8.
std::size_t count_scalars(std::string_view text);

// U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
using basics::is_white_space;

// U+0000-U+001F and U+007F-U+009F.
bool is_control(char32_t c);

// The text without white space at either end (the text must be valid UTF-8).
inline std::string_view trim_white_space(std::string_view text) { return basics::trim_unicode_space(text); }

// The full Unicode lower-case mapping of valid UTF-8.
using basics::unicode_lower;

}  // namespace brusk::pass
