/*
 * Builds a fresh record and carries out the end of a play period. The best result is reported
 * online and added to the local list once, both games are shut, and retiring waits briefly for the
 * online report to go out. The board-level and player-name helpers read the record's flags, the
 * board and the Runner's hero name.
 */
#include "minigames/record.h"

#include <chrono>
#include <thread>

#include "minigames/rng.h"

namespace brusk::minigames {

// The Runner's stream is seeded from the clock mixed with a fixed salt. The first obstacle comes
// in 3.3 to 5.7 seconds and the first pickup in 20 to 40, drawn in that order. The advanced state
// then becomes the Runner's rng.
MiniGames new_mini_games(std::uint64_t seed, std::uint64_t runner_clock, GameChoice choice) {
  MiniGames g;
  g.circle = new_circle_game(seed);
  std::uint64_t state = clock_seed(runner_clock, 0x40000);
  g.runner.obstacle_timer = 3.3 + 2.4 * uniform(state);
  g.runner.pickup_timer = 20 + 20 * uniform(state);
  g.runner.rng = state;
  g.choice = choice;
  return g;
}

std::uint64_t board_level(const MiniGames& g) { return g.level_picked ? g.picked_level : g.circle.difficulty; }

void pick_board_level(MiniGames& g, std::uint64_t level) {
  // A level above 3 leaves both the flag and the earlier pick unchanged.
  if (level > 3) return;
  g.level_picked = true;
  g.picked_level = level;
}

// Online, a non-empty hero name is used only if check_hero_name accepts it; otherwise the board's
// fallback name is used when one is set. Offline, any non-empty hero name is used, and "You" is
// the last resort.
std::string score_player_name(const MiniGames& g) {
  std::optional<std::string> hero;
  if (g.runner.hero_name && !g.runner.hero_name->empty()) hero = g.runner.hero_name;
  if (g.online) {
    if (hero && check_hero_name(*hero)) return *hero;
    if (g.online->fallback_name) return *g.online->fallback_name;
  }
  return hero.value_or("You");
}

void save_local_scores(MiniGames& g, double now) {
  // Clearing play_open first makes the report and the local row happen at most once per record.
  if (g.play_open) {
    g.play_open = false;
    const BestResult b = best_of_moment(g.circle, g.best);
    if (b.score > 0) {
      if (g.online) {
        // The duration is 0 when play never started. The report carries the hero name only when it
        // is non-empty.
        ScoreReport report{std::nullopt, b.score, b.level, b.hits, g.play_started ? now - *g.play_started : 0};
        if (g.runner.hero_name && !g.runner.hero_name->empty()) report.name = g.runner.hero_name;
        submit_score(*g.online, now, report);
      }
      if (g.settings_folder)
        add_local_score(*g.settings_folder, score_player_name(g), b.score, b.level, std::chrono::system_clock::now());
    }
  }
  // Nothing of either game reacts from now on.
  g.confirm_open = false;
  CircleGame& c = g.circle;
  c.stopped = true;
  c.targets.clear();
  c.fading.clear();
  c.judgments.clear();
  c.step_accumulator = 0;
  c.held_buttons = 0;
  c.spin_tracking = false;
  c.penalty_age = 1.6;
  c.bonus_age = 1.6;
  g.runner.closed = true;
  g.runner.live = false;
  g.runner_active = false;
}

void retire_mini_games(MiniGames& g, std::chrono::milliseconds wait) {
  save_local_scores(g, g.last_now);
  if (!g.online) return;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Polls every 10 ms until the receiver clears or the deadline passes. There is no sleep after
  // the poll that clears it.
  while (g.online->report_receiver && std::chrono::steady_clock::now() < deadline) {
    poll_report(*g.online);
    if (g.online->report_receiver) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void set_game_choice(MiniGames& g, GameChoice choice) {
  // Choosing the current choice again changes nothing, and held buttons stay held.
  if (choice == g.choice) return;
  if (g.circle.held_buttons != 0) {
    g.circle.held_buttons = 0;
    release_held_slides(g.circle);
  }
  g.runner.jump_buffer = 0;
  g.confirm_open = false;
  g.choice = choice;
}

}  // namespace brusk::minigames
