/*
 * Tests the ready backdrops and their shades. Each ready backdrop's wheel settings must give its
 * listed colour, and wheel settings follow the unset and lightness-cap rules. backdrop_shades must
 * give a fixed table for the default colour and computed float shades elsewhere, and shade_byte
 * must round and clamp. Ready backdrops must be found by name regardless of case and surrounding
 * white space. Colours are compared as "#rrggbb" text so a failure shows the code.
 */
#include "brusk-color-pick/theme_colours.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace brusk::color_pick {
namespace {

// The same lower-case "#rrggbb" form that hsv_to_hex writes.
std::string hex(Rgb c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b); }

TEST(ReadyBackdrops, EveryEntryGivesItsColour) {
  // The list follows READY_BACKDROPS' order; entries 16 and 0 are also tied to the launcher and
  // default-wheel constants below.
  const char* expected[20] = {"#89785f", "#667682", "#4180a7", "#3858b0", "#5c589c", "#7e43a5", "#ae3a44",
                              "#bc612c", "#a8664c", "#a78f41", "#41a76d", "#72994f", "#3fa994", "#4395a5",
                              "#4c3194", "#ad5280", "#423d32", "#d5cfc1", "#6d8a9e", "#8f263f"};
  for (std::size_t i = 0; i < READY_BACKDROPS.size(); ++i)
    EXPECT_EQ(hex(backdrop_rgb(READY_BACKDROPS[i].wheel)), expected[i]) << READY_BACKDROPS[i].name;
  // This ties kLauncherBackdrop to the table entry, so changing either one breaks the test.
  EXPECT_EQ(backdrop_rgb(READY_BACKDROPS[16].wheel), kLauncherBackdrop);
  EXPECT_EQ(backdrop_rgb(READY_BACKDROPS[0].wheel), kDefaultWheelBackdrop);
}

TEST(ReadyBackdrops, WheelRules) {
  // Unset ignores whatever the other fields hold.
  EXPECT_EQ(backdrop_rgb({false, 300, 1, 2}), (Rgb{137, 120, 95}));
  // Ivory Citadel's factor 1.75 gives lightness 0.79625.
  EXPECT_EQ(backdrop_rgb({true, 40, 0.2f, 1.75f}), (Rgb{213, 207, 193}));
  // A factor past 0.97 / 0.455 stops at lightness 0.97, never white.
  EXPECT_EQ(backdrop_rgb({true, 0, 0, 3}), (Rgb{247, 247, 247}));
  // 2.2 is past 0.97 / 0.455, about 2.132, so it also stops at lightness 0.97, and 0.97 × 255 =
  // 247.35 rounds to 247.
  EXPECT_EQ(backdrop_rgb({true, 0, 0, 2.2f}), (Rgb{247, 247, 247}));
}

// Shades are floats, so each channel is compared within the given tolerance.
void expect_shades(const std::array<Shade, 3>& got, const std::array<Shade, 3>& want, float tolerance) {
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i].r, want[i].r, tolerance) << i;
    EXPECT_NEAR(got[i].g, want[i].g, tolerance) << i;
    EXPECT_NEAR(got[i].b, want[i].b, tolerance) << i;
  }
}

TEST(BackdropShades, FixedTableAndComputedShades) {
  // The default wheel's colour is the fixed table exactly.
  EXPECT_EQ(backdrop_shades({137, 120, 95}), (std::array<Shade, 3>{{{29, 25, 20}, {39, 34, 27}, {51, 44, 34}}}));
  // One step away it is computed (the third blue would be about 35.1).
  const auto near = backdrop_shades({137, 120, 96});
  // A blue one step away from the default colour goes through the formula, so its third blue is
  // not the table's 34.
  EXPECT_NE(near[2].b, 34.0f);
  // 95 + 0 is the default colour itself, and tolerance 0 demands the table's exact 34.
  EXPECT_NEAR(backdrop_shades({137, 120, 95 + 0})[2].b, 34.0f, 0);
  // The launcher's own backdrop.
  expect_shades(backdrop_shades(kLauncherBackdrop),
                {{{13.93f, 12.87f, 10.55f}, {18.86f, 17.43f, 14.29f}, {24.37f, 22.52f, 18.46f}}}, 0.01f);
  // Greys: hue and saturation 0, lightness F x 0.096, 0.13, 0.168.
  const auto grey = backdrop_shades({100, 100, 100});
  // For grey 100 the lightness is 100/255 ≈ 0.392, so F ≈ 0.862 and the first shade is about 21.1
  // per channel.
  const float F = (100 / 255.0f) / 0.455f;
  expect_shades(grey, {{{F * 0.096f * 255, F * 0.096f * 255, F * 0.096f * 255},
                        {F * 0.13f * 255, F * 0.13f * 255, F * 0.13f * 255},
                        {F * 0.168f * 255, F * 0.168f * 255, F * 0.168f * 255}}},
                0.001f);
  // Black has lightness 0, so every shade is exactly 0.
  expect_shades(backdrop_shades({0, 0, 0}), {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 0);
  // White's lightness factor is 1 / 0.455 ≈ 2.198, which puts the first shade at about 53.8 per
  // channel.
  const float w = 1 / 0.455f;
  expect_shades(backdrop_shades({255, 255, 255}),
                {{{w * 0.096f * 255, w * 0.096f * 255, w * 0.096f * 255},
                  {w * 0.13f * 255, w * 0.13f * 255, w * 0.13f * 255},
                  {w * 0.168f * 255, w * 0.168f * 255, w * 0.168f * 255}}},
                0.001f);
  // A swatch takes each shade channel rounded and clamped.
  EXPECT_EQ(shade_byte(13.5f), 14);
  // Values below 0 clamp to 0, values above 255 clamp to 255, and 13.5 rounds up to 14.
  EXPECT_EQ(shade_byte(-3), 0);
  EXPECT_EQ(shade_byte(300), 255);
}

TEST(ReadyBackdrops, FoundByName) {
  // Case and surrounding white space are ignored but inner spaces must match, so "Frost guard"
  // fails; a colour code is not taken as a name.
  EXPECT_EQ(ready_backdrop_named("Frostguard"), (Rgb{65, 128, 167}));
  EXPECT_EQ(ready_backdrop_named("  FROSTGUARD\r\n"), (Rgb{65, 128, 167}));
  EXPECT_EQ(ready_backdrop_named("midnight violet"), (Rgb{76, 49, 148}));
  EXPECT_EQ(ready_backdrop_named("Frost guard"), std::nullopt);
  EXPECT_EQ(ready_backdrop_named("#4180a7"), std::nullopt);
  EXPECT_EQ(ready_backdrop_named(""), std::nullopt);
}

}  // namespace
}  // namespace brusk::color_pick
