/*
 * Runs the Record FPS tool. record_fps checks the game folder, makes a fresh timestamped capture
 * folder under "Performance Reports" and refuses to go on while the game is running. It then runs
 * the launcher copy with environment variables that point the game's frame-time journal into that
 * folder. After the launcher ends, or at once with collect_only, make_fps_report packs the ZIP.
 * Each outcome is printed and, unless no_open is set, also shown in a message box.
 */
#include "app/tools_fps.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/tools_fps_report.h"
#include "app/tools_hardware.h"
#include "brusk-basics/game_folder.h"
#include "brusk-start/paths.h"
#include "crash/report_zip.h"
#include "platform/child_process.h"
#include "platform/process_list.h"
#include "platform/system_error.h"

namespace brusk::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotGameFolder =
    "Run Record FPS.bat from your game folder, beside Play Kalum Brusk Thandrels.bat.";
constexpr std::string_view kGameRunning = "Close the running game, then run Record FPS.bat again.";
constexpr std::string_view kRecordingOn =
    "FPS recording enabled for this launch.\n"
    "Play for 1-2 minutes. Include a quiet moment and the crowded wave where FPS drops.\n"
    "Close the game normally when finished. Your report ZIP will then appear here.";

// The game's program of this folder is running, or a game whose program
// cannot be looked at (it may be this one).
bool game_is_running(const fs::path& game_folder) {
  // The program is matched both by its path as written and by its canonical form. When
  // canonicalising fails, only the written path is compared. A process whose image cannot be read
  // counts as running, so the tool refuses when it cannot tell.
  const fs::path program = game_folder / "bin" / "KalumBruskThandrels.exe";
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(program, ec);
  for (const platform::FoundProcess& found : platform::find_processes_by_exe_name("KalumBruskThandrels.exe")) {
    if (!found.image) return true;
    const std::string image = found.image->string();
    if (start::same_path(image, program.string()) || (!ec && start::same_path(image, real.string()))) return true;
  }
  return false;
}

// Sets the variables for the child and puts the old values back after.
class ChildEnvironment {
 public:
  // Each old value, or its absence, is saved before setenv overwrites it, so the destructor can
  // restore or unset it. Copying is deleted so that restore happens exactly once.
  explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ChildEnvironment() {
    for (const auto& [name, old] : saved_) {
      if (old) ::setenv(name.c_str(), old->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Starts the launcher copy and waits for its end; the error is the
// system's text.
std::expected<void, std::string> run_launcher_copy(const fs::path& copy, const fs::path& game_folder,
                                                   const fs::path& journal) {
  const ChildEnvironment environment({
      {"BRUSK_FPS_JOURNAL", journal.string()},
      {"BRUSK_UI_HANDLERS", "2"},
      {"BRUSK_UI_COST", "1"},
  });
  platform::ChildOptions options;
  options.working_folder = game_folder;
  // The child inherits the variables set above. They stay in force until environment goes out of
  // scope after the wait.
  auto child = platform::ChildProcess::start(copy, {"-handoff", "-root", game_folder.string()}, options);
  if (!child) return std::unexpected(child.error());
  // The player may play for a long time; the launcher ends after the game.
  while (!child->wait_for(std::chrono::hours(1))) {
  }
  return {};
}

}  // namespace

int record_fps(const fs::path& game_folder, const ToolOptions& options, const ToolIo& io) {
  const auto report = [&](MessageLevel level, std::string_view text) {
    io.print(text);
    if (!options.no_open) io.show(level, kRecordFpsCaption, text);
  };

  // collect_only skips both this check and the launch, and packs whatever the folders already
  // hold.
  if (!options.collect_only && !basics::is_game_folder(game_folder)) {
    report(MessageLevel::Warning, kNotGameFolder);
    return 1;
  }

  const crash::SystemTime started = crash::system_time_now();
  const std::string stamp = crash::compact_utc_stamp(started);
  const fs::path reports = game_folder / "Performance Reports";
  const fs::path capture = reports / ("capture-" + stamp);
  const fs::path journal = capture / "fps-journal.csv";
  std::error_code ec;
  fs::create_directories(reports, ec);
  int made = ec ? ec.value() : 0;
  // mkdir fails when the capture folder already exists, so each run starts from an empty folder.
  // made holds either the filesystem error value or errno.
  if (made == 0 && ::mkdir(capture.c_str(), 0755) != 0) made = errno;
  if (made != 0) {
    report(MessageLevel::Error, fmt::format("The Performance Reports folder could not be made ({}).",
                                            platform::system_error_text(made)));
    return 1;
  }

  if (!options.collect_only) {
    if (game_is_running(game_folder)) {
      // Each early return after the capture folder was made removes it again, so refused runs
      // leave no empty capture folders.
      fs::remove(capture, ec);
      report(MessageLevel::Warning, kGameRunning);
      return 1;
    }
    report(MessageLevel::Information, kRecordingOn);
    const auto copy = ensure_launcher_copy();
    if (!copy) {
      fs::remove(capture, ec);
      report(MessageLevel::Error, copy.error());
      return 1;
    }
    // A failed start is reported but does not return. The report is still packed, and with no
    // journal it says that no frame timings were saved.
    if (auto ran = run_launcher_copy(*copy, game_folder, journal); !ran) {
      report(MessageLevel::Error, fmt::format("The game could not be started ({}).", ran.error()));
    }
  }

  auto zip = make_fps_report(game_folder, reports, capture, stamp, started, build_hardware_summary);
  if (!zip) {
    report(MessageLevel::Error, fmt::format("The FPS report could not be made ({}).", zip.error().message()));
    return 1;
  }
  const std::string ready = fmt::format("Report ready: {}", zip->string());
  io.print(ready);
  // The success text is always printed; the folder is opened and the message shown only without
  // no_open.
  if (!options.no_open) {
    io.open_folder(reports);
    io.show(MessageLevel::Information, kRecordFpsCaption, ready);
  }
  return 0;
}

}  // namespace brusk::app
