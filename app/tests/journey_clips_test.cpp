// The living pictures of Home and of the classes' wall in the real launcher
// window: they play (the Welcome panel's picture changes), and the clips are
// read by our own MP4 reader, so FFmpeg's demuxer and the libraries only it
// brings (TLS, tracker music, ...) are never loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/tests/journey.h"
#include "look/picture.h"

namespace brusk::app::journey {
namespace {

using namespace std::chrono_literals;

std::string maps_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  return {std::istreambuf_iterator<char>(in), {}};
}

look::RgbaPicture picture_of(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto picture = look::decode_png_rgba(bytes);
  if (!picture) throw std::runtime_error("unreadable screenshot " + png.string());
  return std::move(*picture);
}

// How many pixels of the rectangle differ between two screenshots.
std::size_t changed_pixels(const look::RgbaPicture& a, const look::RgbaPicture& b, int x0, int y0, int w, int h) {
  std::size_t n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      if (x < 0 || y < 0 || std::uint32_t(x) >= a.width || std::uint32_t(y) >= a.height) continue;
      const std::size_t i = (std::size_t(y) * a.width + std::size_t(x)) * 4;
      if (a.pixels.at(i) != b.pixels.at(i) || a.pixels.at(i + 1) != b.pixels.at(i + 1) ||
          a.pixels.at(i + 2) != b.pixels.at(i + 2))
        ++n;
    }
  return n;
}

// How many pixels of a window-relative rectangle change between two
// screenshots 0.7 s apart, kept under `name` and `name`-later.
std::size_t moved_pixels(Journey& j, const std::string& name, int x, int y, int w, int h) {
  const Frame f = j.frame();
  const auto first = picture_of(j.screenshot(name));
  std::this_thread::sleep_for(700ms);
  const auto later = picture_of(j.screenshot(name + "-later"));
  EXPECT_EQ(first.width, later.width);
  if (first.width != later.width || first.height != later.height) return 0;
  return changed_pixels(first, later, f.window_x + x, f.window_y + y, w, h);
}

TEST(JourneyClips, HomeAndTheClassesPlayWithoutFFmpegsDemuxer) {
  Journey j({.args = {"-preview", "home:signed-in", "-size", "1280x760"}});
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 0 && f.find("Trading Post"); }));
  // The decoder is loaded when the first clip plays.
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return maps_of(j.pid()).find("libavcodec.so") != std::string::npos; },
                           30s));
  std::this_thread::sleep_for(1500ms);
  // The Welcome panel (the window's upper left, under the top bar) moves.
  EXPECT_GT(moved_pixels(j, "home", 60, 130, 800, 200), 500u);

  // The classes' wall: a card's own clip in each.
  j.click("Meet the classes");
  ASSERT_TRUE(j.wait_until([](const Frame& fr) { return fr.page == 5 && fr.find("Warrior") && fr.find("Mage"); }))
      << j.frame().labels();
  std::this_thread::sleep_for(3000ms);
  // The figure on the first card (the Warrior's) moves.
  EXPECT_GT(moved_pixels(j, "classes", 70, 430, 100, 180), 500u);

  const std::string maps = maps_of(j.pid());
  EXPECT_NE(maps.find("libavcodec.so"), std::string::npos);
  for (const char* library : {"libavformat", "libgnutls", "libopenmpt", "libsrt", "libssh"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

}  // namespace
}  // namespace brusk::app::journey
