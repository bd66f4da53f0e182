#include "app/end_of_frame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"
#include "app/host_texts.h"
#include "look/video.h"
#include "look/window.h"

namespace brusk::app {

namespace {

float snap(float v) { return std::round(v * 32.0f) / 32.0f; }

// Within a hundredth of a point: sums over the frame's time can wander in
// the last bits (the clock's place moves by 0.0001 from frame to frame).
bool same_place(const look::WidgetRecord& a, const look::WidgetRecord& b) {
  auto near = [](float x, float y) { return std::abs(x - y) <= 0.01f; };
  return a.id == b.id && a.role == b.role && a.label == b.label && near(a.rect.min.x, b.rect.min.x) &&
         near(a.rect.min.y, b.rect.min.y) && near(a.rect.max.x, b.rect.max.x) && near(a.rect.max.y, b.rect.max.y) &&
         a.enabled == b.enabled && a.selected == b.selected && a.value == b.value;
}

// The frames have settled once the controls stand where the last frame put
// them: the first frame places what it measures only in the second (a row
// laid out right to left, a column sized by its contents). Four frames in,
// the picture is taken anyway, whatever keeps moving.
bool frames_settled(const look::UiContext& ctx) {
  if (ctx.frame_number() >= 4) return true;
  if (ctx.frame_number() < 2) return false;
  // A window that appeared in this frame is shown only from the next.
  if (ctx.laid_out_unseen()) return false;
  const auto& now = ctx.widgets();
  const auto& before = ctx.previous_widgets();
  return !now.empty() && now.size() == before.size() && std::equal(now.begin(), now.end(), before.begin(), same_place);
}

bool write_small(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

double screenshot_delay(std::uint8_t view) { return view == kViewSignIn ? 3.0 : 0.0; }

void hold_clips_for_picture(std::uint8_t view) { look::hold_clip_decoders(!(screenshot_delay(view) > 0)); }

void screenshot_step(ScreenshotRun& run, std::uint8_t view, AppWindow& window) {
  look::UiContext& ctx = window.ctx();
  if (run.done) return;  // the picture is saved once its frame is drawn
  // The sign-in screen's scene needs a moment to settle.
  const double delay = screenshot_delay(view);
  hold_clips_for_picture(view);
  if (run.size) {
    float native = window.native_pixels_per_point();
    if (!(native > 0)) native = 1;
    if (std::abs(window.zoom() * native - 1.0f) > 0.001f) window.set_zoom(1.0f / native);
    const look::Rect r = window.content_rect();
    const float w = snap(r.max.x) - snap(r.min.x), h = snap(r.max.y) - snap(r.min.y);
    const bool right = std::abs(w - run.size->first) < 1 && std::abs(h - run.size->second) < 1;
    if (!right) {
      if (std::abs(ctx.pixels_per_point() - 1.0f) <= 0.001f) window.set_inner_size(run.size->first, run.size->second);
      if (ctx.frame_number() < 61) {
        ctx.request_repaint();
        return;
      }
    }
  }
  const bool settled = frames_settled(ctx);
  if (settled && ctx.time() >= delay) {
    window.request_screenshot();
    run.done = true;
  } else if (settled) {
    // Frames are not paced in a capture run: the wait is a timer, not a
    // stream of frames.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(delay - ctx.time()));
    ctx.request_repaint_after(std::max(left, std::chrono::milliseconds(1)));
    return;
  }
  ctx.request_repaint();
}

void screenshot_save(ScreenshotRun& run, AppWindow& window) {
  if (!run.done) return;
  auto picture = window.take_screenshot();
  if (!picture) {
    // Nothing could be read (a minimised window): the next frame again.
    window.request_screenshot();
    window.ctx().request_repaint();
    return;
  }
  // Written on a thread of its own: the window and the app are taken down
  // meanwhile, and the program ends once the file is there.
  auto shot = std::make_shared<const look::RgbaPicture>(std::move(*picture));
  auto write = [path = run.path, shot] {
    auto written = look::write_png_file(path.string(), *shot);
    if (written) return 0;
    std::fprintf(stderr, "screenshot not saved: %s\n", written.error().c_str());
    std::fflush(stderr);
    return 1;
  };
  std::future<int> code;
  try {
    code = std::async(std::launch::async, write);
  } catch (const std::system_error&) {
    window.close(write());  // no thread to be had: written here
    return;
  }
  window.close_when(std::move(code));
}

void self_update_mark(bool& after_update, bool capture_run, const std::optional<std::filesystem::path>& program,
                      const std::filesystem::path& launcher_folder) {
  if (!after_update) return;
  after_update = false;
  if (capture_run || !program) return;
  if (program->has_parent_path()) write_small(program->parent_path() / "self-update-ok", "1");
  write_small(launcher_folder / "launcher-version.txt", "0.2.0");
  basics::log_activity("Launcher started after its update");
}

}  // namespace brusk::app
