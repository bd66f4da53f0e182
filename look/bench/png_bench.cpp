// The screenshot encoder on a window-sized picture: a capture run waits for
// it before it can end.
#include <benchmark/benchmark.h>

#include "look/picture.h"

namespace brusk::look {
namespace {

void BM_EncodeWindowPicture(benchmark::State& state) {
  RgbaPicture picture;
  picture.width = 1280;
  picture.height = 760;
  picture.pixels.resize(std::size_t(picture.width) * picture.height * 4);
  // Flat panels with a textured band, roughly as the interface draws.
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::size_t y = i / (picture.width * 4);
    picture.pixels[i] = y % 200 < 60 ? std::uint8_t(seed >> 24) : std::uint8_t(20 + y / 8);
  }
  for (auto _ : state) benchmark::DoNotOptimize(encode_png_rgba(picture));
}
BENCHMARK(BM_EncodeWindowPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brusk::look
