// The kit gallery drawn for 300 frames in a real window (software OpenGL
// under Xvfb): the mean CPU time of one frame on the interface thread, the
// time to load the kit into a window just opened, and the CPU an idle
// window uses while it waits for a repaint.
#include <benchmark/benchmark.h>

#include <time.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "look/fonts.h"
#include "look/frames.h"
#include "look/gallery.h"
#include "look/kit.h"
#include "look/widgets.h"
#include "look/window.h"

namespace brusk::look {
namespace {

double cpu_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

std::unique_ptr<UiWindow> open_window(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return nullptr;
  }
  WindowOptions options;
  options.width = int(kGalleryWidth);
  options.height = int(kGalleryHeight);
  options.vsync = false;
  auto window = UiWindow::open(options);
  if (!window) {
    state.SkipWithError(window.error().c_str());
    return nullptr;
  }
  install_fonts((*window)->ctx(), (*window)->pixels_per_point());
  return std::move(*window);
}

void GalleryFrame(benchmark::State& state) {
  auto w = open_window(state);
  if (!w) return;
  GalleryState gallery(load_look_kit(w->ctx()));
  auto draw = [&](UiContext& ctx) { draw_kit_gallery(ctx, gallery); };
  for (int i = 0; i < 10; ++i) w->frame(draw);  // shaders, atlas, first decodes
  const double thread0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), process0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
  std::int64_t frames = 0;
  for (auto _ : state) {
    w->frame(draw);
    ++frames;
  }
  const double thread = (cpu_ms(CLOCK_THREAD_CPUTIME_ID) - thread0) / double(frames);
  const double process = (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process0) / double(frames);
  state.counters["frame_cpu_ms"] = thread;
  state.counters["all_threads_cpu_ms"] = process;
  std::printf("gallery: mean CPU time of one frame over %lld frames: %.3f ms (interface thread), %.3f ms (all threads)\n",
              static_cast<long long>(frames), thread, process);
}
BENCHMARK(GalleryFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

// Decoding and uploading the whole kit into a window just opened, as the
// launcher does before its first frame (the driver's work included).
void LoadKitInFreshWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto w = open_window(state);
    if (!w) return;
    state.ResumeTiming();
    LookKit kit = load_look_kit(w->ctx());
    glFinish();
    state.PauseTiming();
    kit = {};
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(LoadKitInFreshWindow)->Iterations(5)->Unit(benchmark::kMillisecond);

void IdleWindow(benchmark::State& state) {
  auto w = open_window(state);
  if (!w) return;
  LookKit kit = load_look_kit(w->ctx());
  // A still screen: framed panels and buttons, nothing that asks for frames.
  auto draw = [&](UiContext& ctx) {
    Area area(ctx);
    Painter p = area.painter();
    paint_ornate_frame(kit, p, Rect::from_min_size({20, 20}, {300, 200}), 0);
    ImGui::SetCursorScreenPos({40, 240});
    text_button(area, kit, "Idle");
  };
  int drawn = 0;
  double idle = 0;
  // Waits until `until`; draws only when something asks for a frame.
  auto wait_until = [&](std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (w->wait_for_frame(left)) {
        w->frame(draw);
        ++drawn;
      }
    }
  };
  for (int i = 0; i < 5; ++i) w->frame(draw);
  // Let the driver's threads finish the last frame before measuring.
  wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
  drawn = 0;
  for (auto _ : state) {
    const double p0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
    wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    idle = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - p0;
  }
  state.counters["idle_cpu_ms_per_s"] = idle;
  state.counters["frames_while_idle"] = drawn;
  std::printf("idle window: %.3f ms of CPU over 1 s, %d frames drawn\n", idle, drawn);
}
BENCHMARK(IdleWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brusk::look
