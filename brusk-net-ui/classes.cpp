/*
 * Maps the game's numeric class and land ids to display names and colours, picks crest colours by
 * index, and turns float colour fractions into 8-bit colours with the colour bytes scaled by
 * alpha. Each lookup is a switch or table with a fallback for unknown ids. is_playable_class is
 * read off the colour switch, so a class counts as playable exactly when it has a colour.
 */
#include "brusk-net-ui/classes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace brusk::net_ui {

Rgb8 from_fractions(float r, float g, float b, float a) {
  // A NaN fraction reads as 0 before the clamp; the half added before truncation rounds to
  // nearest, so 0.5 gives 128.
  const auto byte = [](float v) {
    if (std::isnan(v)) v = 0;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  Rgb8 c{byte(r), byte(g), byte(b), byte(a)};
  // Opaque colours skip the scaling. Example: fractions (1, 0, 0, 0.5) give alpha 128, and red
  // becomes 255 * 128 / 255 + 0.5 = 128.5, stored as 128.
  if (c.a != 255) {
    const auto scale = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v * c.a / 255.0f + 0.5f); };
    c.r = scale(c.r);
    c.g = scale(c.g);
    c.b = scale(c.b);
  }
  return c;
}

// Ids 0, 6, 10 and anything above 11 fall to "Any class".
std::string_view class_name(std::uint8_t id) {
  switch (id) {
    case 1: return "Warrior";
    case 2: return "Paladin";
    case 3: return "Hunter";
    case 4: return "Rogue";
    case 5: return "Priest";
    case 7: return "Shaman";
    case 8: return "Mage";
    case 9: return "Warlock";
    case 11: return "Druid";
    default: return "Any class";
  }
}

// Only ids 1, 3, 4, 5 and 8 have a colour; Paladin, Shaman, Warlock and Druid have names but no
// colour and so are not playable.
std::optional<Rgb8> playable_class_colour(std::uint8_t id) {
  switch (id) {
    case 1: return Rgb8{255, 102, 82};
    case 3: return Rgb8{120, 218, 112};
    case 4: return Rgb8{255, 228, 91};
    case 5: return Rgb8{255, 234, 193};
    case 8: return Rgb8{186, 131, 255};
    default: return std::nullopt;
  }
}

bool is_playable_class(std::uint8_t id) { return playable_class_colour(id).has_value(); }

std::string_view land_name(std::uint32_t land) {
  switch (land) {
    case 1: return "Hollowmere";
    case 2: return "Ashfield";
    case 3: return "Gloamwood";
    case 4: return "Tanglewater";
    case 5: return "Cairnmoor";
    case 6: return "Brinehook Cove";
    case 7: return "Cinderhollow";
    default: return "Any land";
  }
}

// land_text(2, 0) gives "Ashfield"; land_text(2, 5) gives "Ashfield, Gate 5"; an unknown land
// reads "Any land".
std::string land_text(std::uint32_t land, std::uint32_t gate) {
  if (gate == 0) return std::string(land_name(land));
  return fmt::format("{}, Gate {}", land_name(land), gate);
}

// The index wraps, so index 10 picks the same colour as index 2.
Rgb8 crest_palette(std::uint64_t index) {
  static constexpr Rgb8 kPalette[8] = {{140, 51, 41},  {51, 92, 140},  {64, 115, 64},  {128, 97, 36},
                                       {102, 64, 128}, {46, 107, 107}, {115, 115, 115}, {133, 71, 92}};
  return kPalette[index % 8];
}

}  // namespace brusk::net_ui
