// Solving the launcher's embedded screens, as the pages do every frame.
// One full solve of launcher-frame must stay under 20 microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "layout/lookup.h"
#include "layout/tables.h"

namespace {

using namespace brusk::layout;

// Sets every hover and slide input to 0 and "open" to 1, so the column is open, nothing is
// hovered, and each iteration solves the same inputs.
LayoutInputs frame_inputs() {
  LayoutInputs inputs;
  for (const char* name : {"s-hero", "s-tile", "s-chat", "s-column", "column-foot", "main-out", "tile-out", "chat-out"})
    inputs_number(inputs, name, 0);
  inputs_number(inputs, "open", 1);
  return inputs;
}

// Microseconds per solve, measured around the timed loop.
void report_per_solve(benchmark::State& state, std::chrono::steady_clock::duration spent, std::int64_t solves) {
  // Divides the wall time of the whole loop by iterations times solves per iteration. For example,
  // 2000 us over 1000 iterations of 7 screens gives 2000 / 7000, about 0.29 us per solve.
  const double us = std::chrono::duration<double, std::micro>(spent).count();
  state.counters["us_per_solve"] = us / static_cast<double>(state.iterations() * solves);
}

void BM_LauncherFrame(benchmark::State& state) {
  const LayoutInputs inputs = frame_inputs();
  const LayoutRect rect{14, 14, 1266, 746};
  // One solve runs before timing starts, so a screen that fails ends the run with an error instead
  // of timing null results.
  if (!lay_out_sheet("launcher-frame", rect, inputs)) {
    state.SkipWithError("launcher-frame did not solve");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto laid = lay_out_sheet("launcher-frame", rect, inputs);
    benchmark::DoNotOptimize(laid);
  }
  report_per_solve(state, std::chrono::steady_clock::now() - start, 1);
  // The limit is only reported beside us_per_solve; nothing here fails when it is exceeded.
  state.counters["limit_us"] = 20;
}
BENCHMARK(BM_LauncherFrame);

void BM_EveryEmbeddedScreen(benchmark::State& state) {
  // Registers the app's table as well, before lay_out_sheet registers the launcher's; the screen
  // ids themselves come from the launcher list.
  ensure_app_layouts();
  std::vector<std::string> screens;
  // Each ".screen" name minus its 7-character suffix is a screen id, so "launcher-frame.screen"
  // becomes "launcher-frame"; sheet and theme files are skipped.
  for (const auto name : launcher_layout_names())
    if (name.ends_with(".screen")) screens.emplace_back(name.substr(0, name.size() - 7));
  const LayoutRect rect{0, 0, 1280, 760};
  // Any screen that does not solve stops the benchmark before anything is timed.
  for (const auto& id : screens)
    if (!lay_out_sheet(id, rect, {})) {
      state.SkipWithError((id + " did not solve").c_str());
      return;
    }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const auto& id : screens) {
      auto laid = lay_out_sheet(id, rect, {});
      benchmark::DoNotOptimize(laid);
    }
  }
  // Counts one solve per screen per iteration, so us_per_solve is an average over all the screens.
  report_per_solve(state, std::chrono::steady_clock::now() - start, static_cast<std::int64_t>(screens.size()));
  state.counters["screens"] = static_cast<double>(screens.size());
}
BENCHMARK(BM_EveryEmbeddedScreen);

void BM_SheetVar(benchmark::State& state) {
  // Times the per-thread memo path: after the first read, the key is found in the memo unless the
  // sources' generation has changed.
  for (auto _ : state) benchmark::DoNotOptimize(sheet_var("launcher-frame", "gap", 0));
}
BENCHMARK(BM_SheetVar);

}  // namespace
