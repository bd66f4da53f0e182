/*
 * Decodes UTF-8 one code point at a time through a single strict decoder shared by three entries.
 * next_code_point walks text, is_utf8 stops at the first ill-formed sequence, and lossy_utf8
 * copies well-formed sequences byte for byte while writing U+FFFD for each ill-formed one. Every
 * caller keeps `at` below text.size() before a call, because decode reads text[at] without a bound
 * check.
 */
#include "format/utf8.h"

namespace brusk::format {
namespace {

// Decodes one code point; on an ill-formed sequence answers U+FFFD and sets
// `bad`, moving past the longest prefix that could have begun a character.
char32_t decode(std::string_view text, std::size_t& at, bool& bad) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  bad = false;
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F;
    // E0 needs a second byte of at least A0, which refuses overlong three-byte forms; ED stops at
    // 9F, which refuses the surrogates D800 to DFFF.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07;
    // F0 from 90 refuses overlong four-byte forms; F4 up to 8F keeps results at or below U+10FFFF.
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    // Bytes 80 to C1 and F5 to FF cannot start a character (C0 and C1 would only start overlong
    // forms), so one byte is skipped.
    ++at;
    bad = true;
    return invalid_code_point;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool in_range = at + i < text.size() &&
                          (i == 1 ? (byte(at + i) >= low && byte(at + i) <= high) : (byte(at + i) & 0xC0) == 0x80);
    if (!in_range) {
      // Skips the lead and the good continuations so that the offending byte starts the next
      // decode; for E2 82 41, `at` moves by 2 and 'A' is read next.
      at += i;
      bad = true;
      return invalid_code_point;
    }
    // For E2 82 AC, cp goes from 0x02 to 0x82 and then to 0x20AC.
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return cp;
}

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t& at) {
  bool bad = false;
  return decode(text, at, bad);
}

bool is_utf8(std::string_view text) {
  std::size_t at = 0;
  bool bad = false;
  while (at < text.size()) {
    decode(text, at, bad);
    if (bad) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  bool bad = false;
  while (at < text.size()) {
    const std::size_t before = at;
    decode(text, at, bad);
    if (bad) {
      // The three-byte UTF-8 form of U+FFFD, matching invalid_code_point.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(before, at - before));
    }
  }
  return out;
}

}  // namespace brusk::format
