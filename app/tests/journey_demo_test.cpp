// The whole road through the real launcher window against the demo world:
// the stand-in offers a signed release of the fake game in its update feed,
// signs world sign-in grants, and holds the demo account. A person signs in,
// installs with one pause and resume, presses PLAY, the fake game runs in a
// window of its own with its play pass and world sign-in, Close the game
// ends it, and the person signs out. The demo keys are made for the journey
// (the stand-in makes them in the journey's folder); this test build trusts
// them through its test-only environment, as the demo build of scripts/run
// trusts them through its build settings (and the journey can run on that
// launcher, below).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/tests/journey.h"
#include "brusk-basics/testing/free_port.h"
#include "brusk-basics/testing/temp_folder.h"
#include "tools/stand-in/stand_in_process.h"
#include "update/manage.h"

namespace brusk::app::journey {
namespace {

constexpr const char* kMail = "demo@example.invalid";
constexpr const char* kPassword = "demo-password-1";
constexpr const char* kWorldService = "demo-world";

std::string demo_slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool on_home(const Frame& f) { return f.view == 0 && f.find("Home") && f.find("Account"); }

bool shows_text(const Frame& f, std::string_view words) {
  for (const auto& t : f.texts)
    if (t.text.find(words) != std::string::npos) return true;
  return false;
}

// Whether a button with this label is drawn and can be pressed.
bool offers(const Frame& f, std::string_view label) {
  const Widget* w = f.find(label, "button");
  return w != nullptr && w->enabled;
}

// What the fake game got from the launcher: a play pass, and on its standard
// input the stand-in's signed world sign-in grant for the chosen service.
void expect_passes(const fs::path& work, std::uint16_t world_port) {
  EXPECT_FALSE(demo_slurp(work / "got-play-pass.txt").empty());
  EXPECT_TRUE(demo_slurp(work / "got-sign-in.txt").starts_with("brusk-world-login-v1.live-1."))
      << demo_slurp(work / "got-sign-in.txt");
  EXPECT_EQ(demo_slurp(work / "got-host.txt"), "127.0.0.1:" + std::to_string(world_port));
}

// Brings the launcher back, presses Close the game (and confirms when asked)
// and waits until PLAY can be pressed again.
void close_the_game(Journey& j) {
  j.activate_window();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Close the game") && !f.minimized; }, 20s))
      << j.frame().labels();
  j.screenshot("launcher-while-playing");
  j.click("Close the game");
  // Asked first (Keep playing or Close the game), or closed at once.
  j.wait_for("the game closing", [](const Frame& f) { return offers(f, "Keep playing") || offers(f, "PLAY"); }, 30s);
  if (offers(j.frame(), "Keep playing"))
    j.click_until("the game closed", "Close the game", [](const Frame& f) { return offers(f, "PLAY"); }, 30s);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 30s)) << j.frame().labels();
}

TEST(JourneyDemoWorld, InstallPlayTheFakeGameAndCloseIt) {
  basics::testing::TempDir keys_root{"brusk-journey-demo-keys"};
  // BRUSK_DEMO_KEYS (with BRUSK_LAUNCHER_PROGRAM) runs the journey on the
  // launcher scripts/run built to trust that folder's keys:
  //   BRUSK_DEMO_KEYS=build-demo/demo-keys BRUSK_LAUNCHER_PROGRAM=build-demo/app/brusk-launcher
  const char* demo_keys = std::getenv("BRUSK_DEMO_KEYS");
  const fs::path keys = demo_keys ? fs::absolute(demo_keys) : keys_root.path / "keys";
  const std::uint16_t world_port = basics::testing::free_loopback_port();
  // About eight seconds for the 7.6 MB package: time to see it move and pause it.
  stand_in::StandInProcess world(stand_in_program().string(),
                                 {"--port", "0", "--demo-account", std::string(kMail) + ":" + kPassword + ":Demo",
                                  "--demo-world", keys.string(), "--demo-world-port", std::to_string(world_port),
                                  "--feed-rate", "1000000", "--tls-port", "0"});
  ASSERT_TRUE(world.running() && world.https_port > 0);
  // World sign-in grants are asked for over TLS only: the account service
  // answers on "localhost" with the demo world's own test authority.
  const std::string service = "https://localhost:" + std::to_string(world.https_port) + "/";
  const std::string feed = "http://127.0.0.1:" + std::to_string(world.http_port) + "/updates/feed/current.json";

  Options o;
  o.args = {"-service", service, "-update-source", feed, "--world-login-service-id", kWorldService};
  o.env = {{"SSL_CERT_FILE", (keys / "tls/ca.pem").string()},
           {"BRUSK_TEST_START_PLAN_SIGNERS", trimmed(demo_slurp(keys / "start-plan-signers.txt"))},
           {"BRUSK_TEST_TRUSTED_KEY_LIST", (keys / "trusted-keys.json").string()},
           {"BRUSK_TEST_TOKEN_KEY_LIVE_1", trimmed(demo_slurp(keys / "token-key-live-1.txt"))},
           {"BRUSK_TEXT_RECORDS", "1"}};
  Journey j(o);

  // Sign in.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; }));
  type_into_form(j, "email", kMail);
  type_into_form(j, "password", kPassword);
  j.click(" Sign in ");
  ASSERT_TRUE(j.wait_until(on_home, 30s)) << j.frame().labels();
  // The music player's card plays by itself and has a Pause of its own:
  // minimised into its button, only the download's Pause is left.
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));

  // The feed offers the game: Install can be pressed.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Install"); }, 30s)) << j.frame().labels();
  j.screenshot("install-offered");
  // The install location is asked for first when the launcher shows it.
  j.click_until("the install started", "Install", [](const Frame& f) { return f.view == 5 || !offers(f, "Install"); });
  if (j.frame().view == 5) {
    j.screenshot("install-location");
    j.click_until("the install location taken", "Install here", [](const Frame& f) { return f.view != 5; });
  }

  // The download moves; Pause stops it and Resume goes on from there.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Pause"); }, 20s)) << j.frame().labels();
  j.screenshot("downloading");
  j.click("Pause");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Resume"); }, 10s)) << j.frame().labels();
  j.screenshot("paused");
  const std::string before_resume = world.body_of("GET", "/control/update-feed/hits?name=files/game.zip");
  j.click("Resume");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !offers(f, "Resume"); }, 10s)) << j.frame().labels();
  j.screenshot("resumed");

  // Pause pressed while the files go in: a real pause (Resume, and on
  // again), or a button that cannot be pressed and says why. Never a pause
  // the job ignores, as it was: "Download paused" logged, the game started,
  // no Resume.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_text(f, "Installing") && f.find("Pause", "button"); }, 150s))
      << j.frame().labels();
  {
    const Frame at = j.frame();
    const auto [x, y] = at.centre_of(*at.find("Pause", "button"));
    j.move_to(x, y);
    j.click_at(x, y);
  }
  bool really_paused = false;
  ASSERT_TRUE(j.wait_until(
      [&](const Frame& f) {
        really_paused = offers(f, "Resume");
        const Widget* pause = f.find("Pause", "button");
        return really_paused || (pause && !pause->enabled && f.find(update::kPauseTooLate));
      },
      10s))
      << j.frame().labels();
  j.screenshot("pause-while-installing");
  if (really_paused) {
    j.click("Resume");
    j.wait_for("the install going on", [](const Frame& f) { return !offers(f, "Resume"); });
  } else {
    // Nothing was paused: no Resume comes while the install ends.
    EXPECT_FALSE(j.wait_until([](const Frame& f) { return f.find("Resume") != nullptr; }, 2s));
  }

  // Installed: the install's end presses PLAY by itself, and the game runs
  // in its own window with the passes the launcher gave it.
  const fs::path game = j.user_root() / "Game";
  const fs::path work = game / "game";
  // The package holds the game's content, some four thousand files, each
  // installed through the journal and flushed to disk.
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return fs::exists(work / "got-window.txt"); }, 150s))
      << j.frame().labels() << "\n" << demo_slurp(work / "launcher-log.txt");
  const std::string hits = world.body_of("GET", "/control/update-feed/hits?name=files/game.zip");
  // The resumed download asked for the rest only.
  EXPECT_NE(hits.find("bytes="), std::string::npos) << before_resume << "\n" << hits;
  EXPECT_TRUE(fs::exists(game / "bin/KalumBruskThandrels.exe"));
  j.screenshot("game-running");
  expect_passes(work, world_port);

  // Back in the launcher (the start put it away): Close the game.
  close_the_game(j);
  j.screenshot("game-closed");

  // PLAY by hand starts it again, with a new start and fresh passes.
  fs::remove(work / "got-window.txt");
  fs::remove(work / "got-sign-in.txt");
  j.click_until("the game starting", "PLAY", [](const Frame& f) { return !offers(f, "PLAY"); });
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return fs::exists(work / "got-window.txt"); }, 60s))
      << j.frame().labels() << "\n" << demo_slurp(work / "launcher-log.txt");
  j.screenshot("played-again");
  expect_passes(work, world_port);
  close_the_game(j);

  j.click("Account");
  j.click("Sign out");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Account") && f.find("Sign in"); }, 20s))
      << j.frame().labels();
  j.screenshot("signed-out");
}

}  // namespace
}  // namespace brusk::app::journey
