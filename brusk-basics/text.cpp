/*
 * UTF-8 text helpers. A strict private decoder drives validation and trimming, ICU's UTF-8 macros
 * step over scalars while turning ill-formed bytes into U+FFFD, and ICU properties and case
 * mapping classify and lower-case characters. `valid_utf8` repairs text, and `valid_utf8_without`
 * filters the repaired text through a caller's predicate. Small ASCII parsers read signed 32-bit
 * decimals and up to three version numbers.
 */
#include "brusk-basics/text.h"

#include <cstdint>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace brusk::basics {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `pos`; gives its length in bytes, or 0 when the
// bytes there are not a well-formed UTF-8 character.
std::size_t decode(std::string_view text, std::size_t pos, char32_t& out) {
  // Reads bytes as unsigned so the lead and continuation masks work whatever the signedness of
  // `char`.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t b0 = byte(pos);
  std::size_t len = 0;
  char32_t c = 0;
  // `min` is the smallest value each length may encode, which refuses overlong forms: C0 80
  // decodes to 0, below 0x80, and gives 0.
  char32_t min = 0;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte or F8-FF as the first byte is never a character start.
    return 0;
  }
  // A sequence cut off by the end of the text is ill-formed.
  if (pos + len > text.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const std::uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    // Example: E2 82 AC starts with c = 2, then becomes 0x82, then 0x20AC, which is at least
    // 0x800, so the result is U+20AC with length 3.
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return len;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t len = decode(text, pos, c);
    // Stops at the first ill-formed byte sequence.
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// C0 controls and DEL through the C1 controls.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_word_char(char32_t c) {
  const auto ch = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(ch, UCHAR_ALPHABETIC) || u_hasBinaryProperty(ch, UCHAR_JOIN_CONTROL)) return true;
  // The general-category mask covers all marks, decimal digits and connector punctuation in one
  // test.
  const int32_t mask = U_GET_GC_MASK(ch);
  return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

bool is_alphanumeric(char32_t c) {
  const auto ch = static_cast<UChar32>(c);
  return u_hasBinaryProperty(ch, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(ch) & U_GC_N_MASK) != 0;
}

char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  // U8_NEXT moves `i` past one scalar, or past the ill-formed part only, and sets `c` negative for
  // the latter.
  U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
  pos = static_cast<std::size_t>(i);
  return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

char32_t char_before(std::string_view text, std::size_t pos) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  // Steps back from `pos`, never before index 0.
  U8_PREV(s, 0, i, c);
  return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // Each call moves `pos` forward by at least one byte, so the loop ends, and an ill-formed part
  // counts once.
  for (std::size_t pos = 0; pos < text.size(); ++count) next_scalar(text, pos);
  return count;
}

void append_utf8(std::string& out, char32_t c) {
  std::uint8_t buf[4];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(buf, len, 4, static_cast<UChar32>(c), error);
  // U8_APPEND refuses surrogates and values above U+10FFFF; nothing is appended for them.
  if (error) return;
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
}

std::string valid_utf8(std::string_view text) {
  // Valid text is returned as a plain copy.
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c < 0) {
      append_utf8(out, kReplacement);
    } else {
      // Well-formed characters are copied as their original bytes, not re-encoded.
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

std::string valid_utf8_without(std::string_view text, bool (*drop)(char32_t)) {
  const std::string valid = valid_utf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t pos = 0; pos < valid.size();) {
    std::size_t next = pos;
    // Appends the original bytes between `pos` and `next`; the predicate only sees scalars,
    // including U+FFFD from repaired parts.
    if (!drop(next_scalar(valid, next))) out.append(valid, pos, next - pos);
    pos = next;
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::int32_t> parse_decimal_i32(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Refuses empty text and a lone sign.
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Caps the value at INT32_MAX + 1 so "-2147483648" fits and long digit runs stop early;
    // "2147483648" reaches the cap, then fails the range check unless negated.
    if (value > std::int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string_view trim_unicode_space(std::string_view text) {
  // One pass: remember where the first and after the last non-space character lie.
  std::size_t first = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    std::size_t len = decode(text, pos, c);
    const bool space = len != 0 && is_white_space(c);
    // Ill-formed bytes are stepped over one at a time and count as non-space.
    if (len == 0) len = 1;
    if (!space) {
      if (first == text.size()) first = pos;
      end = pos + len;
    }
    pos += len;
  }
  // All-space or empty text gives an empty view at the end.
  if (first == text.size()) return text.substr(text.size());
  return text.substr(first, end - first);
}

std::optional<Version> parse_version(std::string_view text) {
  text = trim_unicode_space(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  std::uint64_t parts[3] = {0, 0, 0};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // The nine-digit cap bounds each part below 10^9; "1..2", a trailing "1." and a fourth part
    // all fail, while "v1.2" gives 1.2.0.
    if (count == 3 || part.empty() || part.size() > 9) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    parts[count++] = value;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

}  // namespace brusk::basics
