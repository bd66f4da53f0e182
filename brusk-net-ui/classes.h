#pragma once
// The game's class table as the Brusk Net pages show it, the lands of a run,
// the crest palette and the colour rule that turns fractions into 8-bit
// colours.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::net_ui {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgb8&) const = default;
};

inline constexpr Rgb8 kGold{255, 209, 89};
inline constexpr Rgb8 kParchment{237, 224, 194};
inline constexpr Rgb8 kMuted{179, 161, 128};
inline constexpr Rgb8 kAlarmRed{255, 110, 92};

// Four fractions by the colour rule: each clamped to 0..1, times 255, plus
// one half, fraction dropped; then the colour bytes scaled by the alpha.
Rgb8 from_fractions(float r, float g, float b, float a = 1.0f);

// "Warrior", "Paladin", ...; "Any class" for an id without a name.
std::string_view class_name(std::uint8_t id);
// The colour of the five playable classes, none for every other id.
std::optional<Rgb8> playable_class_colour(std::uint8_t id);
inline Rgb8 class_colour_or(std::uint8_t id, Rgb8 fallback) {
  return playable_class_colour(id).value_or(fallback);
}
bool is_playable_class(std::uint8_t id);

// "Hollowmere" ... "Cinderhollow"; "Any land" for 0 and every other id.
std::string_view land_name(std::uint32_t land);
// The land's name, followed by ", Gate {}" when the gate is not 0.
std::string land_text(std::uint32_t land, std::uint32_t gate);

// The eight crest colours of groups shown without a crest picture.
Rgb8 crest_palette(std::uint64_t index);

}  // namespace brusk::net_ui
