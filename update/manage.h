#pragma once
// The install and update manager: the window's side of all update work. It
// starts one job at a time on the thread "launcher-update", turns what the
// job reports into its state once a frame, and answers the play corner's
// and the Settings pop-up's questions. It never touches game files itself.
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "brusk-basics/launcher_settings.h"
#include "package/keys.h"
#include "update/channel.h"
#include "update/types.h"
#include "update/worker.h"

namespace brusk::update {

// The built-in feed: the update service's address (a build setting) with
// the path of the current notice.
std::string built_in_feed_address();
// False for no address, or one whose host lies under the reserved .invalid
// domain (the placeholder of a build that names no feed).
bool feed_is_set(std::string_view address);
// What the player's Check for updates came to, for the status line.
std::string check_outcome_text(const std::variant<UpdateOffer, std::string>& outcome, bool installed);
inline constexpr std::string_view kNoFeed =
    "No download feed is set in this build, so the game can't be installed from here.";
inline constexpr std::string_view kNoFeedToCheck = "No download feed is set in this build: there is nothing to check.";
// The status of a repair asked for while the feed could not be reached.
inline constexpr std::string_view kFilesServiceUnreached =
    "The update service could not be reached, so the game files can't be fetched right now.";

// Whether the play corner's Pause can stop the running job.
enum class PauseState : std::uint8_t {
  None,          // no job that Pause is for
  Pausable,      // Pause stops it
  Stopping,      // paused: the job is on its way to a stop
  PastStopping,  // the job is in its last step (the files going in), which cannot stop
  Paused,        // stopped; Resume goes on
};
// The hover texts of a Pause that cannot be pressed.
inline constexpr std::string_view kPauseTooLate =
    "The new files are going into the game folder now: this last step can't be paused. It ends by itself in a "
    "moment.";
inline constexpr std::string_view kLauncherPauseTooLate =
    "The launcher is being replaced now: this last step can't be paused.";
inline constexpr std::string_view kPausing = "Pausing: the job stops at the next safe point.";

struct UpdateBarView {
  bool downloading = false;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::string label;
  float fill = 0;
  float stage_end = 0;
  bool paused = false;
  bool operator==(const UpdateBarView&) const = default;
};

// A status line as the play corner draws it: text, 12 points, colour.
struct StatusLine {
  std::string text;
  std::array<std::uint8_t, 3> rgb{};
  bool operator==(const StatusLine&) const = default;
};
inline constexpr std::array<std::uint8_t, 3> kErrorRgb{255, 110, 92};
inline constexpr std::array<std::uint8_t, 3> kStatusRgb{237, 224, 194};

// What manage_progress_notice draws below the status line.
struct ProgressNotice {
  std::optional<StatusLine> status;
  std::optional<StatusLine> too_old;       // the launcher is too old to play
  bool update_prompt = false;              // Update now / Later
  std::string offered_version;
  std::optional<std::string> notice_text;  // the notice's one line for the player
};

// How the manager meets the rest of the program; tests give their own.
struct ManageHooks {
  // Starts the job's thread; the default names it "launcher-update".
  std::function<void(JobInput, UpdateChannel::Sender)> start_thread;
  std::function<bool()> runs_from_launcher_folder;
  // False while a game started by the launcher is starting or running.
  std::function<bool()> game_start_idle;
  std::function<std::expected<void, std::string>(const basics::LauncherSettings&)> save_settings;
  std::function<std::chrono::steady_clock::time_point()> now;
};
ManageHooks process_manage_hooks();

class ManageState {
 public:
  // No feed address: this build names none (or only the reserved .invalid
  // placeholder), so there is nothing to check or install from.
  ManageState(std::string feed_address, std::vector<package::TrustedKey> keys, std::filesystem::path install_folder,
              std::optional<std::filesystem::path> game_folder, basics::LauncherSettings settings,
              ManageHooks hooks = process_manage_hooks());
  ~ManageState();

  // The install folder: the saved one, else "Game" beside the launcher folder.
  static std::filesystem::path default_install_folder(const basics::LauncherSettings& settings,
                                                      const std::filesystem::path& launcher_folder);

  void start_update_job(UpdateJob job);
  void start_install();
  void use_existing_install(const std::filesystem::path& folder);
  void set_game_folder(const std::filesystem::path& folder);
  // Once a frame; an exit code when a new launcher has taken over.
  std::optional<int> poll_update_messages();
  // Pause asks the job to stop; a job past stopping refuses (false), and
  // nothing is recorded.
  bool pause_update_job();
  void resume_update_job();
  PauseState pause_state() const;
  // Later on the update prompt; Check for updates clears it.
  void put_update_off();
  // The player's Check for updates: its outcome becomes the check report.
  void check_for_updates();

  std::pair<bool, std::uint64_t> files_need_repair() const;
  // True while the running check has not yet reported the game folder's
  // files: it puts an interrupted update right first, which can take a
  // while, and the game cannot start on the folder until it is done.
  bool folder_being_checked() const;
  // Within 3 s of the check's start, or while it is still on the folder.
  bool check_started_recently() const;
  bool play_bar_allows_start() const;
  std::optional<UpdateBarView> update_progress_view() const;
  std::optional<StatusLine> manage_status_notice() const;
  ProgressNotice manage_progress_notice() const;
  // Why nothing can be installed, when the last check failed for another
  // reason than a feed that could not be reached (a notice refused, the
  // install folder in the way): "The game can't be installed right now: ...".
  // None while an offer is at hand or the feed did not answer.
  std::optional<std::string> install_refusal() const;

  bool job_running() const { return receiver_.has_value(); }

  // State the window reads (and the one-shot flags it clears).
  FilesState files_state = FilesState::Unknown;
  std::uint64_t files_missing = 0;
  UpdateJob job = UpdateJob::Check;
  std::string feed_address;
  bool local_feed = false;
  std::vector<package::TrustedKey> trusted_keys;
  std::filesystem::path install_folder;
  std::optional<std::filesystem::path> game_folder;
  basics::LauncherSettings settings;
  std::optional<UpdateOffer> offer;
  // The failure text of the last update check, while it left no offer.
  std::optional<std::string> check_failure;
  std::optional<std::string> status;
  bool status_is_error = false;
  // What the player's last Check for updates came to, for the Settings
  // pop-up alone: a failed check is told there and holds nothing back.
  std::optional<StatusLine> check_report;
  std::optional<std::chrono::steady_clock::time_point> check_started_at;
  std::optional<UpdateJob> paused_job;
  UpdateProgress paused_progress;
  UpdateProgress progress;
  bool update_put_off = false;
  bool report_check = false;  // the running check was asked for by the player
  bool game_folder_changed = false;
  bool game_files_changed = false;
  bool just_installed = false;
  // Set while a job runs: the window draws again within this time.
  std::optional<std::chrono::milliseconds> repaint_within;
  // A launcher update that waits for the game start to be idle.
  bool launcher_update_waiting = false;

 private:
  ManageHooks hooks_;
  std::optional<UpdateChannel::Receiver> receiver_;
  std::shared_ptr<StopSwitch> stop_;
};

}  // namespace brusk::update
