#pragma once
// The Runner: the player's last hero runs in place while obstacles come in
// from the right; Space jumps. Passing obstacles scores by the run of clean
// passes, a collision knocks the hero down and costs 100 points, and a
// floating pickup is worth a bonus when caught in the air. Also the games'
// frame update, which runs both games and the leaderboard once per frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "minigames/geometry.h"
#include "minigames/target_game.h"

namespace brusk::minigames {

struct MiniGames;

inline constexpr std::array<std::string_view, 3> kRunnerLabels{"Easy", "Medium", "Hard"};
inline constexpr std::array<double, 3> kRunSpeed{0.2, 0.3, 0.38};
inline constexpr std::array<double, 3> kObstacleGapShortest{3.3, 1.5625, 0.9};
inline constexpr std::array<double, 3> kObstacleGapLongest{5.7, 3.125, 1.8};
inline constexpr std::array<std::int64_t, 3> kPassPoints{50, 75, 100};
inline constexpr std::array<std::int64_t, 3> kPickupPoints{1000, 1500, 2000};

// Drawn width over height, and height in hero heights.
struct ObstacleKind {
  double aspect = 0.78;
  double height = 0.23;
};
inline constexpr ObstacleKind kDefaultObstacle{0.78, 0.23};

struct RunnerObstacle {
  double x = 1;  // left edge, track fraction
  std::uint64_t kind = 0;
  bool passed = false;
};

struct PickupSpark {
  double x = 0, y = 0, age = 0;
};

struct ScoreEvent {
  std::uint64_t source = 0;  // 0 an obstacle passed, 1 a pickup caught
  std::int64_t points = 0;
};

struct Runner {
  std::optional<double> runner_clock;
  std::vector<RunnerObstacle> obstacles;
  std::vector<double> pickups;  // left edges; at most one
  std::vector<PickupSpark> pickup_sparks;
  std::vector<ScoreEvent> score_events;
  std::vector<ObstacleKind> obstacle_kinds{kDefaultObstacle};
  std::uint64_t difficulty = 0;
  std::int64_t combo = 0;
  double pickup_size = 1.0;
  std::uint64_t rng = 0;
  double accumulator = 0;
  double jump_time = -1;  // on the ground below 0
  double jump_buffer = 0;
  double knockdown_left = 0;
  double knockdown_duration = 0;
  double home_x = 0;
  double obstacle_timer = 0;
  double pickup_timer = 0;
  double hero_x = 0;
  double hit_half_width = 0;
  double hero_height = 100;
  double track_width = 1000;
  double pickup_lift = 0.8;
  double jump_height = 0;
  std::uint32_t collisions = 0;
  std::uint32_t collisions_charged = 0;
  std::uint32_t knockdown_frames = 20;
  bool spawning = true;
  bool pickups_on = false;
  bool hero_x_set = false;
  bool returning = false;
  bool live = false;
  bool strip_numbers_kept = false;
  bool closed = false;  // set when the record closes: never live again
  std::optional<std::string> hero_name;
  std::optional<float> hero_centre_x;
  std::optional<std::pair<Box, Box>> rects;  // hero and track as drawn last
};

// The countdown to the next obstacle after a difficulty pick: cut to the new
// difficulty's longest gap, so a harder pick comes at once; a countdown
// already shorter is left alone.
double clamp_obstacle_timer(double timer, std::uint64_t difficulty);

// What the page hands the frame update for the Runner.
struct RunnerView {
  std::optional<std::string> hero_name;  // none: no hero strip, no Runner
  std::optional<std::uint32_t> jump_frame;
  Box hero_rect;
  Box track_rect;
  double knockdown_duration = 0;
  std::uint32_t fps = 1;
  std::uint32_t run_frames = 1;
  std::uint32_t knockdown_frames = 0;
  float figure_height = 0;
};

enum class PoseKind : std::uint8_t { Posed = 0, Hidden = 1, Cycling = 2 };

// How to draw the hero: the strip frame and the shift of the hero rectangle.
struct RunnerPose {
  std::uint32_t frame = 0;
  float dx = 0, dy = 0;
  PoseKind kind = PoseKind::Hidden;
  bool confirm_open = false;
};

// The best result of a play period: the score, the difficulty with the
// largest points total when it was taken, and the Circle game's hits then.
struct BestResult {
  std::int64_t score = 0;
  std::uint64_t level = 0;
  std::int64_t hits = 0;
  bool operator==(const BestResult&) const = default;
};

// The leading difficulty: ties go to the harder one; a total of 0 never leads.
std::uint64_t leading_difficulty(const std::array<std::int64_t, 4>& totals);
BestResult best_of_moment(const CircleGame& circle, const BestResult& best);

// One fixed step of 1/120 s of the Runner.
void runner_step(Runner& runner);
// The Runner's part of a frame; `off` when the choice leaves the Runner out.
RunnerPose run_runner_frame(Runner& runner, CircleGame& circle, BestResult& best, bool off, const RunnerView& view,
                            double now, bool paused);
// Space while the Runner runs: remember the jump, or start it at once.
void runner_jump(Runner& runner);

// The games' frame update: both games and the leaderboard, in order.
RunnerPose update_mini_games(MiniGames& games, const RunnerView& view, double now, bool paused);

}  // namespace brusk::minigames
