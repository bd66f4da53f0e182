#pragma once
// The widgets of the last frame, written to a file for programs that drive
// the launcher from outside (the journey tests): each control's label,
// role, rectangle and state, and where the window is on the screen, so a
// driver can move the real pointer onto "Sign in" without knowing layouts.
// Only written when BRUSK_WIDGET_RECORDS names the file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "look/ui.h"
#include "look/window.h"

namespace brusk::app {

struct WidgetRecordsFrame {
  std::uint64_t frame = 0;
  int window_x = 0, window_y = 0;  // the window's top-left on the screen, pixels
  int window_width = 0, window_height = 0;
  float zoom = 1;                  // window pixels per point
  bool focused = false, minimized = false, maximized = false;
  std::uint8_t page = 0;           // the shell's page
  std::uint8_t view = 0;           // what covers the launcher
  ImGuiID keyboard_focus = 0;      // the widget that Tab last moved to, 0 for none
  ImGuiID text_focus = 0;          // the text field being typed into, 0 for none
  std::vector<look::WidgetRecord> widgets;
  std::vector<look::TextRecord> texts;         // only when texts are recorded
  std::vector<std::string> emoji_missing;      // emoji asked for with no picture in the game's content
};

// The records of a window's last frame: its place, size, state, keyboard
// and text focus and its widgets, with those of its further windows (placed
// relative to it); page and view are the caller's.
WidgetRecordsFrame window_records_frame(look::UiWindow& window);

// One JSON object, the frame number aside: two frames that show the same
// thing give the same text.
std::string widget_records_json(const WidgetRecordsFrame& frame);

// Writes the records whole (temporary file and rename) when they changed.
class WidgetRecordsWriter {
 public:
  explicit WidgetRecordsWriter(std::filesystem::path target) : target_(std::move(target)) {}
  // The writer the environment asks for, if any; BRUSK_TEXT_RECORDS=1 adds
  // the painted texts.
  static std::optional<WidgetRecordsWriter> from_environment();
  static bool texts_asked_for();
  void write(const WidgetRecordsFrame& frame);

 private:
  std::filesystem::path target_;
  std::string last_;
  // What the last text was made from: a frame that shows the same is
  // told apart as records, which costs far less than its JSON text (a
  // frame's worth of the interface thread's time once pages hold many
  // controls and texts).
  std::optional<WidgetRecordsFrame> last_frame_;
  // last_frame_'s widgets and texts as JSON, one for one.
  std::vector<std::string> widget_parts_, text_parts_;
};

// Whether two frames' records are the same, the frame number aside.
bool same_records(const WidgetRecordsFrame& a, const WidgetRecordsFrame& b);

}  // namespace brusk::app
