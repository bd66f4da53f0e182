#pragma once
// What the application object sees of its window in one frame: the toolkit
// context, the close request and the window commands.
#include <SDL.h>

#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "look/picture.h"
#include "look/ui.h"
#include "look/window.h"
#include "shell/host.h"

namespace brusk::app {

class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual look::UiContext& ctx() = 0;

  // A close was asked for in this frame (the system's or the launcher's own).
  virtual bool close_requested() const = 0;
  // Refuses this frame's close request.
  virtual void cancel_close() = 0;
  // Closes the window at the end of the frame; the program ends with `code`.
  virtual void close(int exit_code = 0) = 0;
  // Closes the window at the end of the frame while the exit code is still
  // being worked out (a file still being written): the window may go at
  // once, and the program ends with the code once it is ready.
  virtual void close_when(std::future<int> exit_code) { close(exit_code.get()); }
  virtual void minimise() = 0;
  virtual void unminimise() = 0;
  virtual void focus() = 0;

  // The usable inner area in points.
  virtual look::Rect content_rect() const = 0;
  virtual float native_pixels_per_point() const = 0;
  virtual float zoom() const = 0;
  virtual void set_zoom(float zoom) = 0;
  virtual void set_inner_size(float width, float height) = 0;

  // Asks for a picture of the frame being drawn (of the next one when asked
  // between frames); it is handed over once that frame has been drawn.
  virtual void request_screenshot() = 0;
  virtual std::optional<look::RgbaPicture> take_screenshot() = 0;

  // The borderless window's move and resize commands for the shell.
  virtual shell::WindowControl* window_control() = 0;

  // The SDL events of the frame being drawn, for the games that read raw input.
  virtual std::span<const SDL_Event> frame_events() const { return {}; }

  // A further native window beside this one, drawn inside this window's
  // frame (look::UiWindow::open_child); the reason when the platform gives
  // none, or when the run keeps to one window (a picture run).
  virtual std::expected<std::unique_ptr<look::UiWindow>, std::string> open_child_window(
      const look::ChildWindowOptions&) {
    return std::unexpected(std::string("this window opens no further windows"));
  }
  // The window's place and size on the screen, and the size of the monitor
  // it is on, in pixels; none when the platform does not tell.
  virtual std::optional<look::Rect> screen_rect() const { return std::nullopt; }
  virtual std::optional<ImVec2> monitor_size() const { return std::nullopt; }
};

}  // namespace brusk::app
