// The Trading Post in a real window (under Xvfb): a search and a purchase
// with pointer events through SDL, the closed page's picture, and the
// program's capture runs of every tab and of the Buy, More and History
// previews. The pictures stay in BRUSK_CAPTURE_DIR when it is set.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <chrono>
#include <thread>

#include "app/tests/program_run.h"
#include "app/trading_post/page.h"
#include "app/trading_post/sample/sample_market.h"
#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "look/testing/private_display.h"
#include "look/window.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {
namespace {

namespace fs = std::filesystem;
using basics::testing::TempDir;

bool has_display() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

struct WindowPage {
  std::unique_ptr<look::UiWindow> window;
  look::LookKit kit;
  TradingPostState state = new_trading_post_state();
  PageDecision decision{true, true};
  look::Rect page{{20, 20}, {1040, 740}};

  WindowPage() {
    look::WindowOptions options;
    options.width = 1280;
    options.height = 760;
    options.vsync = false;
    auto opened = look::UiWindow::open(options);
    if (!opened) {
      ADD_FAILURE() << opened.error();
      return;
    }
    window = std::move(*opened);
    look::install_fonts(window->ctx(), window->pixels_per_point());
    kit = look::load_look_kit(window->ctx());
  }

  std::optional<look::RgbaPicture> frame(bool capture = false) {
    window->pump_events();
    return window->frame(
        [&](look::UiContext& ctx) {
          shell::ChildRegion child("page", page);
          look::Area area(ctx);
          trading_post_page(state, area, kit, decision);
        },
        capture);
  }

  const look::WidgetRecord* widget(std::string_view label) {
    for (const auto& r : window->ctx().previous_widgets())
      if (r.label == label) return &r;
    return nullptr;
  }

  // Moves the pointer and waits (with a deadline) until the window system
  // reports it there, so that a press lands where it is meant to.
  void point_at(ImVec2 at) {
    SDL_WarpMouseInWindow(window->sdl_window(), int(at.x), int(at.y));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int x = -1, y = -1;
    while (std::chrono::steady_clock::now() < until) {
      frame();
      SDL_GetMouseState(&x, &y);
      if (x == int(at.x) && y == int(at.y)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frame();
  }

  // Moves the pointer onto the widget and presses and releases the first
  // button there, with frames between, as the window system would.
  void click(std::string_view label) {
    for (int i = 0; i < 3; ++i) frame();
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    const ImVec2 at = w->rect.center();
    point_at(at);
    for (Uint8 state_ : {SDL_PRESSED, SDL_RELEASED}) {
      SDL_Event e{};
      e.type = state_ == SDL_PRESSED ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = SDL_GetWindowID(window->sdl_window());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = state_;
      e.button.x = int(at.x);
      e.button.y = int(at.y);
      SDL_PushEvent(&e);
      frame();
    }
    frame();
  }
};

std::size_t colours_of(const look::RgbaPicture& p, const look::Rect& r) {
  return testing_support::colours_in(p.pixels.data(), int(p.width), int(r.min.x), int(r.min.y), int(r.max.x),
                                     int(r.max.y));
}

TEST(TradingPostWindow, SearchBuyAndTheClosedPage) {
  if (!has_display()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The test moves the pointer: on a shared display another test's window
  // could move it back onto the page, whose hover text would then cover the
  // closed page's picture.
  look::testing::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  TempDir t;
  const fs::path out = testing_support::capture_folder(t.path);
  WindowPage w;
  ASSERT_TRUE(w.window);
  for (int i = 0; i < 4; ++i) w.frame();
  ASSERT_TRUE(w.state.market);

  // A list's saved search, then a row, then Buy now.
  w.click("Saved: fire bomb");
  ASSERT_EQ(w.state.shopping.results.size(), 1u);
  auto& sample = static_cast<SampleMarket&>(*w.state.market->market);
  const std::uint64_t purse = sample.purse;
  w.click("Fire Bomb");
  ASSERT_EQ(w.state.shopping.open_result, 0u);
  w.click("Buy now");
  EXPECT_LT(sample.purse, purse);
  EXPECT_TRUE(w.state.market->notice->starts_with("Bought Fire Bomb for ")) << *w.state.market->notice;
  auto shopping = w.frame(true);
  ASSERT_TRUE(shopping);
  ASSERT_TRUE(look::write_png_file((out / "window-shopping.png").string(), *shopping).has_value());
  EXPECT_GT(colours_of(*shopping, w.page), 40u);

  // Selling the first stack.
  w.click("Selling");
  w.click("Post");
  EXPECT_TRUE(w.state.market->notice->starts_with("Listed Emberforged Greatsword")) << *w.state.market->notice;

  // The closed page: the screen greyed under the sign, and no click goes through.
  w.decision = {false, false};
  for (int i = 0; i < 4; ++i) w.frame();
  EXPECT_FALSE(w.state.market->market->is_sample());
  w.click("Ledger");
  EXPECT_EQ(w.state.tab, kSelling);
  // The pointer leaves the page, so that no hover text covers the picture.
  w.point_at({1250, 750});
  for (int i = 0; i < 3; ++i) w.frame();
  auto closed = w.frame(true);
  ASSERT_TRUE(closed);
  ASSERT_TRUE(look::write_png_file((out / "window-closed.png").string(), *closed).has_value());
  // Dim everywhere but the sign with its red words: tints are grey, and
  // pictures keep only a dark trace of their colours.
  std::size_t red = 0;
  int brightest_outside_sign = 0;
  const auto sign = sign_size(w.page.width(), w.page.height());
  ASSERT_TRUE(sign);
  const look::Rect sign_area = look::Rect::from_center_size(w.page.center(), {sign->width * 1.1f, sign->height * 2.2f});
  for (std::uint32_t y = std::uint32_t(w.page.min.y); y < std::uint32_t(w.page.max.y); ++y)
    for (std::uint32_t x = std::uint32_t(w.page.min.x); x < std::uint32_t(w.page.max.x); ++x) {
      const std::uint8_t* p = &closed->pixels[(std::size_t(y) * closed->width + x) * 4];
      if (p[0] > 150 && p[1] < 80 && p[2] < 80) ++red;
      if (!sign_area.contains({float(x), float(y)}))
        brightest_outside_sign = std::max({brightest_outside_sign, int(p[0]), int(p[1]), int(p[2])});
    }
  EXPECT_GT(red, 200u);
  EXPECT_LT(brightest_outside_sign, 140);
}

// Each tab and each pop-up preview is drawn: the pictures are written and
// the page holds the screen's detail, not a flat fill.
TEST(TradingPostWindow, CaptureRunsOfEveryTabAndPopUp) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TempDir t;
  const fs::path out = testing_support::capture_folder(t.path);
  std::map<std::string, std::size_t> popup_colours;
  for (const char* screen : {"post:shopping", "post:selling", "post:cancelling", "post:ledger", "post:shopping:buy",
                             "post:shopping:more", "post:shopping:history"}) {
    const fs::path picture = testing_support::preview_picture(out, screen);
    const auto run = testing_support::capture_preview(BRUSK_LAUNCHER_PROGRAM, screen, picture, t.path, display);
    ASSERT_EQ(run.code, 0) << screen << run.out;
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(picture.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr) << screen;
    EXPECT_EQ(w, 1280);
    // The page: the left part of the window under the top bar.
    const std::size_t page = testing_support::colours_in(pixels, w, 40, 120, 940, 700);
    EXPECT_GT(page, 60u) << screen;
    // The pop-up previews' middle holds the pop-up's frame and contents.
    popup_colours[screen] = testing_support::colours_in(pixels, w, 300, 260, 700, 560);
    stbi_image_free(pixels);
  }
  for (const char* popup : {"post:shopping:buy", "post:shopping:more", "post:shopping:history"})
    EXPECT_NE(popup_colours[popup], popup_colours["post:shopping"]) << popup;
}

}  // namespace
}  // namespace brusk::app::trading_post
