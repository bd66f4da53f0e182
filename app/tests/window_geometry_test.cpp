/*
 * Checks how the starting window is sized and placed from a display's work area and DPI, how the
 * window plan chooses between that geometry, command-line position and size, and centring, and
 * that the embedded launcher icon decodes as a round 128 by 128 picture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/main_window.h"

using namespace brusk::app;

namespace {

TEST(WindowGeometry, FromTheWorkArea) {
  struct Case {
    WorkArea area;
    float w, h, min_w, min_h, x, y, s;
  };
  // In the third case the height sets the scale: 728 / 760 = 0.9578947, so the width is 1280 ×
  // 0.958 ≈ 1226.1 and x = (1366 − 1226.1) / 2 ≈ 69.95. The second case expects the first case's
  // 320 and 160 plus its origin of 200, 100 halved at 192 DPI.
  const Case cases[] = {
      // 3840 x 2160 at 192 DPI is 1920 x 1080 points: full size, centred.
      {{0, 0, 3840, 2160, 192}, 1280, 760, 1100, 680, 320, 160, 1.0f},
      {{200, 100, 4040, 2260, 192}, 1280, 760, 1100, 680, 420, 210, 1.0f},
      {{0, 0, 1366, 728, 96}, 1226.1053f, 728, 1053.6842f, 651.3684f, 69.947f, 0, 0.9578947f},
      // Limited to half size; the overhang counts as 0.
      {{0, 0, 600, 400, 96}, 640, 380, 550, 340, 0, 10, 0.5f},
  };
  for (const auto& c : cases) {
    const StartGeometry g = geometry_from_work_area(c.area);
    ASSERT_TRUE(g.computed);
    EXPECT_NEAR(g.width, c.w, 0.01);
    EXPECT_NEAR(g.height, c.h, 0.01);
    EXPECT_NEAR(g.min_width, c.min_w, 0.01);
    EXPECT_NEAR(g.min_height, c.min_h, 0.01);
    EXPECT_NEAR(g.x, c.x, 0.01);
    EXPECT_NEAR(g.y, c.y, 0.01);
    EXPECT_NEAR(g.scale, c.s, 0.0001);
  }
  // A work area of zero width yields no computed geometry.
  EXPECT_FALSE(geometry_from_work_area({0, 0, 0, 1080, 96}).computed);
}

// A display that reports no DPI (a virtual display, many virtual machines)
// counts as 96 DPI: the window still fits inside its work area.
TEST(WindowGeometry, UnknownDpiCountsAsTheReference) {
  // Zero, negative and NaN DPI must each give the numbers of the 96 DPI case above, and the plan
  // must keep the window inside the area rather than centre it.
  for (float dpi : {0.0f, -1.0f, std::nanf("")}) {
    const WorkArea area{0, 0, 1366, 728, dpi};
    const StartGeometry g = geometry_from_work_area(area);
    ASSERT_TRUE(g.computed) << dpi;
    EXPECT_NEAR(g.width, 1226.1053f, 0.01) << dpi;
    EXPECT_NEAR(g.height, 728, 0.01) << dpi;
    EXPECT_NEAR(g.y, 0, 0.01) << dpi;
    const WindowPlan p = plan_window(LaunchOptions{}, area);
    EXPECT_FALSE(p.centred) << dpi;
    EXPECT_GE(p.x, 0) << dpi;
    EXPECT_GE(p.y, 0) << dpi;
    EXPECT_LE(p.x + p.width, 1366.01f) << dpi;
    EXPECT_LE(p.y + p.height, 728.01f) << dpi;
  }
}

TEST(WindowGeometry, ScreenshotRunsTakeTheCommandLine) {
  LaunchOptions o;
  o.screenshot = "out.png";
  o.position = std::pair{10.0f, 20.0f};
  o.size = std::pair{800.0f, 600.0f};
  const WorkArea area{0, 0, 600, 400, 96};
  WindowPlan p = plan_window(o, area);
  EXPECT_FALSE(p.centred);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.min_width, 1100);
  EXPECT_EQ(p.min_height, 680);
  // With a screenshot path plus position and size, the plan takes them as given, keeps the
  // unscaled minimums of 1100 by 680 and computes no geometry.
  EXPECT_FALSE(p.geometry.computed);
  o.position.reset();
  EXPECT_TRUE(plan_window(o, area).centred);

  // Without a screenshot "-at" and "-size" change nothing.
  o.screenshot.reset();
  o.position = std::pair{10.0f, 20.0f};
  p = plan_window(o, area);
  // These are the half-size case's numbers: 640 wide, x held at 0 and y = (400 − 380) / 2 = 10.
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 10);
  EXPECT_TRUE(p.geometry.computed);
  // With no work area at all, the plan centres a full 1280 by 760 window.
  p = plan_window(o, std::nullopt);
  EXPECT_TRUE(p.centred);
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 760);
}

}  // namespace

#include <stb_image.h>

#include "assets/embedded.h"

namespace {

TEST(WindowIcon, EmbeddedPictureDecodes) {
  auto bytes = brusk::assets::find("icon/launcher-icon.png");
  ASSERT_TRUE(bytes.has_value());
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  // Round: the corners are clear, the middle is opaque.
  EXPECT_EQ(pixels[3], 0);
  // Four channels are requested, so each pixel is four bytes and byte 3 is its alpha. pixels[3] is
  // the top-left corner's alpha, and (64 × 128 + 64) × 4 + 3 is the alpha of the pixel at row 64,
  // column 64.
  EXPECT_EQ(pixels[(64 * 128 + 64) * 4 + 3], 255);
  stbi_image_free(pixels);
}

}  // namespace
