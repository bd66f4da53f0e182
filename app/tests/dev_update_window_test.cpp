// The "Updating launcher" window: what its card says in each state, the
// progress track, Close and dragging on the card, the real window under Xvfb
// around a worker that succeeds and one that pauses, and the launcher
// program's own apply step with that window.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "app/dev_update_window.h"
#include "app/tests/program_run.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/launch_options.h"
#include "brusk-basics/sha256.h"
#include "brusk-basics/testing/pictures.h"
#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "update/dev_update.h"

namespace brusk::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using basics::testing::TempDir;
using look::Rect;
using testing_support::ProgramRun;
using testing_support::run_program;

// Reads a whole file as bytes; a file that does not exist yet reads as an empty string, which the
// polling loop below relies on while it waits for "started.txt" to appear.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders first so a path deep inside a fresh checkout can be written in one
// call; the temporary stream truncates, writes and closes within this one statement.
void write(const fs::path& p, std::string_view content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

// An empty DISPLAY counts as no display, so the window tests skip rather than fail when SDL cannot
// open an X window.
bool has_display() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr && *d != '\0';
}

// ---------------------------------------------------------------- pure parts

TEST(DevUpdateBody, TextsForEachState) {
  // A NaN fraction must come out like zero, both in the percentage and in the track.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string status;
    float fraction;
    std::optional<std::string> error;
    DevUpdateBody body;
  };
  // The same text serves as the error passed in and as the line expected back, because a paused
  // body shows the error itself in place of the status.
  const std::string paused = "A newer build was queued. Close this window and open the launcher again.";
  // Worked numbers: 0.999 gives 99.9, cut to 99%; 2 gives 200%; 3 gives 300, clamped to 255%; the
  // track value is clamped separately, so both 2 and 3 fill it to 1. With an error, the heading
  // changes, paused is true and the fraction is kept as given.
  const Case cases[] = {
      {"Preparing the launcher update", 0, std::nullopt,
       {"Updating launcher", "Preparing the launcher update - 0%", false, 0}},
      {"Checking the ready update", 0.15f, std::nullopt,
       {"Updating launcher", "Checking the ready update - 15%", false, 0.15f}},
      {"Waiting for the launcher to finish closing", 0.35f, std::nullopt,
       {"Updating launcher", "Waiting for the launcher to finish closing - 35%", false, 0.35f}},
      {"Keeping the previous version", 0.55f, std::nullopt,
       {"Updating launcher", "Keeping the previous version - 55%", false, 0.55f}},
      {"Opening your updated launcher", 1, std::nullopt,
       {"Updating launcher", "Opening your updated launcher - 100%", false, 1}},
      // The percentage is cut, not rounded, and clamped to 0..255; the
      // track to 0..1.
      {"s", 0.999f, std::nullopt, {"Updating launcher", "s - 99%", false, 0.999f}},
      {"s", 2, std::nullopt, {"Updating launcher", "s - 200%", false, 1}},
      {"s", 3, std::nullopt, {"Updating launcher", "s - 255%", false, 1}},
      {"s", -0.5f, std::nullopt, {"Updating launcher", "s - 0%", false, 0}},
      {"s", nan, std::nullopt, {"Updating launcher", "s - 0%", false, 0}},
      {"Keeping the previous version", 0.55f, paused, {"Launcher update paused", paused, true, 0.55f}},
  };
  // Each case names its status and fraction in the failure message, since several cases share the
  // status "s".
  for (const Case& c : cases) {
    EXPECT_EQ(dev_update_body(c.status, c.fraction, c.error), c.body) << c.status << " " << c.fraction;
  }
}

TEST(DevUpdateBody, TrackFillsFromTheLeftSixPointsInside) {
  // Worked numbers: 6 inside each edge gives x 16..204 and y 56..64, a width of 188, so 0.5 ends
  // at 16 + 94 = 110; below 0 or NaN the fill is empty at 16, and above 1 it stops at 204.
  const Rect track{{10, 50}, {210, 70}};  // inner: 16..204 by 56..64
  const std::pair<float, float> cases[] = {{0, 16}, {0.5f, 110}, {1, 204}, {1.5f, 204}, {-1, 16},
                                           {std::numeric_limits<float>::quiet_NaN(), 16}};
  for (const auto& [fraction, right] : cases) {
    const Rect fill = progress_fill_rect(track, fraction);
    EXPECT_FLOAT_EQ(fill.min.x, 16) << fraction;
    EXPECT_FLOAT_EQ(fill.min.y, 56) << fraction;
    EXPECT_FLOAT_EQ(fill.max.y, 64) << fraction;
    EXPECT_FLOAT_EQ(fill.max.x, right) << fraction;
  }
}

// ---------------------------------------------------------------- the card, headless

class DevUpdateCard : public ::testing::Test {
 protected:
  // The headless context is exactly the card's size, and fonts are installed before the first
  // frame so text can be measured and laid out.
  void SetUp() override {
    ctx = look::UiContext::headless({kDevUpdateWidth, kDevUpdateHeight});
    look::install_fonts(*ctx);
  }
  // Each call is one whole frame at a clock 1/60 s later than the last, so a run of calls looks
  // like consecutive frames with the mouse held or released.
  DevUpdateBodyInput frame(const DevUpdateBody& body, ImVec2 mouse, bool down) {
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, mouse, down);
    look::Area area(*ctx);
    const DevUpdateBodyInput in =
        dev_update_window_body(area, kit, Rect{{0, 0}, {kDevUpdateWidth, kDevUpdateHeight}}, body);
    ctx->end_frame();
    return in;
  }
  // Looks only at the widgets recorded by the most recent frame, so the answer tracks what that
  // frame drew.
  std::optional<look::WidgetRecord> close_button() const {
    for (const auto& w : ctx->widgets()) {
      if (w.role == look::WidgetRole::Button && w.label == "Close") return w;
    }
    return std::nullopt;
  }
  std::unique_ptr<look::UiContext> ctx;
  look::LookKit kit;  // no textures: every painter takes its plain fallback
  // Shared by every frame of one test, so the clock only moves forward.
  double time = 0;
};

// Without an error the card offers no Close: the update cannot be stopped from here.
TEST_F(DevUpdateCard, CloseOnlyWhenPausedAndItClosesTheWindow) {
  frame(dev_update_body("Checking the ready update", 0.15f, std::nullopt), {-1, -1}, false);
  EXPECT_FALSE(close_button());

  // The status is empty on purpose: with an error it is not shown, so the card must not depend on
  // it.
  const DevUpdateBody paused = dev_update_body("", 0.15f, std::string("The queued update is no longer available."));
  frame(paused, {-1, -1}, false);
  const auto button = close_button();
  ASSERT_TRUE(button);
  // Inside the card's margins, at its bottom right.
  EXPECT_LE(button->rect.max.x, kDevUpdateWidth - 3 - 24 + 0.5f);
  // Half a unit of slack allows for rounding in the layout.
  EXPECT_LE(button->rect.max.y, kDevUpdateHeight - 3 - 22 + 0.5f);
  // Its left edge lies in the card's right half, so the button sits at the bottom right.
  EXPECT_GT(button->rect.min.x, kDevUpdateWidth / 2);

  // Up, down, up over the button's centre is one whole click; the button reports it only after the
  // release, in a later frame than the press.
  const ImVec2 at = button->rect.center();
  bool closed = false, moved = false;
  for (bool down : {false, true, false}) {
    const DevUpdateBodyInput in = frame(paused, at, down);
    closed |= in.close;
    moved |= in.start_move;
  }
  // A click on Close must not also start a window move, even though pressing on the card elsewhere
  // does.
  EXPECT_TRUE(closed);
  EXPECT_FALSE(moved);
}

TEST_F(DevUpdateCard, PressAndDragAnywhereOnTheCardMovesTheWindow) {
  const DevUpdateBody body = dev_update_body("Installing the launcher update", 0.75f, std::nullopt);
  bool moved = false, closed = false;
  // Press at (260, 120), then move to (300, 130) with the button still held: a drag of 40 by 10
  // units.
  const std::pair<ImVec2, bool> steps[] = {{{260, 120}, false}, {{260, 120}, true}, {{300, 130}, true}};
  for (const auto& [at, down] : steps) {
    const DevUpdateBodyInput in = frame(body, at, down);
    moved |= in.start_move;
    closed |= in.close;
  }
  EXPECT_TRUE(moved);
  EXPECT_FALSE(closed);
  // A click without a drag moves nothing.
  moved = false;
  // Press and release at (100, 40) without moving: a click alone must not start a move.
  for (bool down : {false, true, false}) moved |= frame(body, {100, 40}, down).start_move;
  EXPECT_FALSE(moved);
}

// ---------------------------------------------------------------- the real window

// A developer checkout whose staged build is a small script that writes its
// arguments and working folder to "started.txt" where it runs.
class DevUpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips before any file is made, so a run without a display leaves nothing behind.
    if (!has_display()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    checkout = t.path / "checkout";
    fs::create_directories(checkout / ".git");
    write(checkout / "tools/brusk-dev" / std::string(basics::kDevToolManifest), "[package]\n");
    write(launcher(), "the old development launcher");
    const fs::path build = t.path / "build.sh";
    // The build script writes each argument on its own line, then its working folder, into
    // "started.txt" in that folder.
    write(build, "#!/bin/sh\nprintf '%s\\n' \"$@\" > started.txt\npwd >> started.txt\n");
    ::chmod(build.c_str(), 0755);
    // Kept to compare with the launcher file once the update has installed it.
    build_bytes = slurp(build);
    auto sha = basics::sha256_file(build);
    ASSERT_TRUE(sha) << sha.error();
    // Queues the build under its sha256 and a 40-character revision; the returned record then
    // leads to the staged copy.
    auto record = update::stage_dev_update(checkout, build, *sha, std::string(40, 'c'));
    ASSERT_TRUE(record) << record.error();
    auto staged = update::dev_update_exe_path(fs::canonical(checkout), *record);
    ASSERT_TRUE(staged) << staged.error();
    // The canonical checkout, because the script's pwd line prints the resolved folder and the
    // test compares against it.
    input.checkout = fs::canonical(checkout);
    input.sha256 = *sha;
    input.arguments = {"-root", "a b"};
    input.running_program = *staged;
    // A short poll keeps the test fast; launcher_wait of 15 s matches step_until's default
    // deadline, and no pause before starting.
    input.timing.poll = 20ms;
    input.timing.lock_wait = 1s;
    input.timing.launcher_wait = 15s;
    input.timing.start_pause = 0ms;
  }
  fs::path launcher() const { return checkout / "launcher/target/release/brusk-starter.exe"; }
  fs::path dev(std::string_view name) const { return checkout / "launcher/target/dev-update" / std::string(name); }

  // Steps the window until `done` or the deadline; false on the deadline.
  template <class F>
  static bool step_until(UpdatingLauncherWindow& w, F&& done, std::chrono::seconds deadline = 15s) {
    // The deadline is checked before each step, and each step advances the window by 50 ms.
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      w.step(50ms);
    }
    return true;
  }

  TempDir t{"dev-update-window"};
  fs::path checkout;
  std::string build_bytes;
  update::DevWorkerInput input;
};

// Counts pixels close to a colour.
std::size_t pixels_near(const look::RgbaPicture& p, int r, int g, int b, int tolerance) {
  // Steps through RGBA four bytes at a time, comparing red, green and blue only; alpha is ignored,
  // and a trailing partial pixel is skipped.
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4) {
    if (std::abs(p.pixels[i] - r) <= tolerance && std::abs(p.pixels[i + 1] - g) <= tolerance &&
        std::abs(p.pixels[i + 2] - b) <= tolerance)
      ++n;
  }
  return n;
}

TEST_F(DevUpdateWindowTest, ShowsProgressWhileTheLauncherIsOpenThenClosesByItself) {
  // The old launcher held open here keeps the worker waiting at 35%.
  const int held = ::open(launcher().c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // The app is made before the window and outlives it, so its results can be read after the
  // window's scope closes.
  update::DevUpdateApp app(input);
  {
    auto opened = UpdatingLauncherWindow::open(app);
    ASSERT_TRUE(opened) << opened.error();
    UpdatingLauncherWindow& w = **opened;
    int width = 0, height = 0;
    // The window is the card's size scaled by the UI zoom, within one pixel for rounding.
    SDL_GetWindowSize(w.ui().sdl_window(), &width, &height);
    EXPECT_NEAR(width, kDevUpdateWidth * w.ui().zoom(), 1);
    EXPECT_NEAR(height, kDevUpdateHeight * w.ui().zoom(), 1);
    EXPECT_TRUE(SDL_GetWindowFlags(w.ui().sdl_window()) & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(SDL_GetWindowFlags(w.ui().sdl_window()) & SDL_WINDOW_RESIZABLE);
    EXPECT_STREQ(SDL_GetWindowTitle(w.ui().sdl_window()), "Updating launcher");

    // Stepping stops at the waiting line, while the open file still holds the worker, so the
    // picture below is taken mid-update.
    ASSERT_TRUE(step_until(w, [&] { return w.shown().line == "Waiting for the launcher to finish closing - 35%"; }))
        << w.shown().line;
    // The picture is also saved to the picture folder for checking by eye.
    auto shot = w.draw(true);
    ASSERT_TRUE(shot);
    const fs::path png = basics::testing::picture_folder() / "dev-update-window-updating.png";
    EXPECT_TRUE(look::write_png_file(png.string(), *shot));
    // The track's gold gradient and the parchment status line are drawn.
    EXPECT_GT(pixels_near(*shot, 236, 194, 93, 24), 200u);
    EXPECT_GT(pixels_near(*shot, 237, 224, 194, 40), 50u);  // text is thin: a loose match
    EXPECT_FALSE(w.closing());
    // While the file is held open the old launcher must stay untouched.
    EXPECT_EQ(slurp(launcher()), "the old development launcher");

    ::close(held);
    // Nobody closes it: the finished update does.
    EXPECT_TRUE(step_until(w, [&] { return w.closing(); }));
  }
  EXPECT_TRUE(app.finished);
  EXPECT_FALSE(app.error) << *app.error;
  // Once the worker finishes, the launcher file holds the staged build's exact bytes and the
  // queued record is gone.
  EXPECT_EQ(slurp(launcher()), build_bytes);
  EXPECT_FALSE(fs::exists(dev("pending.json")));
  const fs::path started = checkout / "started.txt";
  // The started script runs on its own; this polls up to 250 × 20 ms = 5 s until its pwd line, the
  // first text with a '/', has been written.
  for (int i = 0; i < 250 && slurp(started).find('/') == std::string::npos; ++i) std::this_thread::sleep_for(20ms);
  // "a b" stays one argument across the restart, and the build starts in the canonical checkout.
  EXPECT_EQ(slurp(started), "-root\na b\n" + fs::canonical(checkout).string() + "\n");
}

TEST_F(DevUpdateWindowTest, APausedUpdateShowsWhyUntilClosed) {
  // The command line names the build in capitals: another build than queued.
  for (char& c : input.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  update::DevUpdateApp app(input);
  auto opened = UpdatingLauncherWindow::open(app);
  ASSERT_TRUE(opened) << opened.error();
  UpdatingLauncherWindow& w = **opened;
  ASSERT_TRUE(step_until(w, [&] { return w.shown().paused; }));
  EXPECT_EQ(w.shown().heading, "Launcher update paused");
  EXPECT_EQ(w.shown().line, "A newer build was queued. Close this window and open the launcher again.");

  auto shot = w.draw(true);
  ASSERT_TRUE(shot);
  const fs::path png = basics::testing::picture_folder() / "dev-update-window-paused.png";
  EXPECT_TRUE(look::write_png_file(png.string(), *shot));
  EXPECT_GT(pixels_near(*shot, 255, 110, 92, 30), 50u);  // the error in red
  bool has_close = false;
  // Close shows only while paused, so its presence in the widget records confirms the paused card.
  for (const auto& r : w.ui().ctx().widgets()) has_close |= r.role == look::WidgetRole::Button && r.label == "Close";
  EXPECT_TRUE(has_close);

  // A paused window waits for its player; Close ends it.
  EXPECT_TRUE(w.step(100ms));
  w.close();
  EXPECT_FALSE(w.step(100ms));
  EXPECT_EQ(slurp(launcher()), "the old development launcher");
  // A paused update leaves the queued record in place and the old launcher unchanged.
  EXPECT_TRUE(fs::exists(dev("pending.json")));
}

// ---------------------------------------------------------------- the program

// Waits until no process runs the program any more.
bool wait_for_end_of(const fs::path& program) {
  // Scans every process's exe link under /proc every 50 ms for up to 30 s; links that cannot be
  // read give an empty path and count as no match.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    bool running = false;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::error_code ec;
      if (fs::read_symlink(e.path() / "exe", ec) == program) running = true;
    }
    if (!running) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(DevUpdateProgram, ApplyStepUnderXvfbInstallsTheStagedLauncherAndExitsZero) {
  if (!has_display()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TempDir t{"dev-update-program"};
  // The second checkout only receives the stage step that the updated launcher runs on from the
  // first.
  const fs::path checkout = t.path / "checkout", second = t.path / "second";
  for (const fs::path& c : {checkout, second}) {
    fs::create_directories(c / ".git");
    write(c / "tools/brusk-dev" / std::string(basics::kDevToolManifest), "[package]\n");
  }
  const fs::path launcher = checkout / "launcher/target/release/brusk-starter.exe";
  write(launcher, "the old development launcher");
  // Home and config folders inside the temporary folder keep the runs away from the real user's
  // settings; DISPLAY is not null here, since the test skipped when it was missing.
  const std::map<std::string, std::string> env{{"HOME", (t.path / "home").string()},
                                               {"XDG_CONFIG_HOME", (t.path / "home/.config").string()},
                                               {"LOCALAPPDATA", (t.path / "local").string()},
                                               {"PATH", "/usr/bin:/bin"},
                                               {"DISPLAY", std::getenv("DISPLAY")},
                                               {"SDL_AUDIODRIVER", "dummy"}};

  // The build is the launcher program itself, staged by its own stage step.
  const fs::path program = BRUSK_LAUNCHER_PROGRAM;
  auto sha = basics::sha256_file(program);
  ASSERT_TRUE(sha) << sha.error();
  const std::string revision(40, 'd');
  // The program's own stage step queues itself as the build; pending.json must name the revision.
  ProgramRun staged = run_program(program, {"--stage-dev-update", checkout.string(), program.string(), *sha, revision},
                                  env, {.cwd = t.path, .scratch = t.path});
  ASSERT_EQ(staged.code, 0) << staged.err;
  const fs::path dev = checkout / "launcher/target/dev-update";
  const std::string record = slurp(dev / "pending.json");
  ASSERT_NE(record.find(revision), std::string::npos) << record;

  // The updated launcher is handed a stage step into a second checkout,
  // with paths relative to its working folder: a trace without a window.
  // Its staged copy is linked in beforehand, so nothing large is copied.
  fs::create_directories(second / "launcher/target/dev-update");
  // The staged copy is named by its sha, so linking it under the same name makes it already staged
  // in the second checkout.
  fs::create_hard_link(dev / (*sha + ".exe"), second / "launcher/target/dev-update" / (*sha + ".exe"));
  // Arguments after "--" are handed to the updated launcher. It runs them from the checkout root,
  // so "../second" reaches t.path/second even though this run starts in t.path.
  const ProgramRun applied =
      run_program(dev / (*sha + ".exe"),
                  {"--apply-dev-update", checkout.string(), *sha, "--", "--stage-dev-update", "../second",
                   "launcher/target/release/brusk-starter.exe", *sha, revision},
                  env, {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(applied.code, 0) << applied.err;
  // No "could not open" in the errors means the apply step got its window.
  EXPECT_EQ(applied.err.find("could not open"), std::string::npos) << applied.err;

  EXPECT_EQ(basics::sha256_file(launcher).value_or(""), *sha);
  // The queued record moves to installed.json unchanged.
  EXPECT_EQ(slurp(dev / "installed.json"), record);
  EXPECT_FALSE(fs::exists(dev / "pending.json"));
  const std::string old_sha = basics::hex_lower(basics::sha256_of(std::string_view("the old development launcher")));
  // The replaced launcher is kept as a rollback named after the sha256 of its own bytes.
  EXPECT_EQ(slurp(dev / ("rollback-" + old_sha + ".exe")), "the old development launcher");

  // The updated launcher ran the handed-on step from the checkout root.
  const fs::path second_pending = second / "launcher/target/dev-update/pending.json";
  // Polls up to 600 × 50 ms = 30 s for the handed-on stage step to queue in the second checkout.
  for (int i = 0; i < 600 && !fs::exists(second_pending); ++i) std::this_thread::sleep_for(50ms);
  // Waits for the updated launcher to exit, so its line in the shared output is complete before it
  // is read.
  EXPECT_TRUE(wait_for_end_of(fs::canonical(launcher)));
  EXPECT_EQ(slurp(second_pending), record);
  // The apply step drew its window instead of reporting in text; the only
  // line in the shared output is the handed-on stage step's, written by the
  // updated launcher after the apply step ended (so read only now).
  EXPECT_EQ(slurp(t.path / "stdout.txt"), "Local launcher update queued for the next open: " + revision + "\n");
}

TEST(DevUpdateProgram, WithoutAnyDisplayTheApplyStepReportsOnStandardOutput) {
  TempDir t{"dev-update-text"};
  const fs::path checkout = t.path / "checkout";
  fs::create_directories(checkout / ".git");
  write(checkout / "tools/brusk-dev" / std::string(basics::kDevToolManifest), "[package]\n");
  const std::map<std::string, std::string> env{{"HOME", (t.path / "home").string()},
                                               {"LOCALAPPDATA", (t.path / "local").string()},
                                               {"PATH", "/usr/bin:/bin"},
                                               {"SDL_VIDEODRIVER", "dummy"},
                                               {"SDL_AUDIODRIVER", "dummy"}};
  // A sha of 64 'a's matches nothing queued, so the step pauses; with SDL's dummy video driver and
  // no DISPLAY it reports the pause as text and still exits with 0.
  const ProgramRun r = run_program(BRUSK_LAUNCHER_PROGRAM,
                                   {"--apply-dev-update", checkout.string(), std::string(64, 'a'), "--"}, env,
                                   {.cwd = t.path, .scratch = t.path});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("paused: The queued update is no longer available.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("not built yet"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace brusk::app
