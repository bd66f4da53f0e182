/*
 * Recognises the screen names a preview run may open with: fixed names, "post[:tab[:window]]" and
 * "sign-up[:number]". is_known_screen checks the fixed lists and hands the rest to the two
 * parsers. An absent name is never known and never parses.
 */
#include "layout/preview.h"

#include <cmath>
#include <vector>

#include "brusk-layout/toml_text.h"
#include "layout/trading_post_tab.h"

namespace brusk::layout {

bool is_known_screen(std::optional<std::string_view> name) {
  if (!name) return false;
  const std::string_view n = *name;
  if (n == "sign-in-knock" || n == "sign-in") return true;
  // NotSignUp is the parser's default, so any name it accepts counts: plain "sign-up" or
  // "sign-up:" followed by a finite number.
  if (parse_sign_up_screen(n).kind != SignUpKind::NotSignUp) return true;
  for (const std::string_view fixed : {"window", "updating", "test-window", "window:theme", "window:music",
                                       "window:friends", "window:guild-records"})
    if (n == fixed) return true;
  if (parse_post_screen(n)) return true;
  for (const std::string_view fixed : {"home", "window:mail", "home:signed-in", "window:settings"})
    if (n == fixed) return true;
  return false;
}

std::optional<PostScreen> parse_post_screen(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  std::vector<std::string_view> parts;
  std::string_view rest = *name;
  // find on the last piece gives npos and substr takes the rest, so parts always holds at least
  // one piece, even for an empty name. "post:x:buy" splits into "post", "x" and "buy".
  while (true) {
    const auto colon = rest.find(':');
    parts.push_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (parts[0] != "post") return std::nullopt;
  // A bare "post" opens tab 0 with no window.
  if (parts.size() == 1) return PostScreen{0, std::nullopt};
  const auto tab = parse_trading_post_tab(parts[1]);
  if (!tab) return std::nullopt;
  if (parts.size() == 2) return PostScreen{*tab, std::nullopt};
  constexpr std::string_view kWindows[] = {"buy", "more", "history"};
  // Pieces after the third are ignored, so "post:<tab>:buy:extra" still gives window 0.
  for (std::uint8_t i = 0; i < 3; ++i)
    if (parts[2] == kWindows[i]) return PostScreen{*tab, i};
  return std::nullopt;
}

SignUpScreen parse_sign_up_screen(std::optional<std::string_view> name) {
  if (!name) return {};
  const std::string_view n = *name;
  const auto colon = n.find(':');
  if (colon == std::string_view::npos) return n == "sign-up" ? SignUpScreen{SignUpKind::Plain, 0} : SignUpScreen{};
  if (n.substr(0, colon) != "sign-up") return {};
  // The text after the first colon is trimmed before parsing. Text that does not parse, NaN and
  // infinities all give NotSignUp.
  const auto number = parse_decimal_f32(trim_unicode(n.substr(colon + 1)));
  if (!number || !std::isfinite(*number)) return {};
  return {SignUpKind::WithNumber, *number};
}

}  // namespace brusk::layout
