#pragma once
// The "Updating launcher" window of the developer self-update: a small
// borderless card that shows the worker's status and progress while the
// staged build is put in place, closes by itself once the update is done,
// and stays open with the reason and a Close button when the update paused.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "look/kit.h"
#include "look/ui.h"
#include "look/window.h"
#include "update/dev_update.h"

namespace brusk::shell {
class SdlWindowControl;
}

namespace brusk::app {

inline constexpr std::string_view kDevUpdateTitle = "Updating launcher";
inline constexpr float kDevUpdateWidth = 520, kDevUpdateHeight = 150;  // inner size in points

// What the card shows for the app's state.
struct DevUpdateBody {
  std::string heading;
  // While updating, "{status} - {percent}%"; when paused, the error text.
  std::string line;
  bool paused = false;  // the red error and Close instead of the progress track
  float fill = 0;       // the track's filled share, 0..1
  friend bool operator==(const DevUpdateBody&, const DevUpdateBody&) = default;
};
DevUpdateBody dev_update_body(std::string_view status, float fraction, const std::optional<std::string>& error);

// 100 times the fraction, clamped to 0..255 and cut to a whole number.
int dev_update_percent(float fraction);

// The filled part of a progress track: 6 points inside it, from its left
// edge over the fraction (clamped to 0..1) of that inner width.
look::Rect progress_fill_rect(look::Rect track, float fraction);

// What the player did to the card this frame.
struct DevUpdateBodyInput {
  bool close = false;       // the Close button
  bool start_move = false;  // a press-and-drag on the card
};

// Draws the card over the window's rectangle (shrunk by 3 points).
DevUpdateBodyInput dev_update_window_body(look::Area& ui, const look::LookKit& kit, look::Rect window,
                                          const DevUpdateBody& body);

// The open window around one app. Opening installs the fonts and the kit,
// hooks the app's repaints to the window and starts the app's worker.
class UpdatingLauncherWindow {
 public:
  // The error names what did not open.
  static std::expected<std::unique_ptr<UpdatingLauncherWindow>, std::string> open(update::DevUpdateApp& app);
  ~UpdatingLauncherWindow();
  UpdatingLauncherWindow(const UpdatingLauncherWindow&) = delete;
  UpdatingLauncherWindow& operator=(const UpdatingLauncherWindow&) = delete;

  // Sleeps until input arrives or a repaint is due (at most `longest`) and
  // then draws a frame; false once the window should close.
  bool step(std::chrono::milliseconds longest = std::chrono::seconds(1));
  // Draws one frame now; with `capture`, its picture.
  std::optional<look::RgbaPicture> draw(bool capture = false);
  // What the Close button does.
  void close() { closing_ = true; }
  bool closing() const;

  look::UiWindow& ui() { return *ui_; }
  const DevUpdateBody& shown() const { return shown_; }

 private:
  UpdatingLauncherWindow(update::DevUpdateApp& app, std::unique_ptr<look::UiWindow> ui);

  update::DevUpdateApp& app_;
  std::unique_ptr<look::UiWindow> ui_;
  std::unique_ptr<shell::SdlWindowControl> mover_;  // drags the borderless window
  look::LookKit kit_;
  DevUpdateBody shown_;
  bool closing_ = false;
};

// The apply step's window: opens it around the app and runs it until it
// closes. False when it cannot open (the reason goes to standard error).
bool run_dev_update_window(update::DevUpdateApp& app);

}  // namespace brusk::app
