// One frame of the games' update that runs 30 fixed steps (a quarter second)
// of both the Circle game (on Bullshit, with 16 live targets) and the Runner.
#include <benchmark/benchmark.h>

#include "minigames/record.h"
#include "minigames/runner_game.h"

namespace {

using namespace brusk::minigames;

RunnerView bench_view() {
  RunnerView v;
  v.hero_name = "Ann";
  v.hero_rect = {220, 300, 280, 400};
  v.track_rect = {0, 400, 1000, 402};
  v.knockdown_duration = 3.5;
  v.fps = 16;
  v.run_frames = 12;
  v.knockdown_frames = 60;
  v.figure_height = 90;
  return v;
}

void FrameOfThirtySteps(benchmark::State& state) {
  MiniGames g = new_mini_games(99, 99, GameChoice::Both);
  g.circle.field_w = 900, g.circle.field_h = 600;
  set_difficulty(g.circle, 3);
  const RunnerView view = bench_view();
  double now = 0;
  update_mini_games(g, view, now, false);
  std::size_t targets = 0, frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Sixteen live targets at the start of every measured frame.
    while (g.circle.targets.size() < 16) {
      CircleTarget t;
      t.x = 0.1 + 0.05 * double(g.circle.targets.size());
      t.y = 0.5;
      t.age = -0.2;
      g.circle.targets.push_back(t);
    }
    while (g.circle.targets.size() > 16) g.circle.targets.pop_back();
    if (g.runner.obstacles.size() < 3) g.runner.obstacles.push_back({0.9, 0, false});
    now += 0.25;
    state.ResumeTiming();
    update_mini_games(g, view, now, false);
    benchmark::DoNotOptimize(g.circle.score);
    targets += g.circle.targets.size();
    ++frames;
  }
  state.counters["targets_after"] = double(targets) / double(std::max<std::size_t>(frames, 1));
}
BENCHMARK(FrameOfThirtySteps)->Unit(benchmark::kMicrosecond);

}  // namespace
