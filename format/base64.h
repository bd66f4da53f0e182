#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brusk::format {

// Strict standard Base64 with padding: nothing for an empty text, a length
// that is not a multiple of 4, a character outside the alphabet, "=" other
// than at the end, or spare bits that are not zero.
std::optional<std::vector<std::uint8_t>> decode_base64_padded(std::string_view text);

}  // namespace brusk::format
