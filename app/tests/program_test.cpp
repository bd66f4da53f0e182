// The brusk-launcher program run as a player would: bad options, the
// developer update command shapes, the change-over from a game folder and the
// window with its picture.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"
#include <stb_image.h>

#include "app/tests/program_run.h"
#include "brusk-basics/launch_options.h"
#include "brusk-basics/launcher_settings.h"

namespace fs = std::filesystem;

namespace {

using brusk::app::testing_support::add_x_display;
using brusk::app::testing_support::colours_in;
using brusk::app::testing_support::ProgramRun;
using brusk::app::testing_support::run_program;
using brusk::basics::testing::TempDir;

// Reads the whole file as raw bytes. A file that does not exist gives an empty string rather than
// an error, so a missing file shows up as a plain mismatch.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Makes any missing parent folders first and replaces a file already there, so a fixture can place
// a file anywhere in the temp tree with one call; the default content leaves an empty file.
void touch(const fs::path& p, std::string_view content = "") {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// Points every per-user location the launcher reads at folders under t, so a run touches nothing
// outside the temp folder; the change-over tests find the user root under the local folder given
// as LOCALAPPDATA. The dummy SDL drivers need no real screen or sound, and a window that needs
// OpenGL fails to open.
std::map<std::string, std::string> base_env(const fs::path& t) {
  return {{"HOME", (t / "home").string()},
          {"XDG_CONFIG_HOME", (t / "home/.config").string()},
          {"LOCALAPPDATA", (t / "local").string()},
          {"PATH", "/usr/bin:/bin"},
          {"SDL_VIDEODRIVER", "dummy"},
          {"SDL_AUDIODRIVER", "dummy"}};
}

// The built launcher's path, fixed at build time through the BRUSK_LAUNCHER_PROGRAM definition;
// tests that need it inside a game folder run a copy instead.
const fs::path kProgram = BRUSK_LAUNCHER_PROGRAM;

TEST(Program, BadOptionsEndWithCodeTwo) {
  TempDir t;
  // Each pair is the arguments and the exact reason that must be printed. "Epic" comes back as
  // "epic", so store names are matched after lowering case, and a zero width in -size is refused
  // like any malformed size.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-bogus"}, "unknown option -bogus"},
      {{"-size", "0x760"}, "-size needs <w>x<h>, not 0x760"},
      {{"-store", "Epic"}, "unknown store epic"},
      {{"-service"}, "-service needs a value"},
      {{"-service", "ftp://example.invalid/"}, "the account service address must start with https://"},
  };
  for (const auto& [args, text] : cases) {
    // Option errors end with code 2, against code 1 for the failures further down, and the reason
    // is framed as "The launcher could not start: <reason>." on a line of its own.
    const ProgramRun r = run_program(kProgram, args, base_env(t.path), {.cwd = t.path, .scratch = t.path});
    EXPECT_EQ(r.code, 2) << text;
    EXPECT_NE(r.err.find("The launcher could not start: " + text + ".\n"), std::string::npos) << r.err;
  }
  // Nothing was written before the options were read.
  EXPECT_FALSE(fs::exists(t.path / "local"));
}

TEST(Program, DeveloperUpdateStepsReachTheUpdater) {
  TempDir t;
  // Well-formed values in a folder that is no developer checkout: the
  // updater itself refuses, where a build without it would not try.
  const ProgramRun r = run_program(
      kProgram,
      {"--stage-dev-update", t.path.string(), (t.path / "build").string(), std::string(64, 'a'), std::string(40, 'b')},
      base_env(t.path), {.cwd = t.path, .scratch = t.path});
  // The 64- and 40-character values have the shapes of a hex SHA-256 and a source revision, so
  // only the folder is wrong; code 1 rather than the option parser's 2 shows the update path ran.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Local launcher updates work only in a developer checkout."), std::string::npos) << r.err;
}

TEST(Program, DeveloperUpdateCommandShapes) {
  TempDir t;
  // A stage step with two values and an apply step with four are both the wrong count; the stage
  // step takes four values, as the calls around it show.
  const std::vector<std::string> bad[] = {
      {"--stage-dev-update", "a", "b"},
      {"--apply-dev-update", "a", "b", "c", "d"},
  };
  for (const auto& args : bad) {
    const ProgramRun r = run_program(kProgram, args, base_env(t.path), {.cwd = t.path, .scratch = t.path});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Invalid local launcher update command."), std::string::npos) << r.err;
  }
  // The checkout is found before the values are looked at: a folder that is
  // none is what a malformed command is told.
  ProgramRun r = run_program(kProgram, {"--stage-dev-update", "c", "b", "XYZ", std::string(40, 'a')}, base_env(t.path),
                             {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The developer checkout is unavailable."), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Supply the completed build's SHA-256"), std::string::npos) << r.err;
  // In a developer checkout the malformed SHA-256 is told.
  const fs::path checkout = t.path / "checkout";
  // Here a folder counts as a developer checkout through a .git folder and the dev tool's manifest
  // under tools/brusk-dev; a manifest with only a package header is enough to be found.
  fs::create_directories(checkout / ".git");
  fs::create_directories(checkout / "tools/brusk-dev");
  std::ofstream(checkout / "tools/brusk-dev" / std::string(brusk::basics::kDevToolManifest)) << "[package]\n";
  r = run_program(kProgram, {"--stage-dev-update", checkout.string(), "b", "XYZ", std::string(40, 'a')},
                  base_env(t.path), {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Supply the completed build's SHA-256 and source revision."), std::string::npos) << r.err;
  // Written in capitals it is not a developer update step but an option.
  r = run_program(kProgram, {"--STAGE-DEV-UPDATE"}, base_env(t.path), {.cwd = t.path, .scratch = t.path});
  // The update steps are matched case-sensitively, so this name goes to option parsing, which ends
  // with code 2 rather than the update steps' code 1.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown option --STAGE-DEV-UPDATE"), std::string::npos) << r.err;
}

// Waits until no process runs the given program any more.
void wait_for_end_of(const fs::path& program) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    bool running = false;
    // Reads every process's /proc/<pid>/exe link. Processes that end mid-scan or cannot be read
    // only set ec and are skipped, and the match is on the exact path the kernel reports.
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::error_code ec;
      if (fs::read_symlink(e.path() / "exe", ec) == program) running = true;
    }
    if (!running) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Twenty seconds without the program ending is recorded as a failure, but the test carries on to
  // its own checks.
  ADD_FAILURE() << program << " still runs";
}

// Lays out a game folder with the two game programs as empty files, a version file and a copy of
// the built launcher. The copy's path is returned so the test runs the launcher from inside the
// game folder; copy_file throws if the copy already exists, so each test needs a fresh folder.
fs::path make_game_with_launcher(const fs::path& game) {
  touch(game / "bin/KalumBruskThandrels.exe");
  touch(game / "bin/brusk-server.exe");
  touch(game / "version.txt", "0.9.1");
  const fs::path program = game / "brusk-launcher";
  fs::copy_file(kProgram, program);
  return program;
}

TEST(Program, ChangeOverIntoTheUserFolder) {
  TempDir t;
  const fs::path game = t.path / "game";
  const fs::path program = make_game_with_launcher(game);
  fs::create_directories(t.path / "home/Desktop");
  fs::create_directories(t.path / "home/.local/share/applications");
  const fs::path launcher = t.path / "local/KalumBruskThandrels/Launcher";
  const fs::path copy = launcher / "brusk-launcher.exe";
  // Steam with a list the repoint cannot read: the marker stays for the next
  // start.
  touch(t.path / "home/.local/share/Steam/steam.sh");
  // The shortcut list holds three bytes that the Steam reader rejects with "Invalid Steam shortcut
  // header", which is the log line expected below.
  touch(t.path / "home/.local/share/Steam/userdata/5/config/shortcuts.vdf", std::string("\x01x\0", 3));

  // A loopback http address is accepted for -service, unlike the ftp address among the bad
  // options.
  const ProgramRun r = run_program(program, {"-service", "http://127.0.0.1:9/", "-handoff"}, base_env(t.path),
                                   {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(r.code, 0) << r.err;
  // The first run ends with 0 while the copy it started in the user folder may still be running,
  // so the files are read only after that copy is gone.
  wait_for_end_of(copy);
  ASSERT_TRUE(fs::exists(copy));
  // The copy is byte for byte the built program, its version file reads 0.2.0, and the saved
  // settings name the game folder with no install folder.
  EXPECT_EQ(slurp(copy), slurp(kProgram));
  EXPECT_EQ(slurp(launcher / "launcher-version.txt"), "0.2.0");
  const auto settings = brusk::basics::parse_launcher_settings(slurp(launcher / "launcher-settings.json"));
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->gameFolder, game);
  EXPECT_FALSE(settings->installFolder.has_value());
  EXPECT_TRUE(fs::exists(t.path / "home/Desktop/Kalum Brusk Thandrels.desktop"));
  EXPECT_NE(slurp(t.path / "home/.local/share/applications/Kalum Brusk Thandrels.desktop").find(copy.string()),
            std::string::npos);
  EXPECT_EQ(slurp(game / "desktop-shortcut.txt"), "made\r\n");
  // The Steam list could not be changed, so the pending marker keeps the game folder's path for a
  // later start.
  EXPECT_EQ(slurp(launcher / "steam-repoint-pending.txt"), game.string());
  const std::string log = slurp(launcher / "launcher-activity.txt");
  EXPECT_NE(log.find(" UTC Change-over: the game folder's start moved to the launcher in the user folder\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" UTC Change-over: Steam shortcuts wait for the next start (Invalid Steam shortcut header)\n"),
            std::string::npos)
      << log;
}

TEST(Program, ChangeOverStartsANewerCopyWithTheSameArguments) {
  TempDir t;
  const fs::path game = t.path / "game";
  const fs::path program = make_game_with_launcher(game);
  const fs::path launcher = t.path / "local/KalumBruskThandrels/Launcher";
  // A newer copy is already there: a stand-in that records how it was started.
  touch(launcher / "launcher-version.txt", "0.3.0");
  const fs::path record = t.path / "started.txt";
  // The script writes its working folder and each argument in brackets to a .part file and renames
  // it only when done, so the polling loop below never reads a half-written record; owner_all then
  // makes the script executable.
  touch(launcher / "brusk-launcher.exe",
        "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + record.string() + ".part'\nmv '" +
            record.string() + ".part' '" + record.string() + "'\n");
  fs::permissions(launcher / "brusk-launcher.exe", fs::perms::owner_all);

  const ProgramRun r =
      run_program(program, {"-preview", "x", "-store", "steam"}, base_env(t.path), {.cwd = t.path, .scratch = t.path});
  // A capture run or a Steam start never changes over.
  EXPECT_FALSE(fs::exists(record));

  // One argument holds a space, to show that each argument is passed on whole and in order.
  const ProgramRun r2 = run_program(program, {"-root", game.string(), "-notice", "a b", "-handoff"}, base_env(t.path),
                                    {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(r2.code, 0) << r2.err;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to ten seconds, in 20 ms steps, for the rename that makes the record appear.
  while (!fs::exists(record) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The first record line is the newer copy's working folder, the launcher folder. The version
  // file still reads 0.3.0, so the older program did not write itself over the newer copy.
  EXPECT_EQ(slurp(record), launcher.string() + "\n[-root]\n[" + game.string() + "]\n[-notice]\n[a b]\n[-handoff]\n");
  EXPECT_EQ(slurp(launcher / "launcher-version.txt"), "0.3.0");
  (void)r;
}

TEST(Program, FailedChangeOverFallsBackToANormalStart) {
  TempDir t;
  const fs::path game = t.path / "game";
  const fs::path program = make_game_with_launcher(game);
  // A file where the user root's folder should be: nothing can be written.
  touch(t.path / "local/KalumBruskThandrels");
  const ProgramRun r =
      run_program(program, {"-service", "http://127.0.0.1:9/"}, base_env(t.path), {.cwd = t.path, .scratch = t.path});
  // The normal start goes on and then fails to open a window on the dummy
  // video driver.
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("The launcher window could not open ("), std::string::npos) << r.err;
}

TEST(Program, NoUserRootForThePassFolder) {
  TempDir t;
  auto env = base_env(t.path);
  // With both LOCALAPPDATA and HOME gone there is nowhere for a user root. That is a start-up
  // failure with code 2, and the message names the Windows folder even on this platform.
  env.erase("LOCALAPPDATA");
  env.erase("HOME");
  const ProgramRun r = run_program(kProgram, {}, env, {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("The launcher could not start: this Windows user has no local app-data folder."),
            std::string::npos)
      << r.err;
}

TEST(Program, CaptureRunGetsItsOwnUserRoot) {
  TempDir t;
  const std::string real_root = (t.path / "local/KalumBruskThandrels").string();
  // Each case is a BRUSK_USER_ROOT value and whether the capture run must make a root of its own
  // under the game folder. The real root, a folder inside it and a relative path all get one; an
  // absolute folder elsewhere gets none.
  const std::pair<std::string, bool> cases[] = {
      {real_root, true},
      {real_root + "/sub", true},
      {"relative/root", true},
      {(t.path / "elsewhere").string(), false},
  };
  for (const auto& [user_root, fresh] : cases) {
    const fs::path game = t.path / "g";
    // The game folder is emptied each round, so the count below sees only this run's capture
    // folder.
    fs::remove_all(game);
    fs::create_directories(game);
    auto env = base_env(t.path);
    env["BRUSK_USER_ROOT"] = user_root;
    // The dummy video driver has no OpenGL: the window fails, and a run that
    // ends that way leaves its user root for a look afterwards.
    const ProgramRun r = run_program(kProgram, {"-screenshot", "x.png", "-root", game.string()}, env,
                                     {.cwd = t.path, .scratch = t.path});
    EXPECT_EQ(r.code, 1) << r.err;
    // Counts folders named brusk-launcher-capture- under target/capture: a fresh root means
    // exactly one, and target itself exists only then.
    int made = 0;
    if (fs::exists(game / "target/capture")) {
      for (const auto& e : fs::directory_iterator(game / "target/capture")) {
        made += e.path().filename().string().starts_with("brusk-launcher-capture-") ? 1 : 0;
      }
    }
    EXPECT_EQ(made, fresh ? 1 : 0) << user_root;
    EXPECT_EQ(fs::exists(game / "target"), fresh) << user_root;
  }
}

// Like base_env but for a real X display: the dummy video driver is dropped and the display is
// added through add_x_display.
std::map<std::string, std::string> display_env(const fs::path& t, const char* display) {
  auto env = base_env(t);
  env.erase("SDL_VIDEODRIVER");
  add_x_display(env, display);
  return env;
}

TEST(Program, WindowOpensAndItsPictureIsNotBlank) {
  const char* display = std::getenv("DISPLAY");
  // Without a display the test is skipped, not failed.
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TempDir t;
  const fs::path picture = t.path / "window.png";
  const ProgramRun r =
      run_program(kProgram, {"-screenshot", picture.string(), "-size", "1200x700", "-root", t.path.string()},
                  display_env(t.path, display), {.cwd = t.path, .scratch = t.path});
  ASSERT_EQ(r.code, 0) << r.err;
  int w = 0, h = 0, n = 0;
  // Asking for four channels makes pixels RGBA whatever the file stores; n still receives the
  // file's own channel count.
  stbi_uc* pixels = stbi_load(picture.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 700);
  // Text and frames are drawn, not one flat colour.
  EXPECT_GT(colours_in(pixels, w, 0, 0, w, h), 20u);
  stbi_image_free(pixels);
  // The capture run's own user root is gone again.
  EXPECT_FALSE(fs::exists(t.path / "target"));
}

TEST(Program, AScreenshotThatCannotBeWrittenEndsWithAnError) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TempDir t;
  // The folder in the path is never created, so saving fails, the run ends with code 1 and no
  // picture file exists.
  const fs::path picture = t.path / "missing-folder" / "x.png";
  const ProgramRun r = run_program(kProgram, {"-preview", "home", "-screenshot", picture.string(), "-size", "800x600"},
                                   display_env(t.path, display), {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("screenshot not saved: "), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(picture));
}

}  // namespace

namespace {

TEST(Program, WindowClosesCleanlyWhenAskedTo) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TempDir t;
  // Builds the display environment by hand, passing on DISPLAY and, when it is set, XAUTHORITY.
  auto env = base_env(t.path);
  env.erase("SDL_VIDEODRIVER");
  env["DISPLAY"] = display;
  if (const char* xauth = std::getenv("XAUTHORITY")) env["XAUTHORITY"] = xauth;
  // Closed once its window has drawn.
  const fs::path records = t.path / "widgets.json";
  env["BRUSK_WIDGET_RECORDS"] = records.string();
  // close_once hands run_program the record file; code 0 shows that a requested close ends the
  // launcher as a success.
  const ProgramRun r = run_program(kProgram, {"-service", "http://127.0.0.1:9/"}, env,
                                   {.cwd = t.path, .scratch = t.path, .close_once = records});
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
