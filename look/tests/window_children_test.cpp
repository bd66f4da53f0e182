// Further windows beside a window: each with a toolkit context of its own,
// drawing with the opener's OpenGL context, glyphs and textures; the opener
// reads the display's events, hands each window's input to its own context
// only, and draws a further window only when it has something new to show.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <memory>
#include <string>

#include "look/window.h"
#include "look/x11.h"

// The X headers last: their macros clash with names above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

TEST_F(WindowChildren, ItDrawsWithTheOpenersGlyphsAndTextures) {
  open_child();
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
  // The texture lives in the opener's store.
  EXPECT_EQ(main->ctx().textures().live_count(), before + 1);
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

// A press and a move before the next frame (a quick drag on a slow frame):
// the frame that sees the press sees it where the button went down, on the
// small grip that was pressed, in the further windows as in the opener.
TEST_F(WindowChildren, AFrameSeesAPressWhereItWentDownThoughThePointerMovedOn) {
  open_child();
  for (UiWindow* w : {main.get(), child.get()}) {
    SCOPED_TRACE(w == main.get() ? "the opener" : "a further window");
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = SDL_GetWindowID(w->sdl_window());
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.clicks = 1;
    down.button.x = 20;
    down.button.y = 22;
    SDL_PushEvent(&down);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = down.button.windowID;
    move.motion.x = 120;
    move.motion.y = 70;
    SDL_PushEvent(&move);
    ImVec2 pressed_at{-1, -1}, seen_at{-1, -1};
    bool pressed = false;
    const auto look = [&](UiContext&) {
      pressed = ImGui::IsMouseClicked(0);
      pressed_at = ImGui::GetIO().MouseClickedPos[0];
      seen_at = ImGui::GetIO().MousePos;
    };
    const auto one_frame = [&] {
      if (w == main.get()) main->frame(look);
      else main->frame([&](UiContext&) { child->frame(look); });
    };
    one_frame();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(pressed_at.x, 20);
    EXPECT_EQ(pressed_at.y, 22);
    EXPECT_EQ(seen_at.x, 20);
    EXPECT_EQ(seen_at.y, 22);
    // Let go, for the next window.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    up.button.x = 120;
    up.button.y = 70;
    SDL_PushEvent(&up);
    one_frame();
  }
}

// A quick click and a move before the next frame (a slow frame): the frame
// that sees the press sees it where the button went down, the frame that
// sees it let go sees that where it came up, and the frame after has the
// pointer where it is now (or, outside the window, nowhere). A button there
// is clicked.
TEST_F(WindowChildren, AFrameSeesAReleaseWhereItCameUpThoughThePointerMovedOn) {
  open_child();
  for (UiWindow* w : {main.get(), child.get()}) {
    SCOPED_TRACE(w == main.get() ? "the opener" : "a further window");
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = SDL_GetWindowID(w->sdl_window());
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.clicks = 1;
    down.button.x = 20;
    down.button.y = 22;
    SDL_PushEvent(&down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    SDL_PushEvent(&up);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = down.button.windowID;
    move.motion.x = 120;
    move.motion.y = 70;
    SDL_PushEvent(&move);
    bool clicked = false, released = false;
    ImVec2 seen_at{-1, -1};
    const auto look = [&](UiContext&) {
      ImGui::SetCursorScreenPos({10, 12});
      clicked = ImGui::InvisibleButton("grip", {20, 20}) || clicked;
      released = ImGui::IsMouseReleased(0);
      seen_at = ImGui::GetIO().MousePos;
    };
    const auto one_frame = [&] {
      if (w == main.get()) main->frame(look);
      else main->frame([&](UiContext&) { child->frame(look); });
    };
    one_frame();
    EXPECT_FALSE(clicked);
    EXPECT_EQ(seen_at.x, 20);
    one_frame();
    EXPECT_TRUE(released);
    EXPECT_EQ(seen_at.x, 20);
    EXPECT_EQ(seen_at.y, 22);
    // (A further window here is not the one the display's pointer is in,
    // so its toolkit hovers nothing: the opener's button tells the click.)
    if (w == main.get()) {
      EXPECT_TRUE(clicked);
    }
    one_frame();
    EXPECT_FALSE(seen_at.x == 20 && seen_at.y == 22) << "the release's place outlived its frame";
  }
}

// Keys that wait for the next frame (those after an editing key) keep a
// click after them waiting too: the click comes in the frame that takes the
// last letter, so it acts on the whole of what was typed.
TEST_F(WindowChildren, AClickWaitsBehindKeysHeldForTheNextFrame) {
  const Uint32 id = SDL_GetWindowID(main->sdl_window());
  const auto key = [&](Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
  };
  const auto typed = [&](const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
  };
  // A letter, an editing key (its press makes the keys after it wait), a
  // letter.
  key(SDL_KEYDOWN, SDLK_a);
  typed("a");
  key(SDL_KEYUP, SDLK_a);
  key(SDL_KEYDOWN, SDLK_LEFT);
  key(SDL_KEYUP, SDLK_LEFT);
  key(SDL_KEYDOWN, SDLK_b);
  typed("b");
  key(SDL_KEYUP, SDLK_b);
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.windowID = id;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.state = SDL_PRESSED;
  down.button.clicks = 1;
  down.button.x = 20;
  down.button.y = 22;
  SDL_PushEvent(&down);
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  up.button.state = SDL_RELEASED;
  SDL_PushEvent(&up);
  std::string text;
  std::vector<std::string> text_at_press;
  for (int frame = 0; frame < 4; ++frame) {
    main->frame([&](UiContext&) {
      for (ImWchar c : ImGui::GetIO().InputQueueCharacters) text += char(c);
      if (ImGui::IsMouseClicked(0)) text_at_press.push_back(text);

    });
  }
  EXPECT_EQ(text, "ab");
  ASSERT_EQ(text_at_press.size(), 1u);
  EXPECT_EQ(text_at_press[0], "ab") << "the click came before the second letter";
}

TEST_F(WindowChildren, AFurtherWindowIsDrawnOnlyWhenItHasSomethingNewToShow) {
  using namespace std::chrono_literals;
  open_child();
  const auto both = [&](bool draw_child) {
    main->frame([&](UiContext&) {
      if (draw_child) child->frame([](UiContext&) {});
    });
  };
  // Frames until nothing is waiting (a bounded number: an endless stream
  // of frames is a fault).
  const auto settle = [&] {
    int frames = 0;
    while (main->wait_for_frame(50ms) && ++frames < 20) both(child->wants_frame());
    EXPECT_LT(frames, 20);
  };
  // Its first frame is owed.
  EXPECT_TRUE(child->wants_frame());
  both(true);
  EXPECT_FALSE(child->wants_frame());
  // Settle the opener: nothing of its own is due, no input is waiting.
  settle();
  EXPECT_FALSE(child->wants_frame());

  // Its own timer wakes the opener's loop, whose frame then runs for the
  // further window alone: the opener's picture is not drawn again.
  child->ctx().request_repaint_after(120ms);
  EXPECT_FALSE(child->wants_frame());
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(main->wait_for_frame(2s));
  // (at most an ambient period early: it would join the opener's frame)
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 86ms);
  EXPECT_TRUE(child->wants_frame());
  const auto shown = main->frames_shown(), child_shown = child->frames_shown();
  both(true);
  EXPECT_EQ(main->frames_shown(), shown);
  EXPECT_EQ(child->frames_shown(), child_shown + 1);
  EXPECT_FALSE(child->wants_frame());
  EXPECT_FALSE(main->wait_for_frame(100ms));

  // Input in it wakes the loop too, and the opener is drawn with it (what
  // was clicked there may change what the opener shows).
  push_click(child->sdl_window(), 10, 10);
  ASSERT_TRUE(main->wait_for_frame(2s));
  EXPECT_TRUE(child->wants_frame());
  both(true);
  EXPECT_EQ(main->frames_shown(), shown + 1);

  // Hidden, it wants nothing for its timer.
  settle();
  SDL_HideWindow(child->sdl_window());
  settle();
  child->ctx().request_repaint();
  EXPECT_FALSE(child->wants_frame());
  EXPECT_FALSE(main->wait_for_frame(100ms));
}

// Stands in for a compositing manager on the test display: a client that
// owns the screen's _NET_WM_CM_Sn selection, as a running one does.
class CompositingManager {
 public:
  CompositingManager() : d_(XOpenDisplay(nullptr)) {
    if (!d_) return;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d_));
    owner_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d_, XInternAtom(d_, name.c_str(), False), owner_, CurrentTime);
    XSync(d_, False);
  }
  ~CompositingManager() {
    if (!d_) return;
    XDestroyWindow(d_, owner_);
    XCloseDisplay(d_);
  }
  Display* display() const { return d_; }

 private:
  Display* d_;
  Window owner_ = 0;
};

TEST_F(WindowChildren, UnderACompositingManagerASeeThroughWindowLetsTheDesktopShow) {
  ChildWindowOptions o;
  o.borderless = true;
  o.see_through = true;
  // Without one (the test display has none) there is nothing to see through to.
  open_child(o);
  EXPECT_FALSE(child->see_through());
  EXPECT_FALSE(x_window_has_alpha(child->sdl_window()));
  child.reset();

  CompositingManager manager;
  ASSERT_NE(manager.display(), nullptr);
  ASSERT_TRUE(x_compositing_manager(main->sdl_window()));
  if (!x_alpha_visual(main->sdl_window())) GTEST_SKIP() << "the test display has no 32-bit visual";
  open_child(o);
  // On the visual with alpha where the shared context can draw into it; on
  // the ordinary one (opaque) where it cannot. It draws either way.
  EXPECT_EQ(child->see_through(), x_window_has_alpha(child->sdl_window()));
  main->frame([&](UiContext&) { child->frame([](UiContext&) { ImGui::Text("see-through"); }); });
  EXPECT_EQ(child->frames_shown(), 1u);

  // The blur behind it is asked for over the whole window: the property
  // with no rectangles.
  ASSERT_TRUE(x_ask_blur_behind(child->sdl_window()));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(child->sdl_window(), &info));
  Atom type = 0;
  int format = 0;
  unsigned long n = 99, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(manager.display(), info.info.x11.window,
                               XInternAtom(manager.display(), "_KDE_NET_WM_BLUR_BEHIND_REGION", False), 0, 16, False,
                               XA_CARDINAL, &type, &format, &n, &after, &data),
            Success);
  EXPECT_EQ(type, XA_CARDINAL);
  EXPECT_EQ(n, 0u);
  if (data) XFree(data);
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
