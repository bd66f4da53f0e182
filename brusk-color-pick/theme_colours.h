#pragma once
// The launcher theme: a backdrop colour, from which the shell paints the dark
// stone behind every page, and the colour of the dust motes drifting over it.
// Here are the theme record, the twenty ready-made backdrops with their wheel
// descriptions, the launcher's own theme, and the two conversions the rest of
// the theme work rests on. Both are pure and allocate nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brusk::color_pick {

// Three 8-bit channels; as one integer R is the lowest byte.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  bool operator==(const Rgb&) const = default;
};

struct BackdropTheme {
  Rgb backdrop;
  Rgb dust;

  bool operator==(const BackdropTheme&) const = default;
};

// A ready-made backdrop's colour on the wheel: hue in degrees, saturation
// 0..1 and a lightness factor (1.0 is the HSL lightness 0.455). Unset means
// the default wheel position (hue 35, saturation 0.18, lightness 0.455).
struct WheelColor {
  bool set = false;
  float hue = 0;
  float saturation = 0;
  float lightness = 0;
};

struct ReadyBackdrop {
  std::string_view name;
  WheelColor wheel;
};

// In the order of the Theme window's swatches.
inline constexpr std::array<ReadyBackdrop, 20> READY_BACKDROPS = {{
    {"Hearthlight", {false, 0, 0, 0}},
    {"Ironwatch", {true, 205, 0.12f, 1.0f}},
    {"Frostguard", {true, 203, 0.44f, 1.0f}},
    {"Royal Azure", {true, 224, 0.52f, 1.0f}},
    {"Moonstone", {true, 244, 0.28f, 1.05f}},
    {"Amethyst Court", {true, 276, 0.42f, 1.0f}},
    {"Crimson Keep", {true, 355, 0.5f, 1.0f}},
    {"Emberforge", {true, 22, 0.62f, 1.0f}},
    {"Copper Foundry", {true, 17, 0.38f, 1.05f}},
    {"Desert Brass", {true, 46, 0.44f, 1.0f}},
    {"Emerald Oath", {true, 146, 0.44f, 1.0f}},
    {"Mosswood", {true, 92, 0.32f, 1.0f}},
    {"Jade Sentinel", {true, 168, 0.46f, 1.0f}},
    {"Tidal Steel", {true, 190, 0.42f, 1.0f}},
    {"Midnight Violet", {true, 256, 0.5f, 0.85f}},
    {"Rose Quartz", {true, 330, 0.36f, 1.1f}},
    {"Obsidian Gold", {true, 42, 0.14f, 0.5f}},
    {"Ivory Citadel", {true, 40, 0.2f, 1.75f}},
    {"Stormglass", {true, 204, 0.2f, 1.15f}},
    {"Bloodmoon", {true, 346, 0.58f, 0.78f}},
}};

// The launcher's own theme: the Obsidian Gold backdrop and gold dust. It is
// also the fallback dust of every share code the launcher reads.
inline constexpr Rgb kLauncherBackdrop{66, 61, 50};
inline constexpr Rgb kLauncherDust{213, 173, 97};
inline constexpr BackdropTheme kLauncherTheme{kLauncherBackdrop, kLauncherDust};
// The default wheel's colour (Hearthlight), whose shades are a fixed table.
inline constexpr Rgb kDefaultWheelBackdrop{137, 120, 95};

Rgb backdrop_rgb(WheelColor wheel);

// One painted shade: channels on the 0..255 scale, not rounded.
struct Shade {
  float r = 0, g = 0, b = 0;
  bool operator==(const Shade&) const = default;
};

// The three shades the backdrop is painted in, darkest first. Callers that
// fill a swatch round each channel half away from zero and clamp it.
std::array<Shade, 3> backdrop_shades(Rgb backdrop);

// A shade channel as a byte: rounded half away from zero, clamped to 0..255.
std::uint8_t shade_byte(float channel);

// The ready-made backdrop whose name the trimmed text is, ASCII letters
// compared without case; only names shorter than 16 bytes are looked at.
std::optional<Rgb> ready_backdrop_named(std::string_view text);

}  // namespace brusk::color_pick
