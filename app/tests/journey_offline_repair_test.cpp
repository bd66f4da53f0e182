// "Check the game files" while the update feed cannot be reached: the
// repair has nothing to fetch from, says so, and PLAY is held back while
// that stands. A later "Check for updates" that still finds no feed keeps
// it so; one that reaches the feed puts its result in that place and PLAY
// comes back, without a restart. The installed game is the demo world's
// release, laid into the game folder as its install leaves it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/tests/journey.h"
#include "app/tests/tour.h"
#include "brusk-basics/testing/temp_folder.h"
#include "tools/demo-world/demo_world.h"
#include "tools/demo-world/game_content.h"
#include "update/manage.h"

namespace brusk::app::journey {
namespace {
// Named apart from the helpers of the other journeys built with it.
namespace offline_repair {

bool offers(const Frame& f, std::string_view label) {
  const Widget* w = f.find(label, "button");
  return w != nullptr && w->enabled;
}

bool shows_text(const Frame& f, std::string_view words) {
  for (const auto& t : f.texts)
    if (t.text.find(words) != std::string::npos) return true;
  return false;
}

// Clicks until `ready` holds (a click on a busy launcher may not take).
void click_until(Journey& j, std::string_view label, const std::function<bool(const Frame&)>& ready) {
  for (int i = 0; i < 4; ++i) {
    j.click(label);
    if (j.wait_until(ready, 5s)) return;
  }
  FAIL() << "clicking '" << label << "' did not lead on; it shows " << j.frame().labels();
}

void open_settings(Journey& j) {
  ASSERT_NO_FATAL_FAILURE(click_until(j, "Account", [](const Frame& f) { return f.find("Settings") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(click_until(j, "Settings", [](const Frame& f) { return f.view == 1; }));
}

void close_settings(Journey& j) {
  ASSERT_NO_FATAL_FAILURE(click_until(j, "x", [](const Frame& f) { return f.view == 0; }));
}

// The processes running a program from `folder` (the game's, and its
// world server).
std::vector<int> programs_from(const fs::path& folder) {
  std::vector<int> pids;
  std::error_code ec;
  const std::string prefix = (fs::weakly_canonical(folder, ec) / "").string();
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::error_code gone;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", gone);  // none for a zombie
    if (!gone && exe.string().starts_with(prefix)) pids.push_back(std::stoi(name));
  }
  return pids;
}

// The feed's notice answers 503 to its next request.
void feed_away_once(const tour::DemoWorld& world) {
  world.services().request("POST", "/control/update-feed/behave?name=feed/current.json&mode=status&status=503");
}

TEST(JourneyOfflineRepair, PlayComesBackOnceACheckReachesTheFeedAgain) {
  basics::testing::TempDir folder("brusk-journey-offline-repair");
  auto world = tour::DemoWorld::start(folder.path);
  ASSERT_TRUE(world) << world.error();
  const tour::DemoWorld& w = **world;
  auto keys = demo_world::load_or_make_keys(w.places().keys);
  ASSERT_TRUE(keys) << keys.error();
  demo_world::ReleaseOptions release;
  release.world_port = w.world_port();
  release.leaderboard_url = fmt::format("http://127.0.0.1:{}/leaderboard", w.services().http_port);
  auto files = demo_world::release_files(*keys, {FAKE_GAME, FAKE_SERVER, FAKE_LOADING}, release);
  ASSERT_TRUE(files) << files.error();
  Options options = w.options();
  const fs::path game = options.user_root / "Game";
  ASSERT_TRUE(demo_world::write_files(game, *files));
  for (std::size_t i = 0; i + 1 < options.args.size(); ++i)
    if (options.args[i] == "-root") options.args[i + 1] = game.string();

  // The check at the start does not reach the feed.
  feed_away_once(w);
  Journey j(options);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, w.account()));
  put_away_music_player(j);
  // A failed check holds nothing back.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 30s)) << j.frame().labels();

  // Check the game files: nothing to fetch them from. PLAY waits.
  ASSERT_NO_FATAL_FAILURE(open_settings(j));
  j.click("Check the game files");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_text(f, update::kFilesServiceUnreached); }))
      << j.frame().labels();
  j.screenshot("repair-offline");
  ASSERT_NO_FATAL_FAILURE(close_settings(j));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("PLAY", "button") && !offers(f, "PLAY"); }))
      << j.frame().labels();
  j.screenshot("play-held-back");

  // Check for updates while the feed is still away: still held back.
  feed_away_once(w);
  ASSERT_NO_FATAL_FAILURE(open_settings(j));
  j.click("Check for updates");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_text(f, "The update check did not work"); }))
      << j.frame().labels();
  EXPECT_TRUE(shows_text(j.frame(), update::kFilesServiceUnreached));
  ASSERT_NO_FATAL_FAILURE(close_settings(j));
  EXPECT_FALSE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 2s));

  // The feed answers again: the check's result takes the status's place.
  ASSERT_NO_FATAL_FAILURE(open_settings(j));
  j.click("Check for updates");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_text(f, "The game is up to date."); }))
      << j.frame().labels();
  EXPECT_FALSE(shows_text(j.frame(), update::kFilesServiceUnreached));
  j.screenshot("feed-back");
  ASSERT_NO_FATAL_FAILURE(close_settings(j));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 20s)) << j.frame().labels();
  j.screenshot("play-again");

  // And the game starts.
  j.click("PLAY");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return fs::exists(game / "game/got-window.txt"); }, 120s))
      << j.frame().labels();
  j.screenshot("game-running");
  ASSERT_FALSE(programs_from(game).empty()) << "the game's programs are not seen running";

  // Closing the launcher while the game runs asks first; "Close the game"
  // ends the game and every program its start ran, the world server among
  // them, and then the launcher.
  j.ask_to_close();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Close the game", "button") != nullptr; }))
      << j.frame().labels();
  j.screenshot("close-question");
  j.click("Close the game");
  ASSERT_TRUE(j.wait_exit(60s).has_value()) << "the launcher did not end";
  EXPECT_EQ(programs_from(game), std::vector<int>{}) << "programs of the game folder still run";
}

}  // namespace offline_repair
}  // namespace
}  // namespace brusk::app::journey
