// Start-up's decisions before the window, against recording neighbours.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"

#include "app/startup.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"

namespace fs = std::filesystem;
using namespace brusk::app;

using brusk::basics::testing::ScopedEnv;
using brusk::basics::testing::TempDir;

namespace {

// Recording stands in for every neighbour run_launcher uses. Each call is logged by name in
// `calls`, and the fields decide the answers: the stage result, the tools exit code, whether the
// service address is refused and whether a sign-in was saved.
struct Recording final : Neighbours {
  std::vector<std::string> calls;
  std::optional<int> tool_code;
  // The stage step succeeds by default; tests swap in std::unexpected to make it fail.
  std::expected<fs::path, std::string> staged = fs::path("/c/launcher/target/dev-update/x.exe");
  std::vector<std::string> boards;
  // True by default, so a run stops at new_account_clients unless a test clears this field.
  bool refuse_address = true;
  bool saved_sign_in = false;
  // Holds the crash root as it was when the repoint ran, so a test can check it was already set by
  // then.
  std::optional<fs::path> crash_root_at_repoint;

  void install_panic_hook() override { calls.push_back("panic hook"); }
  std::expected<fs::path, std::string> stage_dev_update(const fs::path& checkout, const fs::path& build,
                                                        const std::string& sha, const std::string& rev) override {
    calls.push_back("stage " + checkout.string() + " " + build.string() + " " + sha + " " + rev);
    return staged;
  }
  std::expected<void, std::string> apply_dev_update(const std::string& a, const std::string& b,
                                                    const std::vector<std::string>& rest) override {
    std::string call = "apply " + a + " " + b;
    for (auto& r : rest) call += " " + r;
    calls.push_back(call);
    return {};
  }
  std::optional<int> run_tools_mode(const std::vector<std::string>&) override {
    calls.push_back("tools");
    return tool_code;
  }
  void repoint_steam_shortcuts_at_start(const fs::path&) override {
    calls.push_back("repoint");
    crash_root_at_repoint = brusk::basics::crash_root_folder();
  }
  std::expected<brusk::account::AccountClients, std::string> new_account_clients(const LaunchOptions&) override {
    calls.push_back("clients");
    if (refuse_address) return std::unexpected(std::string("the account service address must start with https://"));
    return brusk::account::AccountClients{};
  }
  AccountSide set_up_account(const LaunchOptions&, const fs::path&, const std::optional<fs::path>&,
                             brusk::account::AccountClients&) override {
    calls.push_back("account");
    return AccountSide{nullptr, saved_sign_in};
  }
  void apply_features_board(std::string_view text) override {
    calls.push_back("features board");
    boards.emplace_back(text);
  }
  void start_live_board(const fs::path&, std::unique_ptr<brusk::account::AccountClient>) override {
    calls.push_back("live board");
  }
  // Returns 7 so a test can tell that start-up ended on the no-window path.
  int start_without_window(const LaunchOptions&, std::shared_ptr<PassHost>) override { return 7; }
  bool is_known_screen(std::string_view) override { return false; }
  std::unique_ptr<LauncherApp> new_app(AppWindow&, const LaunchOptions&, const StartGeometry&,
                                       std::shared_ptr<PassHost>) override {
    // No test here gets as far as opening a window, so no app is built.
    return nullptr;
  }
};

TEST(Startup, DeveloperUpdateSteps) {
  ScopedEnv no_box("SDL_VIDEODRIVER", "dummy");  // a failed step's message goes to standard error only
  Recording n;
  testing::internal::CaptureStdout();
  // The revision is given as 40 uppercase 'F'. The stdout line shows it in lowercase, while the
  // stage call gets it as given.
  EXPECT_EQ(run_launcher({"--stage-dev-update", "/c", "/b", std::string(64, 'A'), std::string(40, 'F')}, n), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Local launcher update queued for the next open: " + std::string(40, 'f') + "\n");
  EXPECT_EQ(n.calls.back(), "stage /c /b " + std::string(64, 'A') + " " + std::string(40, 'F'));
  // Values of the wrong shape go to the stage step all the same: it finds
  // the checkout first, and a wrong folder is what it tells.
  n.staged = std::unexpected(std::string("Local launcher updates work only in a developer checkout."));
  testing::internal::CaptureStderr();
  // Values of the wrong shape still reach stage_dev_update. The run ends with 1 and the step's own
  // message on standard error.
  EXPECT_EQ(run_launcher({"--stage-dev-update", "/not-a-checkout", "/b", "short", "short"}, n), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Local launcher updates work only in a developer checkout."),
            std::string::npos);
  EXPECT_EQ(n.calls.back(), "stage /not-a-checkout /b short short");

  // Arguments after "--" arrive as `rest` without the "--" itself.
  EXPECT_EQ(run_launcher({"--apply-dev-update", "a", "b", "--", "-root", "x"}, n), 0);
  EXPECT_EQ(n.calls.back(), "apply a b -root x");

  n.staged = std::unexpected(std::string("The local build is missing."));
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_launcher({"--stage-dev-update", "/c", "/b", std::string(64, 'a'), std::string(40, 'f')}, n), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("The local build is missing."), std::string::npos);
  // Neither the tools mode nor the options were asked.
  EXPECT_EQ(std::count(n.calls.begin(), n.calls.end(), "tools"), 0);
}

// The panic hook comes before tools mode, and tools mode's code becomes the exit code. Nothing
// else runs, not even setting the crash root.
TEST(Startup, ToolsModeEndsWithItsCode) {
  Recording n;
  n.tool_code = 5;
  EXPECT_EQ(run_launcher({"add-to-steam"}, n), 5);
  EXPECT_EQ(n.calls, (std::vector<std::string>{"panic hook", "tools"}));
  EXPECT_FALSE(brusk::basics::crash_root_folder().has_value());
}

TEST(Startup, RefusedServiceAddressEndsWithCodeTwo) {
  ScopedEnv no_box("SDL_VIDEODRIVER", "dummy");  // the refusal's message box would wait for a click
  TempDir t;
  Recording n;
  testing::internal::CaptureStderr();
  // A refused address ends with 2. Its message is prefixed with "The launcher could not start: "
  // and ends with a period.
  EXPECT_EQ(run_launcher({"-pass-folder", t.path.string(), "-root", t.path.string()}, n), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "The launcher could not start: the account service address must start with https://."),
            std::string::npos);
  // Refused before the pass folder was looked at; the crash root was set
  // right after the options.
  EXPECT_FALSE(brusk::basics::process_pass_folder().has_value());
  // The crash root equals the -root folder even though the start was refused.
  EXPECT_EQ(brusk::basics::crash_root_folder(), t.path);
}

TEST(Startup, ARefusedAddressIsToldBeforeAMissingUserRoot) {
  ScopedEnv no_box("SDL_VIDEODRIVER", "dummy");
  // A relative BRUSK_USER_ROOT yields no user root.
  ScopedEnv no_root("BRUSK_USER_ROOT", "relative/gives/no/root");
  TempDir t;
  Recording n;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_launcher({"-root", t.path.string()}, n), 2);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("The launcher could not start: the account service address must start with https://."),
            std::string::npos)
      << told;
  // The user-root message must be absent, which shows the address check comes first.
  EXPECT_EQ(told.find("local app-data folder"), std::string::npos) << told;

  // With a good address the missing user root is what ends the start.
  n.refuse_address = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_launcher({"-root", t.path.string()}, n), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "The launcher could not start: this Windows user has no local app-data folder."),
            std::string::npos);
  // A missing user root stops the start before set_up_account runs.
  EXPECT_EQ(std::count(n.calls.begin(), n.calls.end(), "account"), 0);
}

TEST(Startup, TheFeaturesFileIsReadBeforeTheLiveBoardStarts) {
  TempDir t;
  std::ofstream(t.path / "features.json") << "{\"revision\": 1}";
  Recording n;
  n.refuse_address = false;
  n.saved_sign_in = true;  // a Steam start then ends start-up without a window
  // A saved sign-in with "-store steam" ends in start_without_window, whose 7 becomes the exit
  // code.
  EXPECT_EQ(run_launcher({"-root", t.path.string(), "-pass-folder", t.path.string(), "-store", "steam"}, n), 7);
  ASSERT_EQ(n.boards.size(), 1u);
  // Only the calls from "clients" on are compared, so earlier ones such as the panic hook do not
  // matter.
  const std::vector<std::string> account_side(std::find(n.calls.begin(), n.calls.end(), "clients"), n.calls.end());
  EXPECT_EQ(account_side, (std::vector<std::string>{"clients", "account", "features board", "live board"}));
}

TEST(Startup, TheCrashRootIsSetBeforeTheChangeOver) {
  // This program, as the launcher installed in the launcher folder: start-up
  // asks for the Steam repoint of the change-over step.
  ScopedEnv no_box("SDL_VIDEODRIVER", "dummy");
  TempDir t;
  ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root").string());
  fs::create_directories(t.path / "root" / "Launcher");
  // A link to this test binary, placed as brusk-launcher.exe in the user root's Launcher folder,
  // makes start-up treat the running program as the installed launcher.
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), t.path / "root" / "Launcher" / "brusk-launcher.exe");
  const fs::path game = t.path / "game";
  Recording n;
  testing::internal::CaptureStderr();
  // The address is refused by default, so the run ends with 2, but only after the repoint.
  EXPECT_EQ(run_launcher({"-root", game.string()}, n), 2);
  (void)testing::internal::GetCapturedStderr();
  ASSERT_NE(std::find(n.calls.begin(), n.calls.end(), "repoint"), n.calls.end());
  EXPECT_EQ(n.crash_root_at_repoint, game);
}

// read_features_board adds a board only for a regular file of at most 65536 bytes. A symlink, a
// directory, a FIFO and a 65537-byte file each add nothing.
TEST(Startup, FeaturesBoardOnlyFromAPlainSmallFile) {
  TempDir t;
  Recording n;
  const fs::path file = t.path / "features.json";
  std::ofstream(file) << "{\"revision\": 1}";
  read_features_board(t.path, n);
  ASSERT_EQ(n.boards.size(), 1u);
  EXPECT_EQ(n.boards[0], "{\"revision\": 1}");

  fs::remove(file);
  std::ofstream(t.path / "real.json") << "{}";
  fs::create_symlink(t.path / "real.json", file);
  read_features_board(t.path, n);
  fs::remove(file);
  fs::create_directory(file);
  read_features_board(t.path, n);
  fs::remove(file);
  // Opening a FIFO for reading would wait for a writer, so this call must return without adding a
  // board.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  read_features_board(t.path, n);  // a pipe must not block the start
  fs::remove(file);
  std::ofstream(file) << std::string(65537, ' ');
  read_features_board(t.path, n);
  EXPECT_EQ(n.boards.size(), 1u);
  // 65536 bytes is the largest size accepted, so the count goes from 1 to 2.
  fs::resize_file(file, 65536);
  read_features_board(t.path, n);
  EXPECT_EQ(n.boards.size(), 2u);
}

}  // namespace
