#pragma once
// The Circle game: circles, slides and spins clicked as a closing ring
// crosses their gold borders, on four difficulties. Its state, the scoring
// every judgment goes through, the fixed-step timeline that spawns and
// expires targets, the combo effects, and the input side (taps, held
// buttons, releases, difficulty changes). No window, no clock of its own:
// the frame update hands it time.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::minigames {

inline constexpr double kStep = 1.0 / 120.0;
// The longest stretch of a slow frame that is simulated.
inline constexpr double kLongestFrame = 0.25;

enum class TargetKind : std::uint8_t { Tap = 0, Slide = 1, Spin = 2 };
enum class Grade : std::uint8_t { Ignored = 0, Perfect = 1, Good = 2, Ok = 3, Miss = 4 };

inline constexpr std::array<std::string_view, 4> kDifficultyLabels{"Easy", "Medium", "Hard", "Bullshit"};
// Seconds from a target's appearance to its hit moment (the ring on the inner
// border), by difficulty.
inline constexpr std::array<double, 4> kLifetime{1.5, 1.2, 0.95, 0.45};
inline constexpr std::array<double, 4> kSizeFactor{1.2, 1.0, 0.85, 0.6};
inline constexpr std::array<double, 4> kEarlyFactor{1.3, 1.0, 0.8, 0.4};
inline constexpr double kSpinAllowanceMost = 5.277875658030852;  // 1.68 pi

struct CircleTarget {
  std::vector<double> path_x, path_y;  // a slide's 17 path points, normalised
  std::vector<double> ticks;           // a slide's tick times after its hit moment
  double x = 0, y = 0;
  double age = 0;  // negative while it waits to appear
  double scale = 1;
  std::uint64_t repeats = 0;
  std::uint64_t next_tick = 0;
  std::uint64_t ticks_per_pass = 0;
  double duration = 0;  // a slide's pass, a spin's time to spin
  double spun = 0;
  double spin_needed = 0;
  double from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  double flash = 0;
  std::int32_t number = 0;
  bool held = false;
  bool moving = false;
  TargetKind kind = TargetKind::Tap;
};

struct Judgment {
  double x = 0, y = 0;
  double age = 0;
  std::optional<std::string> taunt;
  std::int32_t timing = 0;  // -1 early, 0 none, +1 late
  Grade grade = Grade::Miss;
};

struct ComboParticle {
  double x = 0, y = 0, vx = 0, vy = 0, age = 0, life = 0, size = 0;
  std::uint8_t kind = 0;  // 0 edge spark, 1 flame, 2 streak
  bool bright = false;
};

struct ComboRing {
  double age = 0, life = 0;
  bool impact = false;
};

struct CircleGame {
  std::vector<CircleTarget> targets;  // spawn order: judging and drawing depend on it
  std::vector<Judgment> judgments;    // at most 8, oldest first
  std::vector<CircleTarget> fading;
  std::uint64_t difficulty = 0;
  std::uint64_t spawn_rng = 0;
  std::uint64_t taunt_rng = 0;
  double step_accumulator = 0;
  double field_w = 1, field_h = 1;
  double schedule_end = 0;
  double spin_angle = 0;
  double spin_allowance = kSpinAllowanceMost;
  double cursor_x = std::numeric_limits<double>::quiet_NaN();
  double cursor_y = std::numeric_limits<double>::quiet_NaN();
  std::optional<std::string> last_taunt;
  double idle_time = std::numeric_limits<double>::infinity();
  double spawn_timer = 0.5;
  std::int64_t score = 0;
  std::int64_t combo = 0;
  std::int64_t best_combo = 0;
  std::int64_t hits = 0;
  std::int64_t misses = 0;
  double radius = 12;
  std::array<std::int64_t, 4> totals{};
  std::int32_t next_number = 1;
  std::uint32_t held_buttons = 0;  // 1 primary, 2 secondary, 4 and 8 keys Z and X
  std::int32_t spawns_since_spin = 3;
  bool stopped = false;  // the play period ended: nothing reacts
  bool spin_tracking = false;

  // The combo effects painted over the Score and Combo plates.
  std::vector<ComboParticle> combo_particles;
  std::vector<ComboRing> combo_rings;
  double effects_clock = 0;
  std::array<double, 4> emit_accumulators{};
  float shake_x = 0, shake_y = 0;
  std::uint64_t effects_rng = 0;
  // The effects follow the Runner's combo while the Circle game is off.
  bool effects_follow_runner = false;
  std::int64_t effects_combo = 0;

  // The score pop-ups: the last Runner penalty and the last pickup bonus.
  std::int64_t penalty_points = 0;
  double penalty_age = 1.6;
  std::int64_t bonus_points = 0;
  double bonus_age = 1.6;
};

// A fresh game on Easy: target and taunt sources from the seed, the effects
// source from the clock.
CircleGame new_circle_game(std::uint64_t seed);
// The same with the clock reading given.
CircleGame new_circle_game(std::uint64_t seed, std::uint64_t clock_nanos);

// The combo the effects and the Combo plate show.
std::int64_t shown_combo(const CircleGame& game);

// ---------------------------------------------------------------- scoring

// Records one judgment at (x, y): scores Perfect, Good and Ok with the combo
// multiplier, or handles a Miss (combo lost, maybe a taunt).
void score_circle_hit(CircleGame& game, double x, double y, Grade grade, std::int32_t timing);
// Scores the held slide's ticks due at t; false when it must break.
bool score_slide_ticks(CircleGame& game, CircleTarget& target, double t, bool holding);
bool slide_in_reach(const CircleGame& game, const CircleTarget& target, double t);
void break_slide(CircleGame& game, const CircleTarget& target, double t);
double slide_fraction(const CircleTarget& target, double t);
std::pair<double, double> path_point(double w, double h, const CircleTarget& target, double fraction);
double path_segment_length(double w, double h, const CircleTarget& target, std::size_t i);
// Moves a missed tap or slide circle to the fading list; drops the rest.
void start_fading(CircleGame& game, CircleTarget target);

// ---------------------------------------------------------------- timeline

// The Circle game's part of a frame: fixed steps for dt (at most 0.25 s).
void circle_frame(CircleGame& game, double dt);
void circle_step(CircleGame& game);
// One step of the combo effects, the pop-up ages and the judgments' ages.
void effects_step(CircleGame& game);
void step_targets(CircleGame& game);
void add_target(CircleGame& game, CircleTarget target, double hit_time, double extra);
CircleTarget make_slide(CircleGame& game, double x, double y, double angle, double length, double bend, double pass,
                        std::uint64_t repeats, std::uint64_t ticks_per_pass);
void walk_targets(CircleGame& game, double hit_time, std::uint64_t count, double step, double gap);
void spawn_tap(CircleGame& game);
std::pair<double, double> free_spawn_point(CircleGame& game, double scale);
// Empties the effects, zeroes their clocks and reseeds their source from the
// clock.
void reset_combo_effects(CircleGame& game);
void reset_combo_effects(CircleGame& game, std::uint64_t clock_nanos);

// ---------------------------------------------------------------- input

// A complete click (press and release) at the normalised point.
void tap_field(CircleGame& game, double x, double y);
// A button or key with the bit goes down with the pointer at (x, y).
void press_button(CircleGame& game, std::uint32_t bit, double x, double y);
// No button or key is down any more: completes or breaks held slides.
void release_held_slides(CircleGame& game);
Grade judge_tap(CircleGame& game, double x, double y);
void set_difficulty(CircleGame& game, std::uint64_t difficulty);

// The circle radius for a field and difficulty: min(w, h) x 0.075 x the
// difficulty's size factor, limited to 12..110 points.
double circle_radius(double w, double h, std::uint64_t difficulty);

// ---------------------------------------------------------------- combo tiers

struct ComboTier {
  std::int64_t least = 0;
  std::uint8_t r = 0, g = 0, b = 0;
  double glow = 0;       // glow strength; 0: no glow
  double pulse_rate = 0;
  int dots = 0;          // orbiting dots
  double dot_radius = 0; // x the plate's height
};
std::optional<ComboTier> combo_tier(std::int64_t combo);

}  // namespace brusk::minigames
