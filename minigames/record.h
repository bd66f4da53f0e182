#pragma once
// The one record of the Mini-games page for one game folder: both games,
// the play period and its best result, the leaderboard, the settings folder
// with the local rows, the panel's cached layout and pictures, and the flags
// that tie the tab, the frame update and the panel together.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "minigames/leaderboard.h"
#include "minigames/palette.h"
#include "minigames/panel_layout.h"
#include "minigames/runner_game.h"
#include "minigames/scores.h"
#include "minigames/target_game.h"

namespace brusk::minigames {

struct GamePictures;
struct RunnerPictures;

// Which games are on; kept across records of other game folders.
enum class GameChoice : std::uint8_t { Both = 0, CircleOnly = 1, RunnerOnly = 2 };

// The panel's layout cache key: any change recomputes the layout.
struct LayoutKey {
  std::vector<Box> blockers;
  std::optional<float> bottom_cut;
  Box area;
  float left_reserve = 0, top_reserve = 0;
  bool runner_active = false;
  bool operator==(const LayoutKey&) const = default;
};

// Where the Runner stood this frame: the hero's box and the lane.
struct RunnerLane {
  bool present = false;
  Box hero;
  float left = 0, ground = 0, right = 0;
};

struct MiniGames {
  CircleGame circle;
  Runner runner;
  BestResult best;

  // The play period.
  std::optional<double> play_started;
  bool play_open = true;
  std::optional<double> circle_clock;
  bool paused_last_frame = false;
  bool confirm_open = false;  // the "Lol... are you sure?" box shows
  double last_now = 0;        // the frame time the update saw last
  // How many seconds of game time pass in a second of the page's clock: 1
  // for a player; a test may run the games faster (BRUSK_MINIGAMES_CLOCK).
  double clock_rate = 1;

  std::optional<OnlineBoard> online;
  // The level the player picked on the board; unpicked, the board follows
  // the Circle game's difficulty.
  bool level_picked = false;
  std::uint64_t picked_level = 0;
  std::optional<std::filesystem::path> settings_folder;
  std::optional<std::vector<ScoreRow>> local_rows;

  // The panel's caches.
  std::optional<LayoutKey> layout_key;
  std::optional<PanelLayout> layout;
  std::shared_ptr<GamePictures> pictures;
  std::shared_ptr<RunnerPictures> runner_pictures;
  GamesPalette palette = record_palette();
  double fade_runner_only = 0, fade_circle_only = 0;
  std::optional<double> fade_clock;
  float left_reserve = 260, top_reserve = 0;

  // Published by the frame update for the panel.
  bool runner_active = false;
  std::optional<float> runner_top;
  RunnerLane lane;

  GameChoice choice = GameChoice::CircleOnly;

  bool circle_on() const { return choice != GameChoice::RunnerOnly && play_open; }
};

// A fresh record: the Circle game seeded with `seed`, the Runner's source and
// first timers from `runner_clock` (nanoseconds since 1970).
MiniGames new_mini_games(std::uint64_t seed, std::uint64_t runner_clock, GameChoice choice);

// The level the leaderboard shows: the one picked on the board, else the
// Circle game's difficulty.
std::uint64_t board_level(const MiniGames& games);
// Picks the board's level (0 to 3; a larger one is ignored). The online rows
// of another level go at the games' next tick, which asks for this one.
void pick_board_level(MiniGames& games, std::uint64_t level);

// The player name stored with a local score and reported online.
std::string score_player_name(const MiniGames& games);

// Ends the play period: reports the best result online and adds it to the
// local top ten (when it scored), then closes both games. Later calls only
// close the games again.
void save_local_scores(MiniGames& games, double now);

// Runs the end step with the last frame time and waits up to `wait` for a
// report it started, so the result is sent before the record goes. The
// record is dropped on the interface thread, so the wait is short; a report
// that outlasts it finishes on its own.
void retire_mini_games(MiniGames& games, std::chrono::milliseconds wait = std::chrono::milliseconds(500));

// Changes the choice between the games: the held inputs are released (the
// held circles settled), a pending jump dropped and the confirmation closed.
void set_game_choice(MiniGames& games, GameChoice choice);

}  // namespace brusk::minigames
