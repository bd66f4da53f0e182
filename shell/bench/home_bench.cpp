// Home drawn for 300 frames in a real window (software OpenGL under Xvfb):
// the mean CPU time of one frame on the interface thread, which should stay
// under 6 ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "brusk-news/news_feed.h"
#include "look/fonts.h"
#include "look/kit.h"
#include "look/window.h"
#include "shell/shell.h"
#include "shell/tests/test_host.h"

namespace brusk::shell {
namespace {

double cpu_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void HomeFrame(benchmark::State& bench) {
  if (!std::getenv("DISPLAY")) {
    bench.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  look::WindowOptions options;
  options.width = 1252;
  options.height = 760;
  options.vsync = false;
  options.borderless = true;
  auto window = look::UiWindow::open(options);
  if (!window) {
    bench.SkipWithError(window.error().c_str());
    return;
  }
  look::UiWindow& w = **window;
  look::install_fonts(w.ctx(), w.pixels_per_point());
  ShellState state(look::load_look_kit(w.ctx()));
  load_shell_pictures(w.ctx(), state);
  state.news_items = news::builtin_news_feed().items;
  testing::TestHost host;
  host.kit = &state.look_kit;
  double in_shell = 0;
  auto draw = [&](look::UiContext& ctx) {
    const double t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    look::Area area(ctx);
    whole_window(host, state, area);
    in_shell += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
  };
  for (int i = 0; i < 10; ++i) w.frame(draw);  // shaders, atlas, first decodes
  in_shell = 0;
  const double thread0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), process0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
  std::int64_t frames = 0;
  for (auto _ : bench) {
    w.frame(draw);
    ++frames;
  }
  const double thread = (cpu_ms(CLOCK_THREAD_CPUTIME_ID) - thread0) / double(frames);
  const double process = (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process0) / double(frames);
  bench.counters["frame_cpu_ms"] = thread;
  bench.counters["shell_cpu_ms"] = in_shell / double(frames);
  bench.counters["all_threads_cpu_ms"] = process;
  std::printf(
      "home: mean CPU time of one frame over %lld frames: %.3f ms (interface thread, of which %.3f ms drawing the "
      "shell), %.3f ms (all threads)\n",
      static_cast<long long>(frames), thread, in_shell / double(frames), process);
}
BENCHMARK(HomeFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brusk::shell
