// The class card layout reader: the built-in text, defaults, colours, point
// lists and the texts it refuses.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "brusk-class-window/card_layout.h"

namespace brusk::class_window {
namespace {

// A small whole layout; `cls` fills in each class object's keys.
std::string layout_text(std::string_view root_extra = "", std::string_view cls = "",
                        std::string_view colour = "#ff6652", std::string_view skip_class = "") {
  // Each id in class_ids gets one class object, comma-joined; `skip_class` leaves one id out so a
  // test can check that a layout missing a class is refused.
  std::string classes;
  for (const auto id : class_ids) {
    if (id == skip_class) continue;
    if (!classes.empty()) classes += ",";
    // Doubled braces are fmt's escape for literal braces. The trailing {} puts `cls` right after
    // frameTracePoints01 inside each class object, so `cls` must start with a comma. Every class
    // gets the same `cls`, gem and colour.
    classes += fmt::format(
        R"("{}": {{"color": "{}", "gemPolygonPctOfCard": [[50, 1], [55, 6], [50, 11], [45, 6]],
             "frameTracePoints01": [[0.5, 0], [0.02, 0.5], [0.5, 1], [0.98, 0.5]]{}}})",
        id, colour, cls);
  }
  // `root_extra` lands after the classes object, inside the root, so it too must start with a
  // comma. The text has no sourceFps, playbackRate, loopFrames or brightness, so the defaults test
  // sees all of them missing.
  return fmt::format(
      R"({{"cardAspect": [925, 1700], "order": ["mage"],
          "window": {{"leftPct": 7, "topPct": 6, "widthPct": 86, "heightPct": 88,
                     "clipPolygonPctOfWindow": [[14, 1.8], [86, 1.8], [100, 9], [0, 92]]}},
          "background": {{"positionPct": [74, 50], "fit": "cover"}},
          "classes": {{{}}}{}}})",
      classes, root_extra);
}

TEST(CardLayout, DefaultsWhenOptionalKeysAreMissing) {
  // Built from the helper with nothing added, so every optional key is absent.
  const auto layout = read_card_layout(layout_text());
  ASSERT_TRUE(layout);
  // The aspect is width over height: 925 / 1700 ≈ 0.544.
  EXPECT_FLOAT_EQ(layout->card_aspect, 925.0f / 1700.0f);
  EXPECT_FLOAT_EQ(layout->brightness, 1);
  ASSERT_EQ(layout->classes.size(), 5u);
  for (const auto& c : layout->classes) {
    EXPECT_FLOAT_EQ(c.frame_rate, 24);
    EXPECT_EQ(c.loop_frames, 0u);
    EXPECT_EQ(c.frame_trace.size(), 4u);
    // Gem corners are percents of the card, divided by 100: [50, 11] is read as (0.5, 0.11).
    EXPECT_EQ(c.gem[2], (Point{0.5f, 0.11f}));
  }
  // The window's min corner is leftPct and topPct over 100. Its max corner adds widthPct and
  // heightPct: 0.07 + 0.86 = 0.93 and 0.06 + 0.88 = 0.94.
  EXPECT_EQ(layout->window_min, (Point{0.07f, 0.06f}));
  EXPECT_FLOAT_EQ(layout->window_max.x, 0.07f + 0.86f);
  EXPECT_FLOAT_EQ(layout->window_max.y, 0.06f + 0.88f);
  // Clip points are percents of the window: [14, 1.8] becomes (0.14, 0.018).
  EXPECT_EQ(layout->clip_polygon.front(), (Point{0.14f, 0.018f}));
  EXPECT_EQ(layout->background_position, (Point{0.74f, 0.5f}));
}

TEST(CardLayout, RatesLoopFramesAndBrightness) {
  struct Case {
    std::string_view cls;
    float rate;
    std::uint32_t loop;
  };
  // The rate is playbackRate times sourceFps: 0.6667 × 30 ≈ 20.0. Without playbackRate it is
  // sourceFps alone, 30. loopFrames is kept only as a plain non-negative integer that fits 32
  // bits. 314.0, -3, "12", 1e2 and 2^32 all fall back to 0, while 2^32 − 1 is kept.
  const Case cases[] = {
      {R"(, "playbackRate": 0.6667, "loopFrames": 314)", 0.6667f * 30, 314},
      {R"(, "playbackRate": 0.9, "loopFrames": 230)", 0.9f * 30, 230},
      {R"(, "loopFrames": 314.0)", 30, 0},
      {R"(, "loopFrames": -3)", 30, 0},
      {R"(, "loopFrames": "12")", 30, 0},
      {R"(, "loopFrames": 1e2)", 30, 0},
      {R"(, "loopFrames": 4294967296)", 30, 0},
      {R"(, "loopFrames": 4294967295)", 30, 4294967295u},
  };
  for (const auto& c : cases) {
    // The unknown root key background2 is added to show that extra keys do not refuse the layout.
    // Every class gets `cls`, so checking classes[4] alone is enough.
    const auto layout = read_card_layout(layout_text(R"(, "sourceFps": 30, "background2": 1)", c.cls));
    ASSERT_TRUE(layout) << c.cls;
    EXPECT_FLOAT_EQ(layout->classes[4].frame_rate, c.rate) << c.cls;
    EXPECT_EQ(layout->classes[4].loop_frames, c.loop) << c.cls;
  }
  auto text = layout_text();
  // Swaps the 14-character `"fit": "cover"` for a brightness entry inside the background object.
  // Reading 0.65 back shows brightness is taken from that object.
  text.replace(text.find(R"("fit": "cover")"), 14, R"("brightness": 0.65)");
  EXPECT_FLOAT_EQ(read_card_layout(text)->brightness, 0.65f);
}

TEST(CardLayout, ColourForms) {
  // All five spellings are the same colour. Leading '#' is optional and may repeat, hex case is
  // ignored, and anything after the first six hex digits is ignored.
  for (const char* same : {"#ff6652", "ff6652", "##ff6652", "#FF6652", "#ff6652cc and more"}) {
    const auto layout = read_card_layout(layout_text("", "", same));
    ASSERT_TRUE(layout) << same;
    // ff6652 reads as 0xff = 255, 0x66 = 102, 0x52 = 82.
    EXPECT_EQ(layout->classes[0].colour, (std::array<std::uint8_t, 3>{255, 102, 82})) << same;
  }
  // A bad colour refuses the whole layout, not just that class: fewer than six digits, a non-hex
  // digit, nothing at all, or a space before the digits.
  for (const char* bad : {"#ff665", "#ff66g2", "", "#", "# ff6652"})
    EXPECT_FALSE(read_card_layout(layout_text("", "", bad))) << bad;
}

TEST(CardLayout, PointListsSkipWhatIsNotAPoint) {
  auto text = layout_text();
  const std::string trace = R"([[0.5, 0], [0.02, 0.5], [0.5, 1], [0.98, 0.5]])";
  // Only arrays of exactly two numbers count as points. Strings, short or long arrays, bare
  // numbers, objects, empty arrays and mixed pairs are dropped without error. Trace values are
  // taken as given, not divided by 100 like the gem.
  text.replace(text.find(trace), trace.size(), R"(["x", [1], 7, [0.1, 0.2, 0.3], {"a": 1}, [0.4, 0.5], [], [0.6, "y"]])");
  const auto layout = read_card_layout(text);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->classes[0].frame_trace, (std::vector<Point>{{0.1f, 0.2f}, {0.4f, 0.5f}}));
  // An empty trace is allowed; a gem of three readable points is not.
  auto empty = layout_text();
  empty.replace(empty.find(trace), trace.size(), "[]");
  EXPECT_TRUE(read_card_layout(empty));
  auto gem = layout_text();
  const std::string corners = R"([[50, 1], [55, 6], [50, 11], [45, 6]])";
  // The "z" is dropped, which leaves three gem points, and a gem needs four, so the whole layout
  // is refused.
  gem.replace(gem.find(corners), corners.size(), R"([[50, 1], [55, 6], "z", [50, 11]])");
  EXPECT_FALSE(read_card_layout(gem));
}

TEST(CardLayout, RefusedTexts) {
  const std::string good = layout_text();
  // Removes one exact key and value from the good text. The EXPECT_NE catches a helper text that
  // no longer contains it.
  auto without = [&](std::string_view key_and_value) {
    std::string t = good;
    const auto at = t.find(key_and_value);
    EXPECT_NE(at, std::string::npos) << key_and_value;
    t.erase(at, key_and_value.size());
    return t;
  };
  // Refused in turn: text after the value, a stray brace, empty text, an array root, missing
  // cardAspect, leftPct or background, a missing class, a one-number or string aspect, zero,
  // negative or overflowing aspect (1e39 is past float's range, so infinite), a one-number
  // background position, and a quoted number.
  const std::string refused[] = {
      good + " x",
      good + "}",
      "",
      "[]",
      without(R"("cardAspect": [925, 1700], )"),
      without(R"("leftPct": 7, )"),
      without(R"("background": {"positionPct": [74, 50], "fit": "cover"},)"),
      layout_text("", "", "#ff6652", "mage"),
      std::string(good).replace(good.find("[925, 1700]"), 11, "[925]"),
      std::string(good).replace(good.find("[925, 1700]"), 11, "[925, \"1700\"]"),
      // A card without a usable shape: zero, negative, infinite.
      std::string(good).replace(good.find("[925, 1700]"), 11, "[925, 0]"),
      std::string(good).replace(good.find("[925, 1700]"), 11, "[-925, 1700]"),
      std::string(good).replace(good.find("[925, 1700]"), 11, "[1e39, 1]"),
      std::string(good).replace(good.find("[74, 50]"), 8, "[74]"),
      std::string(good).replace(good.find("\"topPct\": 6"), 11, "\"topPct\": \"6\""),
  };
  for (const auto& text : refused) EXPECT_FALSE(read_card_layout(text)) << text;
  // White space after the value is fine; the order key means nothing.
  EXPECT_TRUE(read_card_layout(good + " \r\n\t"));
  EXPECT_TRUE(read_card_layout(without(R"( "order": ["mage"],)")));
}

TEST(CardLayout, BuiltInText) {
  // Parses the embedded layout text. shared_class_window_layout hands back one non-null pointer on
  // every call.
  const auto layout = read_class_window_layout();
  ASSERT_TRUE(layout);
  EXPECT_EQ(shared_class_window_layout(), shared_class_window_layout());
  ASSERT_NE(shared_class_window_layout(), nullptr);
  // 0.5441176 is 925 / 1700, the same card shape as the helper's.
  EXPECT_NEAR(layout->card_aspect, 0.5441176f, 1e-6);
  EXPECT_EQ(layout->window_min, (Point{0.07f, 0.06f}));
  EXPECT_NEAR(layout->window_max.x, 0.93f, 1e-6);
  EXPECT_NEAR(layout->window_max.y, 0.94f, 1e-6);
  ASSERT_EQ(layout->clip_polygon.size(), 8u);
  EXPECT_EQ(layout->clip_polygon[0], (Point{0.14f, 0.018f}));
  EXPECT_EQ(layout->background_position, (Point{0.74f, 0.5f}));
  EXPECT_FLOAT_EQ(layout->brightness, 0.65f);
  const std::array<std::array<std::uint8_t, 3>, 5> colours = {
      {{255, 102, 82}, {120, 218, 112}, {255, 228, 91}, {255, 234, 193}, {186, 131, 255}}};
  // Per-class expectations in class_ids order. The fourth class differs from the rest in both rate
  // and loop length.
  const float rates[] = {16.0008f, 16.0008f, 16.0008f, 21.6f, 16.0008f};
  const std::uint32_t loops[] = {314, 166, 314, 230, 314};
  const std::size_t traces[] = {60, 56, 62, 54, 60};
  ASSERT_EQ(layout->classes.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    const auto& c = layout->classes[k];
    EXPECT_EQ(c.colour, colours[k]) << k;
    EXPECT_NEAR(c.frame_rate, rates[k], 1e-4) << k;
    EXPECT_EQ(c.loop_frames, loops[k]) << k;
    ASSERT_EQ(c.frame_trace.size(), traces[k]) << k;
    // The trace starts at the top centre and walks the whole frame.
    EXPECT_NEAR(c.frame_trace.front().x, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(c.frame_trace.front().y, 0);
    // lo starts at 1 and hi at 0 so the first point moves both. The checks then need the trace to
    // come within 0.05 of both sides and of the bottom.
    float lo = 1, hi = 0, bottom = 0;
    for (const auto& p : c.frame_trace) lo = std::min(lo, p.x), hi = std::max(hi, p.x), bottom = std::max(bottom, p.y);
    EXPECT_LT(lo, 0.05f);
    EXPECT_GT(hi, 0.95f);
    EXPECT_GT(bottom, 0.95f);
    // The gem: a diamond at the top centre.
    EXPECT_LT(c.gem[0].y, c.gem[1].y);
    EXPECT_GT(c.gem[1].x, c.gem[3].x);
  }
}

}  // namespace
}  // namespace brusk::class_window
