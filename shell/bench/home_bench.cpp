// Home drawn for 300 frames in a real window (software OpenGL under Xvfb):
// the mean CPU time of one frame on the interface thread, which should stay
// under 6 ms.
#include <benchmark/benchmark.h>

#include "brusk-news/news_feed.h"
#include "look/window.h"
#include "shell/shell.h"
#include "shell/bench/frame_cost.h"

namespace brusk::shell {
namespace {

void HomeFrame(benchmark::State& bench) {
  const auto b = testing::open_shell_bench(bench);
  if (!b) return;
  b->state->news_items = news::builtin_news_feed().items;
  for (int i = 0; i < 10; ++i) b->frame();  // shaders, atlas, first decodes
  testing::measure_shell_frames(bench, *b, "home");
}
BENCHMARK(HomeFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brusk::shell
