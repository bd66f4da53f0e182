// The self-update mark, and the screenshot written after its frame (or not
// written, with an error).
#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/end_of_frame.h"
#include "app/host_texts.h"
#include "look/video.h"

namespace brusk::app {
namespace {

namespace fs = std::filesystem;

using brusk::basics::testing::TempDir;

std::string frame_slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SelfUpdateMark, WritesOnceAndOnlyOutsideCaptureRuns) {
  TempDir t;
  fs::create_directories(t.path / "bin");
  fs::create_directories(t.path / "launcher");
  ::setenv("LOCALAPPDATA", (t.path / "local").c_str(), 1);
  bool after_update = true;
  self_update_mark(after_update, true, t.path / "bin/brusk-launcher.exe", t.path / "launcher");
  EXPECT_FALSE(after_update);
  EXPECT_FALSE(fs::exists(t.path / "bin/self-update-ok"));

  after_update = true;
  self_update_mark(after_update, false, t.path / "bin/brusk-launcher.exe", t.path / "launcher");
  EXPECT_EQ(frame_slurp(t.path / "bin/self-update-ok"), "1");
  EXPECT_EQ(frame_slurp(t.path / "launcher/launcher-version.txt"), "0.2.0");
  fs::remove(t.path / "bin/self-update-ok");
  self_update_mark(after_update, false, t.path / "bin/brusk-launcher.exe", t.path / "launcher");
  EXPECT_FALSE(fs::exists(t.path / "bin/self-update-ok"));

  after_update = true;  // no program path: nothing written
  self_update_mark(after_update, false, std::nullopt, t.path / "launcher");
  EXPECT_FALSE(after_update);
}

struct FakeWindow final : AppWindow {
  std::unique_ptr<look::UiContext> ui = look::UiContext::headless(ImVec2(800, 600));
  std::optional<look::RgbaPicture> shot;
  std::optional<int> closed;
  bool asked = false;
  look::UiContext& ctx() override { return *ui; }
  bool close_requested() const override { return false; }
  void cancel_close() override {}
  void close(int code) override { closed = code; }
  void minimise() override {}
  void unminimise() override {}
  void focus() override {}
  look::Rect content_rect() const override { return look::Rect{{0, 0}, {800, 600}}; }
  float native_pixels_per_point() const override { return 1; }
  float zoom() const override { return 1; }
  void set_zoom(float) override {}
  void set_inner_size(float, float) override {}
  void request_screenshot() override { asked = true; }
  std::optional<look::RgbaPicture> take_screenshot() override { return std::move(shot); }
  shell::WindowControl* window_control() override { return nullptr; }
};

TEST(Screenshot, WritesThePictureOrClosesWithAnError) {
  TempDir t;
  look::RgbaPicture picture;
  picture.width = 2;
  picture.height = 2;
  picture.pixels.assign(16, 200);

  FakeWindow w;
  ScreenshotRun run{t.path / "missing/x.png", std::nullopt, true};
  screenshot_save(run, w);
  EXPECT_FALSE(w.closed);  // nothing could be read: asked again for the next frame
  EXPECT_TRUE(w.asked);
  w.asked = false;
  screenshot_step(run, 0, w);  // the frame between does not ask for it twice
  EXPECT_FALSE(w.asked);
  w.shot = picture;
  testing::internal::CaptureStderr();
  screenshot_save(run, w);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.closed, std::optional<int>(1));
  EXPECT_NE(err.find("screenshot not saved: "), std::string::npos) << err;

  FakeWindow ok;
  ok.shot = picture;
  ScreenshotRun good{t.path / "x.png", std::nullopt, true};
  screenshot_save(good, ok);
  EXPECT_EQ(ok.closed, std::optional<int>(0));
  EXPECT_TRUE(fs::exists(t.path / "x.png"));
}

// The picture is asked for in the first frame whose controls stand where
// the last frame put them, and by the fourth frame whatever still moves.
TEST(Screenshot, AsksOnceTheControlsStandStill) {
  struct Case {
    std::vector<float> lefts;  // a control's left edge, frame by frame
    int asked_in;              // the frame that asks for the picture
  };
  for (const Case& c : {Case{{10, 10, 10, 10}, 2}, Case{{10, 40, 40, 40}, 3}, Case{{10, 40, 40.004f, 40}, 3},
                      Case{{10, 40, 40.1f, 40.2f}, 4}, Case{{10, 20, 30, 40, 50}, 4}}) {
    FakeWindow w;
    ScreenshotRun run{"x.png", std::nullopt, false};
    int asked_in = 0;
    for (std::size_t f = 0; f < c.lefts.size() && !asked_in; ++f) {
      w.ui->begin_headless_frame(0.1 * double(f), {-1, -1}, false);
      w.ui->record_widget({.id = 7, .label = "Play", .rect = look::Rect{{c.lefts[f], 5}, {c.lefts[f] + 60, 25}}});
      screenshot_step(run, 0, w);
      w.ui->end_frame();
      if (w.asked) asked_in = int(f) + 1;
    }
    EXPECT_EQ(asked_in, c.asked_in) << "first left " << c.lefts[1];
    EXPECT_TRUE(run.done);
  }

  // A frame with no controls at all proves nothing: the fourth frame asks.
  FakeWindow w;
  ScreenshotRun run{"x.png", std::nullopt, false};
  int asked_in = 0;
  for (int f = 1; f <= 4 && !asked_in; ++f) {
    w.ui->begin_headless_frame(0.1 * f, {-1, -1}, false);
    screenshot_step(run, 0, w);
    w.ui->end_frame();
    if (w.asked) asked_in = f;
  }
  EXPECT_EQ(asked_in, 4);
}

// A picture taken at once (Home, the windows) holds the clips' decoders:
// their first frames could not be decoded in time. The sign-in screen's,
// which waits three seconds for its scene, lets them play, and so does a
// run whose view turns to it.
TEST(Screenshot, APictureTakenAtOnceHoldsTheClips) {
  EXPECT_EQ(screenshot_delay(kViewNone), 0.0);
  EXPECT_EQ(screenshot_delay(kViewSignIn), 3.0);
  hold_clips_for_picture(kViewNone);
  EXPECT_TRUE(look::clip_decoders_held());
  hold_clips_for_picture(kViewSignIn);
  EXPECT_FALSE(look::clip_decoders_held());

  FakeWindow w;
  ScreenshotRun run{"x.png", std::nullopt, false};
  w.ui->begin_headless_frame(0.1, {-1, -1}, false);
  screenshot_step(run, kViewNone, w);
  w.ui->end_frame();
  EXPECT_TRUE(look::clip_decoders_held());
  w.ui->begin_headless_frame(0.2, {-1, -1}, false);
  screenshot_step(run, kViewSignIn, w);
  w.ui->end_frame();
  EXPECT_FALSE(look::clip_decoders_held());
  EXPECT_FALSE(run.done);  // the sign-in screen's scene is still settling
  look::hold_clip_decoders(false);
}

}  // namespace
}  // namespace brusk::app
