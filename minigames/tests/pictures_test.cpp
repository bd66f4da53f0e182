// Pictures and painters in a headless toolkit context: kalum backdrops and
// their cache, covers, the game pictures, the Runner's props and coins, the
// text helpers, the switch, the leaderboard's rows and taunt placement.
#include <gtest/gtest.h>

#include <imgui.h>

#include <climits>

#include <stb_image_write.h>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/fonts.h"
#include "minigames/draw.h"
#include "minigames/pictures.h"
#include "minigames/props.h"

namespace brusk::minigames {
namespace {

// Each test gets a fresh headless 1280 x 760 context with the fonts installed. The frame helper
// moves a simulated clock forward by 1/60 s per call and runs the draw callback between begin and
// end on an Area built over that context.
class Drawn : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({1280, 760});
    look::install_fonts(*ctx);
  }
  // The mouse defaults to (-1, -1), a point off the context, with the button up, so a frame with
  // no arguments neither hovers nor presses.
  template <class F>
  void frame(F&& draw, ImVec2 mouse = {-1, -1}, bool down = false) {
    // The clock rises before the frame begins, so the first frame runs at 1/60 s, not 0.
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, mouse, down);
    look::Area area(*ctx);
    draw(area);
    ctx->end_frame();
  }
  std::unique_ptr<look::UiContext> ctx;
  double time = 0;
};

TEST_F(Drawn, KalumBackdropsDecodeOnce) {
  KalumPictures cache;
  // Lookup is case-sensitive: the capitalised key finds nothing and decodes nothing, so decoded
  // stays 0.
  EXPECT_FALSE(kalum_picture(cache, *ctx, "Ashfield"));
  EXPECT_EQ(cache.decoded, 0u);
  const look::Texture a = kalum_picture(cache, *ctx, "ashfield");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "kalum-backdrop-ashfield");
  EXPECT_EQ(a->width, 1672u);
  // The repeat comes from the cache as the same texture, and the decode count stays at 1.
  EXPECT_EQ(kalum_picture(cache, *ctx, "ashfield"), a);
  EXPECT_EQ(cache.decoded, 1u);
  // Every listed kalum must resolve to a picture; streaming the key names the one that fails.
  for (const Kalum& k : kKalums) EXPECT_TRUE(kalum_picture(cache, *ctx, k.key)) << k.key;
  EXPECT_EQ(canonical_kalum_key("gloamwood"), "gloamwood");
  // Only exact keys survive; a case change, a leading space, an empty key or an unknown key all
  // fall back to the same key.
  for (const char* other : {"Gloamwood", " gloamwood", "", "moon"}) EXPECT_EQ(canonical_kalum_key(other), "cairnmoor");
  EXPECT_EQ(kalum_name("brinehook"), "Brinehook Cove");
}

TEST_F(Drawn, CoversCropEvenly) {
  // 1600 x 900 into a square shows 900/1600 = 0.5625 of the width, centred, so each side loses (1
  // - 0.5625) / 2 = 0.21875. The 900 x 1600 case into 400 x 200 shows 900 / 2 / 1600 = 0.28125 of
  // the height, starting at 0.359375.
  const look::Rect a = cover_uv({1600, 900}, {400, 400});
  EXPECT_FLOAT_EQ(a.min.x, 0.21875f);
  EXPECT_FLOAT_EQ(a.max.x, 0.78125f);
  EXPECT_FLOAT_EQ(a.min.y, 0);
  const look::Rect b = cover_uv({900, 1600}, {400, 200});
  EXPECT_FLOAT_EQ(b.min.y, 0.359375f);
  EXPECT_FLOAT_EQ(b.max.y, 0.640625f);
  // Edge bands only where the inner rectangle is not empty.
  look::RgbaPicture p{4, 4, std::vector<std::uint8_t>(64, 255)};
  // A 4 x 4 opaque white picture: 64 bytes are four RGBA bytes for each of 16 pixels.
  const look::Texture t = look::load_texture_named(*ctx, "t", look::ColorImage::from_picture(p), look::kLinearPlain);
  int flat = 0, shaded = 0;
  frame([&](look::Area& ui) {
    look::Painter painter = ui.painter();
    ImDrawList* list = painter.draw_list();
    // The vertices each paint call adds are counted as the difference in the draw list's buffer
    // size around it.
    int before = list->VtxBuffer.Size;
    paint_cover_picture(painter, t, {{0, 0}, {300, 10}});
    flat = list->VtxBuffer.Size - before;
    before = list->VtxBuffer.Size;
    paint_cover_picture(painter, t, {{0, 0}, {300, 200}});
    shaded = list->VtxBuffer.Size - before;
  });
  // The 10-high rectangle gets only the picture's quad; the 200-high one gets 16 more vertices for
  // the edge bands.
  EXPECT_EQ(flat, 4);
  EXPECT_EQ(shaded, 4 + 16);
}

TEST_F(Drawn, GamePicturesAndRunnerProps) {
  const auto pics = load_game_pictures(*ctx, record_palette());
  ASSERT_TRUE(pics->bronze && pics->frame && pics->target);
  EXPECT_EQ(pics->bronze_w, 256);
  EXPECT_EQ(pics->frame->width, 8 * pics->frame->height);
  look::RgbaPicture b{1, 1, {200, 200, 200, 77}};
  darken_bronze(b);
  // Alpha 77 passes through unchanged while the colour bytes are darkened.
  EXPECT_EQ(b.pixels, (std::vector<std::uint8_t>{152, 149, 143, 77}));

  const auto props = load_runner_props(*ctx);
  ASSERT_EQ(props->props.size(), 4u);
  ASSERT_EQ(props->coins.size(), 16u);
  EXPECT_EQ(props->props[0].texture->name, "runner-prop-spikes");
  EXPECT_DOUBLE_EQ(props->props[2].height, 0.17);
  Runner r;
  // Kind 7 lies beyond the four props.
  r.obstacles.push_back({0.5, 7, false});
  give_runner_shapes(r, *props);
  EXPECT_EQ(r.obstacle_kinds.size(), 4u);
  EXPECT_TRUE(r.pickups_on);
  EXPECT_FLOAT_EQ(float(r.pickup_size), props->coins[0].aspect);
  EXPECT_EQ(r.obstacles[0].kind, 3u);  // lowered to the last kind
  // Fifteen coins that decode: no coins at all; no props: the one default shape.
  std::vector<std::optional<std::span<const std::uint8_t>>> coins;
  // Coin names use two-digit numbers, 00 to 15.
  for (int i = 0; i < 16; ++i) coins.push_back(assets::find(fmt::format("minigames/coin-{:02}.png", i)));
  // Dropping coin 7 leaves fifteen, and the loader then keeps no coins at all.
  coins[7].reset();
  const auto fewer = load_runner_pictures(*ctx, {}, coins);
  EXPECT_TRUE(fewer->coins.empty());
  give_runner_shapes(r, *fewer);
  ASSERT_EQ(r.obstacle_kinds.size(), 1u);
  EXPECT_DOUBLE_EQ(r.obstacle_kinds[0].aspect, 0.78);
  EXPECT_FALSE(r.pickups_on);
  // The visible box counts alpha above 8 only.
  look::RgbaPicture dot{40, 40, std::vector<std::uint8_t>(40 * 40 * 4, 0)};
  // The byte at (row x 40 + column) x 4 + 3 is the alpha of that RGBA pixel: 9 at column 10, row
  // 20 counts, and 8 at column 30, row 30 does not.
  dot.pixels[(20 * 40 + 10) * 4 + 3] = 9;
  dot.pixels[(30 * 40 + 30) * 4 + 3] = 8;
  EXPECT_EQ(visible_box(dot), (std::array<std::uint32_t, 4>{10, 20, 1, 1}));
}

TEST_F(Drawn, TextHelpersAndTheSwitch) {
  // An empty label still measures 4 wide at size 12.
  EXPECT_FLOAT_EQ(label_size(*ctx, "", 12).width, 4);
  EXPECT_EQ(number_text(0), "0");
  EXPECT_EQ(number_text(-42), "-42");
  EXPECT_EQ(number_text(1234567), "1234567");
  // LLONG_MIN has no positive counterpart, yet it must still print in full.
  EXPECT_EQ(number_text(LLONG_MIN), "-9223372036854775808");
  look::Rect right, empty;
  frame([&](look::Area& ui) {
    look::Painter p = ui.painter();
    // A right anchor puts the text's right edge at x 300, centred on y 100.
    right = paint_text_at(p, 300, 100, Anchor::Right, "Score", look::FontId::proportional(14), look::palette::kGold);
    empty = paint_text_at(p, 300, 100, Anchor::Left, "", look::FontId::proportional(14), look::palette::kGold);
  });
  EXPECT_FLOAT_EQ(right.max.x, 300);
  EXPECT_FLOAT_EQ(right.center().y, 100);
  EXPECT_FLOAT_EQ(empty.width(), 0);
  // A disabled switch shows its hover text and never reports a click.
  bool clicked = false;
  // Four frames at (20, 15), up, up, down and up, press and release over the switch, which reports
  // itself as hovered.
  for (bool down : {false, false, true, false})
    frame([&](look::Area& ui) { clicked |= game_switch(ui, "Runner", false, false, "needs a hero"); }, {20, 15}, down);
  EXPECT_FALSE(clicked);
  const auto& w = ctx->widgets().at(0);
  EXPECT_EQ(w.label, "Runner");
  EXPECT_FALSE(w.enabled);
  EXPECT_TRUE(w.hovered);
  clicked = false;
  for (bool down : {false, false, true, false})
    frame([&](look::Area& ui) { clicked |= game_switch(ui, "Runner", false, true, "on"); }, {20, 15}, down);
  EXPECT_TRUE(clicked);
}

TEST(LeaderboardPanel, RowsThatFitAndRanks) {
  std::vector<ScoreRow> ten;
  // Scores run from 1000 down to 910; the own row is eighth, at 930.
  for (int i = 0; i < 10; ++i) ten.push_back({"r", "", 1000 - 10 * i, 1, false});
  ten[7] = {"me", "", 930, 1, true};
  // With six rows shown, the own row takes the sixth slot, and its rank stays 8.
  auto shown = rows_that_fit(ten, 6);
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_TRUE(shown[5].own);
  EXPECT_EQ(board_ranks(shown, ten), (std::vector<int>{1, 2, 3, 4, 5, 8}));
  // The eighth row copies the seventh's 940 and loses the own mark, so the own row now sits third.
  ten[7] = ten[6];
  ten[7].own = false;
  ten[2].own = true;  // the own row third: the first six unchanged
  shown = rows_that_fit(ten, 6);
  EXPECT_TRUE(shown[2].own);
  // Asking for zero rows still returns one.
  EXPECT_EQ(rows_that_fit(ten, 0).size(), 1u);  // at least one row
  // Equal scores share the own row's rank.
  const std::vector<ScoreRow> tie{{"a", "", 50, 0, false}, {"me", "", 50, 0, true}};
  EXPECT_EQ(board_ranks(tie, tie), (std::vector<int>{1, 1}));
}

TEST(LeaderboardPanel, TauntsMoveOffCircles) {
  const Box field{0, 0, 600, 400};
  // Over a circle near the top, right of the centre: moved to its left.
  const look::Rect circle{{400, 0}, {460, 60}};
  // The taunt asked for at (430, 20) lies over the circle spanning x 400 to 460.
  const look::Rect r = place_taunt(430, 20, 100, 20, field, {circle});
  EXPECT_LE(r.max.x, 400);
  EXPECT_GE(r.min.y, 0);
  // With room above the circle, it goes above.
  const look::Rect low{{400, 200}, {460, 260}};
  const look::Rect up = place_taunt(430, 220, 100, 20, field, {low});
  EXPECT_LE(up.max.y, 200);
}

}  // namespace
}  // namespace brusk::minigames
