// The window's game start over the start library: the mode chosen from the
// account service, and each start event as the window's channel carries it.
#include <gtest/gtest.h>

#include "app/game_start.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app {
namespace {

namespace ev = start::event;

TEST(GameStart, ModeFollowsTheAccountService) {
  EXPECT_EQ(start_mode_for("https://accounts.kalum-brusk.invalid"), start::StartMode::Online);
  EXPECT_EQ(start_mode_for("https://localhost:8443"), start::StartMode::Local);
  EXPECT_EQ(start_mode_for("https://127.0.0.1:8443/api"), start::StartMode::Local);
  EXPECT_EQ(start_mode_for("http://127.0.0.1:5000"), start::StartMode::Local);
}

// Progress keeps its stage, detail and percent unchanged, and a Failed keeps its message, optional
// start block and optional crash report path as they came in, so the window can tell a refused
// start (block set) from a failed one (report set).
TEST(GameStart, ProgressAndFailureKeepTheirFields) {
  auto progress = to_app_event(ev::Progress{"Starting the game server", "Getting your kalum ready", 30});
  const auto& p = std::get<start_event::Progress>(progress);
  EXPECT_EQ(p.stage, "Starting the game server");
  EXPECT_EQ(p.detail, "Getting your kalum ready");
  EXPECT_EQ(p.percent, 30);

  auto refused = to_app_event(ev::Failed{"already running", std::nullopt, start::StartBlock{}});
  EXPECT_TRUE(std::get<start_event::Failed>(refused).start_block);
  EXPECT_EQ(std::get<start_event::Failed>(refused).message, "already running");

  auto failed = to_app_event(ev::Failed{"no game", std::string("/r/report.zip"), std::nullopt});
  EXPECT_FALSE(std::get<start_event::Failed>(failed).start_block);
  EXPECT_EQ(std::get<start_event::Failed>(failed).crash_report, "/r/report.zip");
}

// Only the kind is checked here: each library event lands in the app event alternative of the same
// name, and Ended's code (3) is carried but not compared.
TEST(GameStart, EachEventHasItsOwnKind) {
  EXPECT_TRUE(std::holds_alternative<start_event::Started>(to_app_event(ev::Started{})));
  EXPECT_TRUE(std::holds_alternative<start_event::WindowShown>(to_app_event(ev::WindowShown{})));
  EXPECT_TRUE(std::holds_alternative<start_event::Stopped>(to_app_event(ev::Stopped{})));
  EXPECT_TRUE(std::holds_alternative<start_event::Ended>(to_app_event(ev::Ended{3})));
  auto line = to_app_event(ev::StatusLine{ev::StatusLine::Form::Reconnecting, ""});
  EXPECT_EQ(std::get<start_event::StatusLine>(line).form, start_event::StatusLine::Form::Reconnecting);
}

// Notes from the pass keeper surface as status lines: a renewal that worked again clears the line,
// a failing renewal shows Reconnecting, and an ended pass shows its own sentence as text.
TEST(GameStart, KeeperNotesBecomeStatusLines) {
  using Form = start_event::StatusLine::Form;
  auto again = to_app_event(ev::Keeper{pass::RenewedAgain{}});
  EXPECT_EQ(std::get<start_event::StatusLine>(again).form, Form::Clear);
  auto failing = to_app_event(ev::Keeper{pass::RenewalFailing{}});
  EXPECT_EQ(std::get<start_event::StatusLine>(failing).form, Form::Reconnecting);
  auto ended = to_app_event(ev::Keeper{pass::Ended{"Your play pass ended."}});
  EXPECT_EQ(std::get<start_event::StatusLine>(ended).form, Form::Text);
  EXPECT_EQ(std::get<start_event::StatusLine>(ended).text, "Your play pass ended.");
}

// The folder is never created and the service is port 1 on loopback, yet loading still succeeds
// with the built-in plan, whose work folder is "game" and whose body is set.
TEST(GameStart, AFolderWithoutASignedPlanRunsTheBuiltInOne) {
  auto starter = launcher_game_starter("http://127.0.0.1:1");
  const basics::testing::TempDir scratch("brusk-app-game-start");
  const auto folder = scratch.path / "no-plan";
  auto plan = starter->load_start_plan(folder);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  EXPECT_EQ(plan->work_folder, "game");
  EXPECT_NE(plan->body, nullptr);
}

}  // namespace
}  // namespace brusk::app
