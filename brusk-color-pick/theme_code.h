#pragma once
// A theme as one line of text, the share code: "BRUSK-THEME-", the version 1,
// ":" and the theme text "b=rrggbb;d=rrggbb" in base64url without padding.
// Players paste codes to each other; the profiles file stores them too.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-color-pick/theme_colours.h"

namespace brusk::color_pick {

inline constexpr std::string_view kThemeCodePrefix = "BRUSK-THEME-";
inline constexpr std::size_t kLongestThemeCode = 256;
inline constexpr std::size_t kMostThemePieces = 16;

// The decoder's messages, shown to the player under the paste field.
inline constexpr std::string_view kPasteCodeFirst = "Paste a theme code first.";
inline constexpr std::string_view kCodeTooLong = "That code is too long to be a theme code.";
inline constexpr std::string_view kNotAThemeCode = "That is not a theme code (it should start with BRUSK-THEME-).";
inline constexpr std::string_view kCodeCutShort = "That theme code is cut short.";
inline constexpr std::string_view kUnknownVersion = "That theme code's version is not one this launcher knows.";
inline constexpr std::string_view kNewerVersion = "That theme code is from a newer launcher. Update to use it.";
inline constexpr std::string_view kNoTheme = "That theme code does not hold a theme.";
inline constexpr std::string_view kStrangeLetters = "That theme code has letters a theme code never has.";
inline constexpr std::string_view kTooMuch = "That theme code holds too much.";
inline constexpr std::string_view kBadBackdrop = "That theme code's backdrop colour is not a colour.";
inline constexpr std::string_view kBadDust = "That theme code's dust colour is not a colour.";
inline constexpr std::string_view kNoBackdrop = "That theme code has no backdrop colour.";

// Always 37 characters for this launcher's codes.
std::string encode_theme_code(Rgb backdrop, Rgb dust);

// The theme of a code, or one of the messages above. A code without a dust
// piece takes `fallback_dust` (every caller passes the launcher's own).
std::expected<BackdropTheme, std::string_view> decode_theme_code(std::string_view text, Rgb fallback_dust);

// Exactly six ASCII hexadecimal digits of either case, red first.
std::optional<Rgb> parse_code_colour(std::string_view text);

}  // namespace brusk::color_pick
