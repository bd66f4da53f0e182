#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::basics {

// Two lower-case digits a byte, high half first; no separator, no prefix.
std::string hex_lower(std::span<const std::uint8_t> bytes);
std::string hex_lower(std::string_view bytes);

// Pairs of hexadecimal digits (either case) back into bytes; nothing at all
// for an odd length or any other character.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace brusk::basics
