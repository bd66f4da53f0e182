// The play corner: which bar and button show for each state, the texts it
// works out, what each press does to the app state, and its pictures in
// capture runs.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include "account/key_store.h"
#include "app/launcher_app.h"
#include "app/play_corner.h"
#include "app/popups.h"
#include "app/tests/program_run.h"
#include "brusk-basics/testing/temp_folder.h"
#include "layout/lookup.h"
#include "look/fonts.h"

namespace brusk::app {
namespace {

namespace fs = std::filesystem;
using basics::testing::TempDir;

// ---------------------------------------------------------------- decisions

CornerFacts signed_in_ready() {
  CornerFacts f;
  f.signed_in = true;
  f.has_manager = true;
  f.knows_game_folder = true;
  f.has_offer = true;
  f.can_play = true;
  f.can_play_again = true;
  return f;
}

TEST(PlayCorner, PlanByState) {
  struct Case {
    const char* name;
    std::function<void(CornerFacts&)> change;
    BarMode bar;
    MainButton main;
    bool enabled;
  };
  const Case cases[] = {
      {"ready to play", [](CornerFacts&) {}, BarMode::Quiet, MainButton::Play, true},
      {"close question wins over a running game",
       [](CornerFacts& f) {
         f.close_confirm = true;
         f.start = StartPhase::Running;
         f.start_under_way = true;
         f.can_play = false;
       },
       BarMode::CloseQuestion, MainButton::Play, false},
      {"starting",
       [](CornerFacts& f) {
         f.start = StartPhase::Starting;
         f.start_under_way = true;
         f.can_play = false;
       },
       BarMode::Starting, MainButton::Play, false},
      {"running", [](CornerFacts& f) { f.start = StartPhase::Running; f.start_under_way = true; f.can_play = false; },
       BarMode::Running, MainButton::Play, false},
      {"failed and over: Play tries again",
       [](CornerFacts& f) {
         f.start = StartPhase::Failed;
         f.can_play = false;
       },
       BarMode::Failed, MainButton::Play, true},
      {"failed while the channel is still open",
       [](CornerFacts& f) {
         f.start = StartPhase::Failed;
         f.start_under_way = true;
         f.can_play = false;
       },
       BarMode::Failed, MainButton::Play, false},
      {"failed, and Play would not be offered anyway",
       [](CornerFacts& f) {
         f.start = StartPhase::Failed;
         f.can_play = false;
         f.can_play_again = false;
       },
       BarMode::Failed, MainButton::Play, false},
      {"no game folder, an offer: Install", [](CornerFacts& f) { f.knows_game_folder = false; }, BarMode::Quiet,
       MainButton::Install, true},
      {"no game folder, no offer: nothing to install from",
       [](CornerFacts& f) {
         f.knows_game_folder = false;
         f.has_offer = false;
       },
       BarMode::NoService, MainButton::Install, false},
      {"no game folder, the first check still runs",
       [](CornerFacts& f) {
         f.knows_game_folder = false;
         f.has_offer = false;
         f.job_running = true;
         f.job_is_check = true;
       },
       BarMode::Quiet, MainButton::Install, false},
      {"install under way",
       [](CornerFacts& f) {
         f.knows_game_folder = false;
         f.job_running = true;
         f.progress_view = true;
         f.can_play = false;
       },
       BarMode::Progress, MainButton::Install, false},
      {"paused install",
       [](CornerFacts& f) {
         f.knows_game_folder = false;
         f.paused_job = true;
         f.progress_view = true;
       },
       BarMode::Progress, MainButton::Install, false},
      {"update offered", [](CornerFacts& f) { f.update_prompt = true; f.can_play = false; }, BarMode::UpdatePrompt,
       MainButton::Update, true},
      {"update offered while a game runs",
       [](CornerFacts& f) {
         f.update_prompt = true;
         f.start = StartPhase::Running;
         f.start_under_way = true;
       },
       BarMode::Running, MainButton::Update, false},
      {"too old", [](CornerFacts& f) { f.launcher_too_old = true; f.can_play = false; }, BarMode::TooOld,
       MainButton::Play, false},
      {"repair due", [](CornerFacts& f) { f.repair_due = true; }, BarMode::Quiet, MainButton::Repair, true},
      {"checking", [](CornerFacts& f) { f.checking = true; }, BarMode::Checking, MainButton::Checking, false},
      {"error status", [](CornerFacts& f) { f.error_status = f.status = true; f.can_play = false; },
       BarMode::ErrorStatus, MainButton::Play, false},
      {"plain status", [](CornerFacts& f) { f.status = true; }, BarMode::Status, MainButton::Play, true},
      {"signed out", [](CornerFacts& f) { f.signed_in = false; f.can_play = false; }, BarMode::SignIn,
       MainButton::Play, false},
      {"key not saved", [](CornerFacts& f) { f.key_not_saved = true; }, BarMode::KeyNotSaved, MainButton::Play, true},
      {"notice", [](CornerFacts& f) { f.notice = true; f.can_play = false; }, BarMode::Notice, MainButton::Play,
       false},
      {"preview bar", [](CornerFacts& f) { f.preview_bar = true; f.can_play = false; }, BarMode::Progress,
       MainButton::Play, false},
      {"no manager at all",
       [](CornerFacts& f) {
         f.has_manager = false;
         f.knows_game_folder = false;
       },
       BarMode::Quiet, MainButton::Play, true},
  };
  for (const auto& c : cases) {
    CornerFacts f = signed_in_ready();
    c.change(f);
    const CornerPlan p = plan_corner(f);
    EXPECT_EQ(p.bar, c.bar) << c.name;
    EXPECT_EQ(p.main, c.main) << c.name;
    EXPECT_EQ(p.main_enabled, c.enabled) << c.name;
    EXPECT_EQ(p.games, f.start == StartPhase::Starting) << c.name;
    EXPECT_EQ(p.loading, p.bar == BarMode::Starting || p.bar == BarMode::Progress) << c.name;
    EXPECT_EQ(p.toggle, p.bar == BarMode::Progress) << c.name;
  }
}

TEST(PlayCorner, Texts) {
  EXPECT_EQ(percent_text(0.46f), "46%");
  EXPECT_EQ(percent_text(0.995f), "100%");
  EXPECT_EQ(percent_text(1.7f), "100%");
  EXPECT_EQ(percent_text(-0.2f), "0%");
  EXPECT_EQ(percent_text(std::nanf("")), "0%");
  EXPECT_EQ(byte_pair_text(48'234'496, 104'857'600), "48.2 MB of 104.9 MB");
  EXPECT_EQ(byte_pair_text(0, 0), "0.0 MB of 0.0 MB");
  EXPECT_EQ(byte_pair_text(2'150'000'000, 4'300'000'000), "2.1 GB of 4.3 GB");

  update::UpdateBarView v{true, 48'234'496, 104'857'600, "Downloading", 0.37f, 0.8f, false};
  EXPECT_EQ(progress_detail(v), "48.2 MB of 104.9 MB");
  v = {false, 1'234, 12'000, "Checking the game files", 0.02f, 0.2f, false};
  EXPECT_EQ(progress_detail(v), "1,234 of 12,000 files");
  v = {false, 0, 0, "Installing", 0.9f, 1, false};
  EXPECT_EQ(progress_detail(v), "");
  v = {false, 3, 10, "Getting ready", 0, 0.05f, false};
  EXPECT_EQ(progress_detail(v), "");

  EXPECT_EQ(update_ready_text("1.2.0"), "Version 1.2.0 of the game is ready.");
  EXPECT_EQ(update_ready_text(""), "A game update is ready.");
  EXPECT_EQ(repair_hover_text(1), "1 game file is missing or damaged. Repair fetches it again.");
  EXPECT_EQ(repair_hover_text(1200), "1,200 game files are missing or damaged. Repair fetches them again.");
  EXPECT_EQ(main_button_label(MainButton::Play), "PLAY");
  EXPECT_EQ(main_button_label(MainButton::Checking), "Checking...");
}

TEST(PlayCorner, PartsThatFitTheCorner) {
  // Room 112: the hero button (82) and the server line (18) with their
  // extra room and one gap fit; a mini-game button on top does not.
  const std::vector<CornerPart> idle{{"play", 82}, {"server-line", 18}, {"role", 20}};
  EXPECT_EQ(fit_corner_parts(idle, 112, 4, 2), (std::vector<CornerPart>{{"play", 82}, {"server-line", 18}}));
  // While starting the mini-game button comes first and PLAY gives way.
  const std::vector<CornerPart> starting{{"games", 34}, {"play", 82}, {"server-line", 18}, {"role", 20}};
  EXPECT_EQ(fit_corner_parts(starting, 112, 4, 2),
            (std::vector<CornerPart>{{"games", 34}, {"server-line", 18}, {"role", 20}}));
  EXPECT_TRUE(fit_corner_parts(idle, 50, 4, 2).size() == 2u);  // server line and role, not PLAY
  EXPECT_TRUE(fit_corner_parts(idle, 0, 4, 2).empty());
}

// The bar with the closing question's answers and the loading group (a
// start under way) keeps them inside its frame at every window width the
// launcher allows: the progress bar gives up width, never the frame.
TEST(PlayCorner, TheLoadingGroupStaysInsideANarrowBar) {
  for (const float width : {1252.0f, 960.0f, 900.0f, 820.0f}) {
    const auto laid = layout::lay_out_app_sheet("bottom-bar", {0, 0, width, 108}, {});
    ASSERT_TRUE(laid) << width;
    const auto bar = layout::element_rect(*laid, "bar");
    const auto says = layout::element_rect(*laid, "says");
    const auto answers = layout::element_rect(*laid, "answers");
    const auto progress = layout::element_rect(*laid, "progress");
    EXPECT_LE(progress.right, bar.right - 11.5f) << width;
    EXPECT_GT(progress.right - progress.left, 60.0f) << width;
    EXPECT_LE(says.right, answers.left) << width;
    EXPECT_LE(answers.right, progress.left) << width;
    EXPECT_GE(says.right - says.left, 159.5f) << width;
  }
}

TEST(PlayCorner, EmbersStayByTheLeadingEdge) {
  const look::Rect bar{{100, 50}, {400, 60}};
  EXPECT_TRUE(ember_sparks(look::Rect{{0, 0}, {0, 10}}, 0.5f, 1.0).empty());
  for (double t : {0.0, 0.4, 7.3}) {
    const auto sparks = ember_sparks(bar, 0.5f, t);
    ASSERT_EQ(sparks.size(), 6u);
    for (const auto& s : sparks) {
      EXPECT_NEAR(s.x, 250, 15);
      EXPECT_LE(s.y, 55.01f);
      EXPECT_GE(s.y, 55 - 22.01f);
      EXPECT_GE(s.strength, 0);
      EXPECT_LE(s.strength, 1);
      EXPECT_GT(s.size, 0);
    }
  }
  // They move from one moment to the next.
  EXPECT_NE(ember_sparks(bar, 0.5f, 0.0)[0].y, ember_sparks(bar, 0.5f, 0.3)[0].y);
}

// ---------------------------------------------------------------- app state

struct Jobs {
  std::vector<update::JobInput> started;
  std::vector<update::UpdateChannel::Sender> senders;
};

std::unique_ptr<update::ManageState> manager(Jobs& jobs, std::optional<fs::path> game, const fs::path& install) {
  update::ManageHooks hooks;
  hooks.start_thread = [&jobs](update::JobInput in, update::UpdateChannel::Sender sender) {
    jobs.started.push_back(std::move(in));
    jobs.senders.push_back(std::move(sender));
  };
  hooks.runs_from_launcher_folder = [] { return false; };
  hooks.game_start_idle = [] { return true; };
  hooks.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
  hooks.now = [] { return std::chrono::steady_clock::now(); };
  return std::make_unique<update::ManageState>("http://127.0.0.1:9/updates/feed/current.json",
                                               std::vector<package::TrustedKey>{}, install, std::move(game),
                                               basics::LauncherSettings{}, std::move(hooks));
}

update::UpdateOffer offer(std::string version, bool update_needed) {
  update::UpdateOffer o;
  o.current.game.version = std::move(version);
  o.game_update_needed = update_needed;
  return o;
}

// The activity log goes into a folder of the test's own.
struct UserRoot {
  TempDir dir;
  UserRoot() { ::setenv("BRUSK_USER_ROOT", dir.path.c_str(), 1); }
  ~UserRoot() { ::unsetenv("BRUSK_USER_ROOT"); }
};

TEST(PlayCorner, ClosingQuestionAndStartButtons) {
  AppState app;
  app.close_confirm = true;
  apply_corner_action(app, CornerAction::KeepPlaying);
  EXPECT_FALSE(app.close_confirm);
  EXPECT_FALSE(app.closing);

  // Close the game while a start runs: the start is told to stop and the
  // window waits for it.
  app.close_confirm = true;
  app.cancel = std::make_shared<std::atomic<bool>>(false);
  apply_corner_action(app, CornerAction::CloseGame);
  EXPECT_TRUE(app.closing);
  EXPECT_FALSE(app.close_confirm);
  EXPECT_TRUE(app.cancel->load());

  AppState starting;
  starting.cancel = std::make_shared<std::atomic<bool>>(false);
  apply_corner_action(starting, CornerAction::CancelStart);
  EXPECT_TRUE(starting.cancel->load());
  EXPECT_FALSE(starting.closing);
  starting.cancel.reset();
  apply_corner_action(starting, CornerAction::CancelStart);  // nothing to cancel: no harm
  apply_corner_action(starting, CornerAction::MiniGames);
  EXPECT_TRUE(starting.open_mini_games);
  apply_corner_action(starting, CornerAction::Play);
  EXPECT_TRUE(starting.play_pressed);

  starting.notice = "This launcher has no test sign-in.";
  apply_corner_action(starting, CornerAction::DismissNotice);
  EXPECT_FALSE(starting.notice);
  starting.sign_in.form->create_mode = true;
  apply_corner_action(starting, CornerAction::SignIn);
  EXPECT_EQ(starting.view, kViewSignIn);
  EXPECT_FALSE(starting.sign_in.form->create_mode);
  starting.view = kViewNone;
  apply_corner_action(starting, CornerAction::CreateAccount);
  EXPECT_EQ(starting.view, kViewSignIn);
  EXPECT_TRUE(starting.sign_in.form->create_mode);
}

TEST(PlayCorner, InstallUpdateRepairAndPause) {
  UserRoot root;
  TempDir t;
  Jobs jobs;
  AppState app;
  app.manage = manager(jobs, std::nullopt, t.path / "Game");
  app.pretend_signed_in = true;

  // Without an offer Install cannot be pressed and the bar says why.
  CornerFacts f = corner_facts(app);
  EXPECT_EQ(plan_corner(f).bar, BarMode::NoService);
  EXPECT_FALSE(plan_corner(f).main_enabled);

  app.manage->offer = offer("1.2.0", false);
  f = corner_facts(app);
  ASSERT_EQ(plan_corner(f).main, MainButton::Install);
  EXPECT_TRUE(plan_corner(f).main_enabled);
  apply_corner_action(app, CornerAction::Install);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_EQ(jobs.started[0].job, update::UpdateJob::Install);
  EXPECT_EQ(jobs.started[0].folder, t.path / "Game");

  // Progress arrives; pausing keeps where it stood and shows it.
  jobs.senders[0].send(update::message::Progress{{5'000'000, 10'000'000, update::UpdateStage::Downloading}});
  (void)app.manage->poll_update_messages();
  f = corner_facts(app);
  EXPECT_EQ(plan_corner(f).bar, BarMode::Progress);
  EXPECT_FALSE(plan_corner(f).main_enabled);
  apply_corner_action(app, CornerAction::Pause);
  EXPECT_EQ(app.manage->paused_job, update::UpdateJob::Install);
  jobs.senders[0].send(update::message::Finished{true, "stopped"});
  (void)app.manage->poll_update_messages();
  EXPECT_FALSE(app.manage->status);  // the stop is not shown as a failure
  auto lines = says_lines(app, BarMode::Progress);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Downloading");
  EXPECT_EQ(lines[1].text, "Paused: 5.0 MB of 10.0 MB");
  apply_corner_action(app, CornerAction::Resume);
  ASSERT_EQ(jobs.started.size(), 2u);
  EXPECT_EQ(jobs.started[1].job, update::UpdateJob::Install);
  EXPECT_EQ(app.manage->progress.done, 5'000'000u);

  // An installed game with an update on offer: Update now and Later.
  Jobs jobs2;
  AppState installed;
  installed.manage = manager(jobs2, t.path / "Game", t.path / "Game");
  installed.manage->offer = offer("1.3.0", true);
  f = corner_facts(installed);
  EXPECT_EQ(plan_corner(f).bar, BarMode::UpdatePrompt);
  lines = says_lines(installed, BarMode::UpdatePrompt);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text, "Version 1.3.0 of the game is ready.");
  apply_corner_action(installed, CornerAction::Later);
  EXPECT_TRUE(installed.manage->update_put_off);
  EXPECT_FALSE(corner_facts(installed).update_prompt);
  installed.manage->update_put_off = false;
  apply_corner_action(installed, CornerAction::UpdateNow);
  ASSERT_EQ(jobs2.started.size(), 1u);
  EXPECT_EQ(jobs2.started[0].job, update::UpdateJob::Install);
  jobs2.senders[0].send(update::message::Finished{false, "Updated to 1.3.0."});
  (void)installed.manage->poll_update_messages();

  // Files found missing: Repair runs the files check and repair.
  installed.manage->files_state = update::FilesState::SomeMissing;
  installed.manage->files_missing = 3;
  f = corner_facts(installed);
  EXPECT_EQ(plan_corner(f).main, MainButton::Repair);
  apply_corner_action(installed, CornerAction::Repair);
  ASSERT_EQ(jobs2.started.size(), 2u);
  EXPECT_EQ(jobs2.started[1].job, update::UpdateJob::CheckFiles);
}

TEST(PlayCorner, WhatTheBarSays) {
  AppState app;
  app.start = start_state::Starting{"Starting the game server", "Getting your kalum ready", 30};
  auto lines = says_lines(app, BarMode::Starting);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Starting the game server");
  EXPECT_EQ(lines[1].text, "Getting your kalum ready");

  app.start = start_state::Failed{"Kalum Brusk Thandrels is already running.", std::nullopt, kTitleCannotStart};
  lines = says_lines(app, BarMode::Failed);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "The game cannot start right now");
  EXPECT_EQ(lines[0].hover, "Press Play to try again.");
  EXPECT_EQ(lines[1].text, "Kalum Brusk Thandrels is already running.");

  app.start = start_state::Running{std::string("Reconnecting..."), true};
  lines = says_lines(app, BarMode::Running);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "Reconnecting...");
  app.start = start_state::Running{};
  EXPECT_EQ(says_lines(app, BarMode::Running).size(), 1u);

  app.preview_bar = update::UpdateBarView{true, 48'234'496, 104'857'600, "Updating", 0.46f, 0.8f, false};
  lines = says_lines(app, BarMode::Progress);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Updating");
  EXPECT_EQ(lines[1].text, "48.2 MB of 104.9 MB");

  EXPECT_EQ(says_lines(app, BarMode::CloseQuestion)[0].text, "Closing the launcher closes the game too.");
  EXPECT_EQ(says_lines(app, BarMode::KeyNotSaved)[0].text,
            "Your sign-in could not be saved on this PC. You'll need to sign in again next time.");
  EXPECT_TRUE(says_lines(app, BarMode::Quiet).empty());
}

TEST(PlayCorner, AnOfflineCheckFromSettingsLeavesPlayEnabled) {
  UserRoot root;
  TempDir t;
  account::SessionHandle session = account::new_account_session(account::memory_key_store());
  AppState app;
  app.sign_in.account = std::make_shared<account::Account>("0.2.0", session, nullptr);
  {
    std::lock_guard g(session->lock);
    account::store_sign_in_key(session->session, std::string(64, 'c'), true, true);
  }
  app.held_sign_in_key = account::session_key_and_flags(*session);
  Jobs jobs;
  app.manage = manager(jobs, t.path, t.path);
  // The launcher's own check at the start found the feed.
  app.manage->start_update_job(update::UpdateJob::Check);
  jobs.senders.back().send(update::message::Checked{offer("1.2.0", false)});
  (void)app.manage->poll_update_messages();
  ASSERT_TRUE(corner_facts(app).can_play);

  // Settings' Check for updates, with the PC gone offline meanwhile.
  app.manage->check_for_updates();
  ASSERT_EQ(jobs.started.size(), 2u);
  jobs.senders.back().send(update::message::Checked{std::string("the update feed could not be fetched")});
  (void)app.manage->poll_update_messages();
  const CornerFacts f = corner_facts(app);
  EXPECT_TRUE(f.can_play);
  EXPECT_EQ(plan_corner(f).main, MainButton::Play);
  EXPECT_TRUE(plan_corner(f).main_enabled);
  // Settings tells what the check came to.
  ASSERT_TRUE(app.manage->check_report);
  EXPECT_EQ(app.manage->check_report->text, "The update check did not work: the update feed could not be fetched.");
  EXPECT_EQ(app.manage->check_report->rgb, update::kErrorRgb);
}

// Without a game folder and an offer, the bar says why Install cannot be
// pressed: the check's own reason when the feed answered, the download
// service when it did not.
TEST(PlayCorner, InstallWithoutAnOfferSaysWhyTheCheckFailed) {
  UserRoot root;
  TempDir t;
  struct Case {
    std::string failure;
    std::string says;
  };
  const std::vector<Case> cases{
      {"the update feed could not be fetched (connection refused)", std::string(kNoDownloadService)},
      {"the update check took too long", std::string(kNoDownloadService)},
      {"the install folder already holds files that are not a complete install (the package has no file list)",
       "The game can't be installed right now: the install folder already holds files that are not a complete "
       "install (the package has no file list)."},
  };
  for (const Case& c : cases) {
    Jobs jobs;
    AppState app;
    app.manage = manager(jobs, std::nullopt, t.path / "Game");
    app.manage->start_update_job(update::UpdateJob::Check);
    jobs.senders.back().send(update::message::Checked{c.failure});
    (void)app.manage->poll_update_messages();
    const CornerPlan p = plan_corner(corner_facts(app));
    EXPECT_EQ(p.bar, BarMode::NoService) << c.failure;
    EXPECT_EQ(p.main, MainButton::Install) << c.failure;
    EXPECT_FALSE(p.main_enabled) << c.failure;
    const auto lines = says_lines(app, BarMode::NoService);
    ASSERT_EQ(lines.size(), 1u) << c.failure;
    EXPECT_EQ(lines[0].text, c.says);
    EXPECT_EQ(no_offer_text(*app.manage), c.says);
  }
}

// "Check the game files" while the feed was away greys PLAY with its error
// status; once the feed answers, Settings' Check for updates gives PLAY back.
TEST(PlayCorner, AnOfflineRepairHoldsPlayBackUntilACheckReachesTheFeed) {
  UserRoot root;
  TempDir t;
  Jobs jobs;
  AppState app;
  app.pretend_signed_in = true;
  app.manage = manager(jobs, t.path, t.path);
  // Offline at the start: no offer.
  app.manage->start_update_job(update::UpdateJob::Check);
  jobs.senders.back().send(update::message::Checked{std::string("the update feed could not be fetched (offline)")});
  (void)app.manage->poll_update_messages();
  // Settings' "Check the game files": nothing to fetch them from.
  app.manage->start_update_job(update::UpdateJob::CheckFiles);
  EXPECT_EQ(jobs.started.size(), 1u);
  EXPECT_FALSE(app.manage->play_bar_allows_start());
  CornerFacts f = corner_facts(app);
  EXPECT_TRUE(f.error_status);
  EXPECT_EQ(plan_corner(f).bar, BarMode::ErrorStatus);

  app.manage->check_for_updates();
  ASSERT_EQ(jobs.started.size(), 2u);
  jobs.senders.back().send(update::message::Checked{offer("1.2.0", false)});
  (void)app.manage->poll_update_messages();
  f = corner_facts(app);
  EXPECT_FALSE(f.error_status);
  EXPECT_TRUE(app.manage->play_bar_allows_start());
  EXPECT_EQ(plan_corner(f).main, MainButton::Play);
  EXPECT_EQ(says_lines(app, BarMode::Status)[0].text, "The game is up to date.");
}

TEST(PlayCorner, AFailedStartOffersPlayAgainWithASession) {
  account::SessionHandle session = account::new_account_session(account::memory_key_store());
  AppState app;
  app.sign_in.account = std::make_shared<account::Account>("0.2.0", session, nullptr);
  {
    std::lock_guard g(session->lock);
    account::store_sign_in_key(session->session, std::string(64, 'c'), true, true);
  }
  app.held_sign_in_key = account::session_key_and_flags(*session);
  TempDir t;
  Jobs jobs;
  app.manage = manager(jobs, t.path, t.path);
  app.start = start_state::Failed{"boom", std::nullopt, kTitleDidNotStart};

  CornerFacts f = corner_facts(app);
  EXPECT_FALSE(f.can_play);  // the host keeps the bar open on the failure
  EXPECT_TRUE(f.can_play_again);
  CornerPlan p = plan_corner(f);
  EXPECT_EQ(p.bar, BarMode::Failed);
  EXPECT_TRUE(p.main_enabled);

  // Signed out, the failure still shows but Play waits for a sign-in.
  app.held_sign_in_key.reset();
  f = corner_facts(app);
  EXPECT_FALSE(plan_corner(f).main_enabled);
  app.start = start_state::Idle{};
  EXPECT_EQ(plan_corner(corner_facts(app)).bar, BarMode::SignIn);
}

// ---------------------------------------------------------------- drawn

// The corner drawn in a toolkit context of its own (no window, no display),
// into a region the size of the bottom strip's inside; clicks are the
// context's own pointer.
struct CornerDrawn {
  std::unique_ptr<look::UiContext> ctx = look::UiContext::headless({1280, 760});
  double time = 0;
  // What is drawn into the strip: the corner, unless a test says otherwise.
  std::function<void(AppState&, look::Area&)> body = [](AppState& app, look::Area& area) {
    draw_play_corner(app, area);
  };
  CornerDrawn() { look::install_fonts(*ctx); }

  void frame(AppState& app, ImVec2 mouse = {-1, -1}, bool down = false) {
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, mouse, down);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1280, 760});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::Begin("frame", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetCursorScreenPos({28, 634});
    ImGui::BeginChild("strip", {1224, 112}, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    look::Area area(*ctx);
    body(app, area);
    ImGui::EndChild();
    ImGui::End();
    ImGui::PopStyleVar();
    ctx->end_frame();
  }

  const look::WidgetRecord* widget(std::string_view label) const {
    for (const auto& r : ctx->widgets())
      if (r.label == label) return &r;
    return nullptr;
  }

  // Two frames to settle the heights, then a press and release on the widget.
  void click(AppState& app, std::string_view label) {
    frame(app);
    frame(app);
    const auto* w = widget(label);
    ASSERT_NE(w, nullptr) << label;
    ASSERT_TRUE(w->enabled) << label;
    const ImVec2 at = w->rect.center();
    for (bool down : {false, false, true, false}) frame(app, at, down);
  }
};

TEST(PlayCornerDrawn, StartingOffersCancelAndTheMiniGames) {
  CornerDrawn d;
  AppState app;
  app.pretend_signed_in = true;
  app.start = start_state::Starting{"Starting the game server", "Getting your kalum ready", 30};
  app.cancel = std::make_shared<std::atomic<bool>>(false);
  d.click(app, "Cancel start");
  EXPECT_TRUE(app.cancel->load());
  d.click(app, "Play a mini-game while you wait");
  EXPECT_TRUE(app.open_mini_games);
  // The corner stands inside the strip and says how high it is.
  EXPECT_GT(app.play_corner_measured, 20);
  EXPECT_LE(app.play_corner_measured, 112);
  const auto* games = d.widget("Play a mini-game while you wait");
  ASSERT_NE(games, nullptr);
  EXPECT_GE(games->rect.min.y, 634);
  EXPECT_LE(games->rect.max.y, 746);
  EXPECT_GE(games->rect.min.x, 1252 - 282 - 1);
}

TEST(PlayCornerDrawn, CloseQuestionAndRunningGame) {
  CornerDrawn d;
  AppState app;
  app.pretend_signed_in = true;
  app.start = start_state::Running{};
  app.cancel = std::make_shared<std::atomic<bool>>(false);
  app.close_confirm = true;
  d.click(app, "Keep playing");
  EXPECT_FALSE(app.close_confirm);
  EXPECT_FALSE(app.cancel->load());
  // Running: "Close the game" stops the game through the start thread; the
  // launcher stays open (only the close question closes it too).
  d.click(app, "Close the game");
  EXPECT_TRUE(app.cancel->load());
  EXPECT_FALSE(app.closing);
  const auto* play = d.widget("PLAY");
  ASSERT_NE(play, nullptr);
  EXPECT_FALSE(play->enabled);
}

TEST(PlayCornerDrawn, FailedStartPlaysAgainAndPausedDownloadResumes) {
  account::SessionHandle session = account::new_account_session(account::memory_key_store());
  UserRoot root;
  TempDir t;
  Jobs jobs;
  CornerDrawn d;
  AppState app;
  app.sign_in.account = std::make_shared<account::Account>("0.2.0", session, nullptr);
  {
    std::lock_guard g(session->lock);
    account::store_sign_in_key(session->session, std::string(64, 'c'), true, true);
  }
  app.held_sign_in_key = account::session_key_and_flags(*session);
  app.manage = manager(jobs, t.path, t.path);
  app.start = start_state::Failed{"boom", std::nullopt, kTitleDidNotStart};
  d.click(app, "PLAY");
  EXPECT_TRUE(app.play_pressed);

  // A paused repair shows its bar with Resume beside it.
  app.start = start_state::Idle{};
  app.manage->offer = offer("1.2.0", false);
  app.manage->paused_job = update::UpdateJob::CheckFiles;
  app.manage->paused_progress = {40, 100, update::UpdateStage::CheckingFiles};
  d.click(app, "Resume");
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_EQ(jobs.started[0].job, update::UpdateJob::CheckFiles);
  d.frame(app);
  EXPECT_NE(d.widget("Pause"), nullptr);
}

// Pause pressed while the new files go into the game folder: the job is past
// stopping, so the button cannot be pressed and its hover text says why; a
// click changes nothing and the install goes on to its end.
TEST(PlayCornerDrawn, PauseCannotBePressedOnceTheInstallIsPastStopping) {
  UserRoot root;
  TempDir t;
  Jobs jobs;
  CornerDrawn d;
  AppState app;
  app.pretend_signed_in = true;
  app.manage = manager(jobs, std::nullopt, t.path);
  app.manage->offer = offer("1.4.0", true);
  app.manage->start_update_job(update::UpdateJob::Install);
  ASSERT_EQ(jobs.started.size(), 1u);
  jobs.senders[0].send(update::message::Progress{{900, 1000, update::UpdateStage::Unpacking}});
  app.manage->poll_update_messages();
  d.frame(app);
  d.frame(app);
  const auto* pause = d.widget("Pause");
  ASSERT_NE(pause, nullptr);
  EXPECT_TRUE(pause->enabled);

  ASSERT_TRUE(jobs.started[0].stop->pass_the_point());
  jobs.senders[0].send(update::message::Progress{{100, 4000, update::UpdateStage::Installing}});
  app.manage->poll_update_messages();
  d.frame(app);
  pause = d.widget("Pause");
  ASSERT_NE(pause, nullptr);
  EXPECT_FALSE(pause->enabled);
  const ImVec2 at = pause->rect.center();
  for (bool down : {false, false, true, false}) d.frame(app, at, down);
  d.frame(app, at);
  EXPECT_NE(d.widget(update::kPauseTooLate), nullptr);
  EXPECT_FALSE(app.manage->paused_job);
  EXPECT_FALSE(jobs.started[0].stop->stop_requested());
  EXPECT_EQ(d.widget("Resume"), nullptr);
}

// ---------------------------------------------------------------- pictures

// Each preview draws the corner: the picture is written and its bottom
// right, where the corner stands, holds more than a flat fill. The pictures
// stay in BRUSK_CAPTURE_DIR when it is set, for a look.
TEST(PlayCorner, PreviewPicturesShowTheCorner) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TempDir t;
  const fs::path out_dir = testing_support::capture_folder(t.path);
  for (const char* screen : {"updating", "starting", "failed", "home", "home:signed-in"}) {
    const fs::path picture = testing_support::preview_picture(out_dir, screen, "corner-");
    const int code = testing_support::capture_preview(BRUSK_LAUNCHER_PROGRAM, screen, picture, t.path, display).code;
    ASSERT_EQ(code, 0) << screen;
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(picture.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr) << screen;
    EXPECT_EQ(w, 1280) << screen;
    EXPECT_EQ(h, 760) << screen;
    // The corner: the right 300 points of the bottom strip ("starting" and
    // "failed" show the signed-in launcher their start state belongs to).
    EXPECT_GT(testing_support::colours_in(pixels, w, w - 300, h - 130, w - 20, h - 20), 12u) << screen;
    stbi_image_free(pixels);
  }
}

// The install location pop-up's body where no system folder chooser is
// installed: "Change folder" opens the pop-up's own field, and a typed folder
// is taken as a chosen one is.
TEST(InstallLocationDrawn, WithoutAChooserTheFolderIsTyped) {
  UserRoot root;
  TempDir t;
  const fs::path empty_path = t.path / "bin";
  fs::create_directories(empty_path);
  basics::testing::ScopedEnv path("PATH", empty_path.string());
  CornerDrawn d;
  d.body = [](AppState& app, look::Area& area) { install_location_window(app, area); };
  Jobs jobs;
  AppState app;
  app.view = kViewInstallLocation;
  app.manage = manager(jobs, std::nullopt, t.path / "Game");

  d.click(app, "Change folder");
  ASSERT_TRUE(app.install_folder_entry.open);
  d.frame(app);
  ASSERT_NE(d.widget("Folder path"), nullptr);

  const auto use = [&](std::string text) {
    app.install_folder_entry.text = std::move(text);
    d.click(app, "Use this folder");
  };
  use("Games");
  EXPECT_EQ(app.install_folder_entry.problem, std::string(kTypeWholePath));
  use((t.path / "missing").string());
  EXPECT_EQ(app.install_folder_entry.problem, "There is no folder at that path.");
  EXPECT_EQ(app.manage->install_folder, t.path / "Game");

  // A folder without the game: the install goes into a folder of its own
  // there, and the field closes.
  fs::create_directories(t.path / "Games");
  use((t.path / "Games").string());
  EXPECT_EQ(app.manage->install_folder, t.path / "Games" / "Kalum Brusk Thandrels");
  EXPECT_FALSE(app.install_folder_entry.open);
  EXPECT_EQ(app.view, kViewInstallLocation);

  // A folder that holds the game is used as it is, and the pop-up closes.
  const fs::path game = t.path / "Old" / "Kalum Brusk Thandrels";
  fs::create_directories(game / "bin");
  for (const char* file : {"bin/KalumBruskThandrels.exe", "bin/brusk-server.exe", "version.txt"})
    std::ofstream(game / file) << "x";
  d.click(app, "Change folder");
  use("  " + (t.path / "Old").string() + "  ");
  EXPECT_EQ(app.manage->game_folder, game);
  EXPECT_EQ(app.manage->status, "The game is already in that folder, so it is used as it is.");
  EXPECT_EQ(app.view, kViewNone);
}

}  // namespace
}  // namespace brusk::app
