// Meet the classes' own pieces: the emblem glow, icon outline and blur
// (pixel tests), the card's gem and sparkles, the torches, the wall and
// card geometry, the switcher, the tabs and the talent grid, tooltip
// helpers and the 3D view's availability.
#include <gtest/gtest.h>

#include <cmath>

#include "brusk-class-window/layout.h"
#include "shell/classes.h"

namespace brusk::shell {
namespace {

namespace cw = class_window;
using look::Color32;

constexpr std::array<std::uint8_t, 3> kRed{255, 102, 82};

look::RgbaPicture picture(std::uint32_t w, std::uint32_t h) {
  look::RgbaPicture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(std::size_t(w) * h * 4, 0);
  return p;
}
void set_opaque(look::RgbaPicture& p, std::uint32_t x, std::uint32_t y) { p.pixels[(std::size_t(y) * p.width + x) * 4 + 3] = 255; }
Color32 at(const look::ColorImage& img, std::uint32_t x, std::uint32_t y) { return img.pixels[std::size_t(y) * img.width + x]; }

TEST(ClassPictures, BoxBlurSpreadsOneCellOverSevenBySeven) {
  std::vector<float> grid(21 * 21, 0.0f);
  grid[10 * 21 + 10] = 1;
  const auto out = box_blur7(grid, 21, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      const bool near = std::abs(x - 10) <= 3 && std::abs(y - 10) <= 3;
      EXPECT_NEAR(out[std::size_t(y * 21 + x)], near ? 1.0f / 49 : 0.0f, 1e-6) << x << "," << y;
    }
  // Near a border the sum still divides by seven: the edge comes out darker.
  std::vector<float> ones(5 * 1, 1.0f);
  EXPECT_NEAR(box_blur7(ones, 5, 1)[0], 4.0f / 7 / 7, 1e-6);
}

TEST(ClassPictures, EmblemGlowAroundOneFramePixel) {
  auto frame = picture(100, 100);
  set_opaque(frame, 50, 80);  // well inside the lower pentagon
  const auto glow = emblem_glow(frame, kRed);
  ASSERT_EQ(glow.width, 100u);
  EXPECT_EQ(at(glow, 50, 80), Color32::transparent());  // the frame itself stays clear
  for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
    EXPECT_EQ(at(glow, 50 + dx, 80 + dy), Color32::rgb(255, 102, 82));
  for (int dy = -8; dy <= 8; ++dy)
    for (int dx = -8; dx <= 8; ++dx) {
      if (std::abs(dx) + std::abs(dy) <= 1) continue;
      const int expected =
          std::abs(dx) <= 6 && std::abs(dy) <= 6 ? 357 * (7 - std::abs(dx)) * (7 - std::abs(dy)) / 2401 : 0;
      const Color32 c = at(glow, std::uint32_t(50 + dx), std::uint32_t(80 + dy));
      ASSERT_EQ(int(c.a), expected) << dx << "," << dy;
      if (expected > 0) {
        EXPECT_EQ(c, Color32::from_straight(255, 102, 82, std::uint8_t(expected)));
      }
    }
  EXPECT_EQ(at(glow, 51, 81).a, 5);
  EXPECT_EQ(at(glow, 56, 80).a, 1);
}

TEST(ClassPictures, EmblemGlowOnlyInTheLowerPartAndNeverAboveItsCap) {
  // Opaque only above the region: nothing glows anywhere.
  auto high = picture(60, 60);
  for (std::uint32_t y = 0; y < 30; ++y)
    for (std::uint32_t x = 0; x < 60; ++x) set_opaque(high, x, y);
  for (const Color32& c : emblem_glow(high, kRed).pixels) EXPECT_EQ(c, Color32::transparent());
  // A solid bar in the region: besides its one-pixel line, nothing is over 216.
  auto bar = picture(120, 120);
  for (std::uint32_t y = 90; y < 100; ++y)
    for (std::uint32_t x = 40; x < 80; ++x) set_opaque(bar, x, y);
  const auto glow = emblem_glow(bar, kRed);
  int edge = 0, brightest = 0;
  for (const Color32& c : glow.pixels) {
    if (c.a == 255) ++edge;
    else brightest = std::max(brightest, int(c.a));
  }
  EXPECT_GT(edge, 0);
  EXPECT_LE(brightest, 216);
  EXPECT_GT(brightest, 100);
}

TEST(ClassPictures, IconOutlineIsATwoPixelRing) {
  auto icon = picture(1, 1);
  set_opaque(icon, 0, 0);
  const auto ring = icon_outline(icon, kRed);
  ASSERT_EQ(ring.width, 7u);
  ASSERT_EQ(ring.height, 7u);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const int d = std::abs(x - 3) + std::abs(y - 3);
      EXPECT_EQ(at(ring, std::uint32_t(x), std::uint32_t(y)),
                d == 1 || d == 2 ? Color32::rgb(255, 102, 82) : Color32::transparent())
          << x << "," << y;
    }
}

TEST(ClassCard, WindowGemGlintsAndSparkles) {
  const auto* layout = cw::shared_class_window_layout();
  ASSERT_NE(layout, nullptr);
  const Rect win = card_window(Rect::from_min_size({0, 0}, {200, 367.6f}), *layout);
  EXPECT_NEAR(win.min.x, 14, 1e-3);
  EXPECT_NEAR(win.min.y, 22.056f, 1e-3);
  EXPECT_NEAR(win.max.x, 186, 1e-3);
  EXPECT_NEAR(win.max.y, 345.544f, 1e-3);
  // A glint sweeps the four facets in turn.
  struct Case {
    double elapsed;
    std::array<int, 4> levels;
  };
  for (const Case c : {Case{0.0, {0, 0, 0, 0}}, Case{0.05, {108, 0, 0, 0}}, Case{0.1, {216, 0, 0, 0}},
                       Case{0.4, {34, 108, 0, 0}}, Case{0.46, {0, 237, 0, 0}}, Case{1.45, {108, 0, 0, 34}}})
    for (int f = 0; f < 4; ++f) EXPECT_EQ(glint_level(f, c.elapsed), c.levels[std::size_t(f)]) << c.elapsed << " " << f;
  int peak = 0;
  for (int i = 0; i < 2000; ++i) peak = std::max(peak, glint_level(0, i * 0.0007));
  EXPECT_EQ(peak, 242);
  // Sparkles: drawn from about 0.572 of the sine up.
  EXPECT_FLOAT_EQ(sparkle_intensity(0, 3.14159265 / 4), 1.0f);
  EXPECT_LT(std::pow(0.57f, 7.0f), 0.02f);
  EXPECT_GT(std::pow(0.58f, 7.0f), 0.02f);
  // Seventeen places along the closed trace; a trace of no length puts all
  // of them on its first point.
  const auto places = sparkle_places({{0, 0}, {170, 0}, {170, 170}, {0, 170}});
  ASSERT_EQ(places.size(), 17u);
  EXPECT_NEAR(places[1].x, 40, 1e-3);
  EXPECT_NEAR(places[5].x, 170, 1e-3);
  EXPECT_NEAR(places[5].y, 30, 1e-3);
  for (const auto& p : sparkle_places({{3, 4}, {3, 4}, {3, 4}})) EXPECT_TRUE(p.x == 3 && p.y == 4);
}

TEST(WallTorches, FlameOutlineAndMotion) {
  const auto flame = flame_outline({0, 0}, 70, 20, 0, 12);
  ASSERT_EQ(flame.size(), 25u);
  EXPECT_NEAR(flame.front().x, -15, 1e-4);
  EXPECT_NEAR(flame[12].x, 0, 1e-4);
  EXPECT_NEAR(flame[12].y, -70, 1e-4);
  EXPECT_NEAR(flame.back().x, 15, 1e-4);
  EXPECT_NEAR(flame[3].x, -0.9195f * 20, 0.02f);  // widest a quarter of the way up
  EXPECT_EQ(flame_outline({0, 0}, 10, 5, 2, 0).size(), 3u);

  const TorchMotion left = torch_motion(0, 80, 0);
  EXPECT_NEAR(left.flicker, 0.5571f, 1e-3);
  EXPECT_NEAR(left.height, 69.80f, 1e-2);
  EXPECT_NEAR(left.sway, 2.166f, 1e-2);
  EXPECT_NEAR(left.base_x, 81.5f, 1e-3);
  EXPECT_NEAR(left.width, 21.43f, 1e-2);
  EXPECT_NEAR(left.light, 0.2895f, 1e-3);
  const TorchMotion right = torch_motion(0.37f, 1696, 0);
  EXPECT_NEAR(right.flicker, 0.4530f, 1e-3);
  EXPECT_NEAR(right.height, 68.34f, 1e-2);
  EXPECT_NEAR(right.sway, 6.769f, 1e-2);
  EXPECT_NEAR(right.base_x, 1695.91f, 1e-2);
  EXPECT_NEAR(right.width, 18.64f, 1e-2);
  for (double now : {0.7, 13.25, -2.5}) {
    const TorchMotion a = torch_motion(0.37f, 1696, now), b = torch_motion(0.37f, 1696, now + 6);
    EXPECT_NEAR(a.u, b.u, 1e-4) << now;
    EXPECT_NEAR(a.height, b.height, 1e-3) << now;
  }
}

TEST(ClassesWall, FrameCoverAndColumns) {
  const Rect wall = framed_inner(Rect::from_min_size({0, 0}, {1000, 700}));
  EXPECT_NEAR(wall.min.x, 4.883f, 1e-3);
  EXPECT_NEAR(1000 - wall.max.x, 4.883f, 1e-3);
  EXPECT_NEAR(wall.min.y, 11.2f, 1e-3);
  EXPECT_NEAR(700 - wall.max.y, 8.366f, 1e-3);
  // A small page scales the frame down.
  const Rect small = framed_inner(Rect::from_min_size({0, 0}, {42.5f, 300}));
  EXPECT_NEAR(small.min.x, 26 * 0.55f * 0.5f * 0.3414634f, 1e-3);

  const WallCover exact = cover_wall(Rect::from_min_size({0, 0}, {1774, 887}), 888, 444);
  EXPECT_NEAR(exact.crop.x, 0, 1e-3);
  EXPECT_NEAR(exact.crop.y, 0, 1e-3);
  EXPECT_NEAR(exact.scale, 1, 1e-3);
  const WallCover tall = cover_wall(Rect::from_min_size({0, 0}, {800, 800}), 888, 444);
  EXPECT_NEAR(tall.uv.min.x, 1 - tall.uv.max.x, 1e-5);  // the sides cropped evenly
  EXPECT_NEAR(tall.uv.min.y, 0, 1e-5);
  EXPECT_NEAR(tall.scale, 1600.0f / 1774, 1e-4);
  const WallCover wide = cover_wall(Rect::from_min_size({0, 0}, {1000, 300}), 888, 444);
  EXPECT_NEAR(wide.crop.y, (500 - 300) * 0.3f, 1e-3);  // 30 % above, 70 % below
  EXPECT_NEAR(1 - wide.uv.max.y, 0.7f * 200 / 500, 1e-4);

  const auto n = cw::class_window_numbers();
  const WallColumn c = wall_column(100, 50, 200, n, 0.5441176f);
  EXPECT_NEAR(c.banner.width(), 206, 1e-3);
  EXPECT_NEAR(c.banner.height(), 339.9f, 1e-2);
  EXPECT_NEAR(c.banner.min.x, 97, 1e-3);
  EXPECT_NEAR(c.banner.min.y, 50, 1e-3);
  EXPECT_NEAR(c.icon.width(), 108, 1e-3);
  EXPECT_NEAR(c.icon.min.y, 85, 1e-3);
  EXPECT_NEAR(c.name_top, 201, 1e-3);
  EXPECT_NEAR(c.card.min.y, 235.72f, 1e-2);
  EXPECT_NEAR(c.card.height(), 367.57f, 1e-2);
  EXPECT_NEAR(c.hit.max.y - 50, 553.29f, 1e-2);
  EXPECT_NEAR(c.hit.min.x, 100, 1e-3);
}

TEST(ClassPage, SwitcherButtonsAndCover) {
  const std::size_t expected[5][5] = {
      {0, 1, 2, 3, 4}, {1, 0, 2, 3, 4}, {2, 0, 1, 3, 4}, {3, 0, 1, 2, 4}, {4, 0, 1, 2, 3},
  };
  for (std::size_t open = 0; open < 5; ++open)
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(switcher_class(k, open), expected[open][k]) << open << " " << k;
  const auto boxes = switcher_buttons(Rect::from_min_size({100, 20}, {400, 34}));
  EXPECT_NEAR(boxes[4].max.x, 500, 1e-4);  // right-aligned
  EXPECT_NEAR(boxes[0].width(), 34, 1e-4);
  EXPECT_NEAR(boxes[1].min.x - boxes[0].max.x, 6.8f, 1e-4);
  const auto tiny = switcher_buttons(Rect::from_min_size({0, 0}, {400, 10}));
  EXPECT_NEAR(tiny[0].width(), 16, 1e-4);
  EXPECT_NEAR(tiny[1].min.x - tiny[0].max.x, 4, 1e-4);
  // A picture covers its rectangle, cropped evenly.
  const Rect wide = cover_uv(Rect::from_min_size({0, 0}, {100, 100}), 200, 100);
  EXPECT_NEAR(wide.min.x, 0.25f, 1e-5);
  EXPECT_NEAR(wide.max.x, 0.75f, 1e-5);
  const Rect tall = cover_uv(Rect::from_min_size({0, 0}, {200, 100}), 100, 100);
  EXPECT_NEAR(tall.min.y, 0.25f, 1e-5);
}

TEST(TalentTabs, CommonFontSize) {
  auto measure = [](std::string_view name, float size) { return float(name.size()) * size * 0.5f; };
  const std::array<std::string_view, 3> names = {"Fire", "Ice", "Arcane"};  // 6 letters: 3 x size wide
  EXPECT_EQ(tab_font_size(names, 45, 15, 11, measure), 15);  // all fit
  EXPECT_EQ(tab_font_size(names, 40, 15, 11, measure), 13);  // whole points down together
  EXPECT_EQ(tab_font_size(names, 10, 15, 11, measure), 11);  // never below the least, fitting or not
  EXPECT_EQ(tab_font_size(names, 10, 9, 11, measure), 11);   // a largest under the least
  EXPECT_EQ(tab_font_size(names, 10, 15, -3, measure), 3);   // the least is at least 1
}

TEST(TalentTabs, BorderPieces) {
  // A wide tab: the ends drawn as painted, the band takes the rest.
  const TabBorder wide = tab_border(Rect::from_min_size({10, 0}, {400, 20}), 4, {{0.25f, 0.75f}}, 0.1f, 0.5f);
  ASSERT_TRUE(wide.valid);
  ASSERT_EQ(wide.pieces.size(), 3u);
  EXPECT_FLOAT_EQ(wide.zoom, 1);
  EXPECT_NEAR(wide.pieces[0].width, 20, 1e-4);  // 0.25 x 4 x 20
  EXPECT_NEAR(wide.pieces[1].width, 360, 1e-4);
  EXPECT_NEAR(wide.pieces[2].width, 20, 1e-4);
  EXPECT_NEAR(tab_border_x(wide, 10, 400, 0.5f), 10 + 20 + 180, 1e-3);
  EXPECT_NEAR(tab_border_x(wide, 10, 400, 0.1f), 10 + 8, 1e-3);
  // A narrow tab draws the whole picture smaller, centred down the tab.
  const TabBorder narrow = tab_border(Rect::from_min_size({0, 0}, {30, 20}), 4, {{0.25f, 0.75f}}, 0.1f, 0.5f);
  EXPECT_NEAR(narrow.zoom, 0.5f, 1e-4);  // least (0.5 + 0.25) x 20 x 4 = 60
  EXPECT_NEAR(narrow.height, 10, 1e-4);
  EXPECT_NEAR(narrow.top, 5, 1e-4);
  // Empty or reversed ranges: the centre band of the sheet's share.
  const TabBorder centre = tab_border(Rect::from_min_size({0, 0}, {400, 20}), 4, {{0.6f, 0.4f}, {0.3f, 0.3f}}, 0.1f, 0.5f);
  ASSERT_EQ(centre.pieces.size(), 3u);
  EXPECT_NEAR(centre.pieces[1].u0, 0.45f, 1e-5);
  EXPECT_NEAR(centre.pieces[1].u1, 0.55f, 1e-5);
  // Three bands: only the first two are drawn.
  const TabBorder three = tab_border(Rect::from_min_size({0, 0}, {400, 20}), 4, {{0.7f, 0.8f}, {0.1f, 0.2f}, {0.4f, 0.5f}},
                                     0.1f, 0.5f);
  ASSERT_EQ(three.pieces.size(), 5u);
  EXPECT_NEAR(three.pieces[1].u0, 0.1f, 1e-5);
  // No usable picture shape: one piece as wide as the tab.
  const TabBorder flat = tab_border(Rect::from_min_size({0, 0}, {50, 20}), std::nanf(""), {}, 0.1f, 0.5f);
  EXPECT_FALSE(flat.valid);
  ASSERT_EQ(flat.pieces.size(), 1u);
  EXPECT_FLOAT_EQ(flat.pieces[0].width, 50);
  EXPECT_NEAR(tab_border_x(flat, 0, 50, 2.0f), 50, 1e-5);
}

TEST(TalentGrid, SizesPitchesAndPips) {
  auto n = cw::class_window_numbers();
  EXPECT_TRUE(talent_grid(Rect::from_min_size({0, 0}, {59, 300}), n).too_small);
  EXPECT_FALSE(talent_grid(Rect::from_min_size({0, 0}, {60, 60}), n).too_small);
  // A huge box: icons stop at their largest and the pitch at its spread.
  const TalentGrid big = talent_grid(Rect::from_min_size({0, 0}, {2000, 2000}), n);
  EXPECT_EQ(big.icon, 64);
  EXPECT_NEAR(big.cx, 1.8f * 64, 1e-3);
  EXPECT_NEAR(big.cy, 1.8f * 64, 1e-3);
  EXPECT_NEAR(big.x0, 1000 - 2 * big.cx, 1e-3);
  EXPECT_NEAR(big.line, 4, 1e-4);
  // A box 240 x 300: cell min(60, (300 - 7) / 7), icon floor(0.8 x cell).
  const TalentGrid mid = talent_grid(Rect::from_min_size({10, 20}, {240, 300}), n);
  const float cell = std::min(60.0f, (300 - 7) / 7.0f);
  EXPECT_EQ(mid.icon, std::floor(0.8f * cell));
  EXPECT_NEAR(mid.cx, std::min(60.0f, 1.8f * mid.icon), 1e-3);
  const ImVec2 c = talent_cell_centre(mid, 0, 0);
  EXPECT_NEAR(c.x, 10 + 120 - 2 * mid.cx + 0.5f * mid.cx, 1e-3);
  EXPECT_NEAR(mid.line, std::clamp(mid.icon / 14, 2.0f, 4.0f), 1e-4);
  // Crossed bounds from a sheet are put in order instead of giving nonsense.
  n.talent_icon_min = 64;
  n.talent_icon_max = 6;
  n.talent_line_min = 4;
  n.talent_line_max = 2;
  const TalentGrid crossed = talent_grid(Rect::from_min_size({0, 0}, {240, 300}), n);
  EXPECT_GE(crossed.icon, 6);
  EXPECT_LE(crossed.icon, 64);
  EXPECT_GE(crossed.line, 2);
  EXPECT_LE(crossed.line, 4);
  // Pips: one for one rank, five smaller ones for five.
  const Pips one = rank_pips(1, 36), five = rank_pips(5, 36), none = rank_pips(0, 36);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(none.count, 1);
  EXPECT_EQ(five.count, 5);
  EXPECT_FLOAT_EQ(one.size, 6);   // min(36, P(36) = 6)
  EXPECT_FLOAT_EQ(five.size, 5);  // floor(36 / 6.6)
  EXPECT_FLOAT_EQ(five.gap, 2);
  EXPECT_FLOAT_EQ(rank_pips(5, 4).size, 2);
}

TEST(ClassTooltips, SchoolsSubtitlesAndRankSpacing) {
  EXPECT_EQ(school_colour("fire"), Color32::rgb(255, 120, 50));
  EXPECT_EQ(school_colour("  Frost\t"), Color32::rgb(120, 190, 255));
  EXPECT_EQ(school_colour("\xE2\x80\x83HOLY\xC2\xA0"), Color32::rgb(255, 230, 140));
  EXPECT_EQ(school_colour("physical"), Color32::rgb(200, 190, 170));
  EXPECT_EQ(school_colour("  "), Color32::rgb(200, 190, 170));
  const auto& warrior = cw::class_abilities()[0];
  EXPECT_EQ(ability_subtitle(warrior[0]), "Starting attack");
  EXPECT_EQ(ability_subtitle(warrior[1]), "Kit ability 1");
  EXPECT_NEAR(rank_spacing(310, 5), 60.4f, 1e-4);
  EXPECT_NEAR(rank_spacing(310, 3), 78, 1e-4);
  EXPECT_NEAR(rank_spacing(310, 0), 78, 1e-4);
}

TEST(ClassView, Availability) {
  for (const char* ready : {"warrior", "hunter", "rogue", "priest", "mage"}) EXPECT_TRUE(class_ready_for_view(ready));
  for (const char* not_ready : {"paladin", "druid", "", "Warrior"}) EXPECT_FALSE(class_ready_for_view(not_ready));
  ClassesPage page;
  EXPECT_EQ(view_reason(page, 0), std::nullopt);
  page.hovered_ability = 7;  // a hovered index out of range is ignored
  page.chosen_ability = 6;
  EXPECT_EQ(view_reason(page, 0), std::optional<std::string>("The 3D view is not ready for this class yet."));
  page.chosen_ability = 2;
  EXPECT_EQ(shown_ability(page), 2u);
  page.hovered_ability = 4;
  EXPECT_EQ(shown_ability(page), 4u);
  page.view_blocked = "The game folder has no start plan.";
  EXPECT_EQ(view_reason(page, 0), page.view_blocked);
}

}  // namespace
}  // namespace brusk::shell
