// The launcher on a small screen whose display reports no DPI (as virtual
// displays and many virtual machines do, and as the test display does): the
// window still opens wholly inside the screen, its title bar reachable.
#include <gtest/gtest.h>

#include "app/tests/journey.h"

namespace brusk::app::journey {
namespace {

TEST(JourneySmallScreen, TheWindowFitsAScreenWithoutADpi) {
  Options o;
  o.screen_width = 1366;
  o.screen_height = 728;
  Journey j(o);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4 && f.window_w > 0 && f.window_h > 0; }))
      << j.frame().labels();
  const Frame f = j.frame();
  j.screenshot("sign-in");
  EXPECT_GE(f.window_x, 0);
  EXPECT_GE(f.window_y, 0);
  EXPECT_LE(f.window_x + f.window_w, 1366);
  EXPECT_LE(f.window_y + f.window_h, 728);
  // The design's shape, scaled down to the screen's height.
  EXPECT_NEAR(f.window_h, 728, 2);
  EXPECT_NEAR(f.window_w, 1226, 2);
}

}  // namespace
}  // namespace brusk::app::journey
