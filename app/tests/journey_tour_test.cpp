// A whole afternoon in the demo world, as a player spends it, after Install
// (the tour of app/tests/tour.h): every tab, the windows and pop-ups a
// player opens, chat in a room and a whisper, a friend accepted, profiles,
// each mini-game played a little, Listen Together parties, the theme,
// Settings, Report a bug, sign out and in; then a second run, after Brusk
// Net's stand-in and the services were started again from the same data
// folder, which opens signed in with the game installed and the friends,
// favourites and World line of the first.
//
// At every step a screenshot goes to <build>/journeys/ and the step fails on
// what a player would take for a fault: an emoji drawn as the launcher's
// mark because the game's content has no picture of it, a text below a
// readable size, a control partly covered by another, or a "not available"
// text where the demo world provides the thing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/tests/journey.h"
#include "app/tests/tour.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::journey {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

TEST(DemoAfternoon, TheTourAfterInstall) {
  basics::testing::TempDir folder("brusk-journey-tour");
  auto world = tour::DemoWorld::start(folder.path);
  ASSERT_TRUE(world) << world.error();

  std::set<std::string> steps;
  const auto judge = [&](const tour::Step& s) {
    steps.insert(s.name);
    const auto faults = tour::faults_of(s.frame, s.page);
    EXPECT_TRUE(faults.empty()) << s.name << ":" << joined(faults);
  };
  {
    Journey j((*world)->options());
    const auto done = tour::drive(j, **world, judge);
    ASSERT_TRUE(done) << done.error() << "\n" << j.output();
  }
  // What the afternoon went through, so a tour that quietly skips a part
  // does not pass.
  for (const char* step : {"installing", "paused", "home", "patch-notes", "how-to-play", "mini-games", "circle-game", "runner", "trading-post",
                           "meet-zarnet", "classes-folded", "mage", "world-line", "emoji-picker", "chat-settings",
                           "whisper", "friend-accepted", "brusk-net", "own-profile", "brannoc-profile",
                           "hollis-party", "own-party", "theme", "settings", "report-a-bug", "signed-out",
                           "signed-in-again"})
    EXPECT_TRUE(steps.contains(step)) << step;
  // The demo world's seams: a refused line's sentence that goes, favourites,
  // a friend found by the code Kestrel gives, the party on the player card.
  for (const char* step : {"line-refused", "refusal-gone", "favourites", "friend-request-sent", "party-on-the-player"})
    EXPECT_TRUE(steps.contains(step)) << step;

  // The key that locks the kept sign-in key is in the data folder, as
  // scripts/run has it, so that deleting the folder starts over; none in
  // the config folder of the launcher's home.
  const fs::path data = (*world)->places().data;
  EXPECT_TRUE(fs::exists(data / "config/KalumBruskThandrels/data-protection.key"));
  EXPECT_FALSE(fs::exists(data / "home/.config/KalumBruskThandrels"));

  // The next day: the services and the launcher started again, as a second
  // scripts/run does. Signed in by the kept key, with the game installed.
  const auto restarted = (*world)->restart_services();
  ASSERT_TRUE(restarted) << restarted.error();
  Options again = (*world)->options();
  again.shots_folder = "second-run";
  Journey j(again);
  const auto done = tour::drive_second_run(j, judge);
  ASSERT_TRUE(done) << done.error() << "\n" << j.output();
  // What the player changed in Brusk Net came back with its stand-in.
  for (const char* step : {"again-friends", "again-world-line"}) EXPECT_TRUE(steps.contains(step)) << step;
}

}  // namespace
}  // namespace brusk::app::journey
