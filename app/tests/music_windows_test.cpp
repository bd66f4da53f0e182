// Where the music windows go: the player window centred above the main
// window and clear of it, kept inside the monitor cell that holds the main
// window; and the player card at the foot of the pages when the music is
// drawn inside the main window.
#include <gtest/gtest.h>

#include <optional>

#include "app/music_windows.h"

namespace brusk::app {
namespace {

using look::Rect;

struct Placement {
  const char* what;
  std::optional<music::Point> last;
  std::optional<Rect> main;
  std::optional<ImVec2> monitor;
  music::Point expected;
};

TEST(MusicWindows, ThePlayerWindowOpensCentredAboveTheMainWindow) {
  const ImVec2 size{482, 150};
  const Placement cases[] = {
      {"room above: centred, 8 clear of the top", std::nullopt, Rect::from_min_size({320, 200}, {1280, 760}),
       ImVec2{1920, 1080}, {320 + 640 - 241, 200 - 150 - 8}},
      {"near the top of the screen: raised to the cell's top", std::nullopt,
       Rect::from_min_size({320, 60}, {1280, 760}), ImVec2{1920, 1080}, {719, 0}},
      {"on the second monitor, near its left edge: kept inside that cell", std::nullopt,
       Rect::from_min_size({1900, 300}, {300, 500}), ImVec2{1920, 1080}, {1920, 142}},
      {"wider than the cell allows: its left edge", std::nullopt, Rect::from_min_size({0, 300}, {300, 500}),
       ImVec2{400, 1080}, {0, 142}},
      {"no monitor size: only centred above", std::nullopt, Rect::from_min_size({0, 100}, {300, 500}), std::nullopt,
       {150 - 241, 100 - 158}},
      {"no main window: top middle of the monitor", std::nullopt, std::nullopt, ImVec2{1920, 1080}, {719, 8}},
      {"nothing known: the top left", std::nullopt, std::nullopt, std::nullopt, {0, 8}},
      {"where it stood before wins", music::Point{33, 44}, Rect::from_min_size({320, 200}, {1280, 760}),
       ImVec2{1920, 1080}, {33, 44}},
  };
  for (const Placement& c : cases) {
    const music::Point at = place_player_window(c.last, c.main, c.monitor, size, 8);
    EXPECT_FLOAT_EQ(at.first, c.expected.first) << c.what;
    EXPECT_FLOAT_EQ(at.second, c.expected.second) << c.what;
  }
}

TEST(MusicWindows, InsideTheMainWindowThePlayerSitsAtTheFootOfThePages) {
  const Rect page{{14, 80}, {1000, 700}};
  const ImVec2 size{482, 136};
  const Rect at = in_window_player_rect(page, size, std::nullopt);
  EXPECT_FLOAT_EQ(at.min.x, page.min.x + kInWindowMargin);
  EXPECT_FLOAT_EQ(at.max.y, page.max.y - kInWindowMargin);
  EXPECT_FLOAT_EQ(at.width(), size.x);
  // Dragged: where it was left, but never out of the pages (nor over the
  // top bar above them).
  EXPECT_FLOAT_EQ(in_window_player_rect(page, size, music::Point{300, 200}).min.y, 200);
  const Rect high = in_window_player_rect(page, size, music::Point{900, -50});
  EXPECT_FLOAT_EQ(high.min.y, page.min.y);
  EXPECT_FLOAT_EQ(high.max.x, page.max.x);
  // Pages lower than the card: its top stays on the pages.
  EXPECT_FLOAT_EQ(in_window_player_rect({{14, 80}, {400, 150}}, size, std::nullopt).min.y, 80);
}

}  // namespace
}  // namespace brusk::app
