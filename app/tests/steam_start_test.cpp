// The program started by Steam ("-store steam"): with a saved sign-in it
// runs the game's start from the signed plan without a window and ends with
// the start's code; without one it takes the window path.
#include <gtest/gtest.h>

#include "account/account.h"
#include "account/account_api.h"
#include "account/key_store.h"
#include "app/tests/e2e_support.h"
#include "app/tests/program_run.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-start/status.h"
#include "gatehouse/form.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::app::e2e {
namespace {

using basics::testing::ScopedEnv;
using basics::testing::TempDir;
using testing_support::ProgramRun;
using testing_support::run_program;

constexpr std::string_view kEmail = "steam-player@example.com";
constexpr std::string_view kPassword = "correct horse battery";
const fs::path kProgram = BRUSK_LAUNCHER_PROGRAM;

class SteamStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stand_in_ = new stand_in::StandInProcess(
        BRUSK_STAND_IN, {"--demo-account", fmt::format("{}:{}:Kestrel", kEmail, kPassword)});
  }
  static void TearDownTestSuite() {
    delete stand_in_;
    stand_in_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(stand_in_->running());
    service_ = fmt::format("http://127.0.0.1:{}", stand_in_->http_port);
    user_root_ = t_.path / "local" / std::string(basics::kProductFolder);
    fs::create_directories(t_.path / "no-programs");
    fs::create_directories(t_.path / "home");
  }

  // The program's environment: its own user folders, no display, no file
  // manager to reveal reports with, and the test's plan signer.
  std::map<std::string, std::string> env() const {
    return {{"HOME", (t_.path / "home").string()},
            {"LOCALAPPDATA", (t_.path / "local").string()},
            {"APPDATA", (t_.path / "roaming").string()},
            {"PATH", (t_.path / "no-programs").string()},
            {"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"BRUSK_TEST_START_PLAN_SIGNERS", signer_.public_hex()}};
  }

  // Signs in as the sign-in screen does, with the program's folders, so the
  // key and the name are saved where the program reads them.
  void sign_in_and_save() {
    ScopedEnv local("LOCALAPPDATA", (t_.path / "local").string());
    ScopedEnv roaming("APPDATA", (t_.path / "roaming").string());
    auto client = account::new_account_client(service_, std::nullopt);
    ASSERT_TRUE(client) << client.error();
    auto session = account::new_account_session(account::key_file_store(user_root_ / "account-key.dat"));
    session->session.name_file = user_root_ / "account-name.txt";
    auto account = std::make_shared<account::Account>("0.2.0", session, std::move(*client));
    auto form = gatehouse::new_sign_in_form(account);
    form->email.set(kEmail);
    form->password.set(kPassword);
    ASSERT_TRUE(gatehouse::submit_request(*form, gatehouse::RequestKind::SignIn));
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (gatehouse::form_busy(*form) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
      gatehouse::poll_sign_in_results(*form);
    }
    ASSERT_TRUE(account::session_key(*session));
    ASSERT_TRUE(fs::is_regular_file(user_root_ / "account-key.dat"));
  }

  fs::path game_folder(std::string_view behaviour) {
    const fs::path game = t_.path / "Kalum Brusk Thandrels";
    write_game_folder(game, release_files(signer_, free_port(), behaviour));
    return game;
  }

  static stand_in::StandInProcess* stand_in_;
  TempDir t_{"brusk-steam-start"};
  PlanSigner signer_;
  std::string service_;
  fs::path user_root_;
};
stand_in::StandInProcess* SteamStart::stand_in_ = nullptr;

TEST_F(SteamStart, SavedSignInStartsTheGameWithoutAWindow) {
#ifndef BRUSK_TEST_PLAN_SIGNERS_FROM_ENV
  GTEST_SKIP() << "this build's launcher trusts no test plan signer (BRUSK_TEST_PLAN_SIGNERS_FROM_ENV is off)";
#endif
  sign_in_and_save();
  const fs::path game = game_folder("game.run_ms=100\ngame.exit=7\n");
  const fs::path work = game / "game";
  const ProgramRun r = run_program(kProgram, {"-store", "steam", "-root", game.string(), "-service", service_}, env(),
                                   {.cwd = t_.path, .scratch = t_.path, .time_limit = 60s});

  // No window: on the dummy video driver one could not have opened.
  EXPECT_EQ(r.err.find("The launcher window could not open"), std::string::npos) << r.err;
  // The start ran in the game folder from its signed plan, with the saved
  // account's name, and the loading window in place of the launcher's.
  const std::string log = slurp(work / std::string(start::kStartLogName));
  EXPECT_NE(log.find("game folder " + game.string() + "; work folder game"), std::string::npos) << log;
  EXPECT_EQ(slurp(work / "login.txt"), "account=Kestrel\n");
  EXPECT_NE(log.find("loading window started"), std::string::npos) << log;

  // The program ends with the start's code: the game's own after it ran
  // (here 7, a bad end, which leaves a report in Crash Reports and shows the
  // failure), else 1 with the failure shown.
  const std::string status = slurp(work / std::string(start::kStatusFileName));
  if (log.find("the game ended with code") != std::string::npos) {
    EXPECT_EQ(r.code, 7) << r.err;
    EXPECT_NE(log.find("the game ended with code 7"), std::string::npos) << log;
    EXPECT_NE(r.err.find("The game closed with an error. A crash report was made in the Crash Reports folder."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_directory(game / "Crash Reports"));
  } else {
    // A local world needs a world sign-in for the game's start, and the
    // keeper gives one only for a chosen world service through a service
    // that signs grants; the stand-in on this PC gives none, so the start
    // ends there, after the game announced its start, with the keeper's
    // sentence shown and returned as code 1.
    ASSERT_TRUE(status.starts_with("fail|The game did not start|")) << status;
    const std::string message = status.substr(std::string("fail|The game did not start|").size());
    EXPECT_EQ(message, "Choose an approved world sign-in service before pressing Play.");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_NE(log.find("game started (process"), std::string::npos) << log;
  }
  EXPECT_TRUE(wait_until_none_under(game, 3s).empty());
  end_everything_under(game);
}

TEST_F(SteamStart, AnUntrustedPlanIsShownAndNothingRuns) {
  sign_in_and_save();
  const fs::path game = game_folder("");
  put(game / std::string(start::kStartPlanFileName), PlanSigner().sign(plan_json(free_port()).dump()));
  const ProgramRun r = run_program(kProgram, {"-store", "steam", "-root", game.string(), "-service", service_}, env(),
                                   {.cwd = t_.path, .scratch = t_.path, .time_limit = 60s});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The game's start file could not be used (the start plan's signature is not trusted). Update "
                       "or reinstall Kalum Brusk Thandrels, then try again."),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(game / "game" / std::string(start::kStartLogName)));
}

TEST_F(SteamStart, WithoutASavedSignInTheWindowOpens) {
  const fs::path game = game_folder("game.run_ms=100\n");
  const ProgramRun r = run_program(kProgram, {"-store", "steam", "-root", game.string(), "-service", service_}, env(),
                                   {.cwd = t_.path, .scratch = t_.path, .time_limit = 60s});
  // The dummy video driver has no OpenGL: the window path ends here.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The launcher window could not open ("), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(game / "game" / std::string(start::kStartLogName)));
  EXPECT_FALSE(fs::exists(user_root_ / "account-key.dat"));
}

}  // namespace
}  // namespace brusk::app::e2e
