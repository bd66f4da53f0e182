// Home's Welcome card on the scene it shares with the sign-in screen: the
// clip selector and Trading Post windows read off the clock, the knock hold
// across both screens, the portrait follow-up's run, and frames that do not
// count.
#include <gtest/gtest.h>

#include <vector>

#include "shell/welcome.h"

namespace brusk::shell {
namespace {

using namespace std::chrono_literals;
using Clock = gatehouse::SceneClock::Clock;

enum class Screen { SignIn, Home };

// One clock stepped by frames of either screen with a fake instant. Event
// clips play for `event_seconds` of visible time; Home's portrait follow-up
// plays the run it is cued for over `followup_seconds` of Home frames.
struct SharedScene {
  gatehouse::SceneClock clock = gatehouse::new_scene_clock(4242);
  Clock::time_point now = Clock::time_point{} + 1h;
  double event_seconds = 5;
  double followup_seconds = 15;
  bool portrait_shown = true;  // whether the Welcome card can show the portrait

  bool seen = false;  // welcome_scene_seen
  std::optional<std::uint64_t> missed;
  WelcomeCues cues;

  double event_started = 0;
  std::uint64_t seen_play_count = 0;
  struct Start {
    double at;
    std::uint8_t index;
    Screen screen;
  };
  std::vector<Start> starts;

  std::optional<std::uint64_t> followup_run, followup_done;
  double followup_played_for = 0;
  std::vector<std::uint64_t> followup_asked;

  double t() const { return clock.visible.as_seconds(); }

  gatehouse::ClockStepInputs inputs() {
    gatehouse::ClockStepInputs in;
    in.now = now;
    in.may_run = true;
    in.event_played = [this](std::uint8_t) { return t() - event_started >= event_seconds; };
    in.followup_played = [this](std::uint64_t n) { return followup_done == n; };
    return in;
  }
  void note_starts(Screen screen) {
    if (clock.play_count == seen_play_count) return;
    seen_play_count = clock.play_count;
    event_started = t();
    starts.push_back({t(), clock.index, screen});
  }

  void sign_in_frame(Clock::duration gap = 100ms) {
    now += gap;
    gatehouse::scene_clock_step(clock, inputs());
    note_starts(Screen::SignIn);
  }
  void home_frame(Clock::duration gap = 100ms) {
    now += gap;
    cues = welcome_scene_step(clock, seen, missed, inputs());
    note_starts(Screen::Home);
    // The card plays the cued run once, as the portrait panel would.
    if (followup_run && followup_run != followup_done) {
      followup_played_for += std::chrono::duration<double>(gap).count();
      if (followup_played_for >= followup_seconds) followup_done = followup_run;
    }
    if (cues.portrait.on && followup_run != cues.portrait.sequence) {
      if (portrait_shown) {
        followup_run = cues.portrait.sequence;
        followup_played_for = 0;
        followup_asked.push_back(*followup_run);
      } else {
        missed = cues.portrait.sequence;
      }
    }
  }
  // A frame with a post open or another page: the cards are not seen.
  void other_frame(Clock::duration gap = 100ms) {
    now += gap;
    seen = false;
  }
  void sign_in_until(double seconds) {
    while (t() < seconds) sign_in_frame();
  }
  void home_until(double seconds) {
    while (t() < seconds) home_frame();
  }
};

TEST(WelcomeScene, ClipSelectorAndTradingPostWindows) {
  struct ClipCase {
    bool playing;
    std::uint8_t index;
    WelcomeClip want;
  };
  for (const ClipCase& c : std::vector<ClipCase>{
           {false, 0, {0, 0}}, {false, 3, {0, 0}}, {true, 0, {1, 0}}, {true, 2, {1, 2}}, {true, 3, {1, 3}}}) {
    gatehouse::SceneClock clock;
    clock.playing = c.playing;
    clock.index = c.index;
    EXPECT_EQ(welcome_clip(clock), c.want) << c.playing << " " << int(c.index);
  }

  struct WindowCase {
    double T;
    std::optional<std::uint64_t> want;
  };
  for (const WindowCase& c : std::vector<WindowCase>{{0, {}},
                                                     {19.99, {}},
                                                     {20, 0},
                                                     {39.99, 0},
                                                     {40, {}},
                                                     {159.99, {}},
                                                     {160, 1},
                                                     {219.99, 1},
                                                     {220, {}},
                                                     {339.99, {}},
                                                     {340, 2},
                                                     {399.99, 2},
                                                     {400, {}},
                                                     {160 + 180 * 10 + 30, 11}})
    EXPECT_EQ(trading_post_window(c.T), c.want) << c.T;
}

TEST(WelcomeScene, AKnockOnTheSignInScreenHoldsBothScreensUntilHomePlaysTheFollowUp) {
  SharedScene s;
  s.sign_in_until(50);
  // A passing clip at 2 s and the knock at 40 s, both on the sign-in screen;
  // the knock leaves the hold, numbered by the play count it ran with.
  ASSERT_EQ(s.starts.size(), 2u);
  EXPECT_NEAR(s.starts[1].at, 40, 0.11);
  EXPECT_EQ(s.starts[1].index, gatehouse::kKnockPanel);
  EXPECT_TRUE(s.clock.knock_hold);
  EXPECT_EQ(s.clock.hold_count, 2u);
  EXPECT_EQ(gatehouse::portrait_cue(s.clock), (gatehouse::PortraitCue{true, 2}));

  // The windows at 100, 220 and 280 s pass on the sign-in screen unused.
  s.sign_in_until(390);
  EXPECT_EQ(s.starts.size(), 2u);

  // Home cues the follow-up with the hold count as its run; while it plays
  // (15 s) the knock window at 400 s passes unused too.
  s.home_frame();
  EXPECT_EQ(s.followup_asked, (std::vector<std::uint64_t>{2}));
  s.home_until(404);
  EXPECT_TRUE(s.clock.knock_hold);
  EXPECT_EQ(s.starts.size(), 2u);
  s.home_until(406);
  EXPECT_FALSE(s.clock.knock_hold);
  EXPECT_FALSE(s.cues.portrait.on);

  // Released: the next passing window starts a clip on Home, which the
  // Welcome card shows as the selector's event panel.
  s.home_until(461);
  ASSERT_EQ(s.starts.size(), 3u);
  EXPECT_NEAR(s.starts[2].at, 460, 0.11);
  EXPECT_EQ(s.starts[2].screen, Screen::Home);
  EXPECT_LT(s.starts[2].index, 3);
  EXPECT_EQ(s.cues.clip, (WelcomeClip{1, s.starts[2].index}));
  s.home_until(470);
  EXPECT_EQ(s.cues.clip, WelcomeClip{});

  // The next knock (580 s) on Home: the selector shows the knock panel, and
  // its follow-up is asked for the new hold count, once.
  s.followup_seconds = 3;
  s.home_until(581);
  ASSERT_EQ(s.starts.size(), 4u);
  EXPECT_EQ(s.starts[3].index, gatehouse::kKnockPanel);
  EXPECT_EQ(s.cues.clip, (WelcomeClip{1, 3}));
  s.home_until(590);
  EXPECT_EQ(s.followup_asked, (std::vector<std::uint64_t>{2, 4}));
  EXPECT_FALSE(s.clock.knock_hold);
}

TEST(WelcomeScene, FramesWithoutTheCardsDoNotCount) {
  SharedScene s;
  s.home_frame();  // the cards were not seen before: nothing counts yet
  s.home_frame();
  EXPECT_EQ(s.t(), 0);
  s.home_frame();
  EXPECT_NEAR(s.t(), 0.1, 1e-9);

  // A post open for half a second, in frames each under the 250 ms gap
  // limit: none of it counts, nor the first two frames back on the cards.
  for (int i = 0; i < 5; ++i) s.other_frame();
  s.home_frame();
  s.home_frame();
  EXPECT_NEAR(s.t(), 0.1, 1e-9);
  s.home_frame();
  EXPECT_NEAR(s.t(), 0.2, 1e-9);

  // The sign-in screen draws the same scene: its frames count, and so does
  // the first Home frame after it.
  for (int i = 0; i < 5; ++i) s.sign_in_frame();
  EXPECT_NEAR(s.t(), 0.7, 1e-9);
  s.home_frame();
  EXPECT_NEAR(s.t(), 0.8, 1e-9);

  // A hidden Home frame (window minimised) stops it as well.
  s.now += 100ms;
  gatehouse::ClockStepInputs hidden = s.inputs();
  hidden.may_run = false;
  welcome_scene_step(s.clock, s.seen, s.missed, hidden);
  s.home_frame();
  EXPECT_NEAR(s.t(), 0.8, 1e-9);
}

TEST(WelcomeScene, AFollowUpHomeCannotShowDoesNotHoldTheSceneForever) {
  SharedScene s;
  s.portrait_shown = false;  // e.g. the first news item has its own picture
  s.sign_in_until(50);
  ASSERT_TRUE(s.clock.knock_hold);
  s.home_frame();
  EXPECT_EQ(s.missed, 2u);
  s.home_frame();
  EXPECT_FALSE(s.clock.knock_hold);
  EXPECT_TRUE(s.followup_asked.empty());
  // A stale miss does not release the next knock's hold.
  s.portrait_shown = true;
  s.followup_seconds = 1000;
  s.home_until(221);
  ASSERT_EQ(s.starts.back().index, gatehouse::kKnockPanel);
  s.home_until(230);
  EXPECT_TRUE(s.clock.knock_hold);
  EXPECT_EQ(s.cues.portrait.sequence, s.clock.play_count);
}

TEST(WelcomeScene, CuesReachTheScenePanelsTheCardsStep) {
  ShellState state(look::LookKit{});
  gatehouse::SignInScene& scene = state.sign_in.scene;
  EXPECT_EQ(&state.home_portrait_panel, &scene.followup_portrait);
  EXPECT_EQ(&state.trading_post_panel, &scene.followup_trading_post);
  EXPECT_EQ(&welcome_panel(state), &scene.base);

  gatehouse::SceneClock clock;
  clock.playing = true;
  clock.index = 2;
  clock.knock_hold = true;
  clock.hold_count = 7;
  clock.visible = {25, 0};
  hand_welcome_cues(state, welcome_cues(clock));
  EXPECT_EQ(state.welcome_clip_mode, 1);
  EXPECT_EQ(state.welcome_clip_index, 2);
  EXPECT_EQ(&welcome_panel(state), &scene.events[2]);
  EXPECT_TRUE(state.home_portrait_panel.synced);
  EXPECT_EQ(state.home_portrait_panel.run, 7u);
  EXPECT_TRUE(state.trading_post_panel.synced);
  EXPECT_EQ(state.trading_post_panel.run, 0u);

  // Out of the window and without a hold, the last runs asked stay.
  clock = {};
  clock.visible = {100, 0};
  hand_welcome_cues(state, welcome_cues(clock));
  EXPECT_EQ(state.welcome_clip_mode, 0);
  EXPECT_EQ(&welcome_panel(state), &scene.base);
  EXPECT_EQ(state.home_portrait_panel.run, 7u);
  EXPECT_EQ(state.trading_post_panel.run, 0u);
}

}  // namespace
}  // namespace brusk::shell
