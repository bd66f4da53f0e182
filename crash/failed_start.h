#pragma once
// What the crash report panel does besides drawing, the reports made after
// a failed game start, and opening the reports folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "crash/sending.h"

namespace brusk::crash {

inline constexpr std::string_view kMakeReportLabel = "Make a crash report";
inline constexpr std::string_view kMakeReportHover =
    "Packs the recent game logs, private details removed, into Crash Reports.";
inline constexpr std::string_view kExactlyWhatIsSent = "This is exactly what will be sent to the developers.";
inline constexpr std::string_view kAskBeforeSendingLabel = "Ask before sending future reports";
inline constexpr std::string_view kManualReason = "Manual report";
inline constexpr std::string_view kOfferQuestion =
    "The exact filtered report is selected in Crash Reports. Read it before choosing Yes to send it to the developers.";

// The start calls this after the game ended with an error: game folder, the
// start plan's work folder, the reason and the exit code; it gives the
// package's path, or nothing when none could be made.
using CrashReportFn = std::function<std::optional<std::filesystem::path>(
    const std::filesystem::path& game_folder, const std::filesystem::path& work_folder, std::string_view reason,
    std::int32_t exit_code)>;

// The start plan's work folder of a game folder, or nothing when the plan
// cannot be loaded. The game start supplies it.
using WorkFolderLookup = std::function<std::optional<std::string>(const std::filesystem::path& game_folder)>;

// Shows the file in the desktop's file manager (its folder opened); the
// path is one argument, never part of a shell command line.
void reveal_in_explorer(const std::filesystem::path& path);
using RevealFn = std::function<void(const std::filesystem::path&)>;

// The work folder of manual reports: the plan's, or "game".
std::string start_plan_work_folder(const std::filesystem::path& game_folder, const WorkFolderLookup& lookup);

// "Make a crash report": makes the package, puts its envelope on offer (or
// opens the folder when the envelope does not read back) and gives the
// panel's result line.
std::string make_manual_report(CrashSendState& state, const std::filesystem::path& game_folder,
                               const std::string& work_folder, const RevealFn& reveal = reveal_in_explorer);

// True when the Report a bug pop-up should open after a failed start.
inline bool has_report_on_offer(const CrashSendState& state) { return state.pending_report.has_value(); }

// The report function of a start from the window: makes the package and
// shows it.
std::optional<std::filesystem::path> make_crash_report_and_reveal(const std::filesystem::path& game_folder,
                                                                  const std::filesystem::path& work_folder,
                                                                  std::string_view reason, std::int32_t exit_code);

// The slot a start without a window shares with its report function.
struct QuietReportSlot {
  std::mutex lock;
  std::optional<std::filesystem::path> package;
};
// The report function of a start without a window: makes the package and
// notes it in the slot; shows nothing.
CrashReportFn make_crash_report_quiet(std::shared_ptr<QuietReportSlot> slot);

// The message boxes of the offer after a failed start without a window.
struct OfferDialogs {
  // Question icon, Yes and No: true for Yes; nothing when the question could
  // not be put to anyone (no display), which is no answer at all.
  std::function<std::optional<bool>(std::string_view text)> ask_yes_no;
  std::function<void(std::string_view text)> inform;      // information icon
  RevealFn reveal = reveal_in_explorer;
};

// Shows the envelope of the package and asks to send it; Yes uploads it on
// this thread, No drops the pending records of that incident. A question
// nobody could see sends nothing and drops nothing.
void offer_report_after_failed_start(std::string_view intake_address, const std::filesystem::path& game_folder,
                                     std::string_view failure_text, const std::filesystem::path& package_path,
                                     const OfferDialogs& dialogs);

}  // namespace brusk::crash
