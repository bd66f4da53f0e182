#pragma once
// The play corner: the bottom bar's install, update, repair and PLAY
// controls, the start's progress, Cancel start and Close the game. What
// shows and what may be pressed is decided by plain functions over facts
// gathered from the app state; the drawing asks them and turns presses into
// actions on the state.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "look/frames.h"
#include "look/ui.h"
#include "update/manage.h"

namespace brusk::app {

class AppState;

inline constexpr std::string_view kCloseQuestion = "Closing the launcher closes the game too.";
inline constexpr std::string_view kGameRunning = "The game is running.";
inline constexpr std::string_view kNoDownloadService =
    "The download service could not be reached, so the game can't be installed right now.";
inline constexpr std::string_view kCheckingFiles = "Checking the game files...";
inline constexpr std::string_view kInstallSignedOut = "You can install now. Play opens once you sign in.";
inline constexpr std::string_view kTryAgain = "Press Play to try again.";

// What the bar beside the corner says, most pressing first.
enum class BarMode : std::uint8_t {
  Quiet,
  CloseQuestion,  // a close was refused while the game runs
  Starting,       // stage, detail, progress, Cancel start
  Running,        // the running game's status line, Close the game
  Failed,         // the failure's title and message
  Notice,         // the launcher's one-line notice
  Progress,       // an install, update or repair under way or paused
  TooOld,         // this launcher may not play any more
  UpdatePrompt,   // Update now / Later
  ErrorStatus,    // the manager's status line, an error
  SignIn,         // Sign in / Create account
  NoService,      // no game folder and no offer to install from
  Checking,       // the quick files check after start-up
  KeyNotSaved,    // the sign-in could not be kept on this PC
  Status,         // the manager's status line
};

// The corner's big button.
enum class MainButton : std::uint8_t { Play, Install, Update, Repair, Checking };

enum class StartPhase : std::uint8_t { Idle, Starting, Running, Failed };

struct CornerFacts {
  StartPhase start = StartPhase::Idle;
  bool start_under_way = false;  // the start channel is open
  bool close_confirm = false;
  bool notice = false;
  bool preview_bar = false;
  bool signed_in = false;
  bool key_not_saved = false;
  bool has_manager = false;
  bool knows_game_folder = false;
  bool job_running = false;
  bool job_is_check = false;
  bool paused_job = false;
  bool progress_view = false;  // the manager's view (not the preview's)
  bool has_offer = false;
  bool no_feed = false;  // this build names no download feed
  bool launcher_too_old = false;
  bool update_prompt = false;  // an update is offered and not put off
  bool repair_due = false;
  bool checking = false;
  bool error_status = false;
  bool status = false;
  bool can_play = false;        // the host's answer
  bool can_play_again = false;  // the same, with a failed start counted as over
};

struct CornerPlan {
  BarMode bar = BarMode::Quiet;
  MainButton main = MainButton::Play;
  bool main_enabled = false;
  bool games = false;    // "Play a mini-game while you wait"
  bool loading = false;  // the percent and the progress bar
  bool toggle = false;   // pause or resume beside the progress bar
};
CornerPlan plan_corner(const CornerFacts& f);

std::string_view main_button_label(MainButton b);

// "46%" of a fraction 0..1 (clamped).
std::string percent_text(float fraction);
// "48.2 MB of 104.9 MB"; gigabytes once the total reaches 1 GB.
std::string byte_pair_text(std::uint64_t done, std::uint64_t total);
// The second line under an install bar's label: bytes while downloading,
// files otherwise, nothing while getting ready.
std::string progress_detail(const update::UpdateBarView& view);
std::string update_ready_text(std::string_view version);
// Why Install cannot be pressed for want of an offer: no feed in this
// build, the failed check's own reason when the feed answered, else the
// download service that could not be reached.
std::string no_offer_text(const update::ManageState& manage);
std::string repair_hover_text(std::uint64_t missing);

// One line of what the bar says.
struct SaysLine {
  std::string text;
  float size = 12;
  look::Color32 colour;
  std::string hover;  // hover text of the line, when any
  bool operator==(const SaysLine&) const = default;
};
std::vector<SaysLine> says_lines(const AppState& app, BarMode mode);

// The corner's parts stacked from the foot. Parts are tried in the given
// order (most wanted first); a part is kept when it still fits the room.
struct CornerPart {
  std::string id;
  float height = 0;
  bool operator==(const CornerPart&) const = default;
};
std::vector<CornerPart> fit_corner_parts(const std::vector<CornerPart>& wanted, float room, float gap, float extra);

// Embers rising off the leading edge of a loading bar; `time` in seconds.
std::vector<look::Spark> ember_sparks(look::Rect bar, float fill, double time);

enum class CornerAction : std::uint8_t {
  KeepPlaying,
  CloseGame,  // the close question's: the launcher closes with the game
  StopGame,   // the running game's own button: the game ends, the launcher stays
  CancelStart,
  MiniGames,
  Play,
  Install,
  UpdateNow,
  Later,
  Repair,
  Pause,
  Resume,
  DismissNotice,
  SignIn,
  CreateAccount,
};
// What a press does to the app state; presses that cannot apply now do
// nothing.
void apply_corner_action(AppState& app, CornerAction action);

CornerFacts corner_facts(AppState& app);
// The install bar the corner shows: the preview's, else the update
// manager's progress.
std::optional<update::UpdateBarView> shown_bar(const AppState& app);

// Heights the corner drew last frame, handed to the next frame's layout.
struct PlayCornerMemory {
  std::map<std::string, float, std::less<>> heights;
};

// Draws the bottom bar's content and the corner into the area the shell
// hands over, stores the corner's height and asks for the next frame.
void draw_play_corner(AppState& app, look::Area& ui);

}  // namespace brusk::app
