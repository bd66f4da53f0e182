/*
 * Decodes UTF-8 one character at a time, so that splitting and cutting count characters rather
 * than bytes, and reads plain decimal numbers against a caller's ceiling. next_character is the
 * shared step: split_white_space and first_characters both move forward by the length it returns,
 * and trim hands its work to the basics library.
 */
#include "app/trading_post/text.h"

#include "brusk-basics/text.h"

namespace brusk::app::trading_post {

namespace {

// The length of the UTF-8 character at `pos` and its code point; a byte that
// starts no well-formed character is one character of its own (U+FFFD).
std::size_t next_character(std::string_view text, std::size_t pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  // The lead byte fixes the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4;
  // continuation bytes and bytes of 0xF8 and above give 0.
  std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 1) {
    out = b0;
    return 1;
  }
  out = 0xFFFD;
  // A bad lead byte, or a character cut short by the end of the text, yields U+FFFD and a step of
  // one byte, so callers always make progress.
  if (len == 0 || pos + len > text.size()) return 1;
  char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return 1;
    c = (c << 6) | (b & 0x3F);
  }
  const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  // Overlong forms are refused the same way, for example 0xC0 0x80, which decodes below the
  // two-byte minimum of 0x80. So are values past U+10FFFF and surrogates.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 1;
  out = c;
  return len;
}

}  // namespace

std::string_view trim(std::string_view text) { return basics::trim_unicode_space(text); }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = 0;
  bool in_word = false;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t len = next_character(text, pos, c);
    // The U+FFFD that a bad byte produces is never treated as white space, so such bytes stay
    // inside a word.
    const bool space = c != 0xFFFD && basics::is_white_space(c);
    if (space && in_word) {
      words.push_back(text.substr(start, pos - start));
      in_word = false;
    } else if (!space && !in_word) {
      start = pos;
      in_word = true;
    }
    pos += len;
  }
  if (in_word) words.push_back(text.substr(start));
  return words;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    char32_t c = 0;
    pos += next_character(text, pos, c);
  }
  return std::string(text.substr(0, pos));
}

std::optional<std::uint64_t> read_unsigned(std::string_view text, std::uint64_t largest) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks that value*10+digit stays at or below `largest` without overflowing: with largest
    // 255, value 25 and digit 6, (255-6)/10 = 24 < 25, so "256" is refused.
    if (value > (largest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace brusk::app::trading_post
