/*
 * Runs the Runner game on a fixed step and feeds its results into the Circle game's score.
 * update_mini_games is the per-frame entry point. It clears held input on the first paused frame,
 * then calls run_runner_frame, which lays out the hero from the view's rectangles, turns elapsed
 * time into runner_step calls, moves queued score events and collision penalties into the
 * CircleGame, and picks the strip frame to draw. It then advances the Circle game, or only its
 * effects when the Runner plays alone, and reports the best result to the leaderboard. runner_step
 * changes only the Runner; its points wait in score_events until the frame drains them.
 */
#include "minigames/runner_game.h"

#include <algorithm>
#include <cmath>

#include "minigames/record.h"
#include "minigames/rng.h"

namespace brusk::minigames {

namespace {

// An obstacle whose kind index is past the end of obstacle_kinds is sized as kDefaultObstacle.
ObstacleKind kind_of(const Runner& r, std::uint64_t kind) {
  return kind < r.obstacle_kinds.size() ? r.obstacle_kinds[kind] : kDefaultObstacle;
}

// Maps one draw of uniform(r.rng) linearly onto a..b and advances the Runner's generator; with a
// 20, b 40 and a draw of 0.5 the result is 30.
double uniform_between(Runner& r, double a, double b) { return a + uniform(r.rng) * (b - a); }

}  // namespace

// Index 0 is the fallback even at a zero total; a later difficulty takes over when its positive
// total ties or beats the current leader, so {50, 50, 0, 0} gives 1 and {0, 0, 0, 0} gives 0.
std::uint64_t leading_difficulty(const std::array<std::int64_t, 4>& totals) {
  std::uint64_t lead = 0;
  for (std::uint64_t d = 1; d < 4; ++d)
    if (totals[d] > 0 && totals[d] >= totals[lead]) lead = d;
  return lead;
}

// Only a strictly higher score replaces the best, so an equal later score keeps the earlier level
// and hits.
BestResult best_of_moment(const CircleGame& circle, const BestResult& best) {
  if (circle.score > best.score) return {circle.score, leading_difficulty(circle.totals), circle.hits};
  return best;
}

// A difficulty above 2 uses Hard's row; on Medium a timer of 4.0 becomes 3.125, while 1.0 stays
// 1.0.
double clamp_obstacle_timer(double timer, std::uint64_t difficulty) {
  const std::size_t d = std::min<std::uint64_t>(difficulty, 2);
  return std::min(timer, kObstacleGapLongest[d]);
}

// The 0.1 s buffer is always armed, so a press made in the air or during a knockdown still starts
// a jump in runner_step once that becomes possible.
void runner_jump(Runner& r) {
  r.jump_buffer = 0.1;
  if (r.jump_time < 0 && r.knockdown_left <= 0) {
    r.jump_time = 0;
    r.jump_buffer = 0;
  }
}

void runner_step(Runner& r) {
  // Knockdown as it stood when the step began; the collision test below requires it to be zero, so
  // no hit lands in a step that began knocked down.
  const double kd_before = r.knockdown_left;
  // 1. Knockdown, then the walk back home.
  if (r.knockdown_left > 0) {
    // Counts down to zero; the 1e-9 tolerance absorbs float residue before the walk home begins.
    r.knockdown_left = std::max(r.knockdown_left - kStep, 0.0);
    if (r.knockdown_left <= 1e-9) {
      r.knockdown_left = 0;
      r.returning = true;
    }
  } else if (r.returning) {
    // The walk home moves 0.55 track widths per second, about 0.0046 per step; clamping the gap
    // makes the last step land exactly on home_x.
    const double most = 0.55 / 120;
    const double gap = r.home_x - r.hero_x;
    r.hero_x += std::clamp(gap, -most, most);
    if (std::abs(r.home_x - r.hero_x) <= 1e-9) r.returning = false;
  }
  // 2. The jump.
  if (r.knockdown_left <= 0 && r.jump_buffer > 0 && r.jump_time < 0) {
    r.jump_buffer = 0;
    r.jump_time = 0;
  } else {
    // The buffer loses one step per step, so 0.1 s covers about 12 steps.
    r.jump_buffer = std::max(r.jump_buffer - kStep, 0.0);
    if (r.jump_time >= 0) {
      r.jump_time += kStep;
      // A jump lasts 0.85 s; on landing, a still-live buffer starts the next jump in the same
      // step.
      if (r.jump_time >= 0.85) {
        r.jump_time = -1;
        r.jump_height = 0;
        if (r.knockdown_left <= 0 && r.jump_buffer > 0) {
          r.jump_time = 0;
          r.jump_buffer = 0;
        }
      } else {
        // A parabola over the jump's progress, peaking at p 0.5 with 3.4 × 0.25 = 0.85 hero
        // heights.
        const double p = r.jump_time / 0.85;
        r.jump_height = 3.4 * p * (1 - p);
      }
    }
  }
  // 3. A Runner that does not spawn keeps an empty track.
  if (!r.spawning) {
    // Cleared on every step while spawning is off, so nothing stays on the track.
    r.obstacles.clear();
    r.pickups.clear();
  }
  const std::size_t d = std::min<std::uint64_t>(r.difficulty, 2);
  const double v = kRunSpeed[d];
  // Pickup width as a track fraction: pickup_size × 0.2 hero heights, converted by hero_height
  // over track_width; size 1, hero 100 and track 1000 give 0.02.
  const double pickup_w = r.pickup_size * 0.2 * r.hero_height / r.track_width;
  // 5. Pickups come now and then, never crowding an obstacle.
  r.pickup_timer -= kStep;
  // The track counts as crowded while a pickup is out or any obstacle's right edge lies beyond
  // 0.582; a crowded track retries after 0.25 s.
  if (r.pickup_timer <= 0 && r.spawning && r.pickups_on) {
    const bool crowded = !r.pickups.empty() || std::any_of(r.obstacles.begin(), r.obstacles.end(), [&](const RunnerObstacle& o) {
                           const ObstacleKind k = kind_of(r, o.kind);
                           return o.x + k.aspect * k.height * r.hero_height / r.track_width > 0.582;
                         });
    if (crowded) {
      r.pickup_timer = 0.25;
    } else {
      r.pickups.push_back(1.0);
      // Holds the next obstacle back until the new pickup has travelled pickup_w + 0.418, that is,
      // until its right edge reaches 0.582; on Easy with width 0.02 that is 0.438 / 0.2 = 2.19 s.
      r.obstacle_timer = std::max(r.obstacle_timer, (pickup_w + 0.418) / v);
      r.pickup_timer = uniform_between(r, 20, 40);
    }
  }
  // 6. Obstacles.
  r.obstacle_timer -= kStep;
  if (r.obstacle_timer <= 0 && r.spawning) {
    // At most 6 obstacles; the timer is reset even when none is added.
    if (r.obstacles.size() < 6) {
      // An empty kinds list gives kind 0, which kind_of sizes as the default.
      const std::uint64_t kind = r.obstacle_kinds.empty() ? 0 : pick(r.rng, r.obstacle_kinds.size());
      r.obstacles.push_back({1.0, kind, false});
    }
    r.obstacle_timer = uniform_between(r, kObstacleGapShortest[d], kObstacleGapLongest[d]);
  }
  // 7. Obstacles move, newest first: a collision or a pass.
  const double left = r.hero_x - r.hit_half_width, right = r.hero_x + r.hit_half_width;
  // Iterates from the back, so erasing index i leaves the obstacles not yet visited in place.
  for (std::size_t i = r.obstacles.size(); i-- > 0;) {
    RunnerObstacle& o = r.obstacles[i];
    const ObstacleKind k = kind_of(r, o.kind);
    const double ow = k.aspect * k.height * r.hero_height / r.track_width;
    // Each step moves v / 120 track widths.
    const double x0 = o.x, x = x0 - v / 120;
    // Swept overlap, new left edge against the hitbox's right side and old right edge against its
    // left side, so a fast obstacle cannot skip the hitbox in one step. A hit needs a positive
    // knockdown duration, a hero that is home and not down, and a jump below the obstacle's
    // height.
    if (x <= right && x0 + ow >= left && kd_before <= 0 && r.knockdown_duration > 0 && r.knockdown_left <= 0 &&
        !r.returning && r.jump_height < k.height) {
      // A hit removes the obstacle, cancels the jump and its buffer, and resets the combo;
      // run_runner_frame charges the new collision.
      r.knockdown_left = r.knockdown_duration;
      r.jump_height = 0;
      r.jump_time = -1;
      r.jump_buffer = 0;
      r.collisions += 1;
      r.combo = 0;
      r.obstacles.erase(r.obstacles.begin() + std::ptrdiff_t(i));
      continue;
    }
    o.x = x;
    // Marked passed once its right edge clears the hitbox; points come only while the hero is
    // neither down nor returning, but the mark is set either way.
    if (x + ow < left && !o.passed) {
      o.passed = true;
      if (r.knockdown_left <= 0 && !r.returning) {
        // Points grow with the combo, capped at 40: (10 + combo) × base / 10, so Medium with combo
        // 4 gives 14 × 75 / 10 = 105, and combo 40 or more gives five times the base.
        r.score_events.push_back({0, (10 + std::min<std::int64_t>(r.combo, 40)) * kPassPoints[d] / 10});
        r.combo += 1;
      }
    }
    // Dropped once wholly off the left of the track.
    if (x + ow < 0) r.obstacles.erase(r.obstacles.begin() + std::ptrdiff_t(i));
  }
  // 8. Pickups, caught in the air.
  for (std::size_t i = r.pickups.size(); i-- > 0;) {
    const double x0 = r.pickups[i], x = x0 - v / 120;
    // The lift cancels out, so a catch needs the jump at 0.4 hero heights or more, the same swept
    // overlap as obstacles, and no knockdown; the spark starts at the pickup's centre.
    if (r.jump_height + r.pickup_lift >= r.pickup_lift + 0.4 && x0 + pickup_w >= left && x <= right &&
        r.knockdown_left <= 0) {
      r.pickup_sparks.push_back({x + pickup_w / 2, r.pickup_lift + 0.5, 0});
      r.score_events.push_back({1, kPickupPoints[d]});
      r.pickups.erase(r.pickups.begin() + std::ptrdiff_t(i));
      continue;
    }
    r.pickups[i] = x;
    if (x + pickup_w < 0) r.pickups.erase(r.pickups.begin() + std::ptrdiff_t(i));
  }
  // 9. Sparks fade.
  for (PickupSpark& s : r.pickup_sparks) s.age += kStep;
  // Sparks live 0.6 s.
  std::erase_if(r.pickup_sparks, [](const PickupSpark& s) { return s.age >= 0.6; });
}

RunnerPose run_runner_frame(Runner& r, CircleGame& circle, BestResult& best, bool off, const RunnerView& view,
                            double now, bool paused) {
  RunnerPose pose;
  // Hidden without a hero strip, when the choice leaves the Runner out, or once closed; the drawn
  // rectangles are cleared so no stale layout is used.
  if (!view.hero_name || off || r.closed) {
    r.live = false;
    r.rects.reset();
    r.hero_centre_x.reset();
    pose.kind = PoseKind::Hidden;
    return pose;
  }
  r.hero_name = view.hero_name;
  r.live = true;
  // The knockdown numbers are taken from the view once; a non-finite duration or one outside
  // 0.1–10 s becomes 0, which turns collisions off in runner_step.
  if (!r.strip_numbers_kept) {
    const double kd = view.knockdown_duration;
    r.knockdown_duration = std::isfinite(kd) && kd >= 0.1 && kd <= 10 ? kd : 0;
    r.knockdown_frames = view.knockdown_frames;
    r.strip_numbers_kept = true;
  }
  const Box& hero = view.hero_rect;
  const Box& track = view.track_rect;
  const double hw = hero.width(), hh = hero.height(), hcx = hero.centre_x();
  const double tw = track.width();
  // At least 1, so the fractions below never divide by zero.
  const double w = std::max(tw, 1.0);
  // The hero rectangle's centre as a track fraction: centre 250 on a track starting at 0 with
  // width 1000 gives 0.25.
  r.home_x = std::clamp((hcx - track.min_x) / w, 0.0, 1.0);
  // Half of the hitbox is 20% of the hero's width in track fractions, capped at 0.15.
  r.hit_half_width = std::min(0.2 * hw / w, 0.15);
  r.track_width = w;
  r.hero_height = std::max(hh, 1.0);
  r.pickup_lift = std::clamp(double(view.figure_height) / r.hero_height, 0.2, 1.5);
  // Snaps to home each frame unless knocked down or returning, so a layout change moves the hero
  // at once.
  if (!r.hero_x_set || (r.knockdown_left <= 0 && !r.returning)) r.hero_x = r.home_x;
  r.hero_x_set = true;

  if (!paused) {
    // The first frame has no clock and runs no step; dt is capped at kLongestFrame so a stall runs
    // a bounded number of steps, and the 1e-10 slack keeps float residue from losing a step.
    const double dt = r.runner_clock ? now - *r.runner_clock : 0;
    if (dt > 0) {
      r.accumulator += std::min(dt, kLongestFrame);
      while (r.accumulator + 1e-10 >= kStep) {
        runner_step(r);
        r.accumulator -= kStep;
      }
    }
  }
  // Updated while paused too, so the paused time is not replayed on resume.
  r.runner_clock = now;

  std::vector<ScoreEvent> events;
  // Swapping drains the queue; events drained while the Circle game is stopped are dropped.
  events.swap(r.score_events);
  if (!circle.stopped) {
    const std::size_t d = std::min<std::uint64_t>(r.difficulty, 2);
    for (const ScoreEvent& e : events) {
      if (e.points < 1) continue;
      circle.score += e.points;
      circle.totals[d] += e.points;
      if (e.source == 1) {
        circle.bonus_points = e.points;
        circle.bonus_age = 0;
      }
    }
  }
  // Sampled after this frame's points and before the collision penalty.
  best = best_of_moment(circle, best);
  // Each uncharged collision costs 100, never taking the score below zero: a score of 150 with 2
  // new collisions loses 150. While the Circle game is stopped the count is not caught up, so
  // those collisions are charged later.
  if (r.collisions > r.collisions_charged && !circle.stopped) {
    const std::int64_t p =
        std::min<std::int64_t>(std::int64_t(r.collisions - r.collisions_charged) * 100, std::max<std::int64_t>(circle.score, 0));
    r.collisions_charged = r.collisions;
    circle.score -= p;
    circle.penalty_points = p;
    circle.penalty_age = 0;
  }

  if (r.knockdown_left > 0 && r.knockdown_duration > 0 && r.knockdown_frames > 0) {
    // Knockdown frames follow the run frames in the strip and are indexed by elapsed fraction: 20
    // frames, duration 1 and 0.5 left give run_frames + 10.
    const double i = std::floor(double(r.knockdown_frames) * (r.knockdown_duration - r.knockdown_left) / r.knockdown_duration);
    pose.frame = view.run_frames + std::uint32_t(std::clamp(i, 0.0, double(r.knockdown_frames - 1)));
  } else if (r.jump_height > 0 && view.jump_frame) {
    pose.frame = *view.jump_frame;
  } else {
    const double cycle = std::floor(now * double(std::max<std::uint32_t>(view.fps, 1)));
    // Cycles at or above 1.8e19 saturate before the conversion to 64 bits.
    const std::uint64_t n = cycle > 0 ? (cycle >= 1.8e19 ? ~std::uint64_t(0) : std::uint64_t(cycle)) : 0;
    pose.frame = std::uint32_t(n % std::max<std::uint32_t>(view.run_frames, 1));
  }
  const float fhw = float(hw), ftw = float(tw);
  // Shifts the hero rectangle so its centre sits at hero_x across the track, rounded to whole
  // units; dy raises it by the jump in hero heights.
  pose.dx = std::round(track.min_x + float(r.hero_x) * ftw - 0.5f * fhw) - hero.min_x;
  pose.dy = -std::round(float(r.jump_height) * float(hh));
  pose.kind = PoseKind::Posed;
  r.rects = std::make_pair(hero, track);
  r.hero_centre_x = float(hcx) + pose.dx;
  return pose;
}

RunnerPose update_mini_games(MiniGames& g, const RunnerView& view, double now, bool paused) {
  // Play time is measured from the first call.
  if (!g.play_started) g.play_started = now;
  g.last_now = now;
  // On the first paused frame, held Circle buttons are released and a buffered jump is dropped, so
  // nothing fires on resume.
  if (paused && !g.paused_last_frame) {
    if (g.circle.held_buttons != 0) {
      g.circle.held_buttons = 0;
      release_held_slides(g.circle);
    }
    g.runner.jump_buffer = 0;
  }
  g.paused_last_frame = paused;

  RunnerPose pose =
      run_runner_frame(g.runner, g.circle, g.best, g.choice == GameChoice::CircleOnly, view, now, paused);
  g.runner_active = g.runner.live;
  if (g.runner.live) {
    // The lane records the hero rectangle and the track's left, top and right edges.
    g.lane = {true, view.hero_rect, view.track_rect.min_x, view.track_rect.min_y, view.track_rect.max_x};
    // The top of what crosses the whole lane: the pickups over the hero's
    // head (the hero itself keeps to the lane's first quarter).
    g.runner_top = view.track_rect.min_y - float((g.runner.pickup_lift + 0.6) * g.runner.hero_height);
  } else {
    g.lane = {};
    g.runner_top.reset();
  }

  if (g.play_open) {
    // The Circle game keeps a clock of its own; with none yet, dt is 0.
    const double dt = g.circle_clock ? now - *g.circle_clock : 0;
    if (g.choice != GameChoice::RunnerOnly) {
      // Circle frames run unless paused or the confirmation is open. With RunnerOnly, only the
      // effects advance, on the same capped fixed step and only while the Runner is live.
      if (!paused && !g.confirm_open) circle_frame(g.circle, dt);
    } else if (!paused && g.runner.live && dt > 0) {
      g.circle.step_accumulator += std::min(dt, kLongestFrame);
      while (g.circle.step_accumulator + 1e-10 >= kStep) {
        effects_step(g.circle);
        g.circle.step_accumulator -= kStep;
      }
    }
    g.circle_clock = now;
  }
  g.circle.effects_follow_runner = g.choice == GameChoice::RunnerOnly && g.runner.live;
  g.circle.effects_combo = g.runner.combo;

  if (g.online) {
    const BestResult b = best_of_moment(g.circle, g.best);
    // The report carries the best result including the current score and the seconds since play
    // started; a name is set only when the hero's name is non-empty.
    ScoreReport report{std::nullopt, b.score, b.level, b.hits, g.play_started ? now - *g.play_started : 0};
    if (g.runner.hero_name && !g.runner.hero_name->empty()) report.name = g.runner.hero_name;
    leaderboard_tick(*g.online, now, g.play_open, board_level(g), report);
  }
  pose.confirm_open = g.confirm_open;
  return pose;
}

}  // namespace brusk::minigames
