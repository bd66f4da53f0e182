#pragma once
// What the shell benches share: the real window with a shell over it, and
// the measure: frames drawn while the bench runs, the mean CPU time of one
// frame on the interface thread (and of it, the shell's drawing) and over
// all threads, as counters and one line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "shell/tests/shell_window.h"
#include "shell/tests/test_host.h"

namespace brusk::shell::testing {

// A real test window, a shell state with the look kit and pictures loaded
// over it, and a host drawing with that kit.
struct ShellBench {
  std::unique_ptr<look::UiWindow> window;
  std::unique_ptr<ShellState> state;
  TestHost host;

  // One frame of the whole window as the shell draws it.
  void frame() {
    window->frame([&](look::UiContext& ctx) {
      look::Area area(ctx);
      whole_window(host, *state, area);
    });
  }
};

// The bench's window and shell; none, with the bench marked skipped, where
// there is no display (run under xvfb-run) or no window.
inline std::unique_ptr<ShellBench> open_shell_bench(benchmark::State& bench) {
  if (!std::getenv("DISPLAY")) {
    bench.SkipWithError("no display (run under xvfb-run)");
    return nullptr;
  }
  auto window = open_test_window();
  if (!window) {
    bench.SkipWithError(window.error().c_str());
    return nullptr;
  }
  auto b = std::make_unique<ShellBench>();
  b->window = std::move(*window);
  b->state = window_shell_state(*b->window);
  b->host.kit = &b->state->look_kit;
  return b;
}

inline void measure_shell_frames(benchmark::State& bench, ShellBench& b, std::string_view name) {
  look::UiWindow& w = *b.window;
  double in_shell = 0;
  auto draw = [&](look::UiContext& ctx) {
    const double t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    look::Area area(ctx);
    whole_window(b.host, *b.state, area);
    in_shell += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
  };
  const double thread0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), process0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
  std::int64_t frames = 0;
  for (auto _ : bench) {
    w.pump_events();
    w.frame(draw);
    ++frames;
  }
  const double thread = (cpu_ms(CLOCK_THREAD_CPUTIME_ID) - thread0) / double(frames);
  const double process = (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process0) / double(frames);
  bench.counters["frame_cpu_ms"] = thread;
  bench.counters["shell_cpu_ms"] = in_shell / double(frames);
  bench.counters["all_threads_cpu_ms"] = process;
  std::printf(
      "%.*s: mean CPU time of one frame over %lld frames: %.3f ms (interface thread, of which %.3f ms drawing the "
      "shell), %.3f ms (all threads)\n",
      int(name.size()), name.data(), static_cast<long long>(frames), thread, in_shell / double(frames), process);
}

}  // namespace brusk::shell::testing
