// When Play may be offered, the automatic Play after an install, and what a
// Play press does.
#include <gtest/gtest.h>

#include "app/play.h"

namespace brusk::app {
namespace {

// Only these four facts are set; every other PlayFacts field keeps its default, and the "ready"
// row checks that those defaults let Play through, so a new field whose default blocks Play would
// break every row.
PlayFacts ready() {
  PlayFacts f;
  f.manager_knows_game_folder = true;
  f.play_bar_allows_start = true;
  f.form_has_backend = true;
  f.has_session_key = true;
  return f;
}

TEST(CanPlay, TruthTable) {
  // Each row names one or two changes made on top of ready(), so its expected value shows what
  // that change alone does to can_play.
  struct Case {
    const char* name;
    void (*change)(PlayFacts&);
    bool expected;
  };
  const Case cases[] = {
      {"ready", [](PlayFacts&) {}, true},
      {"close confirmation", [](PlayFacts& f) { f.close_confirm = true; }, false},
      {"notice", [](PlayFacts& f) { f.notice_shown = true; }, false},
      {"start not idle", [](PlayFacts& f) { f.start_idle = false; }, false},
      {"preview bar", [](PlayFacts& f) { f.preview_bar = true; }, false},
      {"install bar shows", [](PlayFacts& f) { f.progress_view_shown = true; }, false},
      {"install job", [](PlayFacts& f) { f.job_running = true; }, false},
      {"update check job", [](PlayFacts& f) { f.job_running = true; f.job_is_check = true; }, true},
      {"play bar refuses", [](PlayFacts& f) { f.play_bar_allows_start = false; }, false},
      {"no account client", [](PlayFacts& f) { f.form_has_backend = false; }, false},
      {"form blocks", [](PlayFacts& f) { f.form_blocks_play = true; }, false},
      {"signed out", [](PlayFacts& f) { f.has_session_key = false; }, false},
      {"signed out, pretending", [](PlayFacts& f) { f.has_session_key = false; f.pretend_signed_in = true; }, true},
      // Without a game folder Play means "install": offered even signed out.
      {"no game folder", [](PlayFacts& f) { f.manager_knows_game_folder = false; f.has_session_key = false; }, true},
      {"no game folder, error", [](PlayFacts& f) { f.manager_knows_game_folder = false; f.manager_error_status = true; },
       false},
      {"no game folder, bar", [](PlayFacts& f) { f.manager_knows_game_folder = false; f.progress_view_shown = true; },
       false},
  };
  for (const auto& c : cases) {
    // A fresh ready() for each row keeps one row's change from leaking into the next.
    PlayFacts f = ready();
    c.change(f);
    EXPECT_EQ(can_play(f), c.expected) << c.name;
  }
}

// The flags are fields because run() hands them to auto_play_rule through AutoPlayFlags and the
// tests read them afterwards, so state left by one run is what the next run sees.
struct AutoPlay {
  bool auto_play = false, play_pressed = false, pulse_copy = false;
  StartState start = start_state::Idle{};
  AutoPlayFacts facts;
  AutoPlay() {
    facts.signed_in = true;
    facts.manager_knows_game_folder = true;
    // A fixed `now` of 1000 s on the steady clock makes every offset from check_started_at exact
    // and independent of real time.
    facts.now = std::chrono::steady_clock::time_point(std::chrono::seconds(1000));
  }
  void run(bool pulse = false) {
    auto_play_rule(pulse, start, facts, AutoPlayFlags{auto_play, play_pressed, pulse_copy});
  }
};

TEST(AutoPlayRule, FiresOnceTheCheckWindowHasPassed) {
  AutoPlay a;
  // The check began 2900 ms before `now`. The first run, with a pulse, copies the pulse and arms
  // auto_play but presses nothing.
  a.facts.check_started_at = a.facts.now - std::chrono::milliseconds(2900);
  a.run(true);
  EXPECT_TRUE(a.pulse_copy);
  EXPECT_TRUE(a.auto_play);
  EXPECT_FALSE(a.play_pressed);
  // At 3000 ms elapsed and with no pulse, the armed rule presses Play and clears both auto_play
  // and the pulse copy.
  a.facts.now += std::chrono::milliseconds(100);
  a.run();
  EXPECT_FALSE(a.pulse_copy);
  EXPECT_TRUE(a.play_pressed);
  EXPECT_FALSE(a.auto_play);
}

TEST(AutoPlayRule, BlockersKeepItWaiting) {
  struct Case {
    const char* name;
    void (*change)(AutoPlay&);
    bool still_pending;
  };
  // With "true", the blocker holds the press back but leaves auto_play armed for a later run. With
  // "false", a start already running or a channel already open drops the request altogether.
  const Case cases[] = {
      {"signed out", [](AutoPlay& a) { a.facts.signed_in = false; }, true},
      {"failed start", [](AutoPlay& a) { a.start = start_state::Failed{}; }, true},
      {"install job", [](AutoPlay& a) { a.facts.manager_job_running = true; }, true},
      {"no game folder", [](AutoPlay& a) { a.facts.manager_knows_game_folder = false; }, true},
      {"files missing with offer", [](AutoPlay& a) { a.facts.files_missing_with_offer = true; }, true},
      {"close confirmation", [](AutoPlay& a) { a.facts.close_confirm = true; }, true},
      {"closing", [](AutoPlay& a) { a.facts.closing = true; }, true},
      {"clock went back", [](AutoPlay& a) { a.facts.check_started_at = a.facts.now + std::chrono::seconds(5); }, true},
      // A start already under way drops it.
      {"running", [](AutoPlay& a) { a.start = start_state::Running{}; }, false},
      {"channel open", [](AutoPlay& a) { a.facts.start_channel_open = true; }, false},
  };
  for (const auto& c : cases) {
    AutoPlay a;
    c.change(a);
    // Each row runs with a pulse, so its change is the only thing that can stop the press.
    a.run(true);
    EXPECT_FALSE(a.play_pressed) << c.name;
    EXPECT_EQ(a.auto_play, c.still_pending) << c.name;
  }
  // An update check running still lets it fire.
  AutoPlay a;
  // The same job flag that keeps it waiting in the "install job" row does not block here once the
  // job is marked as a check.
  a.facts.manager_job_running = true;
  a.facts.manager_job_is_check = true;
  a.run(true);
  EXPECT_TRUE(a.play_pressed);
}

struct FakeStarter final : GameStarter {
  // When plan_ok is false, load_start_plan fails with this text, which play_request embeds in
  // parentheses in the failure message.
  bool plan_ok = true;
  std::optional<StartJob> spawned;
  std::expected<StartPlan, std::string> load_start_plan(const std::filesystem::path&) override {
    if (!plan_ok) return std::unexpected(std::string("signature does not match"));
    // The relative folder "work" is joined onto the game folder to give the status folder, for
    // example /games/kbt/work.
    return StartPlan{"work", nullptr};
  }
  std::optional<std::filesystem::path> join_refusing_links(const std::filesystem::path& folder,
                                                           const std::string& relative) override {
    // This join checks no links, so the tests exercise only the path arithmetic.
    return folder / relative;
  }
  // The job is kept so that tests can inspect its account, name, cancel flag and event sender.
  void spawn(StartJob job) override { spawned.emplace(std::move(job)); }
};

struct PlayFixture {
  // `pressed` starts true, so each run counts as a press unless an earlier run has cleared it.
  bool pressed = true;
  StartState start = start_state::Idle{};
  std::optional<StartChannel::Receiver> events;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::optional<std::filesystem::path> status_folder;
  std::optional<std::string> notice;
  std::uint8_t view = 0;
  PlayInputs in;
  FakeStarter starter;
  PlayOutcome run() {
    // The same fixture fields go in on every call, and the tests read play_request's changes to
    // them back from these fields.
    return play_request(PlayFields{pressed, start, events, cancel, status_folder, notice, view}, in, starter);
  }
};

TEST(PlayRequest, SignedOutShowsTheSignInScreen) {
  PlayFixture p;
  // PlayInputs is left signed out here, which takes the sign-in path.
  bool back = false;
  p.in.back_to_sign_in = [&] { back = true; };
  EXPECT_EQ(p.run(), PlayOutcome::SignInShown);
  EXPECT_EQ(p.notice, std::optional<std::string>(std::string(kSignInToPlay)));
  // Signing out shows the notice, sets view to 4, calls back_to_sign_in, clears the press and
  // spawns nothing.
  EXPECT_EQ(p.view, 4);
  EXPECT_TRUE(back);
  EXPECT_FALSE(p.pressed);
  EXPECT_FALSE(p.starter.spawned);
}

TEST(PlayRequest, ScreenshotRunStartsNothing) {
  PlayFixture p;
  p.in.signed_in = true;
  p.in.screenshot_run = true;
  EXPECT_EQ(p.run(), PlayOutcome::ScreenshotRun);
  // A screenshot run leaves the start state Idle.
  EXPECT_TRUE(is_idle(p.start));
  EXPECT_FALSE(p.starter.spawned);
}

TEST(PlayRequest, UnusableStartFileFails) {
  PlayFixture p;
  p.in.signed_in = true;
  p.starter.plan_ok = false;
  // A notice set before a failed plan must survive, and neither the event receiver nor the cancel
  // flag is created.
  p.notice = "kept";
  EXPECT_EQ(p.run(), PlayOutcome::PlanFailed);
  const auto& failed = std::get<start_state::Failed>(p.start);
  EXPECT_EQ(failed.title, kTitleDidNotStart);
  EXPECT_EQ(failed.message,
            "The game's start file could not be used (signature does not match). Update or reinstall Kalum Brusk "
            "Thandrels, then try again.");
  EXPECT_FALSE(p.events);
  EXPECT_FALSE(p.cancel);
  EXPECT_EQ(p.notice, std::optional<std::string>("kept"));
}

TEST(PlayRequest, StartsTheGameWithAJob) {
  PlayFixture p;
  p.in.signed_in = true;
  p.in.game_folder = "/games/kbt";
  p.in.display_name = "Thandrel";
  // A successful start clears this earlier notice.
  p.notice = "old";
  EXPECT_EQ(p.run(), PlayOutcome::Started);
  // A new start begins in Starting with progress 0.
  EXPECT_EQ(p.start, StartState(start_state::Starting{"Starting the game", "Getting the game ready", 0}));
  ASSERT_TRUE(p.starter.spawned);
  EXPECT_EQ(p.starter.spawned->account.display_name, "Thandrel");
  EXPECT_EQ(p.starter.spawned->display_name, std::optional<std::string>("Thandrel"));
  // The job and the window share one cancel flag, so cancelling from the window reaches the job.
  EXPECT_EQ(p.starter.spawned->cancel, p.cancel);
  EXPECT_FALSE(p.starter.spawned->loading_window);
  EXPECT_EQ(p.status_folder, std::optional<std::filesystem::path>("/games/kbt/work"));
  EXPECT_FALSE(p.notice);
  // The job's sender reaches the window's new receiver.
  StartEventSink sink{p.starter.spawned->events, nullptr};
  sink(start_event::Started{});
  std::optional<StartEvent> got;
  ASSERT_EQ(p.events->try_receive(got), StartChannel::Status::Item);
  EXPECT_TRUE(std::holds_alternative<start_event::Started>(*got));
  // Not pressed: nothing happens.
  EXPECT_EQ(p.run(), PlayOutcome::NoPress);
}

}  // namespace
}  // namespace brusk::app
