/*
 * Tests run_start_guarded and start_game end to end against fake account, server, loading and game
 * programs in a GameFolder. The cases cover a local start that runs to its end, the text of each
 * failure, crash and failed-start reports, refusals that carry a StartBlock and cancellation. They
 * also cover passes sent through standard input, online sessions, data checks and a launcher
 * process that exits. Events gathers the StartEvents from the sink under a mutex, so a test thread
 * can wait for them. args_for gives short timings and a shared cancel flag. Most tests end by
 * checking that exactly one final event was sent and that g.live() finds no process left.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "brusk-start/status.h"
#include "platform/file_lock.h"
#include "start/run.h"
#include "start/tests/fixture.h"

using namespace brusk::start;
using namespace start_test;
using namespace std::chrono_literals;

namespace {

// Collects a start's events; the test thread can wait for one kind.
struct Events {
  // Guards all, since the sink may be called from the start's own thread while the test thread
  // reads.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<StartEvent> all;

  // The sink captures this, so the Events must outlive every call made through it.
  EventSink sink() {
    return [this](StartEvent e) {
      std::lock_guard g(lock);
      all.push_back(std::move(e));
      changed.notify_all();
    };
  }
  template <class T>
  bool wait_for(std::chrono::milliseconds limit = 10s) {
    std::unique_lock g(lock);
    // The predicate scans every event collected so far, so an event sent before the wait began
    // also counts; the result is false once the limit passes.
    return changed.wait_for(g, limit, [&] {
      for (const auto& e : all)
        if (std::holds_alternative<T>(e)) return true;
      return false;
    });
  }
  template <class T>
  std::optional<T> find() {
    std::lock_guard g(lock);
    for (const auto& e : all)
      if (auto* t = std::get_if<T>(&e)) return *t;
    return std::nullopt;
  }
  // The last event; every start ends with exactly one final event.
  StartEvent last() {
    std::lock_guard g(lock);
    return all.back();
  }
  // Counts Failed, Stopped and Ended events; a count of 1 shows the start ended exactly once.
  int finals() {
    std::lock_guard g(lock);
    int n = 0;
    for (const auto& e : all)
      n += std::holds_alternative<event::Failed>(e) || std::holds_alternative<event::Stopped>(e) ||
           std::holds_alternative<event::Ended>(e);
    return n;
  }
};

// Polling every 10 ms, waiting 5 s for the start number and allowing a 500 ms close grace keep
// each run short. The cancel flag is shared, so a test can keep a copy and set it while the start
// runs.
StartArgs args_for(const GameFolder& g) {
  StartArgs a;
  a.game_folder = g.game;
  a.plan = g.plan();
  a.account.display_name = "Zarnet the Bold";
  a.cancel = std::make_shared<std::atomic<bool>>(false);
  a.timings.poll = 10ms;
  a.timings.start_number_wait = 5s;
  a.timings.close_grace = 500ms;
  return a;
}

}  // namespace

TEST(RunStart, LocalStartRunsToTheEndAndLeavesItsFiles) {
  GameFolder g;
  g.behave("game.run_ms=200\n");
  Events ev;
  int code = run_start_guarded(args_for(g), ev.sink());
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(std::holds_alternative<event::Ended>(ev.last()));
  EXPECT_EQ(ev.finals(), 1);
  EXPECT_TRUE(ev.find<event::Started>());
  EXPECT_TRUE(ev.find<event::WindowShown>());
  auto progress = ev.find<event::Progress>();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->stage, "Getting ready");

  // The account program ran once, with the account name; the game got the server's address.
  EXPECT_EQ(read(g.work / "login.txt"), "account=ZarnettheBold\n");
  EXPECT_EQ(read(g.work / "got-host.txt"), "127.0.0.1:" + std::to_string(g.port));
  // With no pass host set, the game is given no pass folder.
  EXPECT_FALSE(fs::exists(g.work / "got-pass-dir.txt"));
  // The status file holds state, headline and detail joined by pipes; a successful start leaves
  // the detail empty.
  EXPECT_EQ(read(g.work / kStatusFileName), "done|The game is running|");
  const auto log = read(g.work / kStartLogName);
  EXPECT_NE(log.find("world server answers on port"), std::string::npos);
  EXPECT_NE(log.find("the game ended with code 0"), std::string::npos);
  // Each log line begins with the time since the start, so the first line begins with 0.0.
  EXPECT_TRUE(log.starts_with("0.0"));
  auto stages = parse_stage_timings(read(g.work / kStageTimingsName));
  // At least four stages are timed, and the last entry is the total.
  ASSERT_GE(stages.size(), 4u);
  EXPECT_EQ(stages.back().name, "total");
  EXPECT_TRUE(fs::exists(g.work / "startup-stages-first.txt"));
  EXPECT_NE(read(g.work / "server-log.txt").find("listening"), std::string::npos);
  EXPECT_TRUE(g.live().empty());

  // A second start finds the login file and makes no new account.
  fs::remove(g.work / "got-host.txt");
  write(g.work / "login.txt", "kept\n");
  // A throwaway Events serves the second start; only its exit code and the untouched login file
  // are checked.
  EXPECT_EQ(run_start_guarded(args_for(g), Events().sink()), 0);
  EXPECT_EQ(read(g.work / "login.txt"), "kept\n");
}

TEST(RunStart, FailuresCarryTheirTexts) {
  struct Case {
    std::string name;
    std::string behaviour;
    std::function<void(GameFolder&, StartArgs&)> prepare;
    std::string expected_text;
  };
  // Each case gives the behaviour for the fake programs, a step that prepares the folder or the
  // arguments, and the exact text that the Failed event and the status file must carry.
  const std::vector<Case> cases = {
      {"missing game program", "",
       [](GameFolder& g, StartArgs&) { fs::remove(g.game / "bin/KalumBruskThandrels.exe"); },
       "The game program (bin/KalumBruskThandrels.exe) is missing from the game folder. Use Repair, then press Play again."},
      {"account program fails", "account.exit=5\n", [](GameFolder&, StartArgs&) {},
       "The local account could not be made (the account program ended with code 5)."},
      {"server stops", "server.exit=4\n", [](GameFolder&, StartArgs&) {},
       "The world server stopped while starting (code 4)."},
      {"data refused", "game.refuse=1\n", [](GameFolder&, StartArgs&) {},
       "The game refused its data files. Use Repair, then press Play again."},
      {"closes before loading", "game.no_load=1\ngame.run_ms=50\n", [](GameFolder&, StartArgs&) {},
       "The game closed before it finished loading."},
      {"update under way", "",
       [](GameFolder& g, StartArgs&) { fs::create_directories(g.game / "update-recovery"); },
       "The game is being updated right now. Wait until that has finished, then press Play again."},
      {"settings copy refused", "",
       [](GameFolder& g, StartArgs&) { write(g.work / "pellock-config", "a file where the old folder was"); },
       "Settings could not be copied; the old folder is untouched: settings folder is not a directory"},
      {"world sign-in refused", "",
       [](GameFolder& g, StartArgs& a) {
         auto host = std::make_shared<FakePassHost>(g.root / "pass");
         host->refuse_world = true;
         a.pass_host = host;
       },
       "World sign-in was refused."},
  };
  for (const auto& c : cases) {
    GameFolder g;
    g.behave(c.behaviour);
    auto a = args_for(g);
    c.prepare(g, a);
    Events ev;
    EXPECT_EQ(run_start_guarded(std::move(a), ev.sink()), 1) << c.name;
    auto failed = ev.find<event::Failed>();
    ASSERT_TRUE(failed) << c.name;
    EXPECT_EQ(failed->message, c.expected_text) << c.name;
    // Ordinary failures carry no block; blocks belong to refusals, as in
    // RefusedStartsCarryTheirBlock.
    EXPECT_FALSE(failed->block) << c.name;
    EXPECT_EQ(ev.finals(), 1) << c.name;
    // The status file reads "fail|The game did not start|" followed by the case's text.
    EXPECT_EQ(read(g.work / kStatusFileName), join_with_pipes("fail", "The game did not start", c.expected_text)) << c.name;
    EXPECT_TRUE(g.live().empty()) << c.name;
  }
}

TEST(RunStart, FailedStartLeavesAReportWhenAsked) {
  GameFolder g;
  fs::remove(g.game / "bin/KalumBruskThandrels.exe");
  auto a = args_for(g);
  std::string reason;
  // The hook gets the game folder, the work folder, a reason and a code; the path it returns
  // becomes the Failed event's crash_report.
  a.failed_start_report = [&](const fs::path& game, const fs::path&, std::string_view why, std::int32_t code)
      -> std::optional<fs::path> {
    reason = std::string(why) + " " + std::to_string(code);
    return game / "Crash Reports/failed.zip";
  };
  Events ev;
  EXPECT_EQ(run_start_guarded(std::move(a), ev.sink()), 1);
  // A missing program gives the reason "Game start failed" and code 1, the same value
  // run_start_guarded returns.
  EXPECT_EQ(reason, "Game start failed 1");
  auto failed = ev.find<event::Failed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->crash_report, (g.game / "Crash Reports/failed.zip").string());
  // The log the report packs already names the failure.
  EXPECT_NE(read(g.work / kStartLogName).find("is missing from the game folder"), std::string::npos);
}

TEST(RunStart, CrashMakesAReport) {
  // Runs once with a report made and once with the hook returning nullopt. The second run selects
  // kCrashReportNotMade and leaves crash_report empty.
  for (bool made : {true, false}) {
    GameFolder g;
    g.behave("game.crash=1\n");
    auto a = args_for(g);
    std::vector<std::tuple<fs::path, fs::path, std::string, int>> calls;
    a.crash_report = [&](const fs::path& game, const fs::path& work, std::string_view reason, std::int32_t code)
        -> std::optional<fs::path> {
      calls.emplace_back(game, work, std::string(reason), code);
      if (!made) return std::nullopt;
      return game / "Crash Reports/report.zip";
    };
    Events ev;
    // The fake game aborts, so the start returns 128 plus SIGABRT, the same code passed to the
    // hook.
    EXPECT_EQ(run_start_guarded(std::move(a), ev.sink()), 128 + SIGABRT);
    ASSERT_EQ(calls.size(), 1u);
    // The work folder reaches the hook as the plan's relative "game" path, not as an absolute
    // path.
    EXPECT_EQ(calls[0], std::make_tuple(g.game, fs::path("game"), std::string("Game exited unexpectedly"), 128 + SIGABRT));
    auto failed = ev.find<event::Failed>();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(ev.find<event::Started>());
    if (made) {
      EXPECT_EQ(failed->message, kCrashReportMade);
      EXPECT_EQ(failed->crash_report, (g.game / "Crash Reports/report.zip").string());
    } else {
      EXPECT_EQ(failed->message, kCrashReportNotMade);
      EXPECT_FALSE(failed->crash_report);
    }
    EXPECT_TRUE(g.live().empty());
  }
}

TEST(RunStart, RefusedStartsCarryTheirBlock) {
  {  // Another start holds the folder: its files are left alone.
    GameFolder g;
    write(g.work / kStatusFileName, "stage|theirs|");
    // Holding the folder lock with no wait acts as another start in this folder. The refused start
    // must leave that start's status file as it was and write no log.
    auto held = brusk::platform::FileLock::acquire(g.work / kFolderLockName, 0ms);
    ASSERT_TRUE(held);
    Events ev;
    EXPECT_EQ(run_start_guarded(args_for(g), ev.sink()), 1);
    auto failed = ev.find<event::Failed>();
    ASSERT_TRUE(failed && failed->block);
    EXPECT_EQ(failed->block->kind, StartBlock::Kind::AlreadyStartingHere);
    EXPECT_EQ(read(g.work / kStatusFileName), "stage|theirs|");
    EXPECT_FALSE(fs::exists(g.work / kStartLogName));
  }
  {  // The game of this folder already runs.
    GameFolder g;
    g.behave("game.hang=1\n");
    brusk::platform::Job other;
    brusk::platform::JobProgram p;
    p.program = g.game / "bin/KalumBruskThandrels.exe";
    p.working_folder = g.work;
    // The game runs under a separate Job, so the start finds it by its program and refuses with
    // its own message.
    ASSERT_TRUE(other.start(p));
    Events ev;
    EXPECT_EQ(run_start_guarded(args_for(g), ev.sink()), 1);
    auto failed = ev.find<event::Failed>();
    ASSERT_TRUE(failed && failed->block);
    EXPECT_EQ(failed->message,
              "Kalum Brusk Thandrels is already running. Close the other game window first, then start this again.");
    // Closed after the check so the hanging game does not outlive this case.
    other.close(500ms);
  }
  {  // Another program has the server's port.
    GameFolder g;
    // A listening socket on the loopback address at the plan's port. The refused start must report
    // a PortTaken block with that port number and leave no process behind.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(g.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    Events ev;
    EXPECT_EQ(run_start_guarded(args_for(g), ev.sink()), 1);
    ::close(fd);
    auto failed = ev.find<event::Failed>();
    ASSERT_TRUE(failed && failed->block);
    EXPECT_EQ(*failed->block, (StartBlock{StartBlock::Kind::PortTaken, g.port}));
    EXPECT_TRUE(g.live().empty());
  }
}

TEST(RunStart, CancelEndsEveryProcessOfTheJob) {
  for (bool setsid : {false, true}) {
    GameFolder g;
    g.behave(std::string("game.hang=1\ngame.grandchild=1\n") + (setsid ? "game.grandchild_setsid=1\n" : "") +
             "loading.hang=1\n");
    auto a = args_for(g);
    auto cancel = a.cancel;
    Events ev;
    // The start runs on its own thread so the test can set the cancel flag while every process is
    // up.
    std::thread runner([&] { run_start_guarded(std::move(a), ev.sink()); });
    ASSERT_TRUE(ev.wait_for<event::Started>());
    int grandchild = 0;
    // Waits up to 200 tries of 10 ms for the game to write its grandchild's pid.
    for (int i = 0; i < 200 && grandchild == 0; ++i) {
      auto text = read(g.work / "grandchild.pid");
      if (!text.empty()) grandchild = std::stoi(text);
      else std::this_thread::sleep_for(10ms);
    }
    ASSERT_GT(grandchild, 0);
    // Every process is up: the loading window, the server, the game and its
    // child. (Closing the job looks for descendants itself, so the cancel
    // need not wait for the watch loop's own look.)
    for (int i = 0; i < 500 && g.live().size() < 4; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(g.live().size(), 4u);
    // Setting the shared flag asks the start to stop. runner.join then waits until it has closed
    // the job and sent Stopped.
    cancel->store(true);
    runner.join();
    EXPECT_TRUE(std::holds_alternative<event::Stopped>(ev.last()));
    EXPECT_EQ(ev.finals(), 1);
    EXPECT_TRUE(g.live().empty()) << "setsid " << setsid;
    EXPECT_FALSE(brusk::platform::process_alive(grandchild)) << "setsid " << setsid;
  }
}

TEST(RunStart, CancelBeforeLoadingWritesFail) {
  GameFolder g;
  g.behave("game.hang=1\ngame.no_load=1\n");
  auto a = args_for(g);
  auto cancel = a.cancel;
  Events ev;
  std::thread runner([&] { run_start_guarded(std::move(a), ev.sink()); });
  // Waits for the game's own log, so the cancel comes after the game starts. With no_load set, it
  // comes before loading finishes.
  for (int i = 0; i < 500 && !fs::exists(g.work / "KalumBruskThandrels-log.txt"); ++i) std::this_thread::sleep_for(10ms);
  cancel->store(true);
  runner.join();
  EXPECT_TRUE(std::holds_alternative<event::Stopped>(ev.last()));
  // A cancel before loading finished is written as a failed start with the cancel text, not as
  // done.
  EXPECT_EQ(read(g.work / kStatusFileName), "fail|The game did not start|The start was cancelled.");
  EXPECT_TRUE(g.live().empty());
}

TEST(RunStart, LocalPassesGoThroughStandardInput) {
  GameFolder g;
  // regrant makes the fake game ask for a second grant. Each grant and the pass folder it received
  // are written to the got-*.txt files.
  g.behave("game.regrant=1\ngame.run_ms=300\n");
  auto a = args_for(g);
  auto host = std::make_shared<FakePassHost>(g.root / "pass");
  a.pass_host = host;
  Events ev;
  EXPECT_EQ(run_start_guarded(std::move(a), ev.sink()), 0);
  EXPECT_EQ(read(g.work / "got-sign-in.txt"), "world-grant-1");
  EXPECT_EQ(read(g.work / "got-regrant.txt"), "world-grant-2");
  EXPECT_EQ(read(g.work / "got-pass-dir.txt"), (g.root / "pass").string());
  // FakePassHost counters are shared with the start's pass thread, so they are read under its
  // lock; the session ended once and was served at least once.
  std::lock_guard l(host->lock);
  EXPECT_EQ(host->ended, 1);
  EXPECT_GE(host->serves, 1);
}

TEST(RunStart, LocalWorldSignInWaitsForTheGamesSession) {
  GameFolder g;
  g.behave("game.run_ms=300\n");
  auto a = args_for(g);
  auto host = std::make_shared<FakePassHost>(g.root / "pass");
  host->session_after_serves = 2;  // the pass thread's second round
  a.pass_host = host;
  Events ev;
  EXPECT_EQ(run_start_guarded(std::move(a), ev.sink()), 0);
  EXPECT_TRUE(std::holds_alternative<event::Ended>(ev.last()));
  EXPECT_EQ(read(g.work / "got-sign-in.txt"), "world-grant-1");
  const std::string log = read(g.work / std::string(kStartLogName));
  // The log must show the game starting before the sign-in is handed over, which the delayed
  // session forces.
  EXPECT_LT(log.find("game started"), log.find("world sign-in handed to the game")) << log;
}

TEST(RunStart, OnlineStartGetsPlayPassAndGrant) {
  GameFolder g;
  g.behave("game.online=1\ngame.regrant=1\ngame.run_ms=1300\n");
  auto a = args_for(g);
  a.mode = StartMode::Online;
  auto host = std::make_shared<FakePassHost>(g.root / "pass");
  // A start number left from an earlier game is not this game's.
  write(g.root / "pass/start-number.txt", "start=ffffffffffffffffffffffffffffffff\nversion=1.0.0\n");
  a.pass_host = host;
  Events ev;
  EXPECT_EQ(run_start_guarded(std::move(a), ev.sink()), 0);
  EXPECT_TRUE(std::holds_alternative<event::Ended>(ev.last()));
  EXPECT_EQ(read(g.work / "got-play-pass.txt"), "pass=test\n");
  EXPECT_EQ(read(g.work / "got-online-grant.txt"), "online-grant-1");
  EXPECT_EQ(read(g.work / "got-regrant.txt"), "online-grant-2");
  EXPECT_EQ(read(g.work / "got-lobby-code.txt"), "ABCD12\n");
  EXPECT_FALSE(fs::exists(g.work / "login.txt"));  // online: no local account
  auto keeper = ev.find<event::Keeper>();
  ASSERT_TRUE(keeper);
  // The keeper's note must be RenewedAgain, which the start also logs as "play pass renewed
  // again".
  EXPECT_TRUE(std::holds_alternative<brusk::pass::RenewedAgain>(keeper->note));
  auto status = ev.find<event::StatusLine>();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->form, event::StatusLine::Form::Clear);
  EXPECT_NE(read(g.work / kStartLogName).find("play pass renewed again"), std::string::npos);
  std::lock_guard l(host->lock);
  EXPECT_EQ(host->issued_for, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(host->ended, 1);
}

// Whichever way an online start ends, the session it opened ends and the
// passes written for its game are gone.
TEST(RunStart, OnlineStartEndsItsSessionAndRemovesItsPassesOnEveryWayOut) {
  enum class Way { Ended, GrantRefused, Cancelled };
  // Each way out ends the online start differently: the game ends, the online grant is refused, or
  // the start is cancelled.
  for (Way way : {Way::Ended, Way::GrantRefused, Way::Cancelled}) {
    SCOPED_TRACE(static_cast<int>(way));
    GameFolder g;
    g.behave(way == Way::Cancelled ? "game.online=1\ngame.hang=1\n" : "game.online=1\ngame.run_ms=200\n");
    auto a = args_for(g);
    a.mode = StartMode::Online;
    auto cancel = a.cancel;
    auto host = std::make_shared<FakePassHost>(g.root / "pass");
    host->refuse_online = way == Way::GrantRefused;
    a.pass_host = host;
    Events ev;
    // Only in the cancel case does this thread wait for the lobby code file, so the online session
    // is open before the flag is set; otherwise it returns at once.
    std::jthread canceller([&] {
      if (way != Way::Cancelled) return;
      for (int i = 0; i < 500 && !fs::exists(g.work / "got-lobby-code.txt"); ++i) std::this_thread::sleep_for(10ms);
      *cancel = true;
    });
    run_start_guarded(std::move(a), ev.sink());
    canceller.join();
    switch (way) {
      case Way::Ended: EXPECT_TRUE(std::holds_alternative<event::Ended>(ev.last())); break;
      case Way::GrantRefused: {
        auto failed = ev.find<event::Failed>();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->message, "Online sign-in was refused.");
        break;
      }
      case Way::Cancelled: EXPECT_TRUE(std::holds_alternative<event::Stopped>(ev.last())); break;
    }
    {
      std::lock_guard l(host->lock);
      EXPECT_EQ(host->issued_for, "0123456789abcdef0123456789abcdef");
      EXPECT_EQ(host->ended, 1);
    }
    // The play pass and lobby code written for this game must be removed on every way out.
    EXPECT_FALSE(fs::exists(g.root / "pass/play-pass.txt"));
    EXPECT_FALSE(fs::exists(g.root / "pass/hosted-lobby-code.txt"));
    EXPECT_TRUE(fs::exists(g.root / "pass/start-number.txt"));  // the game's own file stays
    EXPECT_TRUE(g.live().empty());
  }
}

TEST(RunStart, DataCheckRefusesMissingPackAndLinkedFolders) {
  GameFolder g;
  auto a = args_for(g);
  // The archive path lies in an existing brusk folder that holds no pack, so the data check fails
  // before the game is launched.
  a.plan.data_archive = "brusk/own-data.bruskpack";
  fs::create_directories(g.game / "brusk");
  Events ev;
  EXPECT_EQ(run_start_guarded(std::move(a), ev.sink()), 1);
  auto failed = ev.find<event::Failed>();
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->message.starts_with("The game's data could not be checked: ")) << failed->message;
  EXPECT_FALSE(fs::exists(g.work / "KalumBruskThandrels-log.txt"));  // the game never ran

  GameFolder h;
  fs::create_directories(h.root / "elsewhere");
  fs::create_symlink(h.root / "elsewhere", h.game / "brusk");
  auto b = args_for(h);
  // hold_folders names a folder that is a link, and the join rule's message is carried into the
  // failure text.
  b.plan.hold_folders = {"brusk"};
  Events ev2;
  EXPECT_EQ(run_start_guarded(std::move(b), ev2.sink()), 1);
  failed = ev2.find<event::Failed>();
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->message.find("linked package paths are not supported ('brusk')"), std::string::npos) << failed->message;
}

TEST(RunStart, StartGameReportsFromItsOwnThread) {
  GameFolder g;
  g.behave("game.run_ms=100\n");
  Events ev;
  // start_game returns at once and runs the start on its own thread, so the test waits for Ended.
  start_game(args_for(g), ev.sink());
  ASSERT_TRUE(ev.wait_for<event::Ended>());
  EXPECT_TRUE(ev.find<event::Started>());
}

TEST(RunStart, LauncherExitEndsTheJob) {
  GameFolder g;
  g.behave("game.hang=1\ngame.grandchild=1\n");
  // A stand-in launcher: starts the game on a thread, then leaves through
  // exit() while the game runs.
  pid_t launcher = ::fork();
  if (launcher == 0) {
    start_game(args_for(g), [](StartEvent) {});
    for (int i = 0; i < 1000; ++i) {
      // The child exits with 0 once the status says done and the grandchild's pid is written, or
      // with 3 after 1000 tries of 10 ms. Exit code 0 therefore means the game was fully up when
      // the launcher left.
      if (read(g.work / kStatusFileName).starts_with("done") && fs::exists(g.work / "grandchild.pid")) std::exit(0);
      std::this_thread::sleep_for(10ms);
    }
    std::exit(3);
  }
  ASSERT_GT(launcher, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // After the launcher process exits, no process of its game remains.
  EXPECT_TRUE(g.live().empty());
  const int grandchild = std::stoi(read(g.work / "grandchild.pid"));
  EXPECT_FALSE(brusk::platform::process_alive(grandchild));
  // The start said why its game ended before the process went.
  EXPECT_NE(read(g.work / std::string(kStartLogName))
                .find("the launcher closed while the game ran; the game was ended with it"),
            std::string::npos)
      << read(g.work / std::string(kStartLogName));
}

TEST(RunStart, HeldUpdateLockRefusesTheStart) {
  GameFolder g;
  // Holding the game folder's update.lock makes the start refuse with the update-in-progress
  // message.
  auto update = brusk::platform::FileLock::acquire(g.game / "update.lock", 0ms);
  ASSERT_TRUE(update);
  Events ev;
  EXPECT_EQ(run_start_guarded(args_for(g), ev.sink()), 1);
  auto failed = ev.find<event::Failed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message, "The game is being updated right now. Wait until that has finished, then press Play again.");
  update->release();
  // A lock file left with nobody holding it does not stop a start.
  g.behave("game.run_ms=50\n");
  EXPECT_EQ(run_start_guarded(args_for(g), Events().sink()), 0);
}
