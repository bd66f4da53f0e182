#include "look/mipmaps.h"

#include <algorithm>
#include <array>

namespace brusk::look {

namespace {

// One destination texel's source texels along one axis: up to three, with
// integer weights that sum to the axis's denominator.
struct Taps {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::array<std::uint32_t, 3> weight{};
};

// An even side n covers two texels each (1, 1) / 2; an odd side n = 2m + 1
// (m destination texels, each n / m wide) covers three, the outer two in
// part: (m - i, m, i + 1) / n. A side of 1 stays 1.
std::uint32_t axis_denominator(std::uint32_t n) { return n == 1 ? 1 : n % 2 == 0 ? 2 : n; }

std::vector<Taps> axis_taps(std::uint32_t n) {
  const std::uint32_t m = std::max<std::uint32_t>(1, n / 2);
  std::vector<Taps> taps(m);
  for (std::uint32_t i = 0; i < m; ++i) {
    if (n == 1)
      taps[i] = {0, 1, {1, 0, 0}};
    else if (n % 2 == 0)
      taps[i] = {2 * i, 2, {1, 1, 0}};
    else
      taps[i] = {2 * i, 3, {m - i, m, i + 1}};
  }
  return taps;
}

ColorImage empty_level_like(const ColorImage& image, std::uint32_t w, std::uint32_t h) {
  ColorImage out;
  out.width = w;
  out.height = h;
  out.source_width = image.source_width;
  out.source_height = image.source_height;
  out.pixels.resize(std::size_t(w) * h);
  return out;
}

// Both sides even: the plain 2 x 2 box, the case of nearly every level.
ColorImage halve_even(const ColorImage& image) {
  const std::uint32_t W = image.width, w = W / 2, h = image.height / 2;
  ColorImage out = empty_level_like(image, w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const Color32* a = &image.pixels[std::size_t(2 * y) * W];
    const Color32* b = a + W;
    Color32* o = &out.pixels[std::size_t(y) * w];
    for (std::uint32_t x = 0; x < w; ++x) {
      const Color32 p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], s = b[2 * x + 1];
      o[x] = {std::uint8_t((p.r + q.r + r.r + s.r + 2) >> 2), std::uint8_t((p.g + q.g + r.g + s.g + 2) >> 2),
              std::uint8_t((p.b + q.b + r.b + s.b + 2) >> 2), std::uint8_t((p.a + q.a + r.a + s.a + 2) >> 2)};
    }
  }
  return out;
}

// Any sides: the rows' weighted sums per source column first, then the
// columns', one rounding at the end.
ColorImage halve_general(const ColorImage& image) {
  const std::uint32_t W = image.width, H = image.height;
  const auto xs = axis_taps(W), ys = axis_taps(H);
  const std::uint32_t w = std::uint32_t(xs.size()), h = std::uint32_t(ys.size());
  const std::uint64_t denominator = std::uint64_t(axis_denominator(W)) * axis_denominator(H);
  ColorImage out = empty_level_like(image, w, h);
  std::vector<std::uint32_t> columns(std::size_t(W) * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    const Taps& ty = ys[y];
    std::fill(columns.begin(), columns.end(), 0);
    for (std::uint32_t k = 0; k < ty.count; ++k) {
      const Color32* row = &image.pixels[std::size_t(ty.first + k) * W];
      const std::uint32_t wk = ty.weight[k];
      for (std::uint32_t x = 0; x < W; ++x) {
        columns[4 * x] += wk * row[x].r;
        columns[4 * x + 1] += wk * row[x].g;
        columns[4 * x + 2] += wk * row[x].b;
        columns[4 * x + 3] += wk * row[x].a;
      }
    }
    Color32* o = &out.pixels[std::size_t(y) * w];
    for (std::uint32_t x = 0; x < w; ++x) {
      const Taps& tx = xs[x];
      std::array<std::uint64_t, 4> sum{};
      for (std::uint32_t k = 0; k < tx.count; ++k)
        for (std::uint32_t c = 0; c < 4; ++c)
          sum[c] += std::uint64_t(tx.weight[k]) * columns[4 * (tx.first + k) + c];
      auto avg = [&](std::uint32_t c) { return std::uint8_t((sum[c] + denominator / 2) / denominator); };
      o[x] = {avg(0), avg(1), avg(2), avg(3)};
    }
  }
  return out;
}

}  // namespace

std::uint32_t mip_level_count(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return 0;
  std::uint32_t levels = 1;
  for (std::uint32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

ColorImage next_mip_level(const ColorImage& image) {
  if (image.width == 0 || image.height == 0 || (image.width == 1 && image.height == 1)) return image;
  if (image.pixels.size() < std::size_t(image.width) * image.height) return {};
  if (image.width % 2 == 0 && image.height % 2 == 0) return halve_even(image);
  return halve_general(image);
}

std::vector<ColorImage> mip_levels_below(const ColorImage& base) {
  std::vector<ColorImage> levels;
  const std::uint32_t count = mip_level_count(base.width, base.height);
  if (count < 2) return levels;
  if (base.pixels.size() < std::size_t(base.width) * base.height) return levels;
  levels.reserve(count - 1);
  levels.push_back(next_mip_level(base));
  while (levels.size() + 1 < count) levels.push_back(next_mip_level(levels.back()));
  return levels;
}

}  // namespace brusk::look
