#pragma once
// The Unicode rules the social texts use: the White_Space property, full
// default lower- and upper-case mapping (through ICU), and scalar stepping.
// Inputs are UTF-8; bytes that are not valid UTF-8 are passed over as they are.
#include <cstddef>
#include <string>
#include <string_view>

#include "brusk-basics/text.h"

namespace brusk::protocol {

using basics::is_white_space;

using basics::next_scalar;

inline std::string_view trim_white_space(std::string_view text) { return basics::trim_unicode_space(text); }
std::string_view trim_leading_white_space(std::string_view text);

// Full default case mappings (a sharp s upper-cases to two letters).
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);

// ASCII letters A-Z lowered, every other byte kept.
std::string ascii_lower(std::string_view text);

// Friend codes typed or taken from cards: trimmed and upper-cased.
std::string normalize_friend_code(std::string_view text);

// Byte-wise comparison of the lower-cased forms (a shorter text before a
// longer one that starts with it).
bool lower_less(std::string_view a, std::string_view b);

}  // namespace brusk::protocol
