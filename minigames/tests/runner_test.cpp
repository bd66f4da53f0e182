// The Runner's physics and scoring, its share of the frame (strip frame,
// pose, penalties) and the games' frame update: pause edges, the long-frame
// cap, the effects following the Runner, and a fixed-seed golden run.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/record.h"
#include "minigames/runner_game.h"

namespace brusk::minigames {
namespace {

RunnerView view_for_test() {
  RunnerView v;
  v.hero_name = "Ann";
  v.hero_rect = {220, 300, 280, 400};  // 60 x 100, centre 250
  v.track_rect = {0, 400, 1000, 402};  // the hero's home is 0.25
  v.knockdown_duration = 3.5333333;
  v.fps = 16;
  v.run_frames = 12;
  v.knockdown_frames = 60;
  v.jump_frame = 3;
  v.figure_height = 90;
  return v;
}

// A Runner placed by one paused frame, spawning nothing by itself.
struct Track {
  Runner r;
  CircleGame circle = new_circle_game(1, 1);
  BestResult best;
  Track() {
    r.obstacle_timer = r.pickup_timer = 1e9;
    run_runner_frame(r, circle, best, false, view_for_test(), 0, true);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) runner_step(r);
  }
  // An obstacle whose left edge meets the hero's hit box on the next step.
  void obstacle_at_hero(std::uint64_t kind = 0) {
    r.obstacles.push_back({r.hero_x + r.hit_half_width + kRunSpeed[r.difficulty] / 120 - 1e-6, kind, false});
  }
};

TEST(RunnerPhysics, JumpArcBufferAndLanding) {
  Track t;
  runner_jump(t.r);
  EXPECT_EQ(t.r.jump_time, 0);
  t.steps(51);  // 0.425 s: the top of the arc
  EXPECT_NEAR(t.r.jump_height, 0.85, 1e-9);
  t.steps(50);  // 0.05 s before landing a press is remembered...
  runner_jump(t.r);
  EXPECT_GT(t.r.jump_buffer, 0);
  for (int i = 0; i < 3 && t.r.jump_time > 0.5; ++i) t.steps(1);
  // ...and the landing step starts the next jump at once.
  EXPECT_GE(t.r.jump_time, 0);
  EXPECT_LE(t.r.jump_time, kStep);
  EXPECT_EQ(t.r.jump_buffer, 0);
  // A press that comes 0.2 s before landing has run out by then.
  Track u;
  runner_jump(u.r);
  u.steps(78);
  runner_jump(u.r);
  u.steps(26);
  EXPECT_LT(u.r.jump_time, 0);
}

TEST(RunnerPhysics, ObstaclesCollideOrPass) {
  struct Case {
    double jump_height;  // at the obstacle's arrival
    bool collides;
  };
  for (const Case& c : {Case{0, true}, Case{0.22, true}, Case{0.24, false}}) {
    Track t;
    // In the air at that height after the step the obstacle arrives in.
    const double p = (1 - std::sqrt(1 - 4 * c.jump_height / 3.4)) / 2;
    t.r.jump_time = c.jump_height > 0 ? p * 0.85 - kStep : -1;
    t.obstacle_at_hero();
    runner_step(t.r);
    EXPECT_EQ(t.r.collisions, c.collides ? 1u : 0u) << c.jump_height;
    if (c.collides) {
      EXPECT_DOUBLE_EQ(t.r.knockdown_left, t.r.knockdown_duration);
      EXPECT_TRUE(t.r.obstacles.empty());
      EXPECT_EQ(t.r.combo, 0);
    }
  }
  // Without a knockdown time the hero cannot be knocked down.
  Track n;
  n.r.knockdown_duration = 0;
  n.obstacle_at_hero();
  n.steps(200);
  EXPECT_EQ(n.r.collisions, 0u);
  EXPECT_EQ(n.r.score_events.size(), 1u);
}

TEST(RunnerPhysics, PassPointsCapAndTheWalkBack) {
  struct Case {
    std::uint64_t difficulty;
    std::int64_t combo;
    std::int64_t points;
  };
  for (const Case& c : {Case{0, 0, 50}, Case{1, 5, 112}, Case{0, 45, 250}, Case{1, 45, 375}, Case{2, 45, 500}}) {
    Track t;
    t.r.difficulty = c.difficulty;
    t.r.combo = c.combo;
    t.r.knockdown_duration = 0;
    t.obstacle_at_hero();
    t.steps(400);
    ASSERT_EQ(t.r.score_events.size(), 1u);
    EXPECT_EQ(t.r.score_events[0].points, c.points) << c.difficulty << " " << c.combo;
    EXPECT_EQ(t.r.combo, c.combo + 1);
  }
  // Passing while walking back home marks the obstacle but scores nothing.
  Track w;
  w.r.returning = true;
  w.r.hero_x = w.r.home_x - 0.1;
  w.r.obstacles.push_back({w.r.hero_x - 0.05, 0, false});
  runner_step(w.r);
  ASSERT_EQ(w.r.obstacles.size(), 1u);
  EXPECT_TRUE(w.r.obstacles[0].passed);
  EXPECT_TRUE(w.r.score_events.empty());
}

TEST(RunnerPhysics, SpawningLimitsAndPickups) {
  Track t;
  t.r.obstacles.assign(6, RunnerObstacle{0.9, 0, false});
  t.r.obstacle_timer = kStep / 2;
  runner_step(t.r);
  EXPECT_EQ(t.r.obstacles.size(), 6u);  // no seventh...
  EXPECT_GE(t.r.obstacle_timer, kObstacleGapShortest[0]);  // ...but the timer restarts
  // A pickup waits while an obstacle still reaches past 0.582 of the track.
  Track p;
  p.r.pickups_on = true;
  p.r.pickup_timer = kStep / 2;
  p.r.obstacles.push_back({0.6, 0, false});
  runner_step(p.r);
  EXPECT_TRUE(p.r.pickups.empty());
  EXPECT_DOUBLE_EQ(p.r.pickup_timer, 0.25);
  p.r.obstacles.clear();
  p.r.pickup_timer = kStep / 2;
  p.r.obstacle_timer = 0.1;
  runner_step(p.r);
  ASSERT_EQ(p.r.pickups.size(), 1u);
  EXPECT_NEAR(p.r.obstacle_timer, (0.2 * p.r.hero_height / p.r.track_width + 0.418) / kRunSpeed[0] - kStep, 1e-9);
  EXPECT_GE(p.r.pickup_timer, 20);
  // Caught only in the air.
  Track c;
  c.r.pickups.push_back(c.r.hero_x);
  c.r.jump_height = 0.5;
  c.r.jump_time = 0.3;
  runner_step(c.r);
  EXPECT_TRUE(c.r.pickups.empty());
  ASSERT_EQ(c.r.score_events.size(), 1u);
  EXPECT_EQ(c.r.score_events[0].points, 1000);
  EXPECT_EQ(c.r.pickup_sparks.size(), 1u);
  EXPECT_DOUBLE_EQ(clamp_obstacle_timer(5.0, 1), 3.125);
  // A countdown already shorter than the longest gap is never raised.
  EXPECT_DOUBLE_EQ(clamp_obstacle_timer(0.5, 2), 0.5);
  EXPECT_DOUBLE_EQ(clamp_obstacle_timer(0.2, 0), 0.2);
  EXPECT_DOUBLE_EQ(clamp_obstacle_timer(9.0, 0), 5.7);
}

TEST(RunnerFrame, PenaltiesPopUpsAndTheBestResult) {
  Track t;
  t.circle.score = 150;
  t.r.collisions = 2;
  const RunnerView v = view_for_test();
  run_runner_frame(t.r, t.circle, t.best, false, v, 0, true);
  EXPECT_EQ(t.circle.score, 0);  // two collisions cost at most the score
  EXPECT_EQ(t.circle.penalty_points, 150);
  EXPECT_EQ(t.best.score, 150);  // the best came before the penalty
  // Points of the frame: a pass and a pickup (with its pop-up).
  t.r.score_events = {{0, 50}, {1, 1000}};
  t.r.difficulty = 2;
  run_runner_frame(t.r, t.circle, t.best, false, v, 0, true);
  EXPECT_EQ(t.circle.score, 1050);
  EXPECT_EQ(t.circle.totals[2], 1050);
  EXPECT_EQ(t.circle.bonus_points, 1000);
  EXPECT_DOUBLE_EQ(t.circle.bonus_age, 0);
  EXPECT_EQ(t.best.level, 2u);
  // A stopped game takes no points and charges no penalty until it runs.
  t.circle.stopped = true;
  t.r.score_events = {{0, 50}};
  t.r.collisions = 3;
  run_runner_frame(t.r, t.circle, t.best, false, v, 0, true);
  EXPECT_EQ(t.circle.score, 1050);
  EXPECT_EQ(t.r.collisions_charged, 2u);
}

TEST(RunnerFrame, StripFramesAndThePose) {
  Track t;
  const RunnerView v = view_for_test();
  // The run cycle follows the clock: 16 fps, 12 run frames.
  EXPECT_EQ(run_runner_frame(t.r, t.circle, t.best, false, v, 1.0, true).frame, 16u % 12);
  t.r.jump_height = 0.5;
  RunnerPose p = run_runner_frame(t.r, t.circle, t.best, false, v, 1.0, true);
  EXPECT_EQ(p.frame, 3u);
  EXPECT_FLOAT_EQ(p.dy, -50);
  t.r.jump_height = 0;
  t.r.knockdown_left = t.r.knockdown_duration / 2;
  EXPECT_EQ(run_runner_frame(t.r, t.circle, t.best, false, v, 1.0, true).frame, 12u + 30u);
  EXPECT_EQ(run_runner_frame(t.r, t.circle, t.best, true, v, 1.0, true).kind, PoseKind::Hidden);
  EXPECT_FALSE(t.r.live);
  // A knockdown time outside 0.1..10 s is taken as none.
  Track odd;
  RunnerView bad = v;
  bad.knockdown_duration = 12;
  odd.r.strip_numbers_kept = false;
  run_runner_frame(odd.r, odd.circle, odd.best, false, bad, 0, true);
  EXPECT_EQ(odd.r.knockdown_duration, 0);
}

TEST(RunnerFrame, LeadingDifficulty) {
  EXPECT_EQ(leading_difficulty({0, 0, 0, 0}), 0u);
  EXPECT_EQ(leading_difficulty({10, 10, 0, 0}), 1u);  // ties go to the harder
  EXPECT_EQ(leading_difficulty({10, 5, 20, 20}), 3u);
  EXPECT_EQ(leading_difficulty({10, 0, 5, 0}), 0u);
}

// ---------------------------------------------------------------- the frame update

TEST(FrameUpdate, PauseEdgesAndTheFirstFrame) {
  MiniGames g = new_mini_games(5, 6, GameChoice::Both);
  const RunnerView v = view_for_test();
  update_mini_games(g, v, 10, true);
  EXPECT_EQ(g.play_started, 10);  // set even when paused
  update_mini_games(g, v, 10.1, false);
  // A held slide and a pending jump end on the first paused frame.
  g.circle.field_w = 800, g.circle.field_h = 500;
  set_difficulty(g.circle, 1);
  CircleTarget s = make_slide(g.circle, 0.3, 0.3, 0, 60, 0, 0.8, 0, 1);
  s.held = true;
  s.age = 1.2;
  g.circle.targets.push_back(s);
  g.circle.held_buttons = 1;
  g.runner.jump_buffer = 0.1;
  update_mini_games(g, v, 10.2, true);
  EXPECT_EQ(g.circle.held_buttons, 0u);
  EXPECT_TRUE(g.circle.targets.empty());
  EXPECT_EQ(g.runner.jump_buffer, 0);
  // Paused time is lost, not caught up: the clocks move on without steps.
  const double obstacle_timer = g.runner.obstacle_timer;
  update_mini_games(g, v, 30, true);
  update_mini_games(g, v, 30 + 1.0 / 60, false);
  EXPECT_NEAR(g.runner.obstacle_timer, obstacle_timer - 2 * kStep, 1e-9);
}

TEST(FrameUpdate, EffectsFollowTheRunnerWithTheCircleGameOff) {
  MiniGames g = new_mini_games(5, 6, GameChoice::RunnerOnly);
  g.runner.combo = 12;
  g.circle.combo = 0;
  const RunnerView v = view_for_test();
  update_mini_games(g, v, 1, false);
  update_mini_games(g, v, 2, false);
  EXPECT_TRUE(g.circle.effects_follow_runner);
  EXPECT_EQ(shown_combo(g.circle), 12);
  EXPECT_FALSE(g.circle.combo_particles.empty());
  g.choice = GameChoice::Both;
  update_mini_games(g, v, 2.1, false);
  EXPECT_EQ(shown_combo(g.circle), 0);
}

// A scripted player on a fixed seed: both games, three difficulties, a
// minute at 60 frames a second. The numbers are this game's rules at work;
// a change in them shows as a change here.
TEST(FrameUpdate, FixedSeedGoldenRun) {
  MiniGames g = new_mini_games(1234, 5678, GameChoice::Both);
  RunnerView v = view_for_test();
  g.runner.obstacle_kinds = {{0.78, 0.23}, {1.2, 0.17}};
  for (int frame = 0; frame < 60 * 60; ++frame) {
    const double now = frame / 60.0;
    if (frame == 20 * 60) set_difficulty(g.circle, 1);
    if (frame == 40 * 60) set_difficulty(g.circle, 2);
    if (frame == 30 * 60) g.runner.difficulty = 1;
    g.circle.field_w = 800, g.circle.field_h = 500;
    g.circle.radius = circle_radius(800, 500, g.circle.difficulty);
    update_mini_games(g, v, now, false);
    const double life = kLifetime[g.circle.difficulty];
    for (const CircleTarget& t : g.circle.targets) {
      if (t.held || t.kind == TargetKind::Spin) continue;
      if (t.age >= life - 0.02) tap_field(g.circle, t.x, t.y);
      break;
    }
    // The player jumps too late for every fourth obstacle.
    for (std::size_t i = 0; i < g.runner.obstacles.size(); ++i) {
      const RunnerObstacle& o = g.runner.obstacles[i];
      const double ahead = o.x - (g.runner.hero_x + g.runner.hit_half_width);
      const double late = (g.runner.collisions + g.runner.combo) % 4 == 3 ? 0.0 : 0.03;
      if (!o.passed && ahead > late - 0.005 && ahead < late + 0.02) runner_jump(g.runner);
    }
  }
  const BestResult best = best_of_moment(g.circle, g.best);
  const std::array<std::int64_t, 11> seen{g.circle.score, g.circle.hits, g.circle.misses, g.circle.best_combo,
                                          std::int64_t(g.runner.collisions), g.runner.combo, std::int64_t(best.level),
                                          best.score, g.circle.totals[0], g.circle.totals[1], g.circle.totals[2]};
  const std::array<std::int64_t, 11> golden{23485, 44, 8, 23, 1, 1, 1, 23485, 7950, 10985, 4650};
  EXPECT_EQ(seen, golden) << ::testing::PrintToString(seen);
}

}  // namespace
}  // namespace brusk::minigames
