#pragma once
// What a game start tells the launcher while it runs, and the progress sink
// that also keeps the start's files in the work folder: the status line for
// the loading window, the start log and the stage timings.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-pass/pass_host.h"
#include "brusk-start/status.h"

namespace brusk::start {

inline constexpr std::string_view kTitleDidNotStart = "The game did not start";

namespace event {
struct Progress {
  std::string stage;
  std::string detail;
  std::uint8_t percent = 0;
  bool operator==(const Progress&) const = default;
};
// The game printed its loaded line.
struct Started {
  bool operator==(const Started&) const = default;
};
// The game's own window shows (sent right after Started: the loaded line
// is printed once the game draws its window).
struct WindowShown {
  bool operator==(const WindowShown&) const = default;
};
struct Failed {
  std::string message;
  std::optional<std::string> crash_report;  // the report package's path
  std::optional<StartBlock> block;          // set when the start was refused before it began
  bool operator==(const Failed&) const = default;
};
// Cancel start or Close the game ended the job.
struct Stopped {
  bool operator==(const Stopped&) const = default;
};
struct StatusLine {
  enum class Form : std::uint8_t { Clear, Reconnecting, Text };
  Form form = Form::Clear;
  std::string text;
  bool operator==(const StatusLine&) const = default;
};
struct Keeper {
  pass::KeeperNote note;
  bool operator==(const Keeper&) const = default;
};
// The game ended by itself with this code (0 for a normal end). Always the
// last event of a start that got as far as Started without failing.
struct Ended {
  int exit_code = 0;
  bool operator==(const Ended&) const = default;
};
}  // namespace event
using StartEvent = std::variant<event::Progress, event::Started, event::WindowShown, event::Failed, event::Stopped,
                                event::StatusLine, event::Keeper, event::Ended>;
using EventSink = std::function<void(StartEvent)>;

// The progress sink of one start. Files are written only once `open` has
// the work folder (a start refused by the folder lock leaves the other
// start's files alone); events always go to the sink.
class StartReporter {
 public:
  explicit StartReporter(EventSink sink);
  ~StartReporter();
  StartReporter(const StartReporter&) = delete;
  StartReporter& operator=(const StartReporter&) = delete;

  // Starts the start log (made new) and the status file in the folder.
  void open(const std::filesystem::path& work_folder);

  // A new stage: closes the previous one's timing, logs, writes the status
  // line "stage|{stage}|{detail}" and sends Progress.
  void stage(std::string_view name, std::string_view detail, std::uint8_t percent);
  void log(std::string_view message);
  void send(StartEvent event);
  void status(std::string_view kind, std::string_view title, std::string_view text);

  // The game has loaded: status "done", timings written, Started sent.
  void loaded();
  // Status "fail", timings written, Failed sent.
  void fail(std::string_view message, std::optional<std::string> crash_report = std::nullopt,
            std::optional<StartBlock> block = std::nullopt);

  // Writes the stage timings now (also the first start's copy when missing).
  void write_timings();
  std::chrono::steady_clock::time_point began() const { return began_; }

 private:
  void write_log_line(std::string_view message);
  void end_stage();

  std::mutex lock_;
  EventSink sink_;
  std::chrono::steady_clock::time_point began_;
  std::optional<std::filesystem::path> folder_;
  int log_fd_ = -1;
  std::vector<StageTiming> stages_;
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> current_;
  bool timings_written_ = false;
  std::string last_logged_;
};

}  // namespace brusk::start
