/*
 * Converts colours between the forms a picker needs: fractions to bytes, hex codes to fractions,
 * and hue/saturation/value to and from RGB. The picker keeps its current colour as HSV. It takes
 * colours in through rgb_to_hsv and renders `hex` and byte colours through hsv_to_rgb and
 * byte_form. picker_set_rgb is picker_move_to followed by a rewrite of `hex`. Every fraction
 * passes through `unit` first, so NaN and out-of-range input never reach the arithmetic.
 */
#include "brusk-color-pick/colour_picker.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/text.h"

namespace brusk::color_pick {

namespace {

// NaN is mapped to 0 first because std::clamp compares NaN false both ways and would hand it back
// unchanged.
float unit(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

}  // namespace

std::uint8_t byte_form(float fraction) {
  // std::round goes half away from zero, so 0.5 scales to 127.5 and becomes 128, and 0.3 scales to
  // 76.5 and becomes 77.
  const float scaled = std::round(unit(fraction) * 255.0f);
  // After `unit` the scaled value already lies in 0..255, so this clamp only guards the cast.
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

Rgb byte_form(RgbFraction c) { return {byte_form(c.r), byte_form(c.g), byte_form(c.b)}; }

RgbFraction fraction_of(Rgb c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

std::optional<RgbFraction> parse_hex_colour(std::string_view text) {
  // Only one leading '#' is removed, so "##fff" keeps a '#' and fails the hex decode.
  text = basics::trim_unicode_space(text);
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6) return std::nullopt;
  // Three digits stand for themselves doubled: "abc" is "aabbcc".
  std::string digits(text);
  if (digits.size() == 3) digits = {text[0], text[0], text[1], text[1], text[2], text[2]};
  // A non-hex character, a sign as in "+fff" included, gives no value here; six digits give the
  // three bytes indexed below.
  const auto bytes = basics::hex_decode(digits);
  if (!bytes) return std::nullopt;
  return RgbFraction{(*bytes)[0] / 255.0f, (*bytes)[1] / 255.0f, (*bytes)[2] / 255.0f};
}

RgbFraction hsv_to_rgb(float hue, float saturation, float value) {
  const float s = unit(saturation), v = unit(value);
  // A non-finite hue becomes 0, and fmod keeps the sign: -0.25 stays -0.25 and the next step moves
  // it to 0.75.
  float h = std::isfinite(hue) ? std::fmod(hue, 1.0f) : 0.0f;
  if (h < 0) h += 1.0f;
  h *= 6.0f;
  // The sector is i and the position inside it is f; for hue 1/3 with s = v = 1, h is 2, i is 2
  // and f is 0, so {p, v, t} is {0, 1, 0}, pure green.
  const float whole = std::floor(h);
  const float f = h - whole;
  const int i = int(whole);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    // Sector 5, from magenta back to red, lands here along with any larger index.
    default: return {v, p, q};
  }
}

Hsv rgb_to_hsv(RgbFraction c) {
  const float r = unit(c.r), g = unit(c.g), b = unit(c.b);
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float d = mx - mn;
  Hsv out;
  // Value is the largest channel; when d is 0 (black, white, any grey) the hue stays 0.
  out.value = mx;
  if (d > 0) {
    if (r == mx) {
      // Red is largest, so hue lies within one sector of red; for r=1, g=0, b=0.5 the ratio is
      // -0.5, wrapped to 5.5, giving hue about 0.917.
      float h = std::fmod((g - b) / d, 6.0f);
      if (h < 0) h += 6.0f;
      out.hue = h / 6.0f;
    } else if (g == mx) {
      out.hue = ((b - r) / d + 2.0f) / 6.0f;
    } else {
      out.hue = ((r - g) / d + 4.0f) / 6.0f;
    }
  }
  // Black gets saturation 0 instead of a division by zero.
  out.saturation = mx > 0 ? d / mx : 0.0f;
  return out;
}

std::string hsv_to_hex(float hue, float saturation, float value) {
  const Rgb c = byte_form(hsv_to_rgb(hue, saturation, value));
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

// A grey of 0.5 has d of 0, so the picker starts at hue 0, saturation 0, value 0.5 and hex
// "#808080".
ColorPicker picker_from_rgb(RgbFraction colour, RgbFraction default_colour) {
  const Hsv hsv = rgb_to_hsv(colour);
  ColorPicker p;
  // At creation a grey or black resets the hue to 0, unlike picker_move_to, which keeps the
  // previous hue.
  p.hue = hsv.value > 0 && hsv.saturation > 0 ? hsv.hue : 0.0f;
  p.saturation = hsv.value > 0 ? hsv.saturation : 0.0f;
  p.value = hsv.value;
  p.before = colour;
  p.default_colour = default_colour;
  // The code is rendered from the stored HSV rather than from `colour`, so it matches what
  // picker_rgb reports.
  p.hex = hsv_to_hex(p.hue, p.saturation, p.value);
  return p;
}

void picker_move_to(ColorPicker& p, RgbFraction colour) {
  const Hsv hsv = rgb_to_hsv(colour);
  // `before` and `default_colour` are not touched by a move.
  if (hsv.value > 0 && hsv.saturation > 0) p.hue = hsv.hue;
  if (hsv.value > 0) p.saturation = hsv.saturation;
  p.value = hsv.value;
}

void picker_set_rgb(ColorPicker& p, RgbFraction colour) {
  picker_move_to(p, colour);
  p.hex = hsv_to_hex(p.hue, p.saturation, p.value);
}

Rgb picker_rgb(const ColorPicker& p) { return byte_form(hsv_to_rgb(p.hue, p.saturation, p.value)); }

}  // namespace brusk::color_pick
