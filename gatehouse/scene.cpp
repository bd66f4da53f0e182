/*
 * Runs the sign-in scene from a clock fed only by visible frame time; that clock picks which event
 * clip plays and when. The order each frame is to build the inputs, step the clock, and then hand
 * the clock's state to the event panels; advance_scene_clock does this, and paint_scene calls it
 * before it draws the shown panel. play_count numbers each started clip, and that number is both
 * the run a panel is asked to play and the run the knock hold waits for on the follow-up portrait.
 */
#include "gatehouse/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brusk::gatehouse {

SceneClock new_scene_clock(std::uint64_t seed) {
  SceneClock c;
  // The xorshift state must not be zero, because a zero state stays zero on every step.
  c.generator = seed == 0 ? 1 : seed;
  return c;
}

std::uint64_t scene_seed_from_system_time() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock that reads the epoch itself, or any time before it, gives seed 1.
  if (ns <= 0) return 1;
  const auto seed = static_cast<std::uint64_t>(ns);
  return seed == 0 ? 1 : seed;
}

std::optional<std::uint64_t> knock_window(double t) {
  // Knock windows are [40,100) as window 0, then 60 s out of every 180 s from 220: for example,
  // t=410 gives fmod(190,180)=10 and floor(190/180)+1=2. They never overlap the passing windows.
  if (t >= 40 && t < 100) return 0;
  if (t >= 220 && std::fmod(t - 220, 180) < 60) return std::uint64_t(std::floor((t - 220) / 180)) + 1;
  return std::nullopt;
}

std::optional<std::uint64_t> passing_window(double t) {
  // Passing windows are [2,20) as window 0, then [100,160), [280,340) and so on, which fall
  // between the knock windows.
  if (t >= 2 && t < 20) return 0;
  if (t >= 100 && std::fmod(t - 100, 180) < 60) return std::uint64_t(std::floor((t - 100) / 180)) + 1;
  return std::nullopt;
}

ClockStep scene_clock_step(SceneClock& c, const ClockStepInputs& in) {
  // 1-3. Visible time: gaps over 250 ms (and backward steps) add nothing.
  if (in.may_run && c.running && c.last_frame && in.now >= *c.last_frame) {
    const auto gap = in.now - *c.last_frame;
    // A gap longer than this is dropped entirely, not capped: a 300 ms gap adds 0.
    if (gap <= std::chrono::milliseconds(250)) {
      const auto ns = std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(gap).count());
      std::uint64_t nanos = c.visible.nanos + ns;
      // Carries whole seconds out of the nanoseconds, so nanos stays below 1e9.
      c.visible.seconds += nanos / 1'000'000'000u;
      c.visible.nanos = std::uint32_t(nanos % 1'000'000'000u);
    }
  }
  // Updated even while paused, so the next running frame measures from the latest frame.
  c.last_frame = in.now;
  c.running = in.may_run;
  if (c.running) {
    // 5. A finished clip; the knock leaves its hold behind.
    if (c.playing && in.event_played && in.event_played(c.index)) {
      c.playing = false;
      if (c.index == kKnockPanel) {
        c.knock_hold = true;
        // Records the run number of the knock just finished; only the follow-up playing that same
        // run lifts the hold.
        c.hold_count = c.play_count;
      }
    }
    // 6.
    if (c.knock_hold && in.followup_played && in.followup_played(c.hold_count)) c.knock_hold = false;
    // A new clip may start only when nothing plays and no knock hold is pending.
    const bool free = !c.playing && !c.knock_hold;
    const double t = c.visible.as_seconds();
    // 7-8. Knock windows first; a window seen while busy is used up.
    if (auto k = knock_window(t)) {
      // Each window triggers at most once. It is marked as seen even while the scene is busy, so a
      // busy window is skipped, not deferred.
      if (c.last_knock_window != k) {
        c.last_knock_window = k;
        if (free) {
          ++c.play_count;
          c.playing = true;
          c.index = kKnockPanel;
        }
      }
    } else if (auto p = passing_window(t)) {
      if (c.last_passing_window != p) {
        c.last_passing_window = p;
        if (free) {
          // One xorshift step with shifts 13, 7 and 17.
          std::uint64_t s = c.generator;
          s ^= s << 13;
          s ^= s >> 7;
          s ^= s << 17;
          c.generator = s;
          const std::uint8_t pick =
              c.last_pick ? std::uint8_t((*c.last_pick + 1 + (s & 1)) % 3) : std::uint8_t(s % 3);
          c.last_pick = pick;
          ++c.play_count;
          c.playing = true;
          c.index = pick;
        }
      }
    }
  }
  return {c.playing, c.playing && c.index == kKnockPanel};
}

double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

float knock_amount(bool knock_playing, bool run_begun, double p) {
  if (!knock_playing || !run_begun) return 0;
  // Rises over positions 2.1 to 2.7 s and falls over 8.0 to 8.6 s; for example, p=2.4 gives
  // smoothstep(0.5)=0.5.
  return float(p < 8.0 ? smoothstep((p - 2.1) / 0.6) : 1 - smoothstep((p - 8.0) / 0.6));
}

// Scales by the larger ratio so the picture fills the rectangle, and shows fx by fy of it. For
// example, with W=200, H=100 and w=h=100: c=2, fx=1, fy=0.5, y0=0.225, giving (0,0.225)-(1,0.725).
// A size of zero or less is replaced by 1.
look::Rect cover_uv(float W, float H, float w, float h) {
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
  const float c = std::max(W / w, H / h);
  const float fx = W / (c * w), fy = H / (c * h);
  const float x0 = (1 - fx) * 0.62f, y0 = (1 - fy) * 0.45f;
  return {{x0, y0}, {x0 + fx, y0 + fy}};
}

SignInScene::SignInScene(std::uint64_t seed) : clock(new_scene_clock(seed)) {}

void hand_clock_to_panels(SignInScene& scene) {
  const SceneClock& c = scene.clock;
  for (std::uint8_t k = 0; k < scene.events.size(); ++k) {
    look::LivingPanel& p = scene.events[k];
    p.synced = true;
    // Only the playing panel asks for its run; the others rest, undrawn
    // until their next turn, without a frame texture.
    if (c.playing && c.index == k) {
      // Every start has a new play_count, so even the same panel is asked for a fresh run.
      p.run = c.play_count;
    } else {
      p.run.reset();
      look::living_panel_put_away(p);
    }
  }
}

PortraitCue portrait_cue(const SceneClock& clock) { return {clock.knock_hold, clock.hold_count}; }

bool followup_played_run(const look::LivingPanel& panel, std::uint64_t run) {
  // The panel keeps the last run it was asked for; having played an earlier
  // knock's run must not release a later hold.
  return panel.run == run && look::living_panel_played(panel);
}

ClockStepInputs scene_step_inputs(SignInScene& scene, look::Area& area, look::Rect rect) {
  ClockStepInputs in;
  in.now = SceneClock::Clock::now();
  in.may_run = area.is_rect_visible(rect) && look::window_showing(area.ctx());
  // The lambdas hold the scene by reference, so the inputs must not outlive it.
  in.event_played = [&scene](std::uint8_t i) {
    return i < scene.events.size() && look::living_panel_played(scene.events[i]);
  };
  in.followup_played = [&scene](std::uint64_t hold_count) {
    return followup_played_run(scene.followup_portrait, hold_count);
  };
  return in;
}

void after_scene_step(SignInScene& scene, look::Area& area) {
  hand_clock_to_panels(scene);
  // Once paused, no ambient repaint is asked for, and only other repaints step the clock again.
  if (scene.clock.running) area.ctx().request_ambient_repaint();
}

ClockStep advance_scene_clock(SignInScene& scene, look::Area& area, look::Rect rect) {
  const ClockStep step = scene_clock_step(scene.clock, scene_step_inputs(scene, area, rect));
  after_scene_step(scene, area);
  return step;
}

float scene_knock_amount(const SignInScene& scene) {
  const SceneClock& c = scene.clock;
  const bool knock = c.playing && c.index == kKnockPanel;
  const look::LivingPanel& p = scene.events[kKnockPanel];
  // Until the panel shows the requested run, its position may belong to an older run, so the knock
  // amount stays 0.
  const bool begun = p.shown_run && p.run && *p.shown_run == *p.run;
  return knock_amount(knock, begun, p.position);
}

void paint_scene(SignInScene& scene, look::Area& area, look::Rect rect) {
  advance_scene_clock(scene, area, rect);
  // While no event plays, the ambient base panel is shown.
  look::LivingPanel& shown = scene.clock.playing ? scene.events[scene.clock.index] : scene.base;
  const look::Texture picture = look::living_panel_step(shown, area, rect);
  look::Painter painter = area.painter().with_clip_rect(rect);
  painter.rect_filled(rect, 0, look::Color32::rgb(10, 8, 5));
  // An empty or zero-sized picture is skipped and leaves only the dark fill.
  if (picture && picture->width > 0 && picture->height > 0)
    painter.image(picture, rect, cover_uv(rect.width(), rect.height(), float(picture->width), float(picture->height)),
                  look::Color32::rgb(255, 255, 255));
  painter.rect_filled(rect, 0, look::Color32::from_straight(8, 7, 6, 70));
}

}  // namespace brusk::gatehouse
