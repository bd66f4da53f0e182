#pragma once
// Picking one colour apart from drawing: the palette under the colour wheel,
// colour codes read and written, RGB and hue/saturation/value both ways, and
// the state of one picker with the two operations that make and re-set it.
// Colours count as equal when their byte forms are.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-color-pick/theme_colours.h"

namespace brusk::color_pick {

// Red, green and blue as fractions, normally 0..1.
struct RgbFraction {
  float r = 0, g = 0, b = 0;
  bool operator==(const RgbFraction&) const = default;
};

struct Hsv {
  float hue = 0;  // a fraction of a turn
  float saturation = 0;
  float value = 0;
};

// Clamped into 0..1, times 255 in single precision, rounded half away from
// zero (76.5 becomes 77).
std::uint8_t byte_form(float fraction);
Rgb byte_form(RgbFraction colour);
RgbFraction fraction_of(Rgb colour);

// An optional "#" and three or six hexadecimal digits of either case, with
// Unicode white space around; none for anything else.
std::optional<RgbFraction> parse_hex_colour(std::string_view text);

// The hue wraps; saturation and value are clamped into 0..1.
RgbFraction hsv_to_rgb(float hue, float saturation, float value);
Hsv rgb_to_hsv(RgbFraction colour);
// "#" and six lower-case digits of the colour's byte form.
std::string hsv_to_hex(float hue, float saturation, float value);

struct ColorPicker {
  std::string hex;  // the code field's text, edited in place
  float hue = 0;
  float saturation = 0;
  float value = 0;
  RgbFraction before;          // the colour in force when the picker was made
  RgbFraction default_colour;  // what the editor's reset puts back
};

ColorPicker picker_from_rgb(RgbFraction colour, RgbFraction default_colour);
// Moves the current colour and rewrites `hex`.
void picker_set_rgb(ColorPicker& picker, RgbFraction colour);
// The same move without touching `hex`: a grey keeps the hue, black keeps
// hue and saturation, so the wheel's marker stays where it was.
void picker_move_to(ColorPicker& picker, RgbFraction colour);
// The byte form of the picker's current colour.
Rgb picker_rgb(const ColorPicker& picker);

struct PaletteColour {
  std::string_view name;
  RgbFraction colour;
};

inline constexpr std::array<PaletteColour, 12> PALETTE = {{
    {"Brusk gold", {1.0f, 0.82f, 0.35f}},
    {"Frame gold", {0.65f, 0.51f, 0.24f}},
    {"Parchment", {0.93f, 0.88f, 0.76f}},
    {"White", {1.0f, 1.0f, 1.0f}},
    {"Steel", {0.55f, 0.59f, 0.63f}},
    {"Ember", {1.0f, 0.61f, 0.2f}},
    {"Blood red", {0.85f, 0.22f, 0.18f}},
    {"Frost blue", {0.3f, 0.73f, 1.0f}},
    {"Jade", {0.3f, 0.81f, 0.53f}},
    {"Arcane violet", {0.73f, 0.45f, 1.0f}},
    {"Rose", {0.94f, 0.48f, 0.66f}},
    {"Black", {0.0f, 0.0f, 0.0f}},
}};

}  // namespace brusk::color_pick
