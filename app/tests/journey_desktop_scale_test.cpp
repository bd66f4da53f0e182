// The main window opens at the desktop's own scale: a display whose X
// resources say Xft.dpi 120 (a desktop at 125 %) gets a window a quarter
// larger than one whose resources say nothing. Screenshots go to
// <build>/journeys/.
#include <gtest/gtest.h>

#include <cmath>

#include "app/tests/journey.h"

namespace brusk::app::journey {
namespace {

TEST(JourneyDesktopScale, TheWindowOpensAtTheDesktopsOwnScale) {
  auto service = start_account_service();
  ASSERT_TRUE(service->running());
  struct Case {
    const char* name;
    std::string resources;
    int width, height;  // the window's inside, pixels
    float zoom;
  };
  // A screen large enough that the design size fits at either scale.
  const Case cases[] = {
      {"no-resources", "", 1280, 760, 1.0f},
      {"xft-dpi-120", "Xcursor.size:\t24\nXft.dpi:\t120\nXft.hinting:\t1\n", 1600, 950, 1.25f},
  };
  for (const Case& c : cases) {
    Options o = signed_out_against(*service);
    o.screen_width = 2560;
    o.screen_height = 1600;
    o.x_resources = c.resources;
    o.shots_folder = c.name;
    Journey j(o);
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; }, 30s)) << c.name;
    const Frame f = j.frame();
    EXPECT_EQ(f.window_w, c.width) << c.name;
    EXPECT_EQ(f.window_h, c.height) << c.name;
    EXPECT_NEAR(f.zoom, c.zoom, 0.01) << c.name;
    j.screenshot("sign-in");
  }
}

}  // namespace
}  // namespace brusk::app::journey
