/*
 * Three of these functions call make_crash_zip with the game and work folders, a reason and an
 * exit code. They differ only in what they do with the package path: put its envelope on offer in
 * the panel's state, show it in the file manager, or store it in a shared slot.
 * offer_report_after_failed_start works from a package already made. It reads the .json beside the
 * package, asks before sending, and calls pending_reports with the incident after a No or a
 * successful send.
 */
#include "crash/failed_start.h"

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "crash/report_zip.h"
#include "platform/shell.h"

namespace brusk::crash {

namespace fs = std::filesystem;

std::string start_plan_work_folder(const fs::path& game_folder, const WorkFolderLookup& lookup) {
  // An empty lookup, or one that gives nothing, falls through to the folder named "game".
  if (lookup) {
    if (auto folder = lookup(game_folder)) return std::move(*folder);
  }
  return "game";
}

std::string make_manual_report(CrashSendState& state, const fs::path& game_folder, const std::string& work_folder,
                               const RevealFn& reveal) {
  // Manual reports pass exit code 0, since no ended game process supplies one.
  const auto package = make_crash_zip(game_folder, work_folder, kManualReason, 0);
  if (!package) return fmt::format("The crash report could not be made ({}).", package.error().message());
  read_pending_report(state, *package);
  // The folder is revealed only when read_pending_report left nothing on offer, and only if a
  // reveal function was given.
  if (!state.pending_report && reveal) reveal(*package);
  return fmt::format("Crash report made in Crash Reports: {}", basics::valid_utf8(package->filename().string()));
}

std::optional<fs::path> make_crash_report_and_reveal(const fs::path& game_folder, const fs::path& work_folder,
                                                     std::string_view reason, std::int32_t exit_code) {
  auto package = make_crash_zip(game_folder, work_folder, reason, exit_code);
  if (!package) return std::nullopt;
  reveal_in_explorer(*package);
  return std::move(*package);
}

CrashReportFn make_crash_report_quiet(std::shared_ptr<QuietReportSlot> slot) {
  // The lambda keeps its own shared reference, so the slot lives as long as the function does.
  return [slot = std::move(slot)](const fs::path& game_folder, const fs::path& work_folder, std::string_view reason,
                                  std::int32_t exit_code) -> std::optional<fs::path> {
    auto package = make_crash_zip(game_folder, work_folder, reason, exit_code);
    if (!package) return std::nullopt;
    {
      std::lock_guard guard(slot->lock);
      // This is a copy, not a move, because the same path is also returned; the inner scope
      // releases the lock before that.
      slot->package = *package;
    }
    return std::move(*package);
  };
}

void offer_report_after_failed_start(std::string_view intake_address, const fs::path& game_folder,
                                     std::string_view failure_text, const fs::path& package_path,
                                     const OfferDialogs& dialogs) {
  fs::path json_path = package_path;
  // The envelope shares the package's stem, so report.zip gives report.json.
  json_path.replace_extension(".json");
  const auto report = read_report_json(json_path);
  if (!report) return;
  if (dialogs.reveal) dialogs.reveal(json_path);
  const std::optional<bool> answer =
      dialogs.ask_yes_no ? dialogs.ask_yes_no(fmt::format("{}\n\n{}", failure_text, kOfferQuestion)) : std::nullopt;
  // A question nobody could see returns here, before both the upload and pending_reports.
  if (!answer) return;
  if (!*answer) {
    pending_reports(game_folder, report->incident);
    return;
  }
  const SendResult sent = send_crash_report(*report, intake_address);
  // Records are dropped only after a successful upload, so a failed send leaves them pending while
  // its error is shown.
  if (sent) pending_reports(game_folder, report->incident);
  if (dialogs.inform) dialogs.inform(sent ? kSentText : std::string_view(sent.error()));
}

void reveal_in_explorer(const fs::path& path) { platform::shell_select(path); }

}  // namespace brusk::crash
