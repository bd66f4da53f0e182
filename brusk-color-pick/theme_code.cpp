/*
 * Turns a backdrop and a dust colour into a one-line share code and reads such codes back.
 * Encoding writes "b=rrggbb;d=rrggbb" in lower-case hex and wraps it in unpadded base64url behind
 * the prefix and version 1. Decoding checks, in order, the trimmed length, the case-blind prefix,
 * the version, the base64 letters, the printable bytes and then the pieces, and returns the
 * message of the first check that fails. When reading, either base64 alphabet and trailing "="
 * padding are accepted.
 */
#include "brusk-color-pick/theme_code.h"

#include <array>
#include <cstdint>
#include <vector>

#include "brusk-basics/hex.h"
#include "brusk-basics/text.h"

namespace brusk::color_pick {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each full group of three bytes becomes four letters; one leftover byte gives two letters and two
// leftover bytes give three, with no padding. The 17-byte theme text is five groups plus two
// bytes, so 23 letters; with the 14 characters of "BRUSK-THEME-1:" the code is 37 characters.
std::string base64url(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 |
                            std::uint8_t(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += kAlphabet[(n >> s) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    for (int s : {18, 12}) out += kAlphabet[(n >> s) & 63];
  } else if (rest == 2) {
    const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    for (int s : {18, 12, 6}) out += kAlphabet[(n >> s) & 63];
  }
  return out;
}

// Both base64 alphabets are read: "+" and "-" are 62, "/" and "_" are 63.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Six lower-case hex digits, red first.
std::string colour_digits(Rgb c) {
  const std::array<std::uint8_t, 3> bytes{c.r, c.g, c.b};
  return basics::hex_lower(bytes);
}

// The version between the prefix and ":": an unsigned 32-bit decimal number,
// one leading "+" allowed. Nothing when it cannot be read.
std::optional<std::uint32_t> read_version(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // n is 64-bit and is checked after each digit, so a version past the 32-bit range is refused
    // before it can wrap. Leading zeros are read, so "+01" is version 1.
    n = n * 10 + std::uint64_t(c - '0');
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  return std::uint32_t(n);
}

}  // namespace

std::string encode_theme_code(Rgb backdrop, Rgb dust) {
  const std::string text = "b=" + colour_digits(backdrop) + ";d=" + colour_digits(dust);
  return std::string(kThemeCodePrefix) + "1:" + base64url(text);
}

std::optional<Rgb> parse_code_colour(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  // The length check means a successful decode holds exactly three bytes.
  const auto bytes = basics::hex_decode(text);
  if (!bytes) return std::nullopt;
  return Rgb{(*bytes)[0], (*bytes)[1], (*bytes)[2]};
}

std::expected<BackdropTheme, std::string_view> decode_theme_code(std::string_view text, Rgb fallback_dust) {
  // Trimming comes first, so the length limits apply to the code without its surrounding white
  // space.
  text = basics::trim_unicode_space(text);
  if (text.empty()) return std::unexpected(kPasteCodeFirst);
  if (text.size() > kLongestThemeCode) return std::unexpected(kCodeTooLong);
  if (text.size() < kThemeCodePrefix.size()) return std::unexpected(kNotAThemeCode);
  // The prefix is compared with ASCII letters folded, so "brusk-theme-" is accepted too.
  for (std::size_t i = 0; i < kThemeCodePrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char want = kThemeCodePrefix[i];
    if (want >= 'A' && want <= 'Z') want = static_cast<char>(want - 'A' + 'a');
    if (c != want) return std::unexpected(kNotAThemeCode);
  }
  const std::string_view rest = text.substr(kThemeCodePrefix.size());
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::unexpected(kCodeCutShort);
  const auto version = read_version(rest.substr(0, colon));
  // Zero and unreadable versions share one message, and any version above 1 gets another.
  if (!version || *version == 0) return std::unexpected(kUnknownVersion);
  if (*version != 1) return std::unexpected(kNewerVersion);

  std::string_view payload = rest.substr(colon + 1);
  while (payload.ends_with('=')) payload.remove_suffix(1);
  if (payload.empty()) return std::unexpected(kNoTheme);
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : payload) {
    const int v = sextet(c);
    if (v < 0) return std::unexpected(kStrangeLetters);
    // Letters are taken six bits at a time, and a byte is emitted whenever eight or more bits are
    // waiting. Only the low bits are read, so bits shifted out at the top do not matter. Four
    // letters give 24 bits and so three bytes.
    bits = (bits << 6) | std::uint32_t(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  // Six bits left over cannot end a base64 text.
  if (count == 6) return std::unexpected(kStrangeLetters);
  if (bytes.empty()) return std::unexpected(kNoTheme);
  // Only printable ASCII other than space may appear in the decoded text.
  for (char c : bytes)
    if (std::uint8_t(c) < 33 || std::uint8_t(c) > 126) return std::unexpected(kNoTheme);

  std::optional<Rgb> backdrop, dust;
  std::size_t pieces = 0, start = 0;
  for (;;) {
    const std::size_t end = bytes.find(';', start);
    // The count includes the last piece, so 17 pieces fail even when the last one is empty.
    if (++pieces > kMostThemePieces) return std::unexpected(kTooMuch);
    const std::string_view piece =
        std::string_view(bytes).substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t eq = piece.find('=');
    // Only pieces with a one-letter key are looked at. Unknown keys and pieces without "=" in
    // second place are skipped, and a repeated key takes its last value.
    if (eq == 1) {
      const std::string_view value = piece.substr(2);
      if (piece[0] == 'b') {
        backdrop = parse_code_colour(value);
        if (!backdrop) return std::unexpected(kBadBackdrop);
      } else if (piece[0] == 'd') {
        dust = parse_code_colour(value);
        if (!dust) return std::unexpected(kBadDust);
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!backdrop) return std::unexpected(kNoBackdrop);
  // A code without a dust piece takes fallback_dust.
  return BackdropTheme{*backdrop, dust.value_or(fallback_dust)};
}

}  // namespace brusk::color_pick
