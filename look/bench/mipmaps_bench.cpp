// The CPU mip chain of pictures the size of the kit's largest: it runs on
// the interface thread at every mipmapped upload.
#include <benchmark/benchmark.h>

#include "look/mipmaps.h"

namespace brusk::look {
namespace {

void BM_MipLevelsBelow(benchmark::State& state) {
  ColorImage image;
  image.width = std::uint32_t(state.range(0));
  image.height = std::uint32_t(state.range(1));
  image.pixels.resize(std::size_t(image.width) * image.height);
  std::uint32_t seed = 1;
  for (auto& p : image.pixels) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint8_t a = std::uint8_t(seed >> 24);
    p = {std::uint8_t(a / 2), std::uint8_t(a / 3), std::uint8_t(a / 4), a};
  }
  for (auto _ : state) benchmark::DoNotOptimize(mip_levels_below(image));
  state.SetItemsProcessed(state.iterations() * std::int64_t(image.pixels.size()));
}
BENCHMARK(BM_MipLevelsBelow)->Args({2106, 102})->Args({836, 470})->Args({335, 324})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brusk::look
