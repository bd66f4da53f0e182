// The living pictures of Home and of the classes' wall in the real launcher
// window: they play (the Welcome panel's picture changes), and the clips are
// read by our own MP4 reader, so FFmpeg's demuxer and the libraries only it
// brings (TLS, tracker music, ...) are never loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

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

// Whether a window-relative rectangle keeps moving: screenshots ("name",
// "name-1", ...) until three in a row each differ from the one before in
// more than 500 pixels (a clip that plays, not a picture that came in or
// faded in once); false at the deadline.
bool keeps_moving(Journey& j, const std::string& name, int x, int y, int w, int h,
                  std::chrono::milliseconds limit = 30s) {
  const Frame f = j.frame();
  auto last = picture_of(j.screenshot(name));
  int in_a_row = 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (int n = 1; std::chrono::steady_clock::now() < end; ++n) {
    const auto now = picture_of(j.screenshot(name + "-" + std::to_string(n)));
    if (now.width != last.width || now.height != last.height) return false;
    const std::size_t changed = changed_pixels(last, now, f.window_x + x, f.window_y + y, w, h);
    in_a_row = changed > 500 ? in_a_row + 1 : 0;
    if (in_a_row == 3) return true;
    last = std::move(now);
  }
  return false;
}

TEST(JourneyClips, HomeAndTheClassesPlayWithoutFFmpegsDemuxer) {
  Journey j({.args = {"-preview", "home:signed-in", "-size", "1280x760"}});
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 0 && f.find("Trading Post"); }));
  // The decoder is loaded when the first clip plays.
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return maps_of(j.pid()).find("libavcodec.so") != std::string::npos; },
                           30s));
  // The Welcome panel (the window's upper left, under the top bar) moves.
  EXPECT_TRUE(keeps_moving(j, "home", 60, 130, 800, 200));

  // The classes' wall: a card's own clip in each.
  j.click("Meet the classes");
  ASSERT_TRUE(j.wait_until([](const Frame& fr) { return fr.page == 5 && fr.find("Warrior") && fr.find("Mage"); }))
      << j.frame().labels();
  // The figure on the first card (the Warrior's) moves.
  EXPECT_TRUE(keeps_moving(j, "classes", 70, 430, 100, 180));

  const std::string maps = maps_of(j.pid());
  EXPECT_NE(maps.find("libavcodec.so"), std::string::npos);
  for (const char* library : {"libavformat", "libgnutls", "libopenmpt", "libsrt", "libssh"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

}  // namespace
}  // namespace brusk::app::journey
