/*
 * Converts wheel positions given in HSL to byte colours, turns a byte backdrop into the three
 * darker shades it is painted in, and finds ready-made backdrops by name. The colour maths works
 * in floats on the 0..255 scale, and shade_byte turns a channel into a byte.
 */
#include "brusk-color-pick/theme_colours.h"

#include <algorithm>
#include <cmath>

#include "brusk-basics/text.h"

namespace brusk::color_pick {

namespace {

// One HSL channel with its offset n (0, 8, 4), on the 0..255 scale.
float hsl_channel(float n, float h, float l, float a) {
  // The channel is (l − a·clamp(min(k−3, 9−k), −1, 1))·255, where k = (n + h/30) mod 12; the
  // offsets 0, 8 and 4 give red, green and blue.
  const float k = std::fmod(n + h / 30.0f, 12.0f);
  float m = std::min(k - 3.0f, 9.0f - k);
  m = std::min(m, 1.0f);
  m = std::max(m, -1.0f);
  return (l - a * m) * 255.0f;
}

Shade hsl_shade(float h, float s, float l) {
  // a is half the chroma: the saturation times the distance from l to the nearer end of 0..1.
  const float a = s * std::min(l, 1.0f - l);
  return {hsl_channel(0, h, l, a), hsl_channel(8, h, l, a), hsl_channel(4, h, l, a)};
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ascii_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

std::uint8_t shade_byte(float channel) {
  // NaN is mapped to 0 before rounding and clamping.
  if (std::isnan(channel)) return 0;
  return static_cast<std::uint8_t>(std::clamp(std::round(channel), 0.0f, 255.0f));
}

Rgb backdrop_rgb(WheelColor wheel) {
  float h = 35.0f, s = 0.18f, l = 0.455f;
  if (wheel.set) {
    h = wheel.hue;
    s = wheel.saturation;
    // The factor scales the default lightness 0.455 and is capped at 0.97; Ivory Citadel's 1.75
    // gives 0.796.
    l = std::min(wheel.lightness * 0.455f, 0.97f);
  }
  const Shade c = hsl_shade(h, s, l);
  return {shade_byte(c.r), shade_byte(c.g), shade_byte(c.b)};
}

std::array<Shade, 3> backdrop_shades(Rgb colour) {
  if (colour == kDefaultWheelBackdrop) return {{{29, 25, 20}, {39, 34, 27}, {51, 44, 34}}};
  // The colour is taken back to HSL so the shades keep its hue and saturation.
  const float r = colour.r / 255.0f, g = colour.g / 255.0f, b = colour.b / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float L = (mx + mn) * 0.5f, d = mx - mn;
  float H = 0, S = 0;
  if (d > 0) {
    // The floor on the divisor keeps S finite when L is 0 or 1.
    S = std::min(d / std::max(1.0f - std::abs(2.0f * L - 1.0f), 0.000001f), 1.0f);
    float h;
    // Ties for the largest channel prefer red, then green.
    if (mx == r) {
      h = std::fmod((g - b) / d, 6.0f);
      if (h < 0) h += 6.0f;
    } else if (mx == g) {
      h = (b - r) / d + 2.0f;
    } else {
      h = (r - g) / d + 4.0f;
    }
    H = h * 60.0f;
  }
  // F measures the lightness against the wheel's 0.455; a colour with L exactly 0.455 is painted
  // at lightnesses 0.096, 0.13 and 0.168.
  const float F = L / 0.455f;
  return {hsl_shade(H, S, F * 0.096f), hsl_shade(H, S, F * 0.13f), hsl_shade(H, S, F * 0.168f)};
}

std::optional<Rgb> ready_backdrop_named(std::string_view text) {
  const std::string_view trimmed = basics::trim_unicode_space(text);
  // Every name in READY_BACKDROPS is at most 15 bytes, so longer text cannot match and skips the
  // loop.
  if (trimmed.size() >= 16) return std::nullopt;
  for (const ReadyBackdrop& entry : READY_BACKDROPS)
    if (same_ascii_letters(trimmed, entry.name)) return backdrop_rgb(entry.wheel);
  return std::nullopt;
}

}  // namespace brusk::color_pick
