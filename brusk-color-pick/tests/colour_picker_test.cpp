/*
 * Tests the colour functions in four areas. Codes are read with surrounding white space and
 * rejected when malformed; written codes and byte rounding are checked; a grid of bytes must
 * survive a round trip through HSV. The picker's rules for making and moving are checked, and each
 * palette entry must write and read back as its listed code. Colours are compared through
 * byte_form, so float error below half a byte cannot fail a check.
 */
#include "brusk-color-pick/colour_picker.h"

#include <gtest/gtest.h>

namespace brusk::color_pick {
namespace {

TEST(ColourCodes, Reading) {
  struct Case {
    std::string_view text;
    std::optional<Rgb> colour;
  };
  // The rejected forms cover a doubled '#', four and seven digits, a sign, an inner space and a
  // non-hex letter.
  const Case cases[] = {
      {" #FFD159 ", Rgb{255, 209, 89}},
      {"FFD159", Rgb{255, 209, 89}},
      {"#abc", Rgb{0xaa, 0xbb, 0xcc}},
      {"fff", Rgb{255, 255, 255}},
      {"#ffd159\xE3\x80\x80", Rgb{255, 209, 89}},  // ideographic space
      {"\xC2\xA0#000\n", Rgb{0, 0, 0}},
      {"##fff", std::nullopt},
      {"#ffff", std::nullopt},
      {"+fff", std::nullopt},
      {"#-1f", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
      {"#ff d159", std::nullopt},
      {"#ffd1599", std::nullopt},
      {"#ffd15g", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parse_hex_colour(c.text);
    // ASSERT ends the test at the first presence mismatch, so *c.colour below is only read when a
    // colour was expected.
    ASSERT_EQ(got.has_value(), c.colour.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(byte_form(*got), *c.colour) << c.text;
    }
  }
}

TEST(ColourCodes, WritingAndByteForm) {
  EXPECT_EQ(hsv_to_hex(0, 0, 0.5f), "#808080");  // 127.5 rounds up
  EXPECT_EQ(hsv_to_hex(1.25f, 1, 1), hsv_to_hex(0.25f, 1, 1));
  EXPECT_EQ(hsv_to_hex(-0.25f, 1, 1), hsv_to_hex(0.75f, 1, 1));
  EXPECT_EQ(hsv_to_hex(0, 2, 1), "#ff0000");  // saturation 2 acts as 1
  // A negative value clamps to 0, so any hue gives black.
  EXPECT_EQ(hsv_to_hex(0.3f, 1, -1), "#000000");
  EXPECT_EQ(hsv_to_hex(0, 1, 1), "#ff0000");
  EXPECT_EQ(hsv_to_hex(1.0f / 3, 1, 1), "#00ff00");
  EXPECT_EQ(hsv_to_hex(2.0f / 3, 1, 1), "#0000ff");
  EXPECT_EQ(byte_form(0.3f), 77);
  EXPECT_EQ(byte_form(-1.0f), 0);
  EXPECT_EQ(byte_form(7.0f), 255);
  // NaN goes through `unit` to 0 instead of reaching the cast.
  EXPECT_EQ(byte_form(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(ColourCodes, HsvBothWays) {
  // Stepping by 15 gives 18 values per channel, both 0 and 255 included since 255 is 17 × 15, so
  // 5832 colours are checked.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const Rgb c{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
        // Greys and black get hue 0 and still come back exactly, since hue has no effect when
        // saturation or value is 0.
        const Hsv h = rgb_to_hsv(fraction_of(c));
        EXPECT_EQ(byte_form(hsv_to_rgb(h.hue, h.saturation, h.value)), c) << r << " " << g << " " << b;
      }
}

TEST(ColourPicker, MakingAndResetting) {
  const RgbFraction gold = fraction_of({255, 209, 89});
  const RgbFraction grey{0.5f, 0.5f, 0.5f};
  ColorPicker p = picker_from_rgb(grey, gold);
  // A grey has saturation 0, so creation sets hue 0 rather than keeping anything.
  EXPECT_EQ(p.hue, 0);
  EXPECT_EQ(p.saturation, 0);
  EXPECT_FLOAT_EQ(p.value, 0.5f);
  EXPECT_EQ(p.hex, "#808080");
  // Black at creation makes hue and saturation 0 as well as value.
  p = picker_from_rgb({0, 0, 0}, gold);
  EXPECT_EQ(p.value, 0);
  EXPECT_EQ(p.hue, 0);
  EXPECT_EQ(p.saturation, 0);
  EXPECT_EQ(p.before, (RgbFraction{0, 0, 0}));
  EXPECT_EQ(p.default_colour, gold);

  // Black keeps hue and saturation; a grey keeps the hue.
  p.hue = 0.6f;
  p.saturation = 0.8f;
  p.value = 0.9f;
  // The typed text is overwritten because picker_set_rgb always rewrites `hex`.
  p.hex = "typed";
  picker_set_rgb(p, {0, 0, 0});
  EXPECT_FLOAT_EQ(p.hue, 0.6f);
  EXPECT_FLOAT_EQ(p.saturation, 0.8f);
  EXPECT_EQ(p.value, 0);
  EXPECT_EQ(p.hex, "#000000");
  picker_set_rgb(p, grey);
  EXPECT_FLOAT_EQ(p.hue, 0.6f);
  // The grey brings saturation 0 but the hue 0.6 from before stays.
  EXPECT_EQ(p.saturation, 0);
  EXPECT_FLOAT_EQ(p.value, 0.5f);
  picker_set_rgb(p, gold);
  // The gold bytes survive the trip through HSV back to the same code.
  EXPECT_EQ(p.hex, "#ffd159");
  EXPECT_EQ(picker_rgb(p), (Rgb{255, 209, 89}));
  // before and default never move.
  EXPECT_EQ(p.before, (RgbFraction{0, 0, 0}));
  EXPECT_EQ(p.default_colour, gold);
  // Moving without the text leaves what was typed.
  p.hex = "#12";
  // "#12" is not a valid code, and picker_move_to leaves it as typed.
  picker_move_to(p, grey);
  EXPECT_EQ(p.hex, "#12");
}

TEST(Palette, EntriesAreTheirCodes) {
  // The codes follow PALETTE's order, so a change to PALETTE must be mirrored here.
  const char* codes[12] = {"#ffd159", "#a6823d", "#ede0c2", "#ffffff", "#8c96a1", "#ff9c33",
                           "#d9382e", "#4dbaff", "#4dcf87", "#ba73ff", "#f07aa8", "#000000"};
  for (std::size_t i = 0; i < PALETTE.size(); ++i) {
    const Rgb c = byte_form(PALETTE[i].colour);
    const Hsv h = rgb_to_hsv(PALETTE[i].colour);
    // The palette colour is written through HSV, the same path a picker uses for its code.
    EXPECT_EQ(hsv_to_hex(h.hue, h.saturation, h.value), codes[i]) << PALETTE[i].name;
    // transform turns the parsed fraction into bytes for an exact comparison; a failed parse gives
    // an empty optional, which never equals `c`.
    EXPECT_EQ(parse_hex_colour(codes[i]).transform([](RgbFraction f) { return byte_form(f); }), c);
  }
}

}  // namespace
}  // namespace brusk::color_pick
