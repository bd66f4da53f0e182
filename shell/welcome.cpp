/*
 * Turns the scene clock shared with the sign-in screen into the Home cards' cues.
 * welcome_scene_step advances the clock by one frame and returns the cues, and hand_welcome_cues
 * stores them in ShellState. welcome_panel later reads the stored selector to choose which panel
 * of the sign-in scene to draw.
 */
#include "shell/welcome.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brusk::shell {

WelcomeClip welcome_clip(const gatehouse::SceneClock& clock) {
  if (!clock.playing) return {};
  // Any clock index above 3 is clamped, so index 7 selects panel 3, the knock.
  return {1, std::min<std::uint8_t>(clock.index, 3)};
}

std::optional<std::uint64_t> trading_post_window(double T) {
  if (T >= 20 && T < 40) return 0;
  // Example: T = 350 gives fmod(190, 180) = 10, which is inside the first 60 s, so the window is
  // floor(190 / 180) + 1 = 2; T = 250 gives 90 and no window.
  if (T >= 160 && std::fmod(T - 160, 180) < 60) return std::uint64_t(std::floor((T - 160) / 180)) + 1;
  return std::nullopt;
}

WelcomeCues welcome_cues(const gatehouse::SceneClock& clock) {
  return {welcome_clip(clock), gatehouse::portrait_cue(clock), trading_post_window(clock.visible.as_seconds())};
}

WelcomeCues welcome_scene_step(gatehouse::SceneClock& clock, bool& seen, std::optional<std::uint64_t> missed,
                               gatehouse::ClockStepInputs in) {
  // seen is read here before it is set below, so the first step after the cards were hidden never
  // lets the clock run.
  in.may_run = in.may_run && seen;
  // The old callback is moved into the new one; when it is empty, only a run equal to missed
  // counts as played.
  in.followup_played = [missed, played = std::move(in.followup_played)](std::uint64_t hold_count) {
    return missed == hold_count || (played && played(hold_count));
  };
  gatehouse::scene_clock_step(clock, in);
  seen = true;
  return welcome_cues(clock);
}

void hand_welcome_cues(ShellState& state, const WelcomeCues& cues) {
  state.welcome_clip_mode = cues.clip.mode;
  state.welcome_clip_index = cues.clip.index;
  // Both follow-ups play on request: the Trading Post's once per window, the
  // portrait's once per knock. The last run asked stays until the next, so
  // a played clip rests on its end.
  state.trading_post_panel.synced = true;
  if (cues.trading_post) state.trading_post_panel.run = *cues.trading_post;
  state.home_portrait_panel.synced = true;
  if (cues.portrait.on) state.home_portrait_panel.run = cues.portrait.sequence;
  state.home_portrait_stepped = false;
}

look::LivingPanel& welcome_panel(ShellState& state) {
  gatehouse::SignInScene& scene = state.sign_in.scene;
  // The index is clamped again, so a stored index above 3 still picks panel 3.
  if (state.welcome_clip_mode == 1) return scene.events[std::min<std::size_t>(state.welcome_clip_index, 3)];
  return scene.base;
}

}  // namespace brusk::shell
