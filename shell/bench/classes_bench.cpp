// Meet the classes drawn for 300 frames in a real window (software OpenGL
// under Xvfb) with its clips playing: the wall with its five idle loops and
// torches, then an opened class with its card and ability clip. The mean CPU
// time of one frame on the interface thread should stay under 6 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "look/window.h"
#include "shell/shell.h"
#include "shell/bench/frame_cost.h"

namespace brusk::shell {
namespace {

void ClassesFrames(benchmark::State& bench, std::optional<std::size_t> open_class) {
  const auto b = testing::open_shell_bench(bench);
  if (!b) return;
  const ClassesPage& p = b->state->classes;
  b->state->page = Page::MeetTheClasses;
  b->state->classes.open_class = open_class;
  SDL_WarpMouseInWindow(b->window->sdl_window(), 2, 700);  // off the cards
  // Warm up until the clips show frames (at most five seconds).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto playing = [&] {
    if (p.open_class) return p.ability_clip && p.ability_clip->frame_texture;
    return std::all_of(p.idle_panels.begin(), p.idle_panels.end(), [](const auto& x) { return x && x->frame_texture; });
  };
  while (!playing() && std::chrono::steady_clock::now() < until) {
    b->window->pump_events();
    b->frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  testing::measure_shell_frames(bench, *b, open_class ? "class page" : "wall");
}

void ClassesWall(benchmark::State& bench) { ClassesFrames(bench, std::nullopt); }
void ClassPage(benchmark::State& bench) { ClassesFrames(bench, 4); }
BENCHMARK(ClassesWall)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(ClassPage)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brusk::shell
