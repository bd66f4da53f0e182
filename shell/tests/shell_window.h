#pragma once
// What the shell's window tests and benches share: the 1252 x 760 borderless
// test window with the launcher's fonts, the shell's state over its kit and
// pictures, and the CPU clocks they measure with.
#include <time.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "look/fonts.h"
#include "look/kit.h"
#include "look/window.h"
#include "shell/shell.h"

namespace brusk::shell::testing {

inline constexpr int kWindowWidth = 1252, kWindowHeight = 760;

inline std::expected<std::unique_ptr<look::UiWindow>, std::string> open_test_window() {
  look::WindowOptions options;
  options.width = kWindowWidth;
  options.height = kWindowHeight;
  options.vsync = false;
  options.borderless = true;
  auto window = look::UiWindow::open(options);
  if (window) look::install_fonts((*window)->ctx(), (*window)->pixels_per_point());
  return window;
}

inline std::unique_ptr<ShellState> window_shell_state(look::UiWindow& window) {
  auto state = std::make_unique<ShellState>(look::load_look_kit(window.ctx()));
  load_shell_pictures(window.ctx(), *state);
  return state;
}

inline double cpu_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

}  // namespace brusk::shell::testing
