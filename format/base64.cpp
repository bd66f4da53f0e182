/*
 * Decodes standard padded Base64 strictly, four characters at a time, into bytes.
 */
#include "format/base64.h"

namespace brusk::format {
namespace {

// Gives the index of c in the standard alphabet, 0 to 63, or -1 for any other character, '='
// included.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64_padded(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t g = 0; g < text.size(); g += 4) {
    const std::string_view group = text.substr(g, 4);
    std::size_t pad = 0;
    while (pad < 4 && group[3 - pad] == '=') ++pad;
    // More than two '=' is refused, as is padding in any group but the last.
    if (pad > 2 || (pad > 0 && g + 4 != text.size())) return std::nullopt;
    int v[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 4 - pad; ++i) {
      v[i] = sextet(group[i]);
      if (v[i] < 0) return std::nullopt;
    }
    // One '=' leaves 18 bits for 2 bytes and two '=' leave 12 bits for 1 byte, and the unused low
    // bits must be zero. For "TQ==", 'Q' is 16 with its low four bits 0, and the byte is 19<<2 |
    // 16>>4 = 77.
    if (pad == 1 && (v[2] & 0x03) != 0) return std::nullopt;
    if (pad == 2 && (v[1] & 0x0F) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((v[0] << 2) | (v[1] >> 4)));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(((v[1] & 0x0F) << 4) | (v[2] >> 2)));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(((v[2] & 0x03) << 6) | v[3]));
  }
  return out;
}

}  // namespace brusk::format
