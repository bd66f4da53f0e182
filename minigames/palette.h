#pragma once
// The games' twelve colours and the colour arithmetic their painters use.
#include <array>
#include <cstdint>

#include "look/picture.h"

namespace brusk::minigames {

using look::Color32;

// Slots, in order.
enum PaletteSlot : std::uint8_t {
  kAccent = 0,
  kTeal = 1,
  kText = 2,
  kWarning = 3,
  kRed = 4,
  kDialog = 5,
  kOwnRow = 6,
  kDeepTeal = 7,
  kLightGold = 8,
  kPanel = 9,
  kGlaze = 10,
  kShade = 11,
};

// Premultiplied colours, indexed by PaletteSlot.
struct GamesPalette {
  std::array<Color32, 12> colours{};
  Color32 operator[](PaletteSlot slot) const { return colours[slot]; }
  bool operator==(const GamesPalette&) const = default;
};

// The games' base colours.
GamesPalette games_palette();
// The palette a games record paints with: the base colours with the launcher's
// gold, parchment, alarm red, near black and dark brown in five slots.
GamesPalette record_palette();

// The colour's red, green and blue at straight alpha `a` (clamped to 0..255
// and truncated), premultiplied for the toolkit.
Color32 at_alpha(Color32 c, double a);
// Red, green and blue times f (plus 0.5, clamped, truncated); alpha kept.
Color32 darkened(Color32 c, double f);
// All four stored channels times f, rounded half up and clamped: the colour
// made fainter as a whole.
Color32 scaled(Color32 c, double f);
// Red, green and blue each c1 + (c2 - c1) x t rounded; alpha that of c1.
Color32 blend_colour(Color32 c1, Color32 c2, double t);
// Red, green and blue times f with alpha 0: light added to what lies below.
Color32 additive(Color32 c, double f);

}  // namespace brusk::minigames
