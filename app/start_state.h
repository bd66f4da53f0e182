#pragma once
// The player's game start as the window sees it, the events the start thread
// reports, and the frame step that moves the one by the other.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "brusk-basics/channel.h"

namespace brusk::app {

inline constexpr std::string_view kTitleDidNotStart = "The game did not start";
inline constexpr std::string_view kTitleStopped = "The game stopped";
inline constexpr std::string_view kTitleCannotStart = "The game cannot start right now";
inline constexpr std::string_view kUnexpectedStop =
    "The start stopped unexpectedly. Press Play to try again, or make a crash report and send it to whoever gave you "
    "the game.";

namespace start_state {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Starting {
  std::string stage;
  std::string detail;
  std::uint8_t percent = 0;
  bool operator==(const Starting&) const = default;
};
struct Running {
  std::optional<std::string> status_line;
  bool window_seen = false;
  bool operator==(const Running&) const = default;
};
struct Failed {
  std::string message;
  std::optional<std::string> crash_report;
  std::string_view title = kTitleDidNotStart;  // one of the three fixed titles
  bool operator==(const Failed&) const = default;
};
}  // namespace start_state
using StartState = std::variant<start_state::Idle, start_state::Starting, start_state::Running, start_state::Failed>;

inline bool is_idle(const StartState& s) { return std::holds_alternative<start_state::Idle>(s); }
inline bool is_starting(const StartState& s) { return std::holds_alternative<start_state::Starting>(s); }
inline bool is_running(const StartState& s) { return std::holds_alternative<start_state::Running>(s); }
inline bool is_failed(const StartState& s) { return std::holds_alternative<start_state::Failed>(s); }

namespace start_event {
struct Progress {
  std::string stage;
  std::string detail;
  std::uint8_t percent = 0;
};
struct Started {};
struct WindowShown {};
struct Failed {
  std::string message;
  std::optional<std::string> crash_report;
  bool start_block = false;  // the start was refused before it began
};
struct Stopped {};
struct StatusLine {
  enum class Form : std::uint8_t { Clear, Reconnecting, Text };
  Form form = Form::Clear;
  std::string text;
};
struct Ended {};
}  // namespace start_event
using StartEvent = std::variant<start_event::Progress, start_event::Started, start_event::WindowShown,
                                start_event::Failed, start_event::Stopped, start_event::StatusLine, start_event::Ended>;
using StartChannel = basics::Channel<StartEvent>;

// What draining does beyond the fields it is handed.
class StartEffects {
 public:
  virtual ~StartEffects() = default;
  // Started: leave a Listen Together party and stop the music.
  virtual void game_started() = 0;
  virtual void minimise() = 0;
  // After the start ended: bring the window back and focus it.
  virtual void restore_and_focus() = 0;
  virtual void close_window() = 0;
  // Hands the failure's crash report (or none) to the crash state; true when
  // a report is then on offer.
  virtual bool read_pending_report(const std::optional<std::string>& crash_report) = 0;
  // One line for the loading window; failures are ignored.
  virtual void write_status_line(const std::filesystem::path& folder, std::string_view line) = 0;
};

// The fields of the app state that draining reads and writes.
struct StartFields {
  StartState& start;
  std::optional<StartChannel::Receiver>& events;
  std::optional<std::filesystem::path>& status_folder;
  std::shared_ptr<std::atomic<bool>>& cancel;
  std::optional<std::string>& notice;
  bool& closing;
  std::uint8_t& view;
};

// Takes what the start channel holds without waiting and applies it in
// order; ends the start after a final event or when the channel closed.
void drain_start_channel(StartFields fields, StartEffects& effects, bool handoff);

// The loading window's status line, by the game start's own rules: the
// three texts joined by "|" ("|" inside the title and the text made "/"),
// each character outside printable ASCII made one "?".
std::string status_line_text(std::string_view kind, std::string_view title, std::string_view text);

}  // namespace brusk::app
