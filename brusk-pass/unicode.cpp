/*
 * Decodes and counts scalar values in UTF-8 that the caller has already validated, and classifies
 * control characters.
 */
#include "brusk-pass/unicode.h"

namespace brusk::pass {

char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = s[pos];
  // The length comes from the lead byte alone and is clamped to the bytes left. For example, C3 A9
  // gives len 2 and (0x03 << 6) | 0x29 = U+00E9.
  std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (pos + len > text.size()) len = text.size() - pos;
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (s[pos + k] & 0x3F);
  pos += len;
  return cp;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace brusk::pass
