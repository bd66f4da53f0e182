// Table tests of the shell's pure geometry and animation.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/backdrop.h"
#include "shell/geometry.h"
#include "gatehouse/screen_layout.h"
#include "gatehouse/top_row.h"
#include "shell/sign_in_host.h"
#include "shell/ui_util.h"

namespace brusk::shell {
namespace {

using look::Rect;

void expect_rect(const Rect& a, const Rect& b, const char* what, float tol = 0.01f) {
  EXPECT_NEAR(a.min.x, b.min.x, tol) << what;
  EXPECT_NEAR(a.min.y, b.min.y, tol) << what;
  EXPECT_NEAR(a.max.x, b.max.x, tol) << what;
  EXPECT_NEAR(a.max.y, b.max.y, tol) << what;
}

TEST(FrameLayout, SolvedSheetAndDirectPathAgree) {
  struct Case {
    Rect frame;
    FrameInputs in;
  };
  FrameInputs open_rest;
  FrameInputs folded;
  folded.column_open = false;
  FrameInputs reaching;
  reaching.main_out = 1;
  reaching.tile_out = 0.5f;
  reaching.chat_out = 0.25f;
  reaching.column_foot = 88;
  FrameInputs hovered;
  hovered.hover_values_present = true;
  hovered.s_hero = 1;
  hovered.s_column = 0.5f;
  const Case cases[] = {
      {{{14, 14}, {1238, 746}}, open_rest},
      {{{14, 14}, {1238, 746}}, folded},
      {{{0, 0}, {1600, 900}}, reaching},
      {{{14, 14}, {1238, 746}}, hovered},
      {{{0, 0}, {700, 420}}, open_rest},
  };
  for (const auto& c : cases) {
    const FrameLayout solved = frame_layout(c.frame, c.in);
    const FrameLayout direct = frame_layout_direct(c.frame, c.in);
    expect_rect(solved.main, direct.main, "main", 0.05f);
    expect_rect(solved.column, direct.column, "column", 0.05f);
    expect_rect(solved.hero, direct.hero, "hero", 0.05f);
    expect_rect(solved.tile, direct.tile, "tile", 0.05f);
    expect_rect(solved.chat, direct.chat, "chat", 0.05f);
    expect_rect(solved.top_bar, direct.top_bar, "top bar", 0.05f);
    expect_rect(solved.bottom, direct.bottom, "bottom", 0.05f);
    expect_rect(solved.bar, direct.bar, "bar", 0.05f);
    expect_rect(solved.bottom_inside, direct.bottom_inside, "bottom inside", 0.05f);
  }
}

TEST(FrameLayout, DirectPathNumbers) {
  const Rect frame{{14, 14}, {1238, 746}};
  FrameInputs in;
  FrameLayout f = frame_layout_direct(frame, in);
  EXPECT_FLOAT_EQ(f.column.width(), 282);
  EXPECT_FLOAT_EQ(f.column.max.x, 1238);
  EXPECT_FLOAT_EQ(f.top_bar.height(), 68);
  EXPECT_FLOAT_EQ(f.bottom.height(), 140);
  EXPECT_FLOAT_EQ(f.bar.max.x, 1238 - 290);

  in.column_open = false;
  in.hover_values_present = true;
  in.s_column = 1;  // a folded column never grows
  f = frame_layout_direct(frame, in);
  EXPECT_FLOAT_EQ(f.column.width(), 44);
  EXPECT_FLOAT_EQ(f.bar.max.x, 1238 - 290);  // the bar stops at the open column's width
  EXPECT_FLOAT_EQ(f.emphasis[3], 1);         // echoed, not gated

  in = {};
  in.s_hero = 1;  // without the home flag the hover value is not applied
  EXPECT_FLOAT_EQ(frame_layout_direct(frame, in).hero.height(), frame_layout_direct(frame, {}).hero.height());
  in.hover_values_present = true;
  EXPECT_GT(frame_layout_direct(frame, in).hero.height(), frame_layout_direct(frame, {}).hero.height());

  in = {};
  in.column_foot = -20;  // reaches below the body
  EXPECT_FLOAT_EQ(frame_layout_direct(frame, in).column.max.y, 746 - 140 - 8 + 20);

  // A frame too small for the body still gives ordered rectangles.
  f = frame_layout_direct({{0, 0}, {300, 236}}, {});
  EXPECT_TRUE(std::isfinite(f.hero.max.y));
  EXPECT_TRUE(std::isfinite(f.tile.max.x));
  EXPECT_TRUE(std::isfinite(f.column.min.x));
}

TEST(FrameLayout, ColumnFootChatSpotAndPanelWidth) {
  EXPECT_FLOAT_EQ(column_foot(0, 6, 8, 140, 14), 0);
  EXPECT_FLOAT_EQ(column_foot(200, 6, 8, 140, 14), 88);
  EXPECT_FLOAT_EQ(column_foot(50, 6, 8, 140, 14), -62);
  const Rect spot = chat_free_spot({{0, 0}, {908, 400}}, 8, 3, 0.56f);
  EXPECT_FLOAT_EQ(spot.min.x, (908 - 16) / 3.0f + 8);
  EXPECT_FLOAT_EQ(spot.min.y, std::round(392 * 0.56f) + 8);
  EXPECT_FLOAT_EQ(dev_panel_width(400, 0.6f, 320, 560), 320);
  EXPECT_FLOAT_EQ(dev_panel_width(1000, 0.6f, 320, 560), 560);
  EXPECT_FLOAT_EQ(dev_panel_width(700, 0.6f, 600, 500), 500);  // bounds crossed: still defined
}

TEST(BarReach, CurvesSettleAndStageTheCards) {
  struct Case {
    float t;
    bool offered;
    BarReach want;
  };
  const Case cases[] = {
      {0, true, {1, 1, 1, 0}},   // settled, Play offered: all reach down, bar closed
      {1, false, {0, 0, 0, 1}},  // settled, not offered: none reach, bar open
  };
  for (const auto& c : cases) {
    const BarReach r = bar_reach(c.t, c.offered);
    EXPECT_NEAR(r.main_out, c.want.main_out, 1e-5f);
    EXPECT_NEAR(r.tile_out, c.want.tile_out, 1e-5f);
    EXPECT_NEAR(r.chat_out, c.want.chat_out, 1e-5f);
    EXPECT_NEAR(r.openness, c.want.openness, 1e-5f);
  }
  // Play just offered, 0.5 s in: the Trading Post card already reaches, the page not yet.
  const BarReach early = bar_reach(1 - 0.5f / 1.65f, true);
  EXPECT_GT(early.tile_out, 0);
  EXPECT_FLOAT_EQ(early.main_out, 0);
  // Play just taken away, 0.3 s in: the page pulls back before the bar opens.
  const BarReach away = bar_reach(0.3f / 1.65f, false);
  EXPECT_LT(away.main_out, 1);
  EXPECT_FLOAT_EQ(away.openness, 0);
  EXPECT_FLOAT_EQ(away.tile_out, 1);
}

TEST(CardHover, StepsAreBoundedAndEased) {
  std::array<float, 4> levels{};
  step_hover_levels(levels, 0, 0);  // first frame: no clock, no movement
  EXPECT_FLOAT_EQ(levels[0], 0);
  step_hover_levels(levels, 0, 1.0f);  // a long gap moves at most 0.05 / 0.18
  EXPECT_NEAR(levels[0], 0.05f / 0.18f, 1e-6f);
  for (int i = 0; i < 10; ++i) step_hover_levels(levels, 2, 0.05f);
  EXPECT_FLOAT_EQ(levels[0], 0);
  EXPECT_FLOAT_EQ(levels[2], 1);
  step_hover_levels(levels, 2, -1);  // a clock that went back does not move
  EXPECT_FLOAT_EQ(levels[2], 1);
  EXPECT_FLOAT_EQ(eased_level(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(eased_level(1), 1);
}

TEST(TopBar, TabsFoldThenMoveIntoTheMoreList) {
  const std::array<float, 7> full = {70, 100, 100, 95, 110, 135, 110};  // sum 720
  const std::array<float, 7> folded = {45, 45, 45, 45, 45, 45, 45};     // pictures
  const float gap = 2, swatch = 56, more = 40;
  struct Case {
    float available;
    TabMode mode;
    int visible;
    bool more;
  };
  const Case cases[] = {
      {720 + 12 + 56, TabMode::Full, 7, false},
      {720 + 12 + 55, TabMode::Compact, 7, false},
      {315 + 12, TabMode::Folded, 7, false},
      {315 + 11, TabMode::Partial, 6, true},
      {45 + 2 + 40, TabMode::Partial, 1, true},
      {45 + 1 + 40, TabMode::None, 0, true},
      {30, TabMode::None, 0, false},
  };
  for (const auto& c : cases) {
    const TabFit fit = fit_tabs(full, folded, 1, c.available, gap, swatch, more);
    EXPECT_EQ(fit.mode, c.mode) << c.available;
    EXPECT_EQ(fit.visible, c.visible) << c.available;
    EXPECT_EQ(fit.more_button, c.more) << c.available;
  }
  const TabFit compact = fit_tabs(full, folded, 1, 720 + 12 + 55, gap, swatch, more);
  EXPECT_TRUE(compact.labelled[1]);  // the current tab keeps its title
  EXPECT_FALSE(compact.labelled[0]);
  // A tab without a picture folds to its full width and keeps its label.
  std::array<float, 7> mixed = folded;
  mixed[3] = full[3];
  EXPECT_TRUE(fit_tabs(full, mixed, 0, 400, gap, swatch, more).labelled[3]);
}

TEST(TopBar, InitialsAndBadge) {
  EXPECT_EQ(account_initials("thandrel"), "TH");
  EXPECT_EQ(account_initials("orla thornwick"), "OT");
  EXPECT_EQ(account_initials("marrow of kell"), "MOK");
  EXPECT_EQ(account_initials("\xC3\xA9lise\xE2\x80\x83noir"), "\xC3\x89N");  // Unicode space and case
  EXPECT_EQ(account_initials(""), "");
  EXPECT_EQ(badge_count_text(9), "9");
  EXPECT_EQ(badge_count_text(10), "9+");
}

TEST(ThemeWindow, SizeAndPlaceAreClamped) {
  const Rect screen{{0, 0}, {1280, 800}};
  ThemeWindowBox b = theme_window_box(screen, std::nullopt, false, std::nullopt, std::nullopt, 10);
  EXPECT_FLOAT_EQ(b.body, 420);
  EXPECT_FLOAT_EQ(b.height, kThemeChromeHeight + 420);
  EXPECT_FLOAT_EQ(b.width, kThemeMaxWidth);
  EXPECT_FLOAT_EQ(b.top_left.x, 640 - kThemeMaxWidth / 2);
  // Under the theme button.
  b = theme_window_box(screen, 200.0f, false, std::nullopt, Rect{{600, 20}, {634, 50}}, 10);
  EXPECT_FLOAT_EQ(b.top_left.y, 60);
  // Under the button with a body taller than the room below: the window
  // stays under the button, shorter, and its body scrolls.
  for (const std::optional<float> remembered : {std::optional<float>(), std::optional<float>(2000.0f)}) {
    b = theme_window_box({{0, 0}, {1280, 500}}, remembered, false, std::nullopt, Rect{{600, 20}, {634, 50}}, 10);
    EXPECT_FLOAT_EQ(b.top_left.y, 60);
    EXPECT_FLOAT_EQ(b.height, 500 - 8 - 60);
    EXPECT_FLOAT_EQ(b.max_body, 500 - 8 - 60 - kThemeChromeHeight);
    EXPECT_LE(b.body, b.max_body);
  }
  // No room for a body under the button: clamped to the screen as before.
  b = theme_window_box({{0, 0}, {1280, 120}}, std::nullopt, false, std::nullopt, Rect{{600, 20}, {634, 50}}, 10);
  EXPECT_FLOAT_EQ(b.top_left.y, 120 - b.height);
  // A short screen still gives a body of 60 in the sum, and the top is clamped.
  b = theme_window_box({{0, 0}, {500, 100}}, std::nullopt, false, std::nullopt, std::nullopt, 10);
  EXPECT_FLOAT_EQ(b.max_body, 60);
  EXPECT_FLOAT_EQ(b.width, 500);
  EXPECT_FLOAT_EQ(b.top_left.x, 0);
  EXPECT_FLOAT_EQ(b.height, 84);      // no taller than the screen less 16
  EXPECT_FLOAT_EQ(b.top_left.y, 8);
  // A stored place past the edge stops at it; folded height.
  b = theme_window_box(screen, std::nullopt, true, ImVec2{5000, -40}, std::nullopt, 10);
  EXPECT_FLOAT_EQ(b.height, kThemeFoldedHeight);
  EXPECT_FLOAT_EQ(b.top_left.x, 1280 - kThemeMaxWidth);
  EXPECT_FLOAT_EQ(b.top_left.y, 0);
}

TEST(Plaques, TitlePlateAndHeadingPlaque) {
  const TitlePlaque t = title_plaque({{0, 0}, {1252, 760}}, 60, 20, 44, 7, 15);
  EXPECT_FLOAT_EQ(t.plate.max.x, 1252 - 44);
  EXPECT_FLOAT_EQ(t.plate.width(), 60 + 20 + 2 * 11.5f + 0.55f * 15);
  EXPECT_FLOAT_EQ(t.plate.center().y, 753);
  const TitlePlaque longer = title_plaque({{0, 0}, {1252, 760}}, 60, 90, 44, 7, 15);
  EXPECT_FLOAT_EQ(longer.plate.max.x, t.plate.max.x);  // a long label widens it leftwards
  EXPECT_LT(longer.plate.min.x, t.plate.min.x);

  EXPECT_FLOAT_EQ(heading_plaque_size(900, 80, 20, 3).x, 300);
  const ImVec2 two = heading_plaque_size(900, 80, 20, 2);
  EXPECT_FLOAT_EQ(two.y, two.x / 2);
  EXPECT_FLOAT_EQ(heading_plaque_size(400, 500, 20, 3).x, 400);  // never wider than the region
  EXPECT_FLOAT_EQ(heading_plaque_size(900, 400, 20, 3).x, 448 / 0.66f);
}

TEST(Chrome, GripsPathPhaseAndResize) {
  const auto grips = resize_grips({{0, 0}, {800, 600}});
  EXPECT_EQ(grips[0].direction, ResizeDirection::North);
  expect_rect(grips[0].area, {{14, 0}, {786, 5}}, "north");
  expect_rect(grips[7].area, {{786, 586}, {800, 600}}, "south-east");
  expect_rect(grips[2].area, {{0, 14}, {5, 586}}, "west");

  EXPECT_FLOAT_EQ(frame_scale(1000, 1000), kFrameScale);
  EXPECT_FLOAT_EQ(frame_scale(24.9f, 1000), 0.1f);
  EXPECT_FLOAT_EQ(frame_scale(66.80488f, 67.60976f), kFrameScale);
  const SparkPath plain = spark_path({{0, 0}, {100, 100}}, false);
  expect_rect(plain.rect, {{6, 6}, {94, 94}}, "plain");
  const SparkPath framed = spark_path({{0, 0}, {1000, 800}}, true);
  EXPECT_NEAR(framed.rect.min.y, 41 * kFrameScale, 1e-4f);
  EXPECT_NEAR(framed.cut, 31 * kFrameScale, 1e-4f);

  EXPECT_NEAR(advance_spark_phase(0.5f, 1.0f), 0.5f + 0.1f / 9, 1e-6f);
  EXPECT_FLOAT_EQ(advance_spark_phase(0.5f, -1), 0.5f);
  EXPECT_NEAR(advance_spark_phase(0.99f, 0.09f), 0.0f, 1e-6f);

  const auto square = closed_octagon({{0, 0}, {100, 100}}, 0, 0);
  ASSERT_EQ(square.size(), 5u);
  EXPECT_FLOAT_EQ(path_length(square), 400);
  const ImVec2 p = point_along(square, 150);
  EXPECT_FLOAT_EQ(p.x, 100);
  EXPECT_FLOAT_EQ(p.y, 50);
  const ImVec2 wrapped = point_along(square, -50);  // wraps into the last side
  EXPECT_FLOAT_EQ(wrapped.x, 0);
  EXPECT_FLOAT_EQ(wrapped.y, 50);
  EXPECT_EQ(closed_octagon({{0, 0}, {100, 100}}, 20, 2.5f).size(), 9u);

  using D = ResizeDirection;
  const ScreenRect s{100, 100, 800, 600};
  struct Case {
    int dx, dy;
    D d;
    ScreenRect want;
  };
  const Case cases[] = {
      {50, 30, D::SouthEast, {100, 100, 850, 630}},
      {50, 30, D::NorthWest, {150, 130, 750, 570}},
      {-20, 0, D::West, {80, 100, 820, 600}},
      {0, 700, D::North, {100, 636, 800, 64}},  // least height keeps the bottom edge
      {900, 0, D::East, {100, 100, 1700, 600}},
      {0, 10, D::East, {100, 100, 800, 600}},  // a side grip ignores the other axis
  };
  for (const auto& c : cases) EXPECT_EQ(resized_window(s, c.dx, c.dy, c.d, 64, 64), c.want);
}

TEST(Posts, BodyLinesAndEasings) {
  using V = std::vector<std::string>;
  EXPECT_EQ(post_body_lines("a\r\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(post_body_lines("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(post_body_lines("- item\n-x\n- "), (V{"\xE2\x80\xA2 item", "-x", "\xE2\x80\xA2 "}));
  EXPECT_EQ(post_body_lines(""), V{});

  // The sign-in slide's easing is the gatehouse's.
  EXPECT_FLOAT_EQ(gatehouse::ease_slide(0), 0);
  EXPECT_FLOAT_EQ(gatehouse::ease_slide(0.25f), 4 * 0.25f * 0.25f * 0.25f);
  EXPECT_FLOAT_EQ(gatehouse::ease_slide(1), 1);

  struct Case {
    double t;
    std::optional<double> length;
    float fade, light;
  };
  const Case cases[] = {
      {0.0, 6.0, 0, 0},          // fades in from nothing
      {0.2, 6.0, 0.5f, 0},       // halfway in
      {4.4, 9.0, 1, 1},          // full, at the smile
      {3.4, std::nullopt, 1, 0.5f},
      {5.9, 6.0, 0.25f, 0.99275f},  // fading out before the end
      {9.0, 20.0, 1, 0},         // the light is gone
  };
  for (const auto& c : cases) {
    const PortraitWeights w = portrait_weights(c.t, c.length);
    EXPECT_NEAR(w.fade, c.fade, 1e-4f) << c.t;
    EXPECT_NEAR(w.light, c.light, 1e-3f) << c.t;
  }
}

TEST(SignIn, PlacementAndSlide) {
  // The gatehouse places the card for the shell's frame: I is the window less
  // (4, 7, 4, 6), A the window less 14.
  const gatehouse::GatehouseNumbers L = gatehouse::gatehouse_layout();
  const Rect R{{0, 0}, {1288, 773}};
  const Rect I{{4, 7}, {1284, 767}};  // exactly the design size
  const gatehouse::ScreenPlaces p = gatehouse::place_screen(L, {R});
  ASSERT_EQ(p.scene.min.x, I.min.x);
  ASSERT_EQ(p.scene.max.y, I.max.y);
  const Rect logo_seen = Rect::from_min_size(
      {p.logo_square.min.x + L.logo_inset_x * p.ls, p.logo_square.min.y + L.logo_inset_y * p.ls},
      {L.logo_seen_w * p.ls, L.logo_seen_h * p.ls});
  EXPECT_NEAR(p.cs, 1.217f, 1e-5f);
  EXPECT_NEAR(p.ls, 1.48f, 1e-5f);
  EXPECT_NEAR(p.card.min.x - I.min.x, 35, 1e-3f);
  EXPECT_NEAR(logo_seen.min.x - p.card.min.x, 215.3f, 1e-3f);
  EXPECT_NEAR(p.card.min.y - logo_seen.min.y, 125.6f, 1e-3f);
  EXPECT_NEAR(p.group.center().y, I.center().y, 1e-3f);

  // Too small: both shrink by one factor and keep their relative place.
  const gatehouse::ScreenPlaces small = gatehouse::place_screen(L, {{{0, 0}, {648, 393}}});
  EXPECT_LE(small.group.height(), small.inner.height() + 0.01f);
  EXPECT_NEAR((small.logo_square.min.x + L.logo_inset_x * small.ls - small.card.min.x) / small.cs,
              215.3f / 1.217f, 1e-2f);

  gatehouse::SlideState slide;
  gatehouse::step_slide(slide, true, 1.0, 0.42f);
  EXPECT_FLOAT_EQ(slide.progress, 1);  // first frame snaps
  slide = {0, 1.0};
  gatehouse::step_slide(slide, true, 1.042, 0.42f);
  EXPECT_NEAR(slide.progress, 0.1f, 1e-4f);
  slide = {0, 1.0};
  gatehouse::step_slide(slide, true, 1.3, 0.42f);
  EXPECT_FLOAT_EQ(slide.progress, 1);  // a long pause makes it instant
  slide = {0.5f, 1.0};
  gatehouse::step_slide(slide, false, 0.9, 0.42f);
  EXPECT_FLOAT_EQ(slide.progress, 0);  // time ran backwards
  EXPECT_FLOAT_EQ(status_line_left(500, 100, 2), 500 - 64);
}

TEST(SignIn, SocialLinkKindsNameTheGatehouseLinks) {
  // The adapter's kinds and the screen's links table are one list, in order.
  const auto links = gatehouse::community_links();
  ASSERT_EQ(links.size(), kSocialLinkKinds.size());
  for (std::size_t i = 0; i < links.size(); ++i) EXPECT_EQ(links[i].id, kSocialLinkKinds[i]) << i;
}

TEST(Backdrop, HashesShadesAndMeshes) {
  EXPECT_FLOAT_EQ(backdrop_hash(0), 0);
  for (std::uint32_t n : {1u, 12345u, 0xffffffffu}) {
    EXPECT_GE(backdrop_hash(n), 0);
    EXPECT_LT(backdrop_hash(n), 1);
    EXPECT_EQ(backdrop_hash(n), backdrop_hash(n));
  }
  const auto fixed = color_pick::backdrop_shades({137, 120, 95});
  EXPECT_FLOAT_EQ(fixed[0].r, 29);
  EXPECT_FLOAT_EQ(fixed[2].b, 34);
  const auto near = color_pick::backdrop_shades({137, 120, 96});  // however close, computed
  EXPECT_NE(near[2].b, 34);
  const auto own = color_pick::backdrop_shades({66, 61, 50});
  EXPECT_NEAR(own[0].r, 13.93f, 0.02f);
  EXPECT_NEAR(own[1].g, 17.43f, 0.02f);
  EXPECT_NEAR(own[2].b, 18.46f, 0.02f);

  EXPECT_FLOAT_EQ(backdrop_time(-3), 0);
  EXPECT_FLOAT_EQ(backdrop_time(2), 3.3f);

  const Rect in{{4, 7}, {1248, 725}};
  const auto tiles = backdrop_tiles(in, 1.0f, own);
  // 14 x 9 cells, two faceted triangles each with their own three vertices.
  EXPECT_EQ(tiles.vertices.size(), std::size_t(14 * 9 * 6));
  EXPECT_EQ(tiles.indices.size(), tiles.vertices.size());
  const auto again = backdrop_tiles(in, 1.0f, own);
  EXPECT_EQ(tiles.vertices[77].colour, again.vertices[77].colour);
  // A narrow window still gets two columns of cells.
  EXPECT_EQ(backdrop_tiles({{0, 0}, {50, 50}}, 0, own).vertices.size(), std::size_t(2 * 2 * 6));

  const auto vignette = backdrop_vignette(in);
  EXPECT_EQ(vignette.vertices.size(), 144u);
  EXPECT_EQ(vignette.indices.size(), std::size_t(2 * 48 * 2 * 3));
  EXPECT_EQ(vignette.vertices[0].colour.a, 0);
  EXPECT_EQ(vignette.vertices[48].colour.a, 140);

  const auto dust = backdrop_dust(in, 2.0f, {213, 173, 97});
  ASSERT_EQ(dust.vertices.size(), 300u);
  for (std::size_t i = 0; i < dust.vertices.size(); i += 4) {
    const ImVec2 c{dust.vertices[i].pos.x, dust.vertices[i + 1].pos.y};
    EXPECT_GE(c.x, in.min.x);
    EXPECT_LE(c.x, in.max.x);
    EXPECT_GE(c.y, in.min.y);
    EXPECT_LE(c.y, in.max.y);
    EXPECT_GE(dust.vertices[i].colour.a, 114);
    EXPECT_LE(dust.vertices[i].colour.a, 229);
  }
  // Zero size: the motes wrap modulo 1 and stay at the corner.
  const auto flat = backdrop_dust({{10, 10}, {10, 10}}, 5.0f, {213, 173, 97});
  for (std::size_t i = 0; i < flat.vertices.size(); i += 4) {
    EXPECT_GE(flat.vertices[i].pos.x, 10);
    EXPECT_LT(flat.vertices[i].pos.x, 11);
  }
}

TEST(HoverText, StandsOffItsControlAndInsideTheWindow) {
  const ImVec2 window{1000, 640}, padding{8, 6};
  struct Case {
    const char* what;
    Rect control;
    ImVec2 text;
  };
  const Case cases[] = {
      {"room below", Rect::from_min_size({100, 100}, {80, 24}), {200, 16}},
      {"at the foot: above", Rect::from_min_size({100, 600}, {80, 30}), {200, 16}},
      {"at the right edge: pulled in", Rect::from_min_size({900, 300}, {90, 30}), {420, 40}},
      {"a tall control filling the height: beside it", Rect::from_min_size({200, 10}, {120, 620}), {300, 60}},
      {"beside, at the right edge: on its left", Rect::from_min_size({700, 10}, {290, 620}), {300, 60}},
  };
  for (const Case& c : cases) {
    const Rect r = hover_text_place(c.control, c.text, padding, window);
    EXPECT_FLOAT_EQ(r.width(), c.text.x + 2 * padding.x) << c.what;
    EXPECT_GE(r.min.x, 0) << c.what;
    EXPECT_GE(r.min.y, 0) << c.what;
    EXPECT_LE(r.max.x, window.x) << c.what;
    EXPECT_LE(r.max.y, window.y) << c.what;
    EXPECT_FALSE(r.intersects(c.control)) << c.what;
  }
}

}  // namespace
}  // namespace brusk::shell
