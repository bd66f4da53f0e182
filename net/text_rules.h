#pragma once
// Small text checks shared by the address rules and the answer readers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-basics/text.h"

namespace brusk::net {

// Any Unicode White_Space or control character (U+0000-U+001F,
// U+007F-U+009F) in the UTF-8 text.
bool has_space_or_control(std::string_view text);

// An optional "+" then decimal digits; none when empty, not digits or too big.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);
// As above, limited to 1..65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

std::string ascii_lower(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
// Trims ASCII white space (space, tab, CR, LF, VT, FF) at both ends.
std::string_view trim_ascii(std::string_view text);
// Strict UTF-8, as brusk-basics reads it.
using basics::is_valid_utf8;

}  // namespace brusk::net
