#pragma once
// The borderless window's own chrome: the ornate frame with its two running
// sparks and the eight resize grips, the drag bar that moves the window, the
// caption buttons, and the SDL form of the window commands, which carries a
// move or resize on by following the pointer while the button is held.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "look/kit.h"
#include "look/ui.h"
#include "look/window.h"
#include "shell/geometry.h"
#include "shell/host.h"

namespace brusk::shell {

// Window commands on the toolkit's SDL window. A move or resize follows
// the pointer as the display server has it, from where the button went
// down.
class SdlWindowControl final : public WindowControl {
 public:
  explicit SdlWindowControl(look::UiWindow& window) : ui_(&window), window_(window.sdl_window()) {}
  bool maximised() const override;
  void begin_move() override;
  void begin_resize(ResizeDirection direction) override;
  void minimise() override;
  void maximise() override;
  void restore() override;
  void close() override;
  bool follow_pointer() override;
  bool following() const override { return tracking_.has_value(); }

 private:
  struct Tracking {
    bool resize = false;
    ResizeDirection direction = ResizeDirection::SouthEast;
    int mouse_x = 0, mouse_y = 0;
    ScreenRect start;
  };
  void begin(bool resize, ResizeDirection direction);
  look::UiWindow* ui_;
  SDL_Window* window_;
  std::optional<Tracking> tracking_;
  // The press the last move or resize began with: one press moves once.
  std::optional<std::uint64_t> moved_press_;
};

// The frame over the whole window, sparks under it, grips on top (not while
// maximised). `phase` is the sparks' phase kept between frames.
void window_frame(look::Area& ui, const look::LookKit& kit, Rect rect, float& phase, WindowControl* window);

// An invisible area that moves the window when dragged and maximises or
// restores it on a double click.
void window_drag_bar(look::Area& ui, Rect rect, std::string_view id_text, WindowControl* window);

// Minimize, Maximize/Restore and Close from left to right at the cursor,
// each a side x side square (Close outermost at the row's right end).
void window_caption_buttons(look::Area& ui, WindowControl* window);
// The three buttons' total width with their gaps.
float caption_buttons_width();

// One caption button's glyph strokes (for tests and painting): kind 0
// Minimize, 1 Maximize, 2 Close, 3 Restore; segments as (a, b) pairs.
std::vector<std::pair<ImVec2, ImVec2>> caption_glyph(int kind, ImVec2 centre);

}  // namespace brusk::shell
