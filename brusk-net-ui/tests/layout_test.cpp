/*
 * Checks the window layout that is read from the embedded sheet and the numbers it yields.
 * brusk_net_files lists the three embedded texts in a fixed order. brusk_net_screen reads every
 * number in field order and gives back the same values on each call. read_net_numbers takes a key
 * from the sheet first, then from the fallback, and otherwise leaves 0. The window sizing,
 * placement and split into title bar, rail, column, talk and members are traced with concrete
 * numbers.
 */
#include "brusk-net-ui/layout.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "assets/embedded.h"

namespace brusk::net_ui {
namespace {

TEST(NetLayout, FilesAreTheEmbeddedTextsInRegistrationOrder) {
  const auto files = brusk_net_files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "brusk-net.screen");
  EXPECT_EQ(files[1].name, "brusk-net.sheet");
  EXPECT_EQ(files[2].name, "stone.theme");
  for (const auto& f : files) {
    EXPECT_EQ(f.text, *assets::find_text("layout/" + f.name));
    EXPECT_TRUE(f.origin.empty());
  }
  ASSERT_NE(built_in_brusk_net(), nullptr);
  EXPECT_EQ(built_in_brusk_net()->file.element.size(), 18u);
}

TEST(NetLayout, EmbeddedSheetGivesEveryNumber) {
  const NetNumbers n = brusk_net_screen();
  // Listed in NetNumbers field order. The static_assert keeps the list and the struct the same
  // size, so the float-by-float reading below lines up.
  const float expected[] = {980, 620, 680, 420, 1600, 1100, 16, 30, 6, 64, 46, 8, 12, 40, 16, 8, 220,
                            44,  28,  24,  52,  36,   44,   4,  200, 40, 24, 30, 860, 13, 13, 11, 12};
  static_assert(sizeof(NetNumbers) == sizeof(expected));
  const float* got = reinterpret_cast<const float*>(&n);
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(got[i], expected[i]) << net_number_keys()[i];
  // The common path hands out the same copy.
  const NetNumbers again = brusk_net_screen();
  EXPECT_EQ(std::memcmp(&n, &again, sizeof n), 0);
}

TEST(NetLayout, MissingKeysFallBackThenReadZero) {
  NumberMap sheet{{"default-w", 700}, {"pip", 3}};
  NumberMap fallback{{"default-w", 980}, {"portrait", 30}};
  // default-w comes from the sheet, portrait from the fallback, and heading_size from neither, so
  // it reads 0; without a fallback, portrait also reads 0.
  const NetNumbers n = read_net_numbers(sheet, &fallback);
  EXPECT_EQ(n.default_w, 700);
  EXPECT_EQ(n.pip, 3);
  EXPECT_EQ(n.portrait, 30);
  EXPECT_EQ(n.heading_size, 0);
  EXPECT_EQ(read_net_numbers(sheet, nullptr).portrait, 0);
}

TEST(NetLayout, WindowSizeClamp) {
  struct Case {
    float w, h, want_w, want_h;
  } cases[] = {{500, 300, 680, 420}, {2000, 1500, 1600, 1100}, {900, 700, 900, 700}, {680, 420, 680, 420}};
  for (const auto& c : cases) {
    const auto [w, h] = brusk_net_window_size(c.w, c.h);
    EXPECT_EQ(w, c.want_w);
    EXPECT_EQ(h, c.want_h);
  }
  NetNumbers pinned = brusk_net_screen();
  pinned.min_w = 900;
  pinned.max_w = 800;
  // If the minimum exceeds the maximum, or the maximum is NaN, the minimum wins, while a NaN width
  // passed in comes back as NaN.
  for (float w : {100.0f, 850.0f, 5000.0f}) EXPECT_EQ(clamp_window_size(pinned, w, 500).first, 900);
  pinned.max_w = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(clamp_window_size(pinned, 5000, 500).first, 900);
  EXPECT_TRUE(std::isnan(brusk_net_window_size(std::nanf(""), 500).first));
}

TEST(NetLayout, WindowSolvesIntoFourParts) {
  const NetRect win{10, 20, 980, 620};
  const WindowRects r = window_rects(win, false, false);
  // The title bar is inset 16 on each side: 10 + 16 = 26 and 980 - 32 = 948. The talk width is
  // what is left after the rail, the column, the members and three gaps of 6.
  EXPECT_EQ(r.title_bar, (NetRect{26, 36, 948, 30}));
  EXPECT_FLOAT_EQ(r.rail.x, 26);
  EXPECT_FLOAT_EQ(r.rail.width, 64);
  EXPECT_FLOAT_EQ(r.column.x, 26 + 64 + 6);
  EXPECT_FLOAT_EQ(r.column.width, 220);
  EXPECT_FLOAT_EQ(r.members.width, 200);
  EXPECT_FLOAT_EQ(r.talk.width, 948 - 64 - 220 - 200 - 18);
  EXPECT_FLOAT_EQ(r.members.right(), win.right() - 16);
  // Inside the column and the talk the lists take what the heads and feet leave.
  EXPECT_FLOAT_EQ(r.column_head.height, 44);
  EXPECT_FLOAT_EQ(r.me.height, 52);
  EXPECT_FLOAT_EQ(r.column_list.height, r.column.height - 44 - 52);
  EXPECT_FLOAT_EQ(r.composer.height, 44);
  EXPECT_FLOAT_EQ(r.lines.height, r.talk.height - 36 - 44);
  EXPECT_FLOAT_EQ(r.bell.width, 46);
  EXPECT_FLOAT_EQ(r.bell.height, 32);
  EXPECT_FLOAT_EQ(r.rail_list.height, r.rail.height - 40);

  const WindowRects hidden = window_rects(win, true, true);
  EXPECT_EQ(hidden.members, NetRect{});
  EXPECT_EQ(hidden.composer, NetRect{});
  // Hiding the members gives the talk their 200 plus one gap of 6, and hiding the composer gives
  // the lines its 44.
  EXPECT_FLOAT_EQ(hidden.talk.width, r.talk.width + 200 + 6);
  EXPECT_FLOAT_EQ(hidden.lines.height, r.lines.height + 44);
}

TEST(NetLayout, WindowOpensCentredAndStaysReachable) {
  const NetNumbers n = brusk_net_screen();
  // Centred: (1280 - 980) / 2 = 150 and (800 - 620) / 2 = 90. A screen smaller than the window
  // gets the whole screen.
  EXPECT_EQ(first_window_rect(n, {0, 0, 1280, 800}), (NetRect{150, 90, 980, 620}));
  EXPECT_EQ(first_window_rect(n, {0, 0, 800, 500}), (NetRect{0, 0, 800, 500}));

  const NetRect screen{0, 0, 1280, 800};
  // Dragged far off to the right and below: 40 points of the strip stay.
  NetRect r = settle_window_rect({5000, 5000, 980, 620}, screen);
  EXPECT_FLOAT_EQ(r.x, 1280 - 40);
  EXPECT_FLOAT_EQ(r.y, 800 - 40);
  r = settle_window_rect({-5000, -300, 980, 620}, screen);
  EXPECT_FLOAT_EQ(r.right(), 40);
  EXPECT_FLOAT_EQ(r.y, 0);
  // Too small for the sheet: widened; too large for the screen: shrunk.
  r = settle_window_rect({100, 100, 300, 200}, screen);
  EXPECT_EQ(r, (NetRect{100, 100, 680, 420}));
  // A window too large for the screen is cut to the screen, even below the sheet's minimum.
  r = settle_window_rect({0, 0, 1500, 1000}, {0, 0, 1024, 700});
  EXPECT_EQ(r, (NetRect{0, 0, 1024, 700}));
}

}  // namespace
}  // namespace brusk::net_ui
