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
#include "shell/bench/frame_cost.h"
#include "shell/tests/test_host.h"

namespace brusk::shell {
namespace {

void HomeFrame(benchmark::State& bench) {
  if (!std::getenv("DISPLAY")) {
    bench.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  auto window = testing::open_test_window();
  if (!window) {
    bench.SkipWithError(window.error().c_str());
    return;
  }
  look::UiWindow& w = **window;
  const auto made = testing::window_shell_state(w);
  ShellState& state = *made;
  state.news_items = news::builtin_news_feed().items;
  testing::TestHost host;
  host.kit = &state.look_kit;
  for (int i = 0; i < 10; ++i) {  // shaders, atlas, first decodes
    w.frame([&](look::UiContext& ctx) {
      look::Area a(ctx);
      whole_window(host, state, a);
    });
  }
  testing::measure_shell_frames(bench, w, host, state, "home");
}
BENCHMARK(HomeFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brusk::shell
