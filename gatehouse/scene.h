#pragma once
// The living scene behind the sign-in card: five video panels, the clock
// that decides when an event clip plays (a passing clip now and then, the
// knock at the gate), the knock amount that lifts card and logo, and the
// painting of the scene picture.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "look/ui.h"
#include "look/video.h"

namespace brusk::gatehouse {

inline constexpr std::uint8_t kKnockPanel = 3;

struct VisibleTime {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
  double as_seconds() const { return double(seconds) + double(nanos) / 1e9; }
};

struct SceneClock {
  using Clock = std::chrono::steady_clock;
  bool playing = false;
  std::uint8_t index = 0;
  std::optional<std::uint64_t> last_passing_window;
  std::optional<std::uint64_t> last_knock_window;
  std::optional<std::uint8_t> last_pick;
  VisibleTime visible;
  std::optional<Clock::time_point> last_frame;
  bool running = false;
  std::uint64_t play_count = 0;
  std::uint64_t generator = 1;
  bool knock_hold = false;
  std::uint64_t hold_count = 0;
};

// A clock seeded with `seed` (0 becomes 1).
SceneClock new_scene_clock(std::uint64_t seed);
// The system time in nanoseconds since 1970, wrapped to 64 bits; 1 when that
// is zero or the clock reads a time before 1970.
std::uint64_t scene_seed_from_system_time();

struct ClockStepInputs {
  SceneClock::Clock::time_point now;
  bool may_run = false;  // the scene is visible and the window showing
  // Whether event panel `index` has played through its requested run.
  std::function<bool(std::uint8_t index)> event_played;
  // Whether the home page's second follow-up panel has played through the
  // run numbered `hold_count`; an older run it played does not count.
  std::function<bool(std::uint64_t hold_count)> followup_played;
};
struct ClockStep {
  bool playing = false;
  bool knock = false;
};
// One step of the clock (the panels are not touched).
ClockStep scene_clock_step(SceneClock& clock, const ClockStepInputs& in);

// The knock window and the passing window a visible time lies in, if any.
std::optional<std::uint64_t> knock_window(double t);
std::optional<std::uint64_t> passing_window(double t);

double smoothstep(double x);
// 0 unless the knock clip plays and its current run has begun; else from
// its playback position in seconds.
float knock_amount(bool knock_playing, bool run_begun, double position);

// The picture coordinates that make a w x h picture cover a W x H
// rectangle: 62 % of the cut width is taken from the left, 45 % of the cut
// height from the top.
look::Rect cover_uv(float W, float H, float w, float h);

// The scene's five panels (base, then events 0 to 3), its clock and the home
// page's two follow-up panels.
struct SignInScene {
  explicit SignInScene(std::uint64_t seed);
  look::LivingPanel base{look::LivingClip::WelcomeAmbient};
  std::array<look::LivingPanel, 4> events{look::LivingPanel(look::LivingClip::WelcomeLivingPanel),
                                          look::LivingPanel(look::LivingClip::WelcomePasserby),
                                          look::LivingPanel(look::LivingClip::WelcomeChildren),
                                          look::LivingPanel(look::LivingClip::WelcomeGoblin)};
  SceneClock clock;
  look::LivingPanel followup_trading_post{look::LivingClip::TradingPostLivingPanel};
  look::LivingPanel followup_portrait{look::LivingClip::HomePortraitLiving};
};

// Hands the clock's state to the event panels: each plays the play count's
// run while it is the one playing.
void hand_clock_to_panels(SignInScene& scene);

// The portrait cue the scene keeps for the home page's second follow-up:
// on while the knock hold is set, numbered by the hold count.
struct PortraitCue {
  bool on = false;
  std::uint64_t sequence = 0;
  bool operator==(const PortraitCue&) const = default;
};
PortraitCue portrait_cue(const SceneClock& clock);

// Whether a follow-up panel has played through run `run`.
bool followup_played_run(const look::LivingPanel& panel, std::uint64_t run);

// A step's inputs over the scene's own panels at this instant: it may run
// while `rect` is visible and the window showing.
ClockStepInputs scene_step_inputs(SignInScene& scene, look::Area& area, look::Rect rect);
// The panels' side of a step: the clock handed to the event panels, and a
// repaint after 33 ms while the clock runs.
void after_scene_step(SignInScene& scene, look::Area& area);

// One step per frame: the clock, then the panels. The sign-in screen and
// the home page step the same scene, each in the frames it draws it.
ClockStep advance_scene_clock(SignInScene& scene, look::Area& area, look::Rect rect);

// The scene's knock amount this frame, after the step.
float scene_knock_amount(const SignInScene& scene);

// Steps the clock and paints the shown panel's picture, covering the rect,
// over a near-black fill and under a light veil.
void paint_scene(SignInScene& scene, look::Area& area, look::Rect rect);

}  // namespace brusk::gatehouse
