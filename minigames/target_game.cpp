/*
 * Runs a circle-clicking game in fixed steps: circle_frame banks frame time and calls circle_step,
 * which ages the effects, moves and judges the live targets, then spawns new ones. Difficulties
 * 0–2 spawn on a random timer (taps, slides, spins), while difficulty 3 plans hit times ahead
 * through pattern_step while schedule_end runs low. Presses reach judge_tap through tap_field or
 * press_button; a well-timed slide becomes held and is paid tick by tick until release_held_slides
 * settles it. Points and misses all pass through score_circle_hit and add_points, and the combo
 * they build drives the particle effects. Spawns, taunts and effects draw from three separate
 * random streams.
 */
#include "minigames/target_game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <tuple>

#include "minigames/rng.h"

namespace brusk::minigames {

namespace {

constexpr double kPi = std::numbers::pi;

// One row of eight lines per difficulty 0–2; score_circle_hit returns before taunting on
// difficulty 3, so no fourth row is read.
constexpr std::array<std::array<std::string_view, 8>, 3> kTaunts{{
    {"Lol.", "The circle was right there.", "Aim is still loading...", "Close. Emotionally.",
     "Nice click. Wrong spot.", "Warm-up miss. Obviously.", "We'll pretend that didn't happen.",
     "Click received. Target declined."},
    {"We both saw that.", "Your combo has left the lobby.", "Task failed successfully.",
     "That circle died of old age.", "The mouse is doing its best.", "Bold interpretation of 'click.'",
     "Your accuracy needs a loading screen.", "At this point, missing IS the mechanic."},
    {"What the fuck was THAT?", "You clicked this difficulty. Remember?", "Would you like a bigger fucking circle?",
     "This is becoming a documentary.", "The circle dodged. Definitely.", "You're speedrunning the miss counter.",
     "The loading bar believes in you. Somehow.", "No refunds. It was free."},
}};

// Gap added to the spawn timer (shortest, longest) and the roll below which
// a spawn is a slide, on the first three difficulties.
constexpr std::array<double, 3> kGapShortest{1.1, 0.7, 0.5};
constexpr std::array<double, 3> kGapLongest{1.7, 1.3, 0.9};
// Rolls run from 0 to 99. Difficulty 0 never rolls. On difficulty 2 the spin test comes first, so
// rolls 0–11 become slides only while a spin is not due.
constexpr std::array<std::uint64_t, 3> kSlideRoll{0, 28, 34};

// The lifetime is how long a target takes to reach its hit moment: targets are judged on `age -
// lifetime`, which is 0 at the hit. Difficulties above 3 use the last entry.
double lifetime_of(const CircleGame& g) { return kLifetime[std::min<std::uint64_t>(g.difficulty, 3)]; }

// Clamped to 0..40, so the (combo + 10) / 10 multiplier in scoring runs from 1x to 5x.
std::int64_t combo_capped(const CircleGame& g) { return std::min<std::int64_t>(std::max<std::int64_t>(g.combo, 0), 40); }

// Every award counts as a combo step, including each slide tick, and goes both to the score and to
// the current difficulty's total.
void add_points(CircleGame& g, std::int64_t points) {
  g.score += points;
  g.totals[std::min<std::uint64_t>(g.difficulty, 3)] += points;
  g.combo += 1;
  g.best_combo = std::max(g.best_combo, g.combo);
}

struct Margins {
  double mx, my;
};
// Each margin is a fraction of the field kept clear at each edge: three scaled radii plus 6
// points, capped at half. For example, radius 40, k 1 and width 800 give (120 + 6) / 800 = 0.1575.
Margins margins(const CircleGame& g, double k) {
  return {std::min((3 * g.radius * k + 6) / g.field_w, 0.5), std::min((3 * g.radius * k + 6) / g.field_h, 0.5)};
}

// Draws twice from spawn_rng, x first, so the order of calls decides the seeded sequence of
// spawns.
std::pair<double, double> random_point(CircleGame& g, double k) {
  const Margins m = margins(g, k);
  const double x = m.mx + uniform(g.spawn_rng) * (1 - 2 * m.mx);
  const double y = m.my + uniform(g.spawn_rng) * (1 - 2 * m.my);
  return {x, y};
}

// Pulls a point inside the margins. The max keeps std::clamp's lower bound from exceeding its
// upper one.
std::pair<double, double> clamp_point(const CircleGame& g, double x, double y, double k = 1) {
  const Margins m = margins(g, k);
  return {std::clamp(x, m.mx, std::max(m.mx, 1 - m.mx)), std::clamp(y, m.my, std::max(m.my, 1 - m.my))};
}

// Scales normalised coordinates back to field units so that distances compare with the radius.
double points_apart(const CircleGame& g, double x0, double y0, double x1, double y1) {
  return std::hypot((x1 - x0) * g.field_w, (y1 - y0) * g.field_h);
}

// Erasing shifts the later targets down, so loops that call this keep their index instead of
// advancing it.
CircleTarget take_target(std::vector<CircleTarget>& list, std::size_t index) {
  CircleTarget t = std::move(list[index]);
  list.erase(list.begin() + std::ptrdiff_t(index));
  return t;
}

CircleTarget tap_at(double x, double y, double scale) {
  CircleTarget t;
  t.x = x;
  t.y = y;
  t.scale = scale;
  t.kind = TargetKind::Tap;
  return t;
}

// Spins sit at the centre and ask for 2.75 turns per second of duration, in radians: 1.8 s needs
// 4.95 turns, about 31.1 rad. Spins carry number 0, and add_target never numbers them.
CircleTarget spin_at_centre(double duration) {
  CircleTarget t;
  t.x = 0.5;
  t.y = 0.5;
  t.kind = TargetKind::Spin;
  t.duration = duration;
  t.spin_needed = duration * 2.75 * 2 * kPi;
  t.number = 0;
  return t;
}

// Numbers cycle 1..9: 3 becomes 4, and 9 becomes 9 % 9 + 1 = 1.
void take_number(CircleGame& g, CircleTarget& t) {
  t.number = g.next_number;
  g.next_number = g.next_number % 9 + 1;
}

// Only acts once the timer has run out. With more than three targets, or a spin on the field,
// nothing spawns, but the timer is still reset below, so the next try waits a full gap.
void spawn_timer_step(CircleGame& g) {
  g.spawn_timer -= kStep;
  if (g.spawn_timer > 0) return;
  const std::size_t d = std::min<std::uint64_t>(g.difficulty, 2);
  double extra = 0;
  const bool spin_alive =
      std::any_of(g.targets.begin(), g.targets.end(), [](const CircleTarget& t) { return t.kind == TargetKind::Spin; });
  if (g.targets.size() <= 3 && !spin_alive) {
    if (d == 0) {
      spawn_tap(g);
    } else {
      const std::uint64_t roll = pick(g.spawn_rng, 100);
      if (d != 1 && roll < 12 && g.spawns_since_spin >= 3) {
        // Spins only come on difficulty 2 here, lasting 1.6–2.0 s. Age 0 means the hit moment lies
        // a full lifetime ahead.
        CircleTarget spin = spin_at_centre(std::max(uniform(g.spawn_rng) * 0.4 + 1.6, 0.2));
        spin.age = 0;
        extra = spin.duration;
        g.targets.push_back(std::move(spin));
        g.spawns_since_spin = 0;
      } else {
        g.spawns_since_spin += 1;
        if (roll < kSlideRoll[d]) {
          const auto [x, y] = free_spawn_point(g, 1);
          const double angle = 2 * kPi * uniform(g.spawn_rng);
          // Length is 3–5 radii on difficulty 1 and 4–6 on difficulty 2. The bend is up to half
          // the length to either side, and a pass takes 0.8–1.05 s or 0.55–0.8 s.
          const double length = (2 * uniform(g.spawn_rng) + (d == 1 ? 3 : 4)) * g.radius;
          const double bend = (uniform(g.spawn_rng) - 0.5) * length;
          const double pass = uniform(g.spawn_rng) * 0.25 + (d == 1 ? 0.8 : 0.55);
          const std::uint64_t repeats = d == 1 ? 0 : std::min<std::uint64_t>(pick(g.spawn_rng, 2), 1);
          CircleTarget slide = make_slide(g, x, y, angle, length, bend, pass, repeats, d == 1 ? 1 : 2);
          take_number(g, slide);
          slide.age = 0;
          // make_slide leaves the slide unnumbered, so it is numbered here. The slide's whole play
          // time is added to the next gap, so the following spawn waits until it is over.
          extra = double(slide.repeats + 1) * slide.duration;
          g.targets.push_back(std::move(slide));
        } else {
          spawn_tap(g);
        }
      }
    }
  }
  // The gap is drawn between the row's shortest and longest, after any extra. On difficulty 1 it
  // is 0.7 + u × 0.6, so 0.7–1.3 s.
  g.spawn_timer = extra + kGapShortest[d] + uniform(g.spawn_rng) * (kGapLongest[d] - kGapShortest[d]);
}

// Adds one pattern per step, and only while the planned hits end within 1 s and fewer than 16
// targets exist. L keeps every new hit at least 0.45 s away. Rolls split as: under 7 a spin when
// due, then slides up to 26, long walks to 47, three-walks to 59, far jumps to 73, stacks to 83,
// and moving taps for the rest.
void pattern_step(CircleGame& g) {
  constexpr double L = 0.45;
  if (g.schedule_end > 1.0 || g.targets.size() >= 16) return;
  const std::uint64_t roll = pick(g.spawn_rng, 100);
  if (roll < 7 && g.spawns_since_spin >= 3) {
    g.spawns_since_spin = 0;
    const double d = std::max(uniform(g.spawn_rng) * 0.4 + 1.4, 0.2);
    add_target(g, spin_at_centre(d), std::max(g.schedule_end + 0.35, L), d + 0.2);
    return;
  }
  g.spawns_since_spin += 1;
  // New patterns start 0.15–0.3 s after the last planned hit ends.
  const double T = std::max(g.schedule_end + 0.15 + uniform(g.spawn_rng) * 0.15, L);
  if (roll < 27) {
    const auto [x, y] = random_point(g, 1);
    const double angle = 2 * kPi * uniform(g.spawn_rng);
    const double length = (4 + 4 * uniform(g.spawn_rng)) * g.radius;
    const double bend = 1.4 * (uniform(g.spawn_rng) - 0.5) * length;
    const double pass = uniform(g.spawn_rng) * 0.2 + 0.28;
    const std::uint64_t repeats = std::min<std::uint64_t>(pick(g.spawn_rng, 3), 2);
    CircleTarget slide = make_slide(g, x, y, angle, length, bend, pass, repeats, 2);
    const double extra = double(slide.repeats + 1) * slide.duration;
    add_target(g, std::move(slide), T, extra);
  } else if (roll < 48) {
    // Long walks have 5–9 taps, 1.1–1.8 radii apart and 0.085–0.11 s between hits.
    const std::uint64_t n = 5 + std::min<std::uint64_t>(pick(g.spawn_rng, 5), 4);
    const double step = uniform(g.spawn_rng) * 0.7 + 1.1;
    const double gap = uniform(g.spawn_rng) * 0.025 + 0.085;
    walk_targets(g, T, n, step, gap);
  } else if (roll < 60) {
    walk_targets(g, T, 3, 1.2, 0.07);
  } else if (roll < 74) {
    const std::uint64_t n = 4 + std::min<std::uint64_t>(pick(g.spawn_rng, 3), 2);
    const double gap = uniform(g.spawn_rng) * 0.06 + 0.18;
    // Each next tap is the farthest of eight random candidates from the previous one, so jumps
    // tend to cross the field.
    auto [px, py] = random_point(g, 1);
    for (std::uint64_t i = 0; i < n; ++i) {
      if (i > 0) {
        double best_x = 0, best_y = 0, best_d = -1;
        for (int c = 0; c < 8; ++c) {
          const auto [cx, cy] = random_point(g, 1);
          const double d = points_apart(g, px, py, cx, cy);
          if (d > best_d) best_d = d, best_x = cx, best_y = cy;
        }
        px = best_x, py = best_y;
      }
      add_target(g, tap_at(px, py, 1), T + double(i) * gap, 0);
    }
  } else if (roll < 84) {
    const std::uint64_t n = 3 + std::min<std::uint64_t>(pick(g.spawn_rng, 2), 1);
    const auto [px, py] = random_point(g, 1);
    for (std::uint64_t i = 0; i < n; ++i) {
      // Each tap of a stack sits 0.12 radii further up-left than the last and is hit 0.11 s later.
      const double shift = double(i) * 0.12 * g.radius;
      const auto [x, y] = clamp_point(g, px - shift / g.field_w, py - shift / g.field_h);
      add_target(g, tap_at(x, y, 1), T + double(i) * 0.11, 0);
    }
  } else {
    const std::uint64_t n = 3 + std::min<std::uint64_t>(pick(g.spawn_rng, 2), 1);
    const double gap = uniform(g.spawn_rng) * 0.06 + 0.24;
    for (std::uint64_t i = 0; i < n; ++i) {
      const auto [sx, sy] = random_point(g, 1);
      // The tap drifts 2.5–4 radii in a random direction; step_targets eases it along over its
      // lifetime.
      const double distance = (2.5 + 1.5 * uniform(g.spawn_rng)) * g.radius;
      const double direction = 2 * kPi * uniform(g.spawn_rng);
      const auto [ex, ey] =
          clamp_point(g, sx + std::cos(direction) * distance / g.field_w, sy + std::sin(direction) * distance / g.field_h);
      CircleTarget t = tap_at(sx, sy, 1);
      t.moving = true;
      t.from_x = sx, t.from_y = sy, t.to_x = ex, t.to_y = ey;
      add_target(g, std::move(t), T + double(i) * gap, 0);
    }
  }
}

// Intensity scales the four emitters' rates, which effects_step adds up per step.
struct EmitterRates {
  double intensity = 0;
  std::array<double, 4> rates{};  // edge sparks, flames, streaks, rings
};

// Tiers match combo_tier's thresholds. Intensity ramps from 0.6 to 1.4 inside each tier: combo 20
// gives 0.6 + 0.8 × 5/15 ≈ 0.87 with 10 edge sparks. Above 100 the ramp stops at 150. Callers skip
// combos under 5.
EmitterRates emitter_rates(std::int64_t c) {
  const double cd = double(c);
  if (c >= 100) return {0.6 + 0.8 * std::min((cd - 100) / 50, 1.0), {0, 30, 3, 1.6}};
  if (c >= 30) return {0.6 + 0.8 * (cd - 30) / 70, {0, 40, 0, 0}};
  if (c >= 15) return {0.6 + 0.8 * (cd - 15) / 15, {10, 0, 0, 0}};
  if (c >= 10) return {0.6 + 0.8 * (cd - 10) / 5, {14, 0, 0, 0}};
  return {0.6 + 0.8 * (cd - 5) / 5, {6, 0, 0, 0}};
}

// Positions are fractions of the effect area.
void emit(CircleGame& g, int emitter, std::int64_t c) {
  std::uint64_t& r = g.effects_rng;
  ComboParticle p;
  switch (emitter) {
    case 0: {
      // w maps onto the border weighted 4:1:4:1: 0–4 along the y = 0 edge, 4–5 down x = 1, 5–9
      // back along y = 1, and 9–10 up x = 0.
      const double w = 10 * uniform(r);
      if (w < 4) p.x = w / 4, p.y = 0;
      else if (w < 5) p.x = 1, p.y = w - 4;
      else if (w < 9) p.x = 1 - (w - 5) / 4, p.y = 1;
      else p.x = 0, p.y = 1 - (w - 9);
      p.vx = (uniform(r) - 0.5) * 0.08;
      p.vy = -(0.4 + 0.6 * uniform(r));
      p.life = 0.7 + 0.6 * uniform(r);
      p.size = 0.09 + 0.06 * uniform(r);
      p.kind = 0;
      g.combo_particles.push_back(p);
      break;
    }
    case 1: {
      // At 100 and above, flames are 1.3× faster and larger, and about a third of them are bright.
      const double e = c >= 100 ? 1.3 : 1.0;
      p.x = uniform(r);
      p.y = 0.1 * uniform(r);
      p.vx = (uniform(r) - 0.5) * 0.1;
      p.vy = -(0.9 + 1.3 * uniform(r)) * e;
      p.life = 0.7 + 0.7 * uniform(r);
      p.size = (0.1 + 0.08 * uniform(r)) * e;
      p.kind = 1;
      p.bright = c >= 100 && uniform(r) < 0.35;
      g.combo_particles.push_back(p);
      break;
    }
    case 2: {
      // Velocity times life equals (−0.35, 3.1), so a streak that starts at (d + 0.35, −2.6) ends
      // near (d, 0.5). effects_step then adds an impact ring at that moment.
      const double l = 0.45 + 0.2 * uniform(r);
      const double d = 0.15 + 0.7 * uniform(r);
      p.x = d + 0.35;
      p.y = -2.6;
      p.vx = -0.35 / l;
      p.vy = 3.1 / l;
      p.life = l;
      p.size = 0.12;
      p.kind = 2;
      p.bright = true;
      g.combo_particles.push_back(p);
      break;
    }
    default: g.combo_rings.push_back({0, 0.7, false}); break;
  }
}

}  // namespace

CircleGame new_circle_game(std::uint64_t seed) { return new_circle_game(seed, clock_nanos()); }

// Spawns and taunts depend only on the seed, with the taunt stream's seed xored so the two differ.
// The effects stream is seeded from the clock.
CircleGame new_circle_game(std::uint64_t seed, std::uint64_t clock) {
  CircleGame g;
  g.spawn_rng = stream_seed(seed);
  g.taunt_rng = stream_seed(seed ^ 0x5BD1E995ull);
  g.effects_rng = clock_seed(clock, 0x181600000ull);
  return g;
}

// While the effects follow the runner, they show effects_combo in place of this game's combo.
std::int64_t shown_combo(const CircleGame& g) { return g.effects_follow_runner ? g.effects_combo : g.combo; }

// ---------------------------------------------------------------- scoring

void score_circle_hit(CircleGame& g, double x, double y, Grade grade, std::int32_t timing) {
  std::optional<std::string> taunt;
  // A miss zeroes the combo. On difficulty 3 it returns here, before any judgment is recorded.
  if (grade == Grade::Miss) {
    g.combo = 0;
    g.misses += 1;
    if (g.difficulty >= 3) return;
    // Taunts only come while the player has been idle for at most 8 s.
    if (g.idle_time <= 8) {
      const auto& row = kTaunts[g.difficulty];
      std::uint64_t c = pick(g.taunt_rng, 8);
      // A repeat of the last taunt is shifted by 1–7 places, so it can't come back: c 5 with k 6
      // gives (5 + 7) % 8 = 4.
      if (g.last_taunt && row[c] == *g.last_taunt) {
        const std::uint64_t k = pick(g.taunt_rng, 7);
        c = (c + k + 1) % 8;
      }
      taunt = std::string(row[c]);
      g.last_taunt = taunt;
    }
  } else {
    // Base points are scaled by the combo: a Perfect at combo 25 is 300 × 35 / 10 = 1050.
    const std::int64_t base = grade == Grade::Perfect ? 300 : grade == Grade::Good ? 150 : 50;
    const std::int64_t points = base * (combo_capped(g) + 10) / 10;
    g.hits += 1;
    add_points(g, points);
  }
  // Only the eight newest judgments are kept.
  if (g.judgments.size() >= 8) g.judgments.erase(g.judgments.begin());
  g.judgments.push_back(Judgment{x, y, 0, std::move(taunt), timing, grade});
}

// Maps time onto 0..1 along the path, reversing on odd passes. With one repeat, a 0.5 s pass and
// time 0.7, p is 1.4, pass 1, and f 0.4, reversed to 0.6. At the end time, an odd final pass gives
// 0, back at the start.
double slide_fraction(const CircleTarget& t, double time) {
  const double duration = t.duration > 0 ? t.duration : 0.05;
  const double total = double(t.repeats + 1) * duration;
  const double p = std::clamp(time, 0.0, total) / duration;
  const double pass = std::min(std::floor(p), double(t.repeats));
  double f = std::min(p - pass, 1.0);
  if (std::fmod(pass, 2.0) == 1.0) f = 1 - f;
  return f;
}

// Returns 0 for index 0 or past either list, so callers can sum from 1.
double path_segment_length(double w, double h, const CircleTarget& t, std::size_t i) {
  if (i == 0 || i >= t.path_x.size() || i >= t.path_y.size()) return 0;
  return std::hypot(w * (t.path_x[i] - t.path_x[i - 1]), h * (t.path_y[i] - t.path_y[i - 1]));
}

// Walks the path by arc length in field units rather than by point index. The `i == n - 1` test
// catches rounding that leaves some length over after the last segment.
std::pair<double, double> path_point(double w, double h, const CircleTarget& t, double fraction) {
  const std::size_t n = std::min(t.path_x.size(), t.path_y.size());
  if (n == 0) return {t.x, t.y};
  double length = 0;
  for (std::size_t i = 1; i < n; ++i) length += path_segment_length(w, h, t, i);
  if (n == 1 || length <= 1e-9) return {t.path_x[0], t.path_y[0]};
  double remaining = std::clamp(fraction, 0.0, 1.0) * length;
  for (std::size_t i = 1; i < n; ++i) {
    const double seg = path_segment_length(w, h, t, i);
    if (seg >= remaining || i == n - 1) {
      const double k = seg > 1e-9 ? std::min(remaining / seg, 1.0) : 1.0;
      return {t.path_x[i - 1] + (t.path_x[i] - t.path_x[i - 1]) * k, t.path_y[i - 1] + (t.path_y[i] - t.path_y[i - 1]) * k};
    }
    remaining -= seg;
  }
  return {t.path_x[n - 1], t.path_y[n - 1]};
}

namespace {
// Targets without a path (taps) stay at their own point.
std::pair<double, double> ball_at(const CircleGame& g, const CircleTarget& t, double time) {
  if (t.path_x.empty()) return {t.x, t.y};
  return path_point(g.field_w, g.field_h, t, slide_fraction(t, time));
}
}  // namespace

// The cursor must be within 2.4 radii of the ball. A NaN cursor is never in reach.
bool slide_in_reach(const CircleGame& g, const CircleTarget& t, double time) {
  if (std::isnan(g.cursor_x) || std::isnan(g.cursor_y)) return false;
  const auto [bx, by] = ball_at(g, t, time);
  return points_apart(g, g.cursor_x, g.cursor_y, bx, by) <= 2.4 * g.radius;
}

// Returns false once the slide breaks. When not holding, that happens as soon as a tick's time has
// passed. When holding, it catches up every due tick and checks reach at each tick's own time.
// Ticks come in groups of ticks_per_pass + 1 whose last is the pass end: with 2 per pass, indices
// 2, 5, 8.
bool score_slide_ticks(CircleGame& g, CircleTarget& t, double time, bool holding) {
  if (t.next_tick >= t.ticks.size()) return true;
  if (!holding) return time < t.ticks[t.next_tick] - 1e-9;
  while (t.next_tick < t.ticks.size() && time >= t.ticks[t.next_tick] - 1e-9) {
    if (!slide_in_reach(g, t, t.ticks[t.next_tick])) return false;
    const bool pass_end = t.next_tick % (t.ticks_per_pass + 1) == t.ticks_per_pass;
    t.next_tick += 1;
    const std::int64_t c = combo_capped(g);
    // An inner tick pays 10 points at combo 0 and 50 at 40; a pass end pays 30 to 150.
    add_points(g, pass_end ? (300 + 30 * c) / 10 : (100 + 10 * c) / 10);
  }
  return true;
}

void break_slide(CircleGame& g, const CircleTarget& t, double time) {
  const auto [bx, by] = ball_at(g, t, time);
  score_circle_hit(g, bx, by, Grade::Miss, 0);
}

// Spins and held slides don't fade. The 0.35 flash is counted down in effects_step, which drops
// the target at 0.
void start_fading(CircleGame& g, CircleTarget t) {
  if (t.kind == TargetKind::Spin || t.held) return;
  t.flash = 0.35;
  g.fading.push_back(std::move(t));
}

// ---------------------------------------------------------------- timeline

void circle_frame(CircleGame& g, double dt) {
  // `!(dt > 0)` also turns away a NaN dt. Any held button keeps idle_time at 0.
  if (!(dt > 0) || g.stopped) return;
  g.idle_time = g.held_buttons != 0 ? 0 : g.idle_time + dt;
  // Capping dt keeps one long stall from running a burst of steps. The 1e-10 keeps rounding in the
  // accumulator from dropping a step.
  g.step_accumulator += std::min(dt, kLongestFrame);
  while (g.step_accumulator + 1e-10 >= kStep) {
    circle_step(g);
    g.step_accumulator -= kStep;
  }
}

// Effects age first and spawns come last, so a new target only starts ageing on the next step.
// Only difficulty 3 counts schedule_end down.
void circle_step(CircleGame& g) {
  effects_step(g);
  if (g.difficulty < 3) {
    step_targets(g);
    spawn_timer_step(g);
  } else {
    g.schedule_end = std::max(g.schedule_end - kStep, 0.0);
    step_targets(g);
    pattern_step(g);
  }
}

void step_targets(CircleGame& g) {
  const double lifetime = lifetime_of(g);
  // The allowance grows every step except on difficulty 0, up to kSpinAllowanceMost.
  if (g.difficulty != 0) g.spin_allowance = std::min(g.spin_allowance + 0.3665191429188092, kSpinAllowanceMost);
  for (CircleTarget& t : g.targets) {
    t.age += kStep;
    if (t.moving) {
      const double a = std::clamp(t.age / lifetime, 0.0, 1.0);
      // Ease-out: half-way through the lifetime a moving tap is already 75% of the way.
      const double e = 1 - (1 - a) * (1 - a);
      t.x = t.from_x + (t.to_x - t.from_x) * e;
      t.y = t.from_y + (t.to_y - t.from_y) * e;
    }
  }
  for (std::size_t i = 0; i < g.targets.size();) {
    CircleTarget& t = g.targets[i];
    const double time = t.age - lifetime;
    if (t.kind == TargetKind::Spin) {
      if (time >= t.duration) {
        CircleTarget spin = take_target(g.targets, i);
        // Graded on turns made over turns needed: 25 of 31.1 rad is 0.80, a Good, while below 0.6
        // is a Miss.
        const double r = spin.spin_needed > 0 ? std::abs(spin.spun) / spin.spin_needed : 0;
        const Grade grade = r >= 1 ? Grade::Perfect : r >= 0.8 ? Grade::Good : r >= 0.6 ? Grade::Ok : Grade::Miss;
        score_circle_hit(g, spin.x, spin.y, grade, 0);
        continue;
      }
    } else if (t.held) {
      // Any held button counts as holding. A broken slide is a miss at the ball's position.
      if (!score_slide_ticks(g, t, time, g.held_buttons != 0)) {
        CircleTarget slide = take_target(g.targets, i);
        break_slide(g, slide, time);
        continue;
      }
      // A slide whose ticks are all paid leaves quietly, since its points are already given.
      if (t.next_tick >= t.ticks.size()) {
        take_target(g.targets, i);
        continue;
      }
    } else if (time > 0.05 * lifetime) {
      CircleTarget missed = take_target(g.targets, i);
      score_circle_hit(g, missed.x, missed.y, Grade::Miss, 1);
      start_fading(g, std::move(missed));
      continue;
    }
    ++i;
  }
}

// Setting the age to lifetime − hit_time puts the hit moment hit_time seconds away: with lifetime
// 0.9, a hit_time of 0.6 starts the target at age 0.3. schedule_end grows to cover the hit plus
// any play time.
void add_target(CircleGame& g, CircleTarget t, double hit_time, double extra) {
  t.age = lifetime_of(g) - hit_time;
  if (t.kind != TargetKind::Spin) take_number(g, t);
  g.targets.push_back(std::move(t));
  g.schedule_end = std::max(g.schedule_end, hit_time + extra);
}

CircleTarget make_slide(CircleGame& g, double x, double y, double angle, double length, double bend, double pass,
                        std::uint64_t repeats, std::uint64_t ticks_per_pass) {
  const double W = g.field_w, H = g.field_h;
  // The end point is `length` field units away along `angle`. The control point sits at the
  // midpoint, moved `bend` units at a right angle to it.
  const auto [ex, ey] = clamp_point(g, x + length * std::cos(angle) / W, y + length * std::sin(angle) / H);
  const double cx = (x + ex) / 2 + bend * (-std::sin(angle) / W);
  const double cy = (y + ey) / 2 + bend * (std::cos(angle) / H);
  CircleTarget t;
  t.kind = TargetKind::Slide;
  // Seventeen points on the quadratic Bézier curve, each clamped inside the margins.
  for (int k = 0; k <= 16; ++k) {
    const double s = k / 16.0;
    const double a = (1 - s) * (1 - s), b = 2 * (1 - s) * s, c = s * s;
    const auto [px, py] = clamp_point(g, a * x + b * cx + c * ex, a * y + b * cy + c * ey);
    t.path_x.push_back(px);
    t.path_y.push_back(py);
  }
  t.duration = std::max(pass, 0.05);
  t.repeats = std::min<std::uint64_t>(repeats, 4);
  t.ticks_per_pass = ticks_per_pass;
  // Each pass gets its inner ticks evenly spaced, then one at its end. A 0.6 s pass, 2 per pass
  // and one repeat give 0.2, 0.4, 0.6, 0.8, 1.0 and 1.2.
  for (std::uint64_t p = 0; p <= t.repeats; ++p) {
    for (std::uint64_t k = 1; k <= ticks_per_pass; ++k)
      t.ticks.push_back((double(k) / double(ticks_per_pass + 1) + double(p)) * t.duration);
    t.ticks.push_back(double(p + 1) * t.duration);
  }
  t.x = x;
  t.y = y;
  t.scale = 1;
  return t;
}

// Lays a chain of taps `step` radii apart, with the heading drifting by up to ±0.45 rad. On every
// third tap, when the pick comes up 0, it turns roughly around.
void walk_targets(CircleGame& g, double hit_time, std::uint64_t count, double step, double gap) {
  auto [x, y] = random_point(g, 1);
  double h = 2 * kPi * uniform(g.spawn_rng);
  const Margins m = margins(g, 1);
  for (std::uint64_t i = 0; i < count; ++i) {
    add_target(g, tap_at(x, y, 1), hit_time + double(i) * gap, 0);
    h += (uniform(g.spawn_rng) - 0.5) * 0.9;
    if (i % 3 == 2 && pick(g.spawn_rng, 2) == 0) h += (uniform(g.spawn_rng) - 0.5) * 1.2 + kPi;
    double nx = x + std::cos(h) * step * g.radius / g.field_w;
    // Leaving through a side margin mirrors the heading to π − h; leaving through the top or
    // bottom flips it to −h and steps the other way.
    if (nx < m.mx || nx > 1 - m.mx) {
      h = kPi - h;
      nx = x + std::cos(h) * step * g.radius / g.field_w;
    }
    const double dy = std::sin(h) * step * g.radius / g.field_h;
    double ny = y + dy;
    if (ny < m.my || ny > 1 - m.my) {
      h = -h;
      ny = y - dy;
    }
    std::tie(x, y) = clamp_point(g, nx, ny);
  }
}

// Scales run 0.7–1.3, and the point is found with margins for that scale.
void spawn_tap(CircleGame& g) {
  const double k = uniform(g.spawn_rng) * 0.6 + 0.7;
  const auto [x, y] = free_spawn_point(g, k);
  CircleTarget t = tap_at(x, y, k);
  take_number(g, t);
  t.age = 0;
  g.targets.push_back(std::move(t));
}

// Tries up to ten points for one at least 2.5 radii from every target's centre. If none is found,
// the last try is used even though it overlaps.
std::pair<double, double> free_spawn_point(CircleGame& g, double k) {
  std::pair<double, double> p{0.5, 0.5};
  for (int attempt = 0; attempt < 10; ++attempt) {
    p = random_point(g, k);
    const bool clear = std::all_of(g.targets.begin(), g.targets.end(), [&](const CircleTarget& t) {
      return points_apart(g, p.first, p.second, t.x, t.y) >= 2.5 * g.radius;
    });
    if (clear) break;
  }
  return p;
}

void effects_step(CircleGame& g) {
  // Pop-ups, judgments and fading circles age.
  if (g.penalty_age < 1.6) g.penalty_age = std::min(g.penalty_age + kStep, 1.6);
  if (g.bonus_age < 1.6) g.bonus_age = std::min(g.bonus_age + kStep, 1.6);
  for (Judgment& j : g.judgments) j.age += kStep;
  // Taunts stay up for 1.6 s, other judgments for 0.6 s.
  std::erase_if(g.judgments, [](const Judgment& j) { return j.age >= (j.taunt ? 1.6 : 0.6); });
  for (CircleTarget& t : g.targets) t.flash = std::max(t.flash - kStep, 0.0);
  for (CircleTarget& t : g.fading) t.flash = std::max(t.flash - kStep, 0.0);
  std::erase_if(g.fading, [](const CircleTarget& t) { return t.flash <= 0; });
  g.effects_clock += kStep;

  const std::int64_t c = shown_combo(g);
  // Below combo 5 every effect is cleared, the shake included.
  if (c < 5) {
    g.combo_particles.clear();
    g.combo_rings.clear();
    g.emit_accumulators = {};
    g.shake_x = g.shake_y = 0;
    return;
  }
  const EmitterRates rates = emitter_rates(c);
  for (int e = 0; e < 4; ++e) {
    // Accumulators turn fractional rates into whole emissions and carry the rest. At combo 20 each
    // step adds about 0.87 × 10 / 120 ≈ 0.072, so one spark every 14 steps or so.
    g.emit_accumulators[e] += rates.rates[e] * rates.intensity / 120;
    while (g.emit_accumulators[e] >= 1) {
      g.emit_accumulators[e] -= 1;
      emit(g, e, c);
    }
  }
  for (ComboRing& r : g.combo_rings) r.age += kStep;
  std::vector<ComboRing> impacts;
  for (ComboParticle& p : g.combo_particles) {
    p.age += kStep;
    p.x += p.vx / 120;
    p.y += p.vy / 120;
    if (p.kind == 1) p.vx *= 0.98;
    // Impacts are collected apart and added after the rings have aged, so each new ring starts at
    // age 0.
    if (p.kind == 2 && p.age >= p.life) impacts.push_back({0, 0.5, true});
  }
  g.combo_rings.insert(g.combo_rings.end(), impacts.begin(), impacts.end());
  std::erase_if(g.combo_particles, [](const ComboParticle& p) { return p.age >= p.life; });
  std::erase_if(g.combo_rings, [](const ComboRing& r) { return r.age >= r.life; });
  // Only at 100 and above does the shake move, by up to ±0.9 × intensity.
  if (c >= 100) {
    g.shake_x = float((uniform(g.effects_rng) - 0.5) * 1.8 * rates.intensity);
    g.shake_y = float((uniform(g.effects_rng) - 0.5) * 1.8 * rates.intensity);
  } else {
    g.shake_x = g.shake_y = 0;
  }
}

void reset_combo_effects(CircleGame& g) { reset_combo_effects(g, clock_nanos()); }

// Clears the effects and reseeds their stream from the clock. The combo and score are left as they
// are.
void reset_combo_effects(CircleGame& g, std::uint64_t clock) {
  g.combo_particles.clear();
  g.combo_rings.clear();
  g.effects_clock = 0;
  g.emit_accumulators = {};
  g.shake_x = g.shake_y = 0;
  g.effects_rng = clock_seed(clock, 0x181600000ull);
}

// ---------------------------------------------------------------- input

void tap_field(CircleGame& g, double x, double y) {
  // Difficulty 3 ignores taps. On difficulty 0 a tap is judged directly, without button state or
  // cursor.
  if (g.stopped || g.difficulty >= 3 || std::isnan(x) || std::isnan(y)) return;
  g.idle_time = 0;
  if (g.difficulty == 0) {
    judge_tap(g, x, y);
    return;
  }
  // Otherwise a tap is a press and release of bit 1: it is skipped while bit 1 is held. The
  // release settles any slide it grabbed once no button is down.
  if (g.held_buttons & 1) return;
  g.held_buttons |= 1;
  g.spin_tracking = false;
  if (std::isfinite(x) && std::isfinite(y)) {
    g.cursor_x = x;
    g.cursor_y = y;
    judge_tap(g, x, y);
  }
  g.held_buttons &= ~1u;
  if (g.held_buttons == 0) release_held_slides(g);
}

void press_button(CircleGame& g, std::uint32_t bit, double x, double y) {
  // Difficulty 0 ignores presses, and so does a bit already down, so there is no repeat. The
  // cursor only moves for finite coordinates.
  if (g.stopped || g.difficulty == 0 || (g.held_buttons & bit)) return;
  g.idle_time = 0;
  g.held_buttons |= bit;
  g.spin_tracking = false;
  if (std::isfinite(x) && std::isfinite(y)) {
    g.cursor_x = x;
    g.cursor_y = y;
    judge_tap(g, x, y);
  }
}

Grade judge_tap(CircleGame& g, double x, double y) {
  // A press outside the unit field is ignored and changes nothing.
  if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1)) return Grade::Ignored;
  const double lifetime = lifetime_of(g);
  if (g.difficulty < 3) {
    // On difficulties 0–2, a press with nothing on the field, or while a spin is running, is
    // ignored.
    if (g.targets.empty()) return Grade::Ignored;
    for (const CircleTarget& t : g.targets) {
      const double time = t.age - lifetime;
      if (t.kind == TargetKind::Spin && time >= 0 && time < t.duration) return Grade::Ignored;
    }
  }
  // Only the first target in list order that is neither held nor a spin can be hit.
  std::size_t index = g.targets.size();
  for (std::size_t i = 0; i < g.targets.size(); ++i) {
    if (!g.targets[i].held && g.targets[i].kind != TargetKind::Spin) {
      index = i;
      break;
    }
  }
  if (index == g.targets.size()) return Grade::Ignored;
  CircleTarget& target = g.targets[index];
  const double time = target.age - lifetime;
  const double early = -0.44 * kEarlyFactor[std::min<std::uint64_t>(g.difficulty, 3)];
  if (g.difficulty >= 3 && time < early) return Grade::Ignored;
  // A press away from the target is a miss at the press point. The target stays, flashing.
  if (points_apart(g, target.x, target.y, x, y) > g.radius * target.scale) {
    target.flash = 0.35;
    score_circle_hit(g, x, y, Grade::Miss, 0);
    return Grade::Miss;
  }
  // A press earlier than the window: difficulty 3 ignored it above, while the others miss (−1).
  if (time < early) {
    target.flash = 0.35;
    score_circle_hit(g, x, y, Grade::Miss, -1);
    return Grade::Miss;
  }
  // f works out to 0.61 − 2 × time / lifetime. Perfect means within 5% of the lifetime either way;
  // Good means 13.5–25.5% early, so with a 1 s lifetime, 0.2 s early is Good. Everything else
  // misses.
  const double f = 2 * (lifetime - target.age) / lifetime + 0.61;
  const Grade grade = std::abs(f - 0.61) <= 0.1 ? Grade::Perfect : std::abs(f - 1.0) <= 0.12 ? Grade::Good : Grade::Miss;
  const double tx = target.x, ty = target.y;
  std::optional<CircleTarget> taken;
  // Perfect or Good slides stay on the field as held; every other judged target is removed.
  if ((grade == Grade::Perfect || grade == Grade::Good) && target.kind == TargetKind::Slide) {
    target.held = true;
  } else {
    taken = take_target(g.targets, index);
  }
  // Timing is −1 for early and +1 for late, a press exactly at the hit moment counting as late.
  score_circle_hit(g, tx, ty, grade, time < 0 ? -1 : 1);
  if (taken && grade == Grade::Miss) start_fading(g, std::move(*taken));
  return grade;
}

// Settles every held slide, taking each out of the list. Due ticks are paid as if held. A slide
// with only its end tick left, within 0.05 s of it and in reach, completes with the end's points.
// Any other unfinished slide is a miss. While stopped, held slides stay put.
void release_held_slides(CircleGame& g) {
  g.spin_tracking = false;
  if (g.stopped) return;
  const double lifetime = lifetime_of(g);
  for (std::size_t i = 0; i < g.targets.size();) {
    if (!g.targets[i].held) {
      ++i;
      continue;
    }
    CircleTarget t = take_target(g.targets, i);
    const double time = t.age - lifetime;
    const bool ok = score_slide_ticks(g, t, time, true);
    if (ok && !t.ticks.empty() && t.next_tick + 1 == t.ticks.size() && time >= t.ticks.back() - 0.05 &&
        slide_in_reach(g, t, time)) {
      t.next_tick = t.ticks.size();
      add_points(g, (300 + 30 * combo_capped(g)) / 10);
    } else if (t.next_tick < t.ticks.size()) {
      break_slide(g, t, time);
    }
  }
}

double circle_radius(double w, double h, std::uint64_t difficulty) {
  // The radius is 7.5% of the shorter side times the size factor, kept within 12–110: 800 × 600 at
  // factor 1 gives 45.
  return std::clamp(std::min(w, h) * 0.075 * kSizeFactor[std::min<std::uint64_t>(difficulty, 3)], 12.0, 110.0);
}

void set_difficulty(CircleGame& g, std::uint64_t d) {
  // Ignores a difficulty above 3, a stopped game, or the current difficulty. It clears the field
  // and numbering but keeps the score and combo.
  if (d > 3 || g.stopped || d == g.difficulty) return;
  g.difficulty = d;
  g.targets.clear();
  g.fading.clear();
  g.next_number = 1;
  g.spawn_timer = 0.5;
  g.spin_tracking = false;
  // A spin may come at once. schedule_end starts high so that difficulty 3's first pattern waits
  // until it falls to 1 s. The size floor keeps the margins' divisions away from zero.
  g.spawns_since_spin = 3;
  g.schedule_end = kLifetime[d] + 0.35;
  g.field_w = std::max(g.field_w, 1.0);
  g.field_h = std::max(g.field_h, 1.0);
  g.radius = circle_radius(g.field_w, g.field_h, d);
}

// Uses the same thresholds as emitter_rates; below 5 there is no tier.
std::optional<ComboTier> combo_tier(std::int64_t c) {
  if (c >= 100) return ComboTier{100, 235, 45, 45, 1.4, 6, 10, 0.2};
  if (c >= 30) return ComboTier{30, 255, 150, 30, 1.0, 3, 7, 0.16};
  if (c >= 15) return ComboTier{15, 170, 90, 255, 0.7, 3, 5, 0.16};
  if (c >= 10) return ComboTier{10, 60, 140, 255, 0.6, 3, 0, 0};
  if (c >= 5) return ComboTier{5, 40, 200, 80, 0, 0, 0, 0};
  return std::nullopt;
}

std::uint64_t clock_nanos() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock before the epoch gives 1.
  return ns < 0 ? 1 : std::uint64_t(ns);
}

}  // namespace brusk::minigames
