// Play from end to end in a real window: a signed-in launcher installs the
// game from the stand-in's update feed, presses Play by itself once the
// install is done, and the fake game starts from its signed plan, takes its
// play pass from the pass folder, runs and ends; then the failures a player
// can meet at Play, Cancel start, and closing the launcher during a start.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <sstream>

#include <gtest/gtest.h>

#include "account/account_setup.h"
#include "account/keeper.h"
#include "app/tests/e2e_support.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-start/status.h"
#include "gatehouse/form.h"
#include "platform/file_lock.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::app::e2e {
namespace {

using basics::testing::ScopedEnv;
using basics::testing::TempDir;

constexpr std::string_view kEmail = "zarnet@example.com";
constexpr std::string_view kPassword = "correct horse battery";
constexpr std::string_view kWorldGrant = "e2e-world-grant";

// A line of the start log: seconds with three decimals, a space, then
// printable ASCII only.
bool is_start_log_line(std::string_view line) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < line.size() && digit(line[i])) ++i;
  if (i == 0 || line.size() < i + 5 || line[i] != '.' || line[i + 4] != ' ') return false;
  if (!std::all_of(line.begin() + i + 1, line.begin() + i + 4, digit)) return false;
  return std::all_of(line.begin() + i + 5, line.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The launcher's pass keeper, except for the world sign-in of a local
// start: the start asks for it before the game has a play pass, when the
// keeper has no session to ask the service with, and the stand-in's grants
// are not signed. Everything else (the pass folder, the play pass issued
// through the stand-in, its renewal, the session's end) is the keeper's.
class LocalGrantHost final : public pass::PassHost {
 public:
  explicit LocalGrantHost(std::shared_ptr<account::AccountKeeper> keeper) : keeper_(std::move(keeper)) {}
  const fs::path& pass_host_folder() const override { return keeper_->pass_host_folder(); }
  void set_world_service(std::optional<std::string> id) override { keeper_->set_world_service(std::move(id)); }
  std::expected<basics::SecretBuffer, std::string> request_world_grant() override {
    ++world_grants;
    return basics::SecretBuffer(std::string(kWorldGrant));
  }
  std::expected<pass::OnlineGrant, std::string> request_online_grant() override { return keeper_->request_online_grant(); }
  pass::PlayPassOutcome issue_play_pass(const pass::StartNumber& s) override { return keeper_->issue_play_pass(s); }
  std::optional<pass::KeeperNote> serve_game_requests() override { return keeper_->serve_game_requests(); }
  void end_pass_session() override { keeper_->end_pass_session(); }
  void set_serving_paused(bool paused) override { keeper_->set_serving_paused(paused); }
  std::vector<std::string> take_keeper_events() override { return keeper_->take_keeper_events(); }

  std::atomic<int> world_grants{0};

 private:
  std::shared_ptr<account::AccountKeeper> keeper_;
};

// What every test here shares: one user folder for the run (the process
// has one account), the stand-in with a demo account, a signed-in session
// whose key is saved in the user folder, and the pass keeper.
struct Shared {
  TempDir root{"brusk-e2e-play"};
  std::optional<ScopedEnv> local, roaming, user_root, path;
  std::unique_ptr<stand_in::StandInProcess> stand_in;
  fs::path user_folder;
  std::string service;
  account::AccountHandle account;
  std::shared_ptr<LocalGrantHost> host;
  std::string failure;  // why the set-up did not finish

  Shared() {
    local.emplace("LOCALAPPDATA", (root.path / "local").string());
    roaming.emplace("APPDATA", (root.path / "roaming").string());
    user_root.emplace("BRUSK_USER_ROOT", std::nullopt);
    // Revealing a crash report opens a file manager through PATH: none here.
    fs::create_directories(root.path / "no-programs");
    path.emplace("PATH", (root.path / "no-programs").string());
    user_folder = root.path / "local" / std::string(basics::kProductFolder);

    stand_in = std::make_unique<stand_in::StandInProcess>(
        BRUSK_STAND_IN, std::vector<std::string>{"--demo-account", fmt::format("{}:{}:Zarnet", kEmail, kPassword)});
    if (!stand_in->running()) {
      failure = "the stand-in did not start";
      return;
    }
    service = fmt::format("http://127.0.0.1:{}", stand_in->http_port);

    account::AccountSetupInput input;
    input.service = service;
    input.pass_folder = user_folder / "pass";
    input.user_root = user_folder;
    input.start_threads = false;
    auto setup = account::set_up_account(input);
    if (!setup) {
      failure = setup.error();
      return;
    }
    account = setup->account;
    if (account::process_account() != account) {
      // The account is process-wide: these tests run once per process.
      failure = "another account was made process-wide first";
      return;
    }

    // Signing in as the sign-in screen does; the key is kept in the user folder.
    auto form = gatehouse::new_sign_in_form(account);
    form->email.set(kEmail);
    form->password.set(kPassword);
    if (!gatehouse::submit_request(*form, gatehouse::RequestKind::SignIn)) {
      failure = "the sign-in request was not sent";
      return;
    }
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (gatehouse::form_busy(*form) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
      gatehouse::poll_sign_in_results(*form);
    }
    if (!account::session_key(*account->session())) {
      failure = "the demo account did not sign in";
      return;
    }

    account::KeeperSetup keeper;
    keeper.pass_folder = input.pass_folder;
    keeper.service = std::move(setup->keeper_client);
    keeper.steam = account::no_steam_proof();
    keeper.returning_keys = std::move(setup->returning_keys);
    keeper.account = account;
    host = std::make_shared<LocalGrantHost>(std::make_shared<account::AccountKeeper>(std::move(keeper)));
  }
};

class E2ePlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = new Shared; }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(shared_->failure.empty()) << shared_->failure;
  }

  static LaunchOptions options_for(const fs::path& root_folder, std::string update_source = "") {
    LaunchOptions o;
    o.root_folder = root_folder;
    o.service = shared_->service;
    // An empty feed address runs no update job; the install test names the stand-in's.
    o.update_source = std::move(update_source);
    return o;
  }

  // The window and the application object as the launcher makes them, with
  // the test's plan signer trusted.
  struct Launcher {
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<TestKeyStarter> starter;
    std::unique_ptr<LauncherAppImpl> app;
    AppState& state() { return app->app; }
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
      return drive(*app, *window, done, limit);
    }
  };
  static std::optional<Launcher> open_launcher(const LaunchOptions& options, const PlanSigner& trusted) {
    auto window = TestWindow::open();
    if (!window) {
      ADD_FAILURE() << window.error();
      return std::nullopt;
    }
    Launcher l;
    l.window = std::move(*window);
    l.starter = std::make_unique<TestKeyStarter>(shared_->service, std::vector<start::SignerKey>{trusted.pub});
    l.app = new_app(*l.window, options, StartGeometry{}, shared_->host);
    l.app->app.starter = l.starter.get();
    return l;
  }

  // A game folder as an install leaves it.
  static fs::path game_folder(const std::string& name, const PlanSigner& signer, std::string_view behaviour) {
    const fs::path game = shared_->root.path / "games" / name / "Kalum Brusk Thandrels";
    write_game_folder(game, signed_package(release_files(signer, free_port(), behaviour), package_key()));
    return game;
  }
  static const PackageSigner& package_key() {
    static const PackageSigner key;
    return key;
  }

  static Shared* shared_;
};
Shared* E2ePlay::shared_ = nullptr;

// Publishes the package and a notice signed with the test's package key.
void publish_release(stand_in::StandInProcess& s, const std::string& zip, const PackageSigner& key) {
  const auto url = [&](std::string_view name) { return fmt::format("http://127.0.0.1:{}/updates/{}", s.http_port, name); };
  const std::string launcher_bytes = "launcher";
  s.request("POST", "/control/update-feed/reset");
  s.request("POST", "/control/update-feed/file?name=files/game.zip", zip);
  s.request("POST", "/control/update-feed/file?name=files/launcher.exe", launcher_bytes);
  nlohmann::ordered_json notice = {
      {"schemaVersion", 1},
      {"issued", "2026-12-01T00:00:00Z"},
      {"game", {{"version", "1.4.0"}, {"full", {{"url", url("files/game.zip")}, {"size", zip.size()}, {"sha256", sha256_hex(zip)}}}}},
      {"launcher",
       {{"version", std::string(basics::kLauncherVersion)},
        {"url", url("files/launcher.exe")},
        {"size", launcher_bytes.size()},
        {"sha256", sha256_hex(launcher_bytes)}}},
      {"oldestLauncher", "0.1.0"},
      {"notice", "The gates are open."}};
  const std::string bytes = notice.dump(2);
  s.request("POST", "/control/update-feed/file?name=feed/current.json", bytes);
  s.request("POST", "/control/update-feed/file?name=feed/current.json.sig", key.signature_file(bytes));
}

TEST_F(E2ePlay, InstallThenPlayRunsTheGameAndComesBackToIdle) {
  const PlanSigner signer;
  const std::uint16_t port = free_port();
  // Online-style: the game asks for its play pass in the pass folder before
  // it takes its sign-in from standard input.
  auto files = signed_package(release_files(signer, port, "game.online=1\ngame.run_ms=1500\n"), package_key());
  publish_release(*shared_->stand_in, zip_of(files, shared_->root.path), package_key());

  const fs::path empty = shared_->root.path / "nothing-installed";
  fs::create_directories(empty);
  const std::string feed = fmt::format("http://127.0.0.1:{}/updates/feed/current.json", shared_->stand_in->http_port);
  auto l = open_launcher(options_for(empty, feed), signer);
  ASSERT_TRUE(l);
  AppState& a = l->state();
  ASSERT_TRUE(a.manage);
  EXPECT_FALSE(a.manage->game_folder);
  const fs::path game = shared_->user_folder / "Game";
  EXPECT_EQ(a.manage->install_folder, game);

  // The first check ran with the build's own keys, which do not know the
  // test's; the manager asks again with the test's key trusted.
  ASSERT_TRUE(l->until([&] { return !a.manage->job_running(); }));
  a.manage->trusted_keys = {package_key().trusted()};
  a.manage->start_update_job(update::UpdateJob::Check);
  ASSERT_TRUE(l->until([&] { return !a.manage->job_running(); }));
  ASSERT_TRUE(a.manage->offer) << a.manage->status.value_or("no status");
  EXPECT_TRUE(a.signed_in());

  // Install, as the play corner's Install does; its end presses Play.
  a.manage->start_install();
  bool saw_running = false;
  int restored_while_running = 0;
  ASSERT_TRUE(l->until([&] {
    if (!saw_running && is_running(a.start)) {
      saw_running = true;
      restored_while_running = l->window->restored;
    }
    return saw_running || is_failed(a.start);
  }, 40s)) << "no game start after the install";
  ASSERT_FALSE(is_failed(a.start)) << std::get<start_state::Failed>(a.start).message << "\n"
                                   << slurp(game / "game" / std::string(start::kStartLogName)) << "\n"
                                   << slurp(game / "game/KalumBruskThandrels-log.txt");
  EXPECT_EQ(a.manage->game_folder, game);
  EXPECT_EQ(a.game_folder, game);
  EXPECT_EQ(a.manage->status_is_error, false);
  EXPECT_GE(l->window->minimised, 1);  // Started puts the launcher away

  ASSERT_TRUE(l->until([&] { return is_idle(a.start) && !a.start_events; }, 20s))
      << (is_failed(a.start) ? std::get<start_state::Failed>(a.start).message : "the start did not end");
  EXPECT_FALSE(a.cancel);
  EXPECT_FALSE(a.status_folder);
  EXPECT_TRUE(a.can_play());
  EXPECT_GT(l->window->restored, restored_while_running);  // and brings it back after the game

  // The installed release is the signed one, programs runnable.
  const fs::path work = game / "game";
  EXPECT_EQ(slurp(game / "bin/KalumBruskThandrels.exe"), files["bin/KalumBruskThandrels.exe"]);
  EXPECT_EQ(slurp(game / std::string(start::kStartPlanFileName)), files[std::string(start::kStartPlanFileName)]);

  // What the game got from the launcher: the pass folder, a play pass the
  // keeper had the stand-in issue, the sign-in on standard input, the world
  // server's address and the signed-in account's name.
  const fs::path pass_folder = shared_->user_folder / "pass";
  EXPECT_EQ(slurp(work / "got-pass-dir.txt"), pass_folder.string());
  EXPECT_NE(slurp(work / "got-play-pass.txt").find("stand-in-play-pass."), std::string::npos);
  EXPECT_EQ(slurp(work / "got-online-grant.txt"), kWorldGrant);
  EXPECT_EQ(slurp(work / "got-host.txt"), fmt::format("127.0.0.1:{}", port));
  EXPECT_EQ(slurp(work / "login.txt"), "account=Zarnet\n");

  // The start's own files in the work folder.
  EXPECT_EQ(slurp(work / std::string(start::kStatusFileName)), "done|The game is running|");
  const std::string log = slurp(work / std::string(start::kStartLogName));
  std::istringstream lines(log);
  int count = 0;
  for (std::string one; std::getline(lines, one); ++count) EXPECT_TRUE(is_start_log_line(one)) << one;
  EXPECT_GT(count, 5);
  EXPECT_NE(log.find("world server answers on port " + std::to_string(port)), std::string::npos) << log;
  EXPECT_NE(log.find("the game ended with code 0"), std::string::npos) << log;
  const auto stages = start::parse_stage_timings(slurp(work / std::string(start::kStageTimingsName)));
  ASSERT_GE(stages.size(), 4u);
  EXPECT_EQ(stages.front().name, "Getting ready");
  EXPECT_EQ(stages.back().name, "total");
  // The folder lock was the start's only while it ran.
  EXPECT_TRUE(fs::exists(work / std::string(start::kFolderLockName)));
  EXPECT_TRUE(platform::FileLock::acquire(work / std::string(start::kFolderLockName), 0ms));
  EXPECT_EQ(shared_->host->world_grants.load(), 1);
  EXPECT_TRUE(wait_until_none_under(game).empty());
}

// Failures at Play, each ending in Failed with its text; only the crash
// leaves a report on offer (a start that fails before the game ran makes
// none), and that report lies in the game folder's Crash Reports.
TEST_F(E2ePlay, FailuresAtPlayShowTheirTexts) {
  struct Case {
    std::string name;
    std::string behaviour;
    std::function<void(const fs::path& game, const PlanSigner& stranger)> prepare;
    std::string message;
    std::string_view title;
    bool report;
  };
  const std::vector<Case> cases = {
      {"plan signed by an unknown key", "",
       [](const fs::path& game, const PlanSigner& stranger) {
         put(game / std::string(start::kStartPlanFileName), stranger.sign(plan_json(free_port()).dump()));
       },
       "The game's start file could not be used (the start plan's signature is not trusted). Update or reinstall "
       "Kalum Brusk Thandrels, then try again.",
       kTitleDidNotStart, false},
      {"missing game program", "", [](const fs::path& game, const PlanSigner&) { fs::remove(game / "bin/KalumBruskThandrels.exe"); },
       "The game program (bin/KalumBruskThandrels.exe) is missing from the game folder. Use Repair, then press Play "
       "again.",
       kTitleDidNotStart, false},
      {"the game crashes", "game.crash=1\n", [](const fs::path&, const PlanSigner&) {},
       "The game closed with an error. A crash report was made in the Crash Reports folder.", kTitleStopped, true},
  };
  const PlanSigner signer, stranger;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path game = game_folder("failure-" + std::to_string(n++), signer, c.behaviour);
    c.prepare(game, stranger);
    auto l = open_launcher(options_for(game), signer);
    ASSERT_TRUE(l);
    AppState& a = l->state();
    ASSERT_TRUE(l->until([&] { return a.signed_in(); }, 5s));
    EXPECT_TRUE(a.can_play());
    a.play_pressed = true;  // as the PLAY button does
    ASSERT_TRUE(l->until([&] { return is_failed(a.start) && !a.start_events; }));
    const auto& failed = std::get<start_state::Failed>(a.start);
    EXPECT_EQ(failed.message, c.message);
    EXPECT_EQ(failed.title, c.title);
    EXPECT_EQ(failed.crash_report.has_value(), c.report);
    EXPECT_EQ(a.view, c.report ? kViewReportBug : kViewNone);
    if (c.report) {
      const fs::path zip = *failed.crash_report;
      EXPECT_EQ(zip.parent_path(), game / "Crash Reports");
      EXPECT_TRUE(fs::is_regular_file(zip));
      EXPECT_TRUE(fs::is_regular_file(fs::path(zip).replace_extension(".json")));
      ASSERT_TRUE(a.crash && a.crash->pending_report);
    }
    if (c.name != "plan signed by an unknown key") {
      // The loading window's line says the start failed, whatever the
      // window's title.
      EXPECT_EQ(slurp(game / "game" / std::string(start::kStatusFileName)),
                start::join_with_pipes("fail", kTitleDidNotStart, c.message));
    } else {
      EXPECT_FALSE(fs::exists(game / "game" / std::string(start::kStartLogName)));  // nothing ran
    }
    EXPECT_FALSE(a.can_play());  // Failed stays until the next Play
    EXPECT_TRUE(wait_until_none_under(game).empty());
    end_everything_under(game);
  }
}

TEST_F(E2ePlay, ARefusedStartShowsItsBlock) {
  const PlanSigner signer;
  const fs::path game = game_folder("refused", signer, "game.hang=1\n");
  // The game of this folder already runs, started by someone else.
  platform::Job other;
  platform::JobProgram p;
  p.program = game / "bin/KalumBruskThandrels.exe";
  p.working_folder = game / "game";
  ASSERT_TRUE(other.start(p));

  auto l = open_launcher(options_for(game), signer);
  ASSERT_TRUE(l);
  AppState& a = l->state();
  ASSERT_TRUE(l->until([&] { return a.signed_in(); }, 5s));
  a.play_pressed = true;
  ASSERT_TRUE(l->until([&] { return is_failed(a.start) && !a.start_events; }));
  const auto& failed = std::get<start_state::Failed>(a.start);
  EXPECT_EQ(failed.message,
            "Kalum Brusk Thandrels is already running. Close the other game window first, then start this again.");
  EXPECT_EQ(failed.title, kTitleCannotStart);
  EXPECT_FALSE(failed.crash_report);
  EXPECT_EQ(a.view, kViewNone);
  other.close(500ms);
  EXPECT_TRUE(wait_until_none_under(game).empty());
}

// Reads the pid the fake game's child wrote, waiting for it (bounded).
int grandchild_of(const fs::path& work, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const std::string text = slurp(work / "grandchild.pid");
    if (!text.empty()) return std::stoi(text);
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

TEST_F(E2ePlay, CancelStartEndsEveryProcessOfTheJob) {
  const PlanSigner signer;
  // The game's child leaves the game's process group: the job still ends it.
  const fs::path game = game_folder("cancel", signer, "game.hang=1\ngame.grandchild=1\ngame.grandchild_setsid=1\n");
  auto l = open_launcher(options_for(game), signer);
  ASSERT_TRUE(l);
  AppState& a = l->state();
  ASSERT_TRUE(l->until([&] { return a.signed_in(); }, 5s));
  a.play_pressed = true;
  ASSERT_TRUE(l->until([&] { return is_running(a.start) || is_failed(a.start); }));
  ASSERT_TRUE(is_running(a.start));
  const int grandchild = grandchild_of(game / "game");
  ASSERT_GT(grandchild, 0);
  // The world server, the game and its child are up. (Closing the job looks
  // for descendants itself, so the cancel need not wait for the watch loop.)
  EXPECT_TRUE(l->until([&] { return processes_under(game).size() == 3; }, 10s)) << processes_under(game).size();

  ASSERT_TRUE(a.cancel);
  a.cancel->store(true);  // as Cancel start and Close the game do
  ASSERT_TRUE(l->until([&] { return is_idle(a.start) && !a.start_events; }, 10s));
  EXPECT_FALSE(a.cancel);
  EXPECT_TRUE(processes_under(game).empty());
  EXPECT_FALSE(platform::process_alive(grandchild));
  end_everything_under(game);
}

// The launcher closed by the player while the game runs, as the program
// does it: a process that opens the window, presses Play, and is sent
// SIGTERM (which SDL turns into its quit request) twice. The first close is
// refused with the question; the second goes through, the window loop ends
// and the process exits, and with it every process of the job.
TEST_F(E2ePlay, ClosingTheLauncherDuringAStartEndsTheGame) {
  const PlanSigner signer;
  const fs::path game = game_folder("close", signer, "game.hang=1\ngame.grandchild=1\ngame.grandchild_setsid=1\n");
  const fs::path marks = shared_->root.path / "close-marks";
  fs::create_directories(marks);
  const LaunchOptions options = options_for(game);

  const pid_t launcher = ::fork();
  ASSERT_GE(launcher, 0);
  if (launcher == 0) {
    // The launcher: nothing of the test framework runs in here.
    auto window = TestWindow::open();
    if (!window) std::_Exit(20);
    TestKeyStarter starter(shared_->service, {signer.pub});
    auto app = new_app(**window, options, StartGeometry{}, shared_->host);
    app->app.starter = &starter;
    AppState& a = app->app;
    bool running = false, asked = false;
    const auto give_up = std::chrono::steady_clock::now() + 40s;
    while ((*window)->frame(*app)) {
      if (std::chrono::steady_clock::now() > give_up) std::_Exit(21);
      if (a.signed_in() && is_idle(a.start) && !a.start_events && !running) a.play_pressed = true;
      if (!running && is_running(a.start)) {
        running = true;
        put(marks / "running", "1");
      }
      if (!asked && a.close_confirm) {
        asked = true;
        put(marks / "asked", "1");
      }
      if (is_failed(a.start)) std::_Exit(22);
      std::this_thread::sleep_for(5ms);
    }
    const int code = (*window)->exit_code().value_or(0);
    app.reset();
    window->reset();
    std::exit(code);  // the launcher's own exit closes the job
  }

  auto wait_for = [&](const fs::path& mark, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(mark) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    return fs::exists(mark);
  };
  auto ended = [&](std::chrono::milliseconds limit) -> std::optional<int> {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    do {
      if (::waitpid(launcher, &status, WNOHANG) == launcher)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);  // 1000 + the signal
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
  };
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (::kill(pid, 0) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reaper{launcher};

  ASSERT_TRUE(wait_for(marks / "running", 30s)) << "the game did not start (code " << ended(0ms).value_or(-99) << ")";
  const int grandchild = grandchild_of(game / "game");
  ASSERT_GT(grandchild, 0);
  ASSERT_FALSE(processes_under(game).empty());

  ::kill(launcher, SIGTERM);
  ASSERT_TRUE(wait_for(marks / "asked", 10s)) << "the first close was not met with the question";
  EXPECT_FALSE(ended(300ms)) << "the first close went through";
  EXPECT_FALSE(processes_under(game).empty());

  ::kill(launcher, SIGTERM);
  const auto code = ended(15s);
  ASSERT_TRUE(code) << "the second close did not end the launcher";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(wait_until_none_under(game, 3s).empty());
  EXPECT_FALSE(platform::process_alive(grandchild));
  // The game ended with the launcher: that is no crash of the game.
  EXPECT_FALSE(fs::exists(game / "Crash Reports"));
  EXPECT_NE(slurp(game / "game" / std::string(start::kStartLogName))
                .find("the launcher closed while the game ran; the game was ended with it"),
            std::string::npos);
  end_everything_under(game);
}

}  // namespace
}  // namespace brusk::app::e2e
