#pragma once
// When Play may be offered, the rule that presses Play by itself after an
// install, and the Play request that turns a press into a game start.
#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/start_state.h"
#include "brusk-pass/pass_host.h"
#include "look/ui.h"

namespace brusk::app {

inline constexpr std::string_view kSignInToPlay = "Sign in or make an account to play.";
// Under Play when the session's key could not be written to its file.
inline constexpr std::string_view kKeyNotSavedNotice =
    "Your sign-in could not be saved on this PC. You'll need to sign in again next time.";

// What `can_play` looks at, gathered from the app state and the manager.
struct PlayFacts {
  bool close_confirm = false;
  bool notice_shown = false;
  bool start_idle = true;
  bool preview_bar = false;
  bool manager_knows_game_folder = false;
  bool progress_view_shown = false;  // the manager's install bar has something to show
  bool manager_error_status = false;
  bool job_running = false;
  bool job_is_check = false;
  bool play_bar_allows_start = false;
  bool form_has_backend = false;
  bool form_blocks_play = false;  // the form's second account flag
  bool has_session_key = false;
  bool pretend_signed_in = false;
};
bool can_play(const PlayFacts& f);

// What the auto-play rule looks at.
struct AutoPlayFacts {
  bool signed_in = false;
  bool start_channel_open = false;
  bool manager_job_running = false;
  bool manager_job_is_check = false;
  bool manager_knows_game_folder = false;
  bool files_missing_with_offer = false;  // last files check found files missing and an offer waits
  std::optional<std::chrono::steady_clock::time_point> check_started_at;
  std::chrono::steady_clock::time_point now;
  bool close_confirm = false;
  bool closing = false;
};
struct AutoPlayFlags {
  bool& auto_play;
  bool& play_pressed;
  bool& play_after_update;  // this frame's pulse, read by the interface sounds
};
// `pulse` is the manager's play-after-update flag, already taken.
void auto_play_rule(bool pulse, const StartState& start, const AutoPlayFacts& facts, AutoPlayFlags flags);

// A start plan as far as the window needs it; the body is the game start's.
struct StartPlan {
  std::string work_folder;  // relative to the game folder
  std::shared_ptr<const void> body;
};

// The launcher account record handed to the start.
struct LauncherAccount {
  std::string display_name;  // empty when no session is held
  std::optional<std::string> player_key;
  std::optional<std::string> world_key;
};

// What the start thread is handed.
struct StartJob {
  StartChannel::Sender events;
  std::filesystem::path game_folder;
  StartPlan plan;
  LauncherAccount account;
  std::optional<std::string> display_name;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<pass::PassHost> pass_host;
  bool loading_window = false;
  look::RepaintHandle repaint;
};

// Sends a start event and asks the window to draw at once; an event sent
// after the window dropped its end is lost without an error.
struct StartEventSink {
  StartChannel::Sender sender;
  look::RepaintHandle repaint;
  void operator()(StartEvent event) const {
    sender.send(std::move(event));
    if (repaint) repaint->request();
  }
};

// The game start's side, as the Play request uses it.
class GameStarter {
 public:
  virtual ~GameStarter() = default;
  virtual std::expected<StartPlan, std::string> load_start_plan(const std::filesystem::path& game_folder) = 0;
  // The folder joined with a relative path, refused when a part is a link.
  virtual std::optional<std::filesystem::path> join_refusing_links(const std::filesystem::path& folder,
                                                                   const std::string& relative) = 0;
  // Runs the start on a thread of its own that nobody joins; the thread
  // drops the sender when the start returns.
  virtual void spawn(StartJob job) = 0;
};

struct PlayFields {
  bool& play_pressed;
  StartState& start;
  std::optional<StartChannel::Receiver>& events;
  std::shared_ptr<std::atomic<bool>>& cancel;
  std::optional<std::filesystem::path>& status_folder;
  std::optional<std::string>& notice;
  std::uint8_t& view;
};
struct PlayInputs {
  bool signed_in = false;
  bool screenshot_run = false;
  std::filesystem::path game_folder;
  std::optional<std::string> display_name;
  std::shared_ptr<pass::PassHost> pass_host;
  look::RepaintHandle repaint;
  // Puts a sign-in form that shows Create account back on Sign in.
  std::function<void()> back_to_sign_in;
};
enum class PlayOutcome { NoPress, SignInShown, ScreenshotRun, PlanFailed, Started };
PlayOutcome play_request(PlayFields fields, const PlayInputs& in, GameStarter& starter);

}  // namespace brusk::app
