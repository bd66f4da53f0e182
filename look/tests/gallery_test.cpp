// The kit gallery in a real window (Xvfb, software OpenGL): every painter
// and widget draws, and the screenshot shows more than a background.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include <imgui.h>

#include "brusk-basics/testing/pictures.h"
#include "look/fonts.h"
#include "look/gallery.h"
#include "look/kit.h"
#include "look/window.h"

namespace brusk::look {
namespace {

TEST(Gallery, DrawsEveryPainterAndWidgetIntoANonBlankScreenshot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  WindowOptions options;
  options.width = int(kGalleryWidth);
  options.height = int(kGalleryHeight);
  options.vsync = false;
  auto window = UiWindow::open(options);
  ASSERT_TRUE(window.has_value()) << window.error();
  UiWindow& w = **window;
  install_fonts(w.ctx(), w.pixels_per_point());
  GalleryState state(load_look_kit(w.ctx()));
  ASSERT_TRUE(state.kit.frame && state.kit.wrought_metal && state.kit.gold_caps);

  // A few frames so the living panel's decoder delivers.
  for (int i = 0; i < 30; ++i) {
    w.frame([&](UiContext& ctx) { draw_kit_gallery(ctx, state); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto shot = w.frame([&](UiContext& ctx) { draw_kit_gallery(ctx, state); }, true);
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(shot->width, std::uint32_t(kGalleryWidth));

  const auto out = basics::testing::picture_folder() / "look-gallery.png";
  ASSERT_TRUE(write_png_file(out.string(), *shot).has_value());

  std::set<std::uint32_t> colours;
  std::size_t bright = 0;
  for (std::size_t i = 0; i < shot->pixels.size(); i += 4) {
    const auto* px = &shot->pixels[i];
    colours.insert(std::uint32_t(px[0] >> 3) << 10 | std::uint32_t(px[1] >> 3) << 5 | (px[2] >> 3));
    if (px[0] > 180 && px[1] > 140) ++bright;  // gold and parchment
  }
  EXPECT_GT(colours.size(), 500u);
  EXPECT_GT(bright, 2000u);

  // The widgets reported themselves.
  bool saw_play = false, saw_slider = false;
  for (const auto& r : w.ctx().widgets()) {
    saw_play |= r.role == WidgetRole::Button && r.label == "PLAY";
    saw_slider |= r.role == WidgetRole::Slider;
  }
  EXPECT_TRUE(saw_play);
  EXPECT_TRUE(saw_slider);
  EXPECT_TRUE(state.welcome.started);

  // Without any kit texture every painter falls back to plain shapes.
  GalleryState bare{LookKit{}};
  auto plain = w.frame([&](UiContext& ctx) { draw_kit_gallery(ctx, bare); }, true);
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(write_png_file((basics::testing::picture_folder() / "look-gallery-bare.png").string(), *plain));
  std::size_t lit = 0;
  for (std::size_t i = 0; i < plain->pixels.size(); i += 4) lit += plain->pixels[i] > 120;
  EXPECT_GT(lit, 3000u);
}

}  // namespace
}  // namespace brusk::look

namespace brusk::look {
namespace {

TEST(Window, ZoomScalesPointsToPixels) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  WindowOptions options;
  options.width = 200;
  options.height = 100;
  options.zoom = 2.0f;
  options.vsync = false;
  auto window = UiWindow::open(options);
  ASSERT_TRUE(window.has_value()) << window.error();
  UiWindow& w = **window;
  EXPECT_FLOAT_EQ(w.pixels_per_point(), 2.0f);
  install_fonts(w.ctx(), w.pixels_per_point());
  EXPECT_FLOAT_EQ(w.ctx().fonts().pixels_per_point, 2.0f);
  ImVec2 display;
  auto shot = w.frame(
      [&](UiContext& ctx) {
        display = ImGui::GetIO().DisplaySize;
        Area area(ctx);
        Painter p = area.painter();
        p.rect_filled(Rect::from_min_size({0, 0}, {50, 50}), 0, Color32::rgb(255, 0, 0));
        // Text at 14 points is drawn from the 28-pixel bake, scaled to points.
        EXPECT_NEAR(layout_text(ctx, "Hg", FontId::proportional(14), palette::kGold)->size.y,
                    ctx.fonts().pick(FontId::proportional(14)).first->FontSize / 2, 0.01f);
      },
      true);
  ASSERT_TRUE(shot);
  EXPECT_FLOAT_EQ(display.x, 200);
  EXPECT_EQ(shot->width, 400u);
  EXPECT_EQ(shot->height, 200u);
  // The 50-point square covers 100 pixels.
  auto red = [&](int x, int y) { return shot->pixels[(std::size_t(y) * shot->width + std::size_t(x)) * 4] > 200; };
  EXPECT_TRUE(red(95, 95));
  EXPECT_FALSE(red(105, 105));
  // Nothing asked for another frame: the window would sleep. Asked of the
  // scheduler itself, since pointer and focus events from other windows on a
  // shared test display would also wake the window.
  EXPECT_FALSE(w.ctx().repaint_handle()->due().has_value());
}

// Glyphs baked on a worker before the window's toolkit context exists are
// the window's fonts: the context draws from that atlas, the app's own
// install keeps it, and text comes out exactly as from glyphs the window
// baked itself.
TEST(Window, GlyphsBakedAheadOnAWorkerAreTheWindowsFonts) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  ImGui::SetCurrentContext(nullptr);  // baking ahead needs no context current
  auto draw_text = [](UiContext& ctx) {
    Area area(ctx);
    Painter p = area.painter();
    paint_text_centered(p, 100, 25, "Welcome, Rook", FontId::proportional(14), palette::kGold);
    paint_text_centered(p, 100, 70, "Trading Post", FontId{24, FontFamily::LtMuseum}, palette::kParchment);
  };
  WindowOptions options;
  options.width = 200;
  options.height = 100;
  options.vsync = false;

  std::optional<RgbaPicture> ahead;
  {
    std::future<BakedFonts> glyphs = std::async(std::launch::async, [] { return bake_fonts(1.0f); });
    WindowOptions with = options;
    with.take_fonts = [&glyphs] { return glyphs.get(); };
    auto window = UiWindow::open(with);
    ASSERT_TRUE(window.has_value()) << window.error();
    UiWindow& w = **window;
    ASSERT_FALSE(w.ctx().fonts().empty());
    EXPECT_FLOAT_EQ(w.ctx().fonts().pixels_per_point, 1.0f);
    ImFont* body = w.ctx().fonts().pick(FontId::proportional(14)).first;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->ContainerAtlas, ImGui::GetIO().Fonts);
    EXPECT_EQ(ImGui::GetIO().FontDefault, body);
    install_fonts(w.ctx(), 1.0f);  // what the app does next: nothing to bake again
    EXPECT_EQ(w.ctx().fonts().pick(FontId::proportional(14)).first, body);
    ahead = w.frame(draw_text, true);
  }
  std::optional<RgbaPicture> own;
  {
    auto window = UiWindow::open(options);
    ASSERT_TRUE(window.has_value()) << window.error();
    install_fonts((*window)->ctx(), 1.0f);
    own = (*window)->frame(draw_text, true);
  }
  ASSERT_TRUE(ahead && own);
  std::size_t lit = 0;
  for (std::size_t i = 0; i < ahead->pixels.size(); i += 4) lit += ahead->pixels[i] > 150;
  EXPECT_GT(lit, 100u);  // the text is there
  EXPECT_EQ(ahead->pixels, own->pixels);
}

// A driven keyboard on a slow frame: Ctrl+A, then Shift+3 and 4, all
// arrive before the next frame. The frame that sees the A must see it with
// Ctrl held (the select-all), and the keys after it must wait their turn,
// so the field ends with what was typed over the selection.
TEST(Window, AShortcutAndTheKeysAfterItInOneBurstKeepTheirModifiers) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  WindowOptions options;
  options.width = 300;
  options.height = 100;
  options.vsync = false;
  auto window = UiWindow::open(options);
  ASSERT_TRUE(window.has_value()) << window.error();
  UiWindow& w = **window;
  install_fonts(w.ctx(), w.pixels_per_point());
  char text[64] = "Dusk";
  bool focus = true;
  const char* field = "##name";
  auto draw = [&](UiContext&) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::Begin("keys", nullptr, ImGuiWindowFlags_NoDecoration);
    if (focus) ImGui::SetKeyboardFocusHere();
    focus = false;
    ImGui::InputText(field, text, sizeof text);
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) w.frame(draw);

  const Uint32 id = SDL_GetWindowID(w.sdl_window());
  auto key = [&](Uint32 type, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  auto typed = [&](const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", s);
    SDL_PushEvent(&e);
  };
  // Focus by code selects the text: End leaves the caret after it.
  key(SDL_KEYDOWN, SDLK_END, KMOD_NONE);
  w.frame(draw);
  key(SDL_KEYUP, SDLK_END, KMOD_NONE);
  w.frame(draw);
  key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL);
  key(SDL_KEYUP, SDLK_a, KMOD_LCTRL);
  key(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE);
  key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT);
  key(SDL_KEYDOWN, SDLK_3, KMOD_LSHIFT);
  typed("#");
  key(SDL_KEYUP, SDLK_3, KMOD_LSHIFT);
  key(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE);
  key(SDL_KEYDOWN, SDLK_4, KMOD_NONE);
  typed("4");
  key(SDL_KEYUP, SDLK_4, KMOD_NONE);
  for (int i = 0; i < 10; ++i) w.frame(draw);
  EXPECT_STREQ(text, "#4");

  // Plain typing in one burst is not slowed: every letter lands.
  std::snprintf(text, sizeof text, "%s", "");
  field = "##other";
  focus = true;
  for (int i = 0; i < 2; ++i) w.frame(draw);
  for (const char* c : {"a", "b", "c"}) {
    key(SDL_KEYDOWN, SDL_Keycode(c[0]), KMOD_NONE);
    typed(c);
    key(SDL_KEYUP, SDL_Keycode(c[0]), KMOD_NONE);
  }
  for (int i = 0; i < 4; ++i) w.frame(draw);
  EXPECT_STREQ(text, "abc");

  // Backspace, a letter, Backspace, a letter, in one burst: the toolkit
  // takes a frame's letters before its keys, so each letter typed after an
  // editing key waits for the next frame and is not taken away by it.
  for (SDL_Keycode k : {SDLK_BACKSPACE, SDLK_x, SDLK_BACKSPACE, SDLK_y}) {
    key(SDL_KEYDOWN, k, KMOD_NONE);
    if (k != SDLK_BACKSPACE) typed(k == SDLK_x ? "x" : "y");
    key(SDL_KEYUP, k, KMOD_NONE);
  }
  for (int i = 0; i < 6; ++i) w.frame(draw);
  EXPECT_STREQ(text, "aby");

  // Letters, then Ctrl+A and a letter over the selection, in one burst: the
  // toolkit drops a frame's letters while Ctrl is held, so Ctrl waits for
  // the frame after the letters.
  for (const char* c : {"c", "d"}) {
    key(SDL_KEYDOWN, SDL_Keycode(c[0]), KMOD_NONE);
    typed(c);
    key(SDL_KEYUP, SDL_Keycode(c[0]), KMOD_NONE);
  }
  key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL);
  key(SDL_KEYUP, SDLK_a, KMOD_LCTRL);
  key(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE);
  for (int i = 0; i < 6; ++i) w.frame(draw);
  EXPECT_STREQ(text, "abycd");
  ImGuiInputTextState* edit = ImGui::GetInputTextState(ImGui::GetActiveID());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetSelectionEnd() - edit->GetSelectionStart(), 5);  // all of it selected
}

}  // namespace
}  // namespace brusk::look
