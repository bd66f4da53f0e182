#pragma once
// The widgets of the last frame, written to a file for programs that drive
// the launcher from outside (the journey tests): each control's label,
// role, rectangle and state, and where the window is on the screen, so a
// driver can move the real pointer onto "Sign in" without knowing layouts.
// Only written when BRUSK_WIDGET_RECORDS names the file.
#include <chrono>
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
  std::vector<look::PictureRecord> pictures;   // with the texts
  std::vector<std::string> emoji_missing;      // emoji asked for with no picture in the game's content
};

// The records of a window's last frame: its place, size, state, keyboard
// and text focus and its widgets, with those of its further windows (placed
// relative to it); page and view are the caller's.
WidgetRecordsFrame window_records_frame(look::UiWindow& window);

// One JSON object, the frame number aside: two frames that show the same
// thing give the same text.
std::string widget_records_json(const WidgetRecordsFrame& frame);

// Writes the records whole (temporary file and rename) when they changed,
// and at most once in `least_gap`: a page that animates a control changes
// its records every frame, and a file written every frame costs the
// interface thread a tenth of a frame.
class WidgetRecordsWriter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit WidgetRecordsWriter(std::filesystem::path target, Clock::duration least_gap = {})
      : target_(std::move(target)), least_gap_(least_gap) {}
  // The writer the environment asks for, if any, written at most ten times
  // a second; BRUSK_TEXT_RECORDS=1 adds the painted texts.
  static std::optional<WidgetRecordsWriter> from_environment();
  static bool texts_asked_for();
  // How long until a change held back for the least gap may be written,
  // by a frame the caller draws then; null when nothing is held back (the
  // records were written, the file holds them already, or the write failed
  // and the next changed frame tries again).
  std::optional<Clock::duration> write(const WidgetRecordsFrame& frame, Clock::time_point now = Clock::now());
  // The last frame before the window closes, written whatever the gap:
  // nothing comes after it to write what is held back.
  void write_last(const WidgetRecordsFrame& frame);

 private:
  std::filesystem::path target_;
  Clock::duration least_gap_{};
  std::optional<Clock::time_point> written_at_;
  std::string last_;
  // What the last text was made from: a frame that shows the same is
  // told apart as records, which costs far less than its JSON text (a
  // frame's worth of the interface thread's time once pages hold many
  // controls and texts).
  std::optional<WidgetRecordsFrame> last_frame_;
  // last_frame_'s widgets and texts as JSON, one for one.
  std::vector<std::string> widget_parts_, text_parts_;
};

// The repaint that writes records held back for `held`, asked for as a
// timer: while the page moves, its next frame writes them, and no frame is
// added for them.
std::chrono::milliseconds records_timer(std::chrono::steady_clock::duration held);

// Whether two frames' records are the same, the frame number aside.
bool same_records(const WidgetRecordsFrame& a, const WidgetRecordsFrame& b);

}  // namespace brusk::app
