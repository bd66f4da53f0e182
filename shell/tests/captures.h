#pragma once
// The window tests' screenshots: kept in the build folder for a person to
// look at (<build>/shell/test-pictures/), and checked for not being blank.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "brusk-basics/testing/pictures.h"
#include "look/window.h"
#include "shell/tests/shell_window.h"

namespace brusk::shell::testing {

inline void save_capture(const look::RgbaPicture& shot, std::string_view name) {
  const auto path = basics::testing::picture_folder() / (std::string(name) + ".png");
  ASSERT_TRUE(look::write_png_file(path.string(), shot).has_value());
  std::printf("capture: %s\n", path.c_str());
}

// A picture with many colours and some gold or parchment.
inline void expect_rich(const look::RgbaPicture& shot) {
  std::set<std::uint32_t> colours;
  std::size_t bright = 0;
  for (std::size_t i = 0; i < shot.pixels.size(); i += 4) {
    const auto* px = &shot.pixels[i];
    colours.insert(std::uint32_t(px[0] >> 3) << 10 | std::uint32_t(px[1] >> 3) << 5 | (px[2] >> 3));
    if (px[0] > 180 && px[1] > 140) ++bright;
  }
  EXPECT_GT(colours.size(), 400u);
  EXPECT_GT(bright, 1500u);
}

}  // namespace brusk::shell::testing
