// Meet the classes in a real window (Xvfb, software OpenGL) with its real
// clips: the wall with its idle loops and torches, a hovered card playing
// its hero clip, an opened class with its preview clip, tooltips, tabs, the
// 3D view and Escape. The test moves the pointer, so it runs on a display of
// its own. Screenshots go to <build>/shell/test-pictures/.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "look/fonts.h"
#include "look/kit.h"
#include "look/testing/private_display.h"
#include "look/window.h"
#include "shell/shell.h"
#include "shell/tests/captures.h"
#include "shell/tests/test_host.h"

namespace brusk::shell {
namespace {

class ClassesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    display = std::make_unique<look::testing::PrivateDisplay>();
    ASSERT_TRUE(display->ok()) << "Xvfb did not start";
    auto opened = testing::open_test_window();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    window = std::move(*opened);
    state = testing::window_shell_state(*window);
    host.kit = &state->look_kit;
    state->page = Page::MeetTheClasses;
  }

  std::optional<look::RgbaPicture> draw(int frames, bool capture_last) {
    std::optional<look::RgbaPicture> shot;
    for (int i = 0; i < frames; ++i) {
      window->pump_events();
      shot = window->frame(
          [&](look::UiContext& ctx) {
            look::Area area(ctx);
            whole_window(host, *state, area);
          },
          capture_last && i + 1 == frames);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return shot;
  }

  // Draws until `done` holds, at most `limit`.
  template <class F>
  bool draw_until(F done, std::chrono::seconds limit = std::chrono::seconds(6)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) draw(1, false);
    return done();
  }

  void send(SDL_Event e) {
    e.motion.windowID = SDL_GetWindowID(window->sdl_window());
    SDL_PushEvent(&e);
  }
  // The real pointer moves (the toolkit reads it while the window has the
  // focus), and the move is also queued as an event.
  void move_to(ImVec2 p) {
    SDL_WarpMouseInWindow(window->sdl_window(), int(p.x), int(p.y));
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(p.x);
    e.motion.y = int(p.y);
    send(e);
    draw(2, false);
  }
  void click_at(ImVec2 p) {
    move_to(p);
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window->sdl_window());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = int(p.x);
      e.button.y = int(p.y);
      SDL_PushEvent(&e);
      draw(1, false);
    }
    draw(1, false);
  }
  void key(SDL_Keycode code) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = SDL_GetWindowID(window->sdl_window());
      e.key.keysym.sym = code;
      e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      SDL_PushEvent(&e);
      draw(1, false);
    }
  }

  const look::WidgetRecord* widget(std::string_view label) const {
    for (const auto& r : window->ctx().previous_widgets())
      if (r.label == label) return &r;
    for (const auto& r : window->ctx().widgets())
      if (r.label == label) return &r;
    return nullptr;
  }
  ImVec2 centre_of(std::string_view label) {
    const auto* w = widget(label);
    EXPECT_NE(w, nullptr) << label;
    return w ? w->rect.center() : ImVec2{-1, -1};
  }

  static void save(const look::RgbaPicture& shot, std::string_view name) { testing::save_capture(shot, name); }
  static void expect_rich(const look::RgbaPicture& shot) { testing::expect_rich(shot); }

  std::unique_ptr<look::testing::PrivateDisplay> display;
  std::unique_ptr<look::UiWindow> window;
  std::unique_ptr<ShellState> state;
  testing::TestHost host;
};

TEST_F(ClassesWindow, WallHoverOpenTooltipsTabsViewAndEscape) {
  ClassesPage& page = state->classes;
  move_to({5, 700});  // off the cards, wherever the display's pointer is
  draw(4, false);
  // Every card's idle loop has frames on screen.
  ASSERT_TRUE(draw_until([&] {
    return std::all_of(page.idle_panels.begin(), page.idle_panels.end(),
                       [](const auto& p) { return p && p->frame_texture; });
  }));
  EXPECT_FALSE(page.hero_panel);
  auto shot = draw(2, true);
  ASSERT_TRUE(shot);
  save(*shot, "classes-wall");
  expect_rich(*shot);
  for (std::string_view name : {"Warrior", "Hunter", "Rogue", "Priest", "Mage"}) EXPECT_NE(widget(name), nullptr) << name;
  EXPECT_TRUE(page.torch_pictures.has_value());

  // Hovering a card plays its hero clip.
  move_to(centre_of("Priest"));
  ASSERT_TRUE(draw_until([&] { return page.hero_panel && page.hero_panel->frame_texture; }));
  EXPECT_EQ(page.hero_class, 3u);
  shot = draw(12, true);
  ASSERT_TRUE(shot);
  save(*shot, "classes-wall-hover");

  // A click opens the class.
  click_at(centre_of("Priest"));
  ASSERT_EQ(page.open_class, std::optional<std::size_t>(3));
  EXPECT_FALSE(page.hero_panel);
  ASSERT_TRUE(draw_until([&] { return page.ability_clip && page.ability_clip->frame_texture; }));
  shot = draw(2, true);
  ASSERT_TRUE(shot);
  save(*shot, "classes-priest");
  expect_rich(*shot);
  for (std::string_view label : {"Back", "Meet the Warrior", "Meet the Hunter", "Meet the Rogue", "Meet the Mage",
                                 "Smite", "Radiant Pulse", "Neutral", "Healing", "Shadow", "3D view", "Day", "Pause"})
    EXPECT_NE(widget(label), nullptr) << label;

  // An ability row's tooltip, and the preview following it.
  move_to(centre_of("Radiant Pulse"));
  draw(3, false);
  EXPECT_EQ(page.hovered_ability, std::optional<std::size_t>(2));
  ASSERT_TRUE(draw_until([&] { return page.clip_ability == 2u && page.ability_clip && page.ability_clip->frame_texture; }));
  shot = draw(2, true);
  ASSERT_TRUE(shot);
  save(*shot, "classes-ability-tooltip");

  // A talent tab and a talent's tooltip.
  click_at(centre_of("Shadow"));
  EXPECT_EQ(page.chosen_trees[3], 2u);
  move_to(centre_of("Soul Drink"));
  shot = draw(3, true);
  ASSERT_TRUE(shot);
  save(*shot, "classes-talent-tooltip");

  // Night, then the 3D view: the host gets the request and its answer
  // becomes the button's hover text.
  host.cast_reply = "The 3D preview is not available yet.";
  click_at(centre_of("Day"));
  EXPECT_TRUE(page.view_night);
  click_at(centre_of("3D view"));
  ASSERT_EQ(host.cast_requests.size(), 1u);
  EXPECT_EQ(host.cast_requests[0].class_id, "priest");
  EXPECT_EQ(host.cast_requests[0].light, "dark");
  EXPECT_EQ(host.cast_requests[0].ability_id, 40106u);
  EXPECT_EQ(page.view_message, host.cast_reply);
  shot = draw(30, true);
  ASSERT_TRUE(shot);
  save(*shot, "classes-view-hover");

  // The switcher, then Escape back to the wall.
  click_at(centre_of("Meet the Mage"));
  EXPECT_EQ(page.open_class, std::optional<std::size_t>(4));
  EXPECT_EQ(page.chosen_ability, 0u);
  key(SDLK_ESCAPE);
  EXPECT_FALSE(page.open_class);
  shot = draw(3, true);
  ASSERT_TRUE(shot);
  save(*shot, "classes-wall-again");
  EXPECT_NE(widget("Warrior"), nullptr);
  EXPECT_EQ(page.chosen_trees[3], 2u);  // kept across closing
  EXPECT_TRUE(page.view_night);
}

}  // namespace
}  // namespace brusk::shell
