#pragma once
// Home's side of the one living scene it shares with the sign-in screen:
// which Welcome clip the card shows, the Trading Post card's play windows and
// the portrait cue, all read off the scene's clock.
#include <cstdint>
#include <optional>

#include "gatehouse/scene.h"
#include "shell/state.h"

namespace brusk::shell {

// The Welcome clip selector: mode 1 while an event clip plays, and then
// index names the event panel (0 to 3, 3 the knock).
struct WelcomeClip {
  std::int32_t mode = 0;
  std::uint8_t index = 0;
  bool operator==(const WelcomeClip&) const = default;
};
WelcomeClip welcome_clip(const gatehouse::SceneClock& clock);

// The Trading Post card's play window at T seconds of the scene's visible
// time, if any: 20 <= T < 40 is window 0; from 160 s on, the first 60 s of
// every 180 s are window floor((T - 160) / 180) + 1.
std::optional<std::uint64_t> trading_post_window(double T);

// What one Home frame of the scene hands the cards.
struct WelcomeCues {
  WelcomeClip clip;
  gatehouse::PortraitCue portrait;
  std::optional<std::uint64_t> trading_post;
};
WelcomeCues welcome_cues(const gatehouse::SceneClock& clock);

// One Home-cards frame of the shared clock. The frame counts only when the
// cards were seen since the clock's previous step (`seen`; an open post or
// another page clears it); afterwards they are seen. A follow-up run that
// Home could not show (`missed`) releases the knock hold as a played run
// does, so a Welcome card without its portrait does not stop the scene.
WelcomeCues welcome_scene_step(gatehouse::SceneClock& clock, bool& seen, std::optional<std::uint64_t> missed,
                               gatehouse::ClockStepInputs in);

// Hands the cues to the state: the clip selector, and the runs asked of the
// two follow-up panels.
void hand_welcome_cues(ShellState& state, const WelcomeCues& cues);

// The panel the selector picks: the event panel at its index while mode is
// 1, else the scene's resting panel.
look::LivingPanel& welcome_panel(ShellState& state);

}  // namespace brusk::shell
