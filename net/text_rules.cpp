/*
 * Small text helpers used by the network code: a scan of UTF-8 text for white space or control
 * code points, strict decimal and port parsers, ASCII case folding and comparison, and ASCII
 * trimming. Only ascii_lower allocates; the others work on views.
 */
#include "net/text_rules.h"

#include <algorithm>

namespace brusk::net {
namespace {

bool is_white_or_control(char32_t c) {
  // Besides what is_white_space accepts, this counts C0 controls, DEL and the C1 range 0x80–0x9F.
  return basics::is_white_space(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

// Decodes each sequence from its lead byte and tests the resulting code point. For example,
// "\xC2\x85" decodes to 0x85, which is in the C1 range, so the result is true. Stray bytes are
// skipped, and a sequence cut off at the end stops the scan with false.
bool has_space_or_control(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    std::size_t len;
    if (b < 0x80) { c = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
    else { ++i; continue; }  // a stray byte: left to the later rules
    if (i + len > text.size()) break;
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (is_white_or_control(c)) return true;
    i += len;
  }
  return false;
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  // Only one leading '+' is removed. "+" alone is then empty and gives none, and "-1" fails on the
  // '-'.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checks for overflow before multiplying. 18446744073709551615 parses. For ...616, the value
    // before the last digit, 1844674407370955161, is greater than (max − 6) / 10, so it is
    // refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  auto v = parse_decimal_u64(text);
  // Refuses "0" and anything above 65535. "+80" gives 80.
  if (!v || *v == 0 || *v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // Texts of different lengths are unequal without any byte comparison. Only A–Z are folded, so
  // other bytes must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

// Returns a view into the caller's text, so the text must outlive the result.
std::string_view trim_ascii(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace brusk::net
