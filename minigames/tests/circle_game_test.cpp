// The Circle game's rules: scoring with the combo multiplier, misses and
// taunts, slide ticks and paths, judging a tap per difficulty, releases,
// difficulty changes, the timeline per difficulty, the combo effects and the
// fresh state's seeding.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "minigames/rng.h"
#include "minigames/target_game.h"

namespace brusk::minigames {
namespace {

CircleGame game_on(std::uint64_t difficulty, double w = 600, double h = 400) {
  CircleGame g = new_circle_game(42, 1);
  g.field_w = w;
  g.field_h = h;
  set_difficulty(g, difficulty);
  g.radius = circle_radius(w, h, difficulty);
  return g;
}

CircleTarget tap(double x, double y, double age) {
  CircleTarget t;
  t.x = x, t.y = y, t.age = age, t.number = 1;
  return t;
}

TEST(CircleScoring, GradesAndTheComboMultiplier) {
  struct Case {
    Grade grade;
    std::int64_t combo;
    std::int64_t points;
  };
  for (const Case& c : {Case{Grade::Perfect, 0, 300}, Case{Grade::Perfect, 25, 1050}, Case{Grade::Perfect, 40, 1500},
                        Case{Grade::Perfect, 100, 1500}, Case{Grade::Good, 5, 225}, Case{Grade::Ok, 3, 65}}) {
    CircleGame g = game_on(1);
    g.combo = c.combo;
    score_circle_hit(g, 0.5, 0.5, c.grade, 0);
    EXPECT_EQ(g.score, c.points) << int(c.grade) << " at " << c.combo;
    EXPECT_EQ(g.totals[1], c.points);
    EXPECT_EQ(g.combo, c.combo + 1);
    EXPECT_EQ(g.best_combo, c.combo + 1);
    EXPECT_EQ(g.hits, 1);
    ASSERT_EQ(g.judgments.size(), 1u);
    EXPECT_FALSE(g.judgments[0].taunt);
  }
}

TEST(CircleScoring, MissesTauntsAndTheJudgmentList) {
  // On Bullshit a miss costs the combo and counts, but shows nothing.
  CircleGame b = game_on(3);
  b.combo = 9;
  b.idle_time = 0;
  score_circle_hit(b, 0.5, 0.5, Grade::Miss, 0);
  EXPECT_EQ(b.combo, 0);
  EXPECT_EQ(b.misses, 1);
  EXPECT_TRUE(b.judgments.empty());
  // Before the first press (idle for ever) a miss is listed without a taunt.
  CircleGame g = game_on(1);
  score_circle_hit(g, 0.5, 0.5, Grade::Miss, 1);
  ASSERT_EQ(g.judgments.size(), 1u);
  EXPECT_FALSE(g.judgments[0].taunt);
  // While playing, misses taunt and never twice the same in a row.
  g.idle_time = 0;
  std::optional<std::string> last;
  for (int i = 0; i < 200; ++i) {
    score_circle_hit(g, 0.5, 0.5, Grade::Miss, 0);
    ASSERT_TRUE(g.judgments.back().taunt);
    EXPECT_NE(g.judgments.back().taunt, last);
    last = g.judgments.back().taunt;
  }
  EXPECT_EQ(g.judgments.size(), 8u);  // the ninth pushes out the oldest
}

TEST(CircleScoring, SlideTicksPathsAndFractions) {
  CircleGame g = game_on(1);
  CircleTarget s = make_slide(g, 0.3, 0.5, 0, 6 * g.radius, 0, 0.5, 1, 1);
  ASSERT_EQ(s.path_x.size(), 17u);
  ASSERT_EQ(s.ticks.size(), 4u);  // two passes, one tick and an end each
  EXPECT_DOUBLE_EQ(s.ticks[0], 0.25);
  EXPECT_DOUBLE_EQ(s.ticks[3], 1.0);
  EXPECT_DOUBLE_EQ(slide_fraction(s, 0.75), 0.5);  // back at the middle on the second pass
  EXPECT_DOUBLE_EQ(slide_fraction(s, 1.2), 0.0);   // past the end it rests at the start
  // Holding the ball: ticks score 10 (30 at a pass's end) at combo 0, 50 and 150 from 40.
  g.cursor_x = s.path_x[0], g.cursor_y = s.path_y[0];
  const auto [mx, my] = path_point(g.field_w, g.field_h, s, slide_fraction(s, 0.25));
  g.cursor_x = mx, g.cursor_y = my;
  EXPECT_TRUE(score_slide_ticks(g, s, 0.25, true));
  EXPECT_EQ(g.score, 10);
  g.combo = 40;
  const auto [ex, ey] = path_point(g.field_w, g.field_h, s, 1);
  g.cursor_x = ex, g.cursor_y = ey;
  EXPECT_TRUE(score_slide_ticks(g, s, 0.5, true));
  EXPECT_EQ(g.score, 10 + 150);
  // A due tick with the pointer 2.5 radii off the ball breaks the slide.
  const auto [bx, by] = path_point(g.field_w, g.field_h, s, slide_fraction(s, 0.75));
  g.cursor_x = bx + 2.5 * g.radius / g.field_w, g.cursor_y = by;
  EXPECT_FALSE(score_slide_ticks(g, s, 0.75, true));
  EXPECT_EQ(g.score, 160);
  // A path of equal points gives its first point.
  CircleTarget flat;
  flat.path_x.assign(17, 0.4);
  flat.path_y.assign(17, 0.6);
  for (double f : {0.0, 0.3, 1.0}) EXPECT_EQ(path_point(600, 400, flat, f), std::make_pair(0.4, 0.6));
}

TEST(CircleJudging, TapTimingPerDifficulty) {
  // t is the tap's time from the hit moment; Medium's lifetime is 1.2 s.
  struct Case {
    std::uint64_t difficulty;
    double t;
    Grade grade;
    bool stays;  // the target stays (and flashes) after the tap
  };
  const Case cases[] = {
      {1, 0.05, Grade::Perfect, false}, {1, 0.07, Grade::Miss, false},  {1, -0.2, Grade::Good, false},
      {1, -0.1, Grade::Miss, false},    {1, -0.6, Grade::Miss, true},   {0, -0.3, Grade::Good, false},
      {2, 0.0, Grade::Perfect, false},  {3, -0.2, Grade::Ignored, true}, {3, -0.1, Grade::Good, false},
      {3, -0.03, Grade::Miss, false},
  };
  for (const Case& c : cases) {
    CircleGame g = game_on(c.difficulty);
    g.targets.push_back(tap(0.5, 0.5, kLifetime[c.difficulty] + c.t));
    EXPECT_EQ(judge_tap(g, 0.5, 0.5), c.grade) << c.difficulty << " " << c.t;
    EXPECT_EQ(g.targets.size(), c.stays ? 1u : 0u) << c.difficulty << " " << c.t;
    if (c.stays && c.grade == Grade::Miss) {
      EXPECT_DOUBLE_EQ(g.targets[0].flash, 0.35);
    }
    if (c.grade == Grade::Miss && !c.stays) {
      EXPECT_EQ(g.fading.size(), 1u);
    }
  }
  // Just outside the circle: a miss at the tap point, the target stays.
  CircleGame g = game_on(1);
  g.targets.push_back(tap(0.5, 0.5, 1.2));
  const double off = (g.radius + 1) / g.field_w;
  EXPECT_EQ(judge_tap(g, 0.5 + off, 0.5), Grade::Miss);
  EXPECT_EQ(g.targets.size(), 1u);
  EXPECT_DOUBLE_EQ(g.judgments.back().x, 0.5 + off);
  EXPECT_EQ(g.judgments.back().timing, 0);
}

TEST(CircleJudging, SpinsHeldSlidesAndReleases) {
  // While a spin runs, taps on Hard do nothing; on Bullshit they judge the first other target.
  for (std::uint64_t d : {2u, 3u}) {
    CircleGame g = game_on(d);
    CircleTarget spin;
    spin.kind = TargetKind::Spin, spin.x = spin.y = 0.5, spin.duration = 1.6, spin.age = kLifetime[d] + 0.1;
    g.targets.push_back(spin);
    g.targets.push_back(tap(0.2, 0.2, kLifetime[d]));
    EXPECT_EQ(judge_tap(g, 0.2, 0.2), d == 2 ? Grade::Ignored : Grade::Perfect);
  }
  // A held slide first in line is passed over for the tap behind it.
  CircleGame g = game_on(1);
  CircleTarget slide = make_slide(g, 0.3, 0.3, 0, 4 * g.radius, 0, 0.8, 0, 1);
  slide.age = 1.2;
  slide.held = true;
  g.targets.push_back(slide);
  g.targets.push_back(tap(0.7, 0.7, 1.2));
  EXPECT_EQ(judge_tap(g, 0.7, 0.7), Grade::Perfect);
  // Releasing 0.03 s before the last tick with the pointer on the ball completes it.
  for (const double before : {0.03, 0.1}) {
    CircleGame r = game_on(1);
    CircleTarget s = make_slide(r, 0.3, 0.3, 0, 4 * r.radius, 0, 0.8, 0, 1);
    s.held = true;
    s.next_tick = 1;  // only the last tick is left
    s.age = 1.2 + s.ticks.back() - before;
    const auto [bx, by] = path_point(r.field_w, r.field_h, s, slide_fraction(s, s.ticks.back() - before));
    r.cursor_x = bx, r.cursor_y = by;
    r.combo = 2;
    r.targets.push_back(s);
    release_held_slides(r);
    EXPECT_TRUE(r.targets.empty());
    if (before == 0.03) {
      EXPECT_EQ(r.score, (300 + 30 * 2) / 10);
      EXPECT_TRUE(r.judgments.empty());
    } else {
      EXPECT_EQ(r.score, 0);
      ASSERT_EQ(r.judgments.size(), 1u);
      EXPECT_EQ(r.judgments[0].grade, Grade::Miss);
    }
  }
}

TEST(CircleInput, TapsPressesAndDifficulty) {
  CircleGame easy = game_on(0);
  press_button(easy, 1, 0.5, 0.5);
  EXPECT_EQ(easy.held_buttons, 0u);  // no held inputs on Easy
  CircleGame bs = game_on(3);
  bs.targets.push_back(tap(0.5, 0.5, 0.45));
  tap_field(bs, 0.5, 0.5);
  EXPECT_EQ(bs.targets.size(), 1u);  // no taps on Bullshit
  // Changing difficulty: dropped targets, the new radius; unchanged and stopped games ignore it.
  CircleGame g = game_on(0);
  g.targets.push_back(tap(0.5, 0.5, 0));
  g.score = 77;
  set_difficulty(g, 3);
  EXPECT_TRUE(g.targets.empty());
  EXPECT_DOUBLE_EQ(g.radius, 18);  // 400 x 0.075 x 0.6
  EXPECT_DOUBLE_EQ(g.schedule_end, 0.45 + 0.35);
  EXPECT_EQ(g.score, 77);
  CircleGame small = game_on(0, 100, 100);
  set_difficulty(small, 3);
  EXPECT_DOUBLE_EQ(small.radius, 12);
  small.targets.push_back(tap(0.5, 0.5, 0));
  set_difficulty(small, 3);
  EXPECT_EQ(small.targets.size(), 1u);
  small.stopped = true;
  set_difficulty(small, 1);
  EXPECT_EQ(small.difficulty, 3u);
  set_difficulty(small, 9);
  EXPECT_EQ(small.difficulty, 3u);
}

// Runs the timeline for `seconds` and collects what spawned.
struct Spawned {
  std::set<TargetKind> kinds;
  std::size_t most_alive = 0;
  std::vector<CircleTarget> slides;
};
Spawned run_timeline(std::uint64_t difficulty, double seconds, std::uint64_t seed) {
  CircleGame g = new_circle_game(seed, 1);
  g.field_w = 900, g.field_h = 600;
  set_difficulty(g, difficulty);
  if (difficulty == 0) g.radius = circle_radius(900, 600, 0);
  Spawned out;
  for (int i = 0; i < int(seconds * 120); ++i) {
    circle_step(g);
    out.most_alive = std::max(out.most_alive, g.targets.size());
    for (const CircleTarget& t : g.targets) {
      out.kinds.insert(t.kind);
      if (t.kind == TargetKind::Slide && t.age > 0 && t.age <= kStep) out.slides.push_back(t);
      EXPECT_GE(t.x, 0);
      EXPECT_LE(t.x, 1);
    }
  }
  return out;
}

TEST(CircleTimeline, WhatEachDifficultySpawns) {
  const Spawned easy = run_timeline(0, 300, 7);
  EXPECT_EQ(easy.kinds, std::set<TargetKind>{TargetKind::Tap});
  EXPECT_LE(easy.most_alive, 4u);
  const Spawned medium = run_timeline(1, 300, 7);
  EXPECT_TRUE(medium.kinds.contains(TargetKind::Slide));
  EXPECT_FALSE(medium.kinds.contains(TargetKind::Spin));
  for (const CircleTarget& s : medium.slides) EXPECT_EQ(s.ticks.size(), 2u);
  const Spawned hard = run_timeline(2, 300, 7);
  EXPECT_TRUE(hard.kinds.contains(TargetKind::Spin));
  bool repeated = false;
  for (const CircleTarget& s : hard.slides) {
    EXPECT_EQ(s.ticks.size(), (s.repeats + 1) * 3);
    if (s.repeats == 1) {
      repeated = true;
      EXPECT_DOUBLE_EQ(s.ticks.back(), 2 * s.duration);
    }
  }
  EXPECT_TRUE(repeated);
  const Spawned bullshit = run_timeline(3, 300, 7);
  EXPECT_LE(bullshit.most_alive, 16u + 9u);  // a pattern planned on the 16th may add a few
  EXPECT_TRUE(bullshit.kinds.contains(TargetKind::Spin));
  EXPECT_TRUE(bullshit.kinds.contains(TargetKind::Slide));
}

TEST(CircleTimeline, ExpiryAndTheLongFrameCap) {
  CircleGame g = game_on(1);
  g.spawn_timer = 100;  // nothing new
  g.targets.push_back(tap(0.5, 0.5, 1.2 + 0.05 * 1.2));
  circle_step(g);
  EXPECT_TRUE(g.targets.empty());
  ASSERT_EQ(g.judgments.size(), 1u);
  EXPECT_EQ(g.judgments[0].timing, 1);  // "Miss late"
  EXPECT_EQ(g.fading.size(), 1u);
  // A frame of five seconds plays a quarter second; a stopped game plays nothing.
  CircleGame h = game_on(1);
  h.spawn_timer = 100;
  h.targets.push_back(tap(0.5, 0.5, 0));
  circle_frame(h, 5);
  EXPECT_NEAR(h.targets[0].age, 0.25, 1e-9);
  h.stopped = true;
  circle_frame(h, 1);
  EXPECT_NEAR(h.targets[0].age, 0.25, 1e-9);
}

TEST(CircleEffects, TiersDriveTheEmitters) {
  struct Case {
    std::int64_t combo;
    bool sparks, flames, shake;
  };
  for (const Case& c : {Case{4, false, false, false}, Case{5, true, false, false}, Case{30, false, true, false},
                        Case{100, false, true, true}}) {
    CircleGame g = game_on(1);
    g.combo = c.combo;
    bool rings = false;
    for (int i = 0; i < 240; ++i) {
      effects_step(g);
      rings = rings || !g.combo_rings.empty();
    }
    bool sparks = false, flames = false;
    for (const ComboParticle& p : g.combo_particles) (p.kind == 0 ? sparks : flames) = true;
    EXPECT_EQ(sparks, c.sparks) << c.combo;
    EXPECT_EQ(flames, c.flames) << c.combo;
    EXPECT_EQ(g.shake_x != 0 || g.shake_y != 0, c.shake) << c.combo;
    EXPECT_EQ(rings, c.combo >= 100) << c.combo;
  }
  // The effects follow the Runner's combo when told to.
  CircleGame g = game_on(1);
  g.combo = 50;
  g.effects_follow_runner = true;
  g.effects_combo = 2;
  effects_step(g);
  EXPECT_TRUE(g.combo_particles.empty());
  EXPECT_EQ(combo_tier(4), std::nullopt);
  EXPECT_EQ(combo_tier(5)->r, 40);
  EXPECT_EQ(combo_tier(29)->dots, 5);
  EXPECT_EQ(combo_tier(30)->dots, 7);
  EXPECT_DOUBLE_EQ(combo_tier(100)->pulse_rate, 6);
}

TEST(CircleState, FreshStateAndSeeding) {
  const CircleGame g = new_circle_game(0, 1);
  EXPECT_EQ(g.spawn_rng, splitmix64(0));
  EXPECT_EQ(g.taunt_rng, splitmix64(0x5BD1E995));
  EXPECT_NE(g.spawn_rng, 0u);
  EXPECT_EQ(g.effects_rng, splitmix_finalise(0x9E3779BB00AA7C16ull));  // the clock read as 1
  EXPECT_EQ(new_circle_game(0x61C8864680B583EBull, 1).spawn_rng, kXorshiftMultiplier);
  EXPECT_TRUE(g.targets.empty());
  EXPECT_EQ(g.difficulty, 0u);
  EXPECT_EQ(g.score, 0);
  EXPECT_DOUBLE_EQ(g.radius, 12);
  EXPECT_TRUE(std::isinf(g.idle_time));
  EXPECT_TRUE(std::isnan(g.cursor_x));
  EXPECT_DOUBLE_EQ(g.spin_allowance, 1.68 * 3.141592653589793);
  // Same seed, same sources; the effects differ with the clock.
  EXPECT_EQ(new_circle_game(9, 5).spawn_rng, new_circle_game(9, 6).spawn_rng);
  EXPECT_NE(new_circle_game(9, 5).effects_rng, new_circle_game(9, 6).effects_rng);
}

}  // namespace
}  // namespace brusk::minigames
