/*
 * Flattens text to one line by turning each line break into a single space. When the scan finds no
 * break, the input view itself is returned and nothing is copied; otherwise the result is built in
 * the caller's storage.
 */
#include "look/one_line.h"

namespace brusk::look {

namespace {

// The length of the line break at `i`, 0 for none.
std::size_t break_at(std::string_view t, std::size_t i) {
  const auto b = static_cast<unsigned char>(t[i]);
  // A carriage return followed by a line feed has length 2, so the pair becomes one space.
  if (b == '\r') return i + 1 < t.size() && t[i + 1] == '\n' ? 2 : 1;
  if (b == '\n' || b == '\v' || b == '\f') return 1;
  if (b == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) return 2;
  // The UTF-8 bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029.
  if (b == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80) {
    const auto c = static_cast<unsigned char>(t[i + 2]);
    if (c == 0xA8 || c == 0xA9) return 3;
  }
  return 0;
}

}  // namespace

std::string_view one_line_text(std::string_view text, std::string& storage) {
  std::size_t i = 0;
  while (i < text.size() && break_at(text, i) == 0) ++i;
  if (i == text.size()) return text;
  // The prefix before the first break is copied as it is, so the loop below starts at that first
  // break.
  storage.assign(text.data(), i);
  while (i < text.size()) {
    if (const std::size_t n = break_at(text, i)) {
      storage += ' ';
      i += n;
    } else {
      storage += text[i++];
    }
  }
  return storage;
}

std::string one_line_text(std::string_view text) {
  std::string storage;
  const std::string_view out = one_line_text(text, storage);
  // The view points into storage only when a break was found: then storage is moved out; otherwise
  // the text is copied.
  return out.data() == storage.data() ? std::move(storage) : std::string(out);
}

}  // namespace brusk::look
