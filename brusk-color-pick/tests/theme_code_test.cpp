/*
 * Tests decode_theme_code and encode_theme_code. It covers the launcher's own theme both ways and
 * round trips of random themes. It checks the message given for each malformed input at its
 * boundary, how repeated and missing pieces resolve, and parse_code_colour. code_of wraps any
 * theme text in a code, so the decoder's text rules can be probed without the encoder. A failed
 * decode carries an error string that is compared with the named message constants.
 */
#include "brusk-color-pick/theme_code.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

namespace brusk::color_pick {
namespace {

// Base64url without padding, for codes around a theme text of our own.
std::string code_of(std::string_view text, std::string_view head = "BRUSK-THEME-1:") {
  // The URL-safe alphabet: index 62 is '-' and index 63 is '_'.
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out(head);
  // `bits` holds the pending low `n` bits; since `n` stays below 6 before each byte is added, at
  // most 13 meaningful bits are ever needed.
  std::uint32_t bits = 0;
  int n = 0;
  for (unsigned char c : text) {
    bits = (bits << 8) | c;
    n += 8;
    // Each full group of six bits becomes one letter, most significant first; one byte gives one
    // letter and leaves two bits.
    while (n >= 6) {
      n -= 6;
      out += a[(bits >> n) & 63];
    }
  }
  // Two or four leftover bits go to the top of a last letter, padded with zeros, and no '='
  // follows: 1 byte makes 2 letters, 2 bytes make 3, 3 bytes make 4.
  if (n > 0) out += a[(bits << (6 - n)) & 63];
  return out;
}

// The 14-character prefix plus 23 code letters make the 37 characters checked below.
constexpr std::string_view kOwnCode = "BRUSK-THEME-1:Yj00MjNkMzI7ZD1kNWFkNjE";

TEST(ThemeCode, TheLaunchersOwnThemeBothWays) {
  EXPECT_EQ(encode_theme_code(kLauncherBackdrop, kLauncherDust), kOwnCode);
  EXPECT_EQ(kOwnCode.size(), 37u);
  // The fallback dust {1, 2, 3} differs from the theme's own, so a match shows the dust came from
  // the code.
  const auto back = decode_theme_code(kOwnCode, {1, 2, 3});
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, kLauncherTheme);
  // Prefix case and outer white space do not matter.
  EXPECT_EQ(decode_theme_code("  brusk-theme-1:Yj00MjNkMzI7ZD1kNWFkNjE\r\n", {}), kLauncherTheme);
  // Padding, and the standard alphabet, read the same.
  EXPECT_EQ(decode_theme_code(std::string(kOwnCode) + "==", {}), kLauncherTheme);
  // The unknown piece "x=" is ignored while its characters make the code contain letters 62 and
  // 63, as checked below.
  EXPECT_EQ(decode_theme_code(code_of("b=fbff3e;d=ffffff;x=???~~~"), {}), (BackdropTheme{{251, 255, 62}, {255, 255, 255}}));
  const std::string url_safe = code_of("b=fbff3e;d=ffffff;x=???~~~");
  std::string standard = url_safe;
  // subspan(14) skips the prefix, whose '-' characters must not become '+'.
  for (char& c : std::span(standard).subspan(14)) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  EXPECT_NE(standard, url_safe);  // the text holds letters 62 and 63
  EXPECT_EQ(decode_theme_code(standard, {}), decode_theme_code(url_safe, {}));
}

TEST(ThemeCode, AnyThemeRoundTrips) {
  // Seed 7 makes the 500 themes the same in every run; each channel takes the low 8 bits of a
  // 32-bit draw.
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    const BackdropTheme t{{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())},
                          {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())}};
    const std::string code = encode_theme_code(t.backdrop, t.dust);
    // Every theme encodes to 37 characters whatever its colours.
    EXPECT_EQ(code.size(), 37u);
    // The fallback is the launcher's dust, yet t's dust must come back, so the dust is written
    // into every code.
    EXPECT_EQ(decode_theme_code(code, kLauncherDust), t) << code;
  }
}

TEST(ThemeCode, EachMessageAtItsBoundary) {
  const std::string valid(kOwnCode);
  // The base text has one ';'; 14 more make 16 pieces, the most accepted, and 15 more make 17.
  std::string pieces16 = "b=423d32;d=d5ad61" + std::string(14, ';');
  std::string pieces17 = "b=423d32;d=d5ad61" + std::string(15, ';');
  // A code of exactly 256 bytes is examined (and here decodes).
  const std::string exact = code_of("b=423d32;d=d5ad61;x=" + std::string(161, 'y'));
  ASSERT_EQ(exact.size(), 256u);
  struct Case {
    std::string text;
    std::optional<std::string_view> message;  // none: decodes
  };
  // The cases show the check order: blank, then length over 256, then the prefix and version, then
  // the body. A '+' sign or leading zeros in the version are read, a value past 4294967295 is
  // unknown, and 2 up to that limit is newer. An empty body or one of padding alone means no
  // theme, and a single letter leaves six bits and counts as strange letters.
  const Case cases[] = {
      {"", kPasteCodeFirst},
      {" \t\n", kPasteCodeFirst},
      {exact, std::nullopt},
      {exact + "A", kCodeTooLong},
      {"BRUSK-THEME", kNotAThemeCode},
      {"BRUSK_THEME-1:" + valid.substr(14), kNotAThemeCode},
      {"xBRUSK-THEME-1:abc", kNotAThemeCode},
      {"BRUSK-THEME-", kCodeCutShort},
      {"BRUSK-THEME-1", kCodeCutShort},
      {"BRUSK-THEME-+1:" + valid.substr(14), std::nullopt},
      {"BRUSK-THEME-01:" + valid.substr(14), std::nullopt},
      {"BRUSK-THEME-0:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME--1:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME- 1:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME-a:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME-:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME-+:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME-++1:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME-4294967296:" + valid.substr(14), kUnknownVersion},
      {"BRUSK-THEME-2:" + valid.substr(14), kNewerVersion},
      {"BRUSK-THEME-4294967295:" + valid.substr(14), kNewerVersion},
      {"BRUSK-THEME-1:", kNoTheme},
      {"BRUSK-THEME-1:=", kNoTheme},
      {"BRUSK-THEME-1:==", kNoTheme},
      {"BRUSK-THEME-1:Yj=00MjNkMzI7ZD1kNWFkNjE", kStrangeLetters},
      {"BRUSK-THEME-1:Yj00 MjNkMzI7ZD1kNWFkNjE", kStrangeLetters},
      {"BRUSK-THEME-1:Yj00MjNkMzI7ZD1kNWFkNj\xC3\xA9", kStrangeLetters},
      {"BRUSK-THEME-1:A", kStrangeLetters},            // six bits left over
      {"BRUSK-THEME-1:Yj00MjNkMzI7ZD1kNWFkNjEA", kNoTheme},  // a zero byte at the end
      {"BRUSK-THEME-1:AA", kNoTheme},                   // one zero byte
      {code_of("b=423d32 ;d=d5ad61"), kNoTheme},        // a space
      {code_of("b=423d32;\td=d5ad61"), kNoTheme},       // a tab
      {code_of("b=423d32;d=d5ad61\x7F"), kNoTheme},
      {code_of("b=423d32;d=d5ad61\xC3\xA9"), kNoTheme},
      {code_of(pieces16), std::nullopt},
      {code_of(pieces17), kTooMuch},
      {code_of("b=zzzzzz" + std::string(20, ';')), kBadBackdrop},  // reported before the 17th piece
      {code_of("b=#423d32"), kBadBackdrop},
      {code_of("b=423d3"), kBadBackdrop},
      {code_of("b=423d321"), kBadBackdrop},
      {code_of("b=423d32;d=d5ad6"), kBadDust},
      {code_of("d=d5ad61"), kNoBackdrop},
      {code_of("B=423d32;D=d5ad61"), kNoBackdrop},
      {code_of("x=1;y;bb=1;b=423D32"), std::nullopt},
  };
  // Every case decodes with the launcher's dust as fallback; messages are compared by value.
  for (const Case& c : cases) {
    const auto got = decode_theme_code(c.text, kLauncherDust);
    if (c.message) {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error(), *c.message) << c.text;
    } else {
      // A failed decode prints its message to show which rule rejected the code.
      EXPECT_TRUE(got.has_value()) << c.text << ": " << (got ? "" : got.error());
    }
  }
}

// The fallback {9, 8, 7} is unlike any colour in these codes, so its appearance shows the dust
// piece was absent.
TEST(ThemeCode, PiecesAndFallbackDust) {
  const Rgb fallback{9, 8, 7};
  // A code with only a backdrop piece takes the fallback dust.
  EXPECT_EQ(decode_theme_code(code_of("b=423d32"), fallback), (BackdropTheme{{66, 61, 50}, fallback}));
  // Of two backdrop pieces the later one wins.
  EXPECT_EQ(decode_theme_code(code_of("b=111111;b=222222"), fallback), (BackdropTheme{{34, 34, 34}, fallback}));
  // Upper-case digits are read, and the later dust piece wins even though the first comes before
  // the backdrop.
  EXPECT_EQ(decode_theme_code(code_of("d=000000;b=ABCDEF;d=010203"), fallback),
            (BackdropTheme{{171, 205, 239}, {1, 2, 3}}));
  // A trailing ';' adds an empty piece that is ignored.
  EXPECT_EQ(decode_theme_code(code_of("b=423d32;"), fallback), (BackdropTheme{{66, 61, 50}, fallback}));
}

TEST(ThemeCode, CodeColours) {
  // Exactly six hex digits of either case are accepted, with no '#', space or sign.
  EXPECT_EQ(parse_code_colour("423D32"), (Rgb{66, 61, 50}));
  for (std::string_view bad : {"", "423d3", "423d321", "#423d3", " 423d3", "42 3d3", "+23d32", "g23d32"})
    EXPECT_EQ(parse_code_colour(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace brusk::color_pick
