/*
 * Builds the base and record palettes as twelve colours in PaletteSlot order, and does per-channel
 * arithmetic on Color32 values. Every computed channel goes through clamp_byte, so results past 0
 * or 255 stop at the limit instead of wrapping.
 */
#include "minigames/palette.h"

#include <algorithm>
#include <cmath>

namespace brusk::minigames {

namespace {
// Truncates after clamping, so callers add 0.5 first to round half up: 127.6 + 0.5 = 128.1 gives
// 128.
std::uint8_t clamp_byte(double v) { return std::uint8_t(std::clamp(v, 0.0, 255.0)); }
}  // namespace

GamesPalette games_palette() {
  GamesPalette p;
  p.colours = {
      Color32::rgb(212, 168, 74),  Color32::rgb(22, 104, 108),  Color32::rgb(235, 214, 170),
      Color32::rgb(232, 120, 96),  Color32::rgb(230, 32, 32),   Color32::rgb(28, 12, 10),
      Color32::rgb(110, 222, 206), Color32::rgb(12, 40, 42),    Color32::rgb(255, 209, 113),
      Color32::from_straight(28, 12, 10, 200), Color32::from_straight(174, 126, 39, 155),
      Color32::from_straight(80, 55, 14, 80),
  };
  return p;
}

GamesPalette record_palette() {
  GamesPalette p = games_palette();
  // Only these five slots change; the other seven keep the base values from games_palette.
  p.colours[kAccent] = Color32::rgb(255, 209, 89);
  p.colours[kText] = Color32::rgb(237, 224, 194);
  p.colours[kWarning] = Color32::rgb(255, 110, 92);
  p.colours[kDialog] = Color32::rgb(10, 8, 5);
  p.colours[kPanel] = Color32::rgb(19, 18, 17);
  return p;
}

Color32 at_alpha(Color32 c, double a) {
  // A NaN alpha is turned into 0 here, because std::clamp would pass NaN through. The cast then
  // truncates, so 127.9 becomes 127.
  const double alpha = std::isnan(a) ? 0 : std::clamp(a, 0.0, 255.0);
  return Color32::from_straight(c.r, c.g, c.b, std::uint8_t(alpha));
}

Color32 darkened(Color32 c, double f) {
  return {clamp_byte(c.r * f + 0.5), clamp_byte(c.g * f + 0.5), clamp_byte(c.b * f + 0.5), c.a};
}

Color32 scaled(Color32 c, double f) {
  return {clamp_byte(c.r * f + 0.5), clamp_byte(c.g * f + 0.5), clamp_byte(c.b * f + 0.5), clamp_byte(c.a * f + 0.5)};
}

Color32 blend_colour(Color32 c1, Color32 c2, double t) {
  // For a = 100, b = 200 and t = 0.25, the result is 100 + 100 × 0.25 = 125. A t outside 0..1
  // extrapolates, and the clamp keeps the result within 0..255.
  auto mix = [t](std::uint8_t a, std::uint8_t b) { return clamp_byte(std::round(a + (double(b) - a) * t)); };
  return {mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b), c1.a};
}

Color32 additive(Color32 c, double f) {
  return {clamp_byte(c.r * f + 0.5), clamp_byte(c.g * f + 0.5), clamp_byte(c.b * f + 0.5), 0};
}

}  // namespace brusk::minigames
