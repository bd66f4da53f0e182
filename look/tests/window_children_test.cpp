// Further windows beside a window: each with a toolkit context of its own,
// drawing with the opener's OpenGL context, glyphs, textures and repaint
// signal; the opener reads the display's events and hands each window's
// input to its own context only.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <memory>

#include "look/window.h"

namespace brusk::look {
namespace {

class WindowChildren : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOptions o;
    o.title = "opener";
    o.width = 320;
    o.height = 200;
    o.vsync = false;
    auto opened = UiWindow::open(o);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    main = std::move(*opened);
    main->frame([](UiContext&) {});
  }
  void TearDown() override {
    child.reset();
    main.reset();
  }
  void open_child(ChildWindowOptions o = {}) {
    if (o.title.empty()) o.title = "further";
    o.width = 160;
    o.height = 90;
    main->frame([&](UiContext&) {
      auto opened = main->open_child(o);
      ASSERT_TRUE(opened.has_value()) << opened.error();
      child = std::move(*opened);
    });
    ASSERT_TRUE(child);
  }
  static void push_click(SDL_Window* window, int x, int y) {
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    }
  }
  static void push_key(SDL_Window* window, SDL_Scancode code) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = SDL_GetWindowID(window);
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = code;
      e.key.keysym.sym = SDL_GetKeyFromScancode(code);
      SDL_PushEvent(&e);
    }
  }

  std::unique_ptr<UiWindow> main, child;
};

TEST_F(WindowChildren, AFurtherWindowIsAWindowOfItsOwnThatTheOpenerKeepsTrackOf) {
  ChildWindowOptions o;
  o.title = "Kalum Brusk Thandrels: music";
  o.borderless = true;
  open_child(o);
  EXPECT_STREQ(SDL_GetWindowTitle(child->sdl_window()), "Kalum Brusk Thandrels: music");
  EXPECT_NE(SDL_GetWindowID(child->sdl_window()), SDL_GetWindowID(main->sdl_window()));
  const Uint32 flags = SDL_GetWindowFlags(child->sdl_window());
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(flags & SDL_WINDOW_SKIP_TASKBAR);
  EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_NE(child->ctx().imgui(), main->ctx().imgui());
  ASSERT_EQ(main->children().size(), 1u);
  EXPECT_EQ(main->children()[0], child.get());
  // Without a compositing manager on the test display it is opaque.
  EXPECT_FALSE(child->see_through());
  child.reset();
  EXPECT_TRUE(main->children().empty());
  // The opener draws on after the further window went.
  main->frame([](UiContext& ctx) { ImGui::Text("still here %d", int(ctx.frame_number())); });
}

TEST_F(WindowChildren, ItDrawsWithTheOpenersGlyphsTexturesAndRepaintSignal) {
  open_child();
  EXPECT_EQ(child->ctx().repaint_handle(), main->ctx().repaint_handle());
  const std::size_t before = main->ctx().textures().live_count();
  Texture made;
  ImGuiContext* current_after = nullptr;
  main->frame([&](UiContext& ctx) {
    child->frame([&](UiContext& inner) {
      EXPECT_EQ(ImGui::GetCurrentContext(), inner.imgui());
      ColorImage white;
      white.width = white.height = 2;
      white.pixels.assign(4, Color32::rgb(255, 255, 255));
      made = inner.textures().upload("child-made", white, kLinearPlain);
      ImGui::Text("drawn in the further window");
      inner.request_repaint_after(std::chrono::milliseconds(250));
    });
    current_after = ImGui::GetCurrentContext();
    EXPECT_EQ(current_after, ctx.imgui());
  });
  EXPECT_EQ(current_after, main->ctx().imgui());
  // The texture lives in the opener's store, and the request in its signal.
  EXPECT_EQ(main->ctx().textures().live_count(), before + 1);
  ASSERT_TRUE(main->ctx().repaint_handle()->due().has_value());
  ImGui::SetCurrentContext(child->ctx().imgui());
  ImFontAtlas* child_atlas = ImGui::GetIO().Fonts;
  ImGui::SetCurrentContext(main->ctx().imgui());
  EXPECT_EQ(child_atlas, ImGui::GetIO().Fonts);
  EXPECT_EQ(child->frames_drawn(), 1u);
}

TEST_F(WindowChildren, EachWindowsInputGoesToItsOwnContext) {
  open_child();
  // A click and Escape in the further window.
  push_click(child->sdl_window(), 20, 20);
  push_key(child->sdl_window(), SDL_SCANCODE_ESCAPE);
  bool main_clicked = true, main_escape = true, child_clicked = false, child_escape = false;
  main->frame([&](UiContext&) {
    main_clicked = ImGui::IsMouseClicked(0);
    main_escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    child->frame([&](UiContext&) {
      child_clicked = ImGui::IsMouseClicked(0);
      child_escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    });
  });
  EXPECT_FALSE(main_clicked);
  EXPECT_FALSE(main_escape);
  EXPECT_TRUE(child_clicked);
  EXPECT_TRUE(child_escape);

  // And a click in the opener reaches the opener alone.
  push_click(main->sdl_window(), 30, 30);
  main->frame([&](UiContext&) {
    main_clicked = ImGui::IsMouseClicked(0);
    child->frame([&](UiContext&) { child_clicked = ImGui::IsMouseClicked(0); });
  });
  EXPECT_TRUE(main_clicked);
  EXPECT_FALSE(child_clicked);
}

TEST_F(WindowChildren, TheSystemsCloseOfAFurtherWindowIsItsOwn) {
  open_child();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(child->sdl_window());
  SDL_PushEvent(&e);
  main->frame([&](UiContext&) { child->frame([](UiContext&) {}); });
  EXPECT_TRUE(child->close_requested());
  EXPECT_FALSE(main->close_requested());
  child->clear_close_request();
  EXPECT_FALSE(child->close_requested());
}

}  // namespace
}  // namespace brusk::look
