#pragma once
// One game start from a game folder by its start plan: the folder lock, the
// settings copy, the update refusal, the loading window, the local account,
// the data check, left-over processes, the port, the world server or the
// online connection with its play pass, the game with BRUSK_PASS_DIR, the
// watch loop and the clean-up. Every program runs in one job, which the
// start closes when it ends, is cancelled or fails.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-pass/pass_host.h"
#include "format/plan.h"
#include "start/events.h"

namespace brusk::start {

inline constexpr std::string_view kCrashReason = "Game exited unexpectedly";
inline constexpr std::string_view kFailedStartReason = "Game start failed";
inline constexpr std::string_view kCrashReportMade =
    "The game closed with an error. A crash report was made in the Crash Reports folder.";
inline constexpr std::string_view kCrashReportNotMade =
    "The game closed with an error, and the crash report could not be made. Use Create Crash Report.bat.";

// Makes a crash report after the game ended with an error: game folder,
// work folder, reason, exit code; the package's path, or none.
using CrashReportFn = std::function<std::optional<std::filesystem::path>(
    const std::filesystem::path& game_folder, const std::filesystem::path& work_folder, std::string_view reason,
    std::int32_t exit_code)>;

// The signed-in launcher account as the start needs it.
struct LauncherAccount {
  std::string display_name;  // empty when no session is held
  std::optional<std::string> player_key;
  std::optional<std::string> world_key;
};

enum class StartMode : std::uint8_t {
  Local,   // the local world server; a world sign-in grant when a pass host is given
  Online,  // no local server; the game's start number gets a play pass and an online grant
};

// Waits that tests shorten.
struct StartTimings {
  std::chrono::milliseconds poll{25};
  std::chrono::milliseconds start_number_wait{60000};
  std::chrono::milliseconds account_wait{60000};
  std::chrono::milliseconds close_grace{1500};
};

struct StartArgs {
  std::filesystem::path game_folder;
  format::StartPlan plan;
  LauncherAccount account;
  std::optional<std::string> display_name;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<pass::PassHost> pass_host;  // none: no passes are served
  bool loading_window = true;
  StartMode mode = StartMode::Local;
  CrashReportFn crash_report;
  // When set, a start that fails before the game ran (not a refused start)
  // leaves a report too: called with kFailedStartReason and code 1; its
  // package travels with the failure.
  CrashReportFn failed_start_report;
  StartTimings timings;
};

// Runs one start on the calling thread and reports through the sink; every
// start ends with exactly one of Failed, Stopped or Ended. The answer is the
// start's exit code: the game's own, 1 for a failed start, 0 when cancelled.
int run_start_guarded(StartArgs args, const EventSink& sink);

// The same on a thread of its own; the sink is called from that thread.
// The thread is detached: a start always ends by itself (cancel ends it
// within the close grace).
void start_game(StartArgs args, EventSink sink);

// The game program and its folder, for the 3D view.
struct GameEngine {
  std::filesystem::path program;
  std::filesystem::path folder;
};
inline constexpr std::string_view kNeedsInstalledGame =
    "The 3D view opens the game's own engine, so it needs Kalum Brusk Thandrels installed on this PC.";
// With the start plan's own failure text in place of {}.
inline constexpr std::string_view kStartPlanRefused =
    "The game's start file could not be used ({}), so the 3D view cannot open the game's engine. Update or "
    "reinstall Kalum Brusk Thandrels, then try again.";
// The game program that the folder's start plan names. A folder without a
// start plan runs the built-in one, so a folder without the game fails on
// the program; a plan that is refused fails with its own reason.
std::expected<GameEngine, std::string> locate_game_engine(const std::filesystem::path& game_folder);
// The first failure text of locate_game_engine in this run, kept once.
std::optional<std::string> start_file_problem();

}  // namespace brusk::start
