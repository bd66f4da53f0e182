// The mip chain made on the CPU: level sizes as OpenGL defines them, exact
// averages, odd sides weighted by coverage, premultiplied colour kept.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "look/mipmaps.h"

namespace brusk::look {
namespace {

ColorImage filled(std::uint32_t w, std::uint32_t h, Color32 c) {
  ColorImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(std::size_t(w) * h, c);
  return image;
}

// Random premultiplied texels: every channel at most its alpha.
ColorImage noise(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  ColorImage image = filled(w, h, {});
  for (auto& p : image.pixels) {
    const std::uint8_t a = std::uint8_t(rng() % 256);
    auto c = [&] { return std::uint8_t(a == 0 ? 0 : rng() % (a + 1u)); };
    p = {c(), c(), c(), a};
  }
  return image;
}

std::vector<double> channel_means(const ColorImage& image) {
  std::vector<double> sum(4, 0.0);
  for (const auto& p : image.pixels) sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, sum[3] += p.a;
  for (auto& s : sum) s /= double(image.pixels.size());
  return sum;
}

TEST(Mipmaps, LevelSizesFollowTheHalvingRule) {
  using Sizes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    std::uint32_t w, h;
    Sizes below;  // levels 1.. in order
  };
  const std::vector<Case> cases = {
      {1, 1, {}},
      {2, 2, {{1, 1}}},
      {3, 1, {{1, 1}}},
      {8, 1, {{4, 1}, {2, 1}, {1, 1}}},
      {1, 5, {{1, 2}, {1, 1}}},
      {335, 324, {{167, 162}, {83, 81}, {41, 40}, {20, 20}, {10, 10}, {5, 5}, {2, 2}, {1, 1}}},
      {2106, 102,
       {{1053, 51}, {526, 25}, {263, 12}, {131, 6}, {65, 3}, {32, 1}, {16, 1}, {8, 1}, {4, 1}, {2, 1}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(mip_level_count(c.w, c.h), c.below.size() + 1);
    const auto levels = mip_levels_below(filled(c.w, c.h, Color32::rgb(1, 2, 3)));
    Sizes got;
    for (const auto& l : levels) {
      got.emplace_back(l.width, l.height);
      EXPECT_EQ(l.pixels.size(), std::size_t(l.width) * l.height);
    }
    EXPECT_EQ(got, c.below);
  }
  EXPECT_EQ(mip_level_count(0, 7), 0u);
  EXPECT_TRUE(mip_levels_below(ColorImage{}).empty());
  ColorImage short_pixels = filled(4, 4, Color32::rgb(1, 2, 3));
  short_pixels.pixels.resize(5);
  EXPECT_TRUE(mip_levels_below(short_pixels).empty());
}

TEST(Mipmaps, EvenSidesAverageEachTwoByTwoBlock) {
  // A 4 x 2 checker of two colours, and one block of four distinct texels.
  const Color32 a = Color32::premultiplied(10, 20, 30, 40), b = Color32::premultiplied(50, 60, 70, 80);
  ColorImage checker = filled(4, 2, a);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      if ((x + y) % 2) checker.pixels[y * 4 + x] = b;
  const auto half = next_mip_level(checker);
  ASSERT_EQ(half.width, 2u);
  ASSERT_EQ(half.height, 1u);
  EXPECT_EQ(half.pixels[0], Color32::premultiplied(30, 40, 50, 60));
  EXPECT_EQ(half.pixels[1], Color32::premultiplied(30, 40, 50, 60));

  ColorImage block = filled(2, 2, {});
  block.pixels = {Color32::rgb(0, 0, 0), Color32::rgb(255, 1, 2), Color32::rgb(255, 0, 2), Color32::rgb(255, 1, 2)};
  // 765 / 4 = 191.25, 3 / 4 = 0.75 and 6 / 4 = 1.5 round to the nearest.
  EXPECT_EQ(next_mip_level(block).pixels.at(0), Color32::rgb(191, 1, 2));
}

TEST(Mipmaps, OddSidesWeighEachTexelByTheShareItCovers) {
  // 3 -> 1: three equal taps. 5 -> 2: each texel covers 2.5 source texels,
  // the middle one split between them.
  ColorImage three = filled(3, 1, {});
  three.pixels = {Color32::rgb(30, 0, 0), Color32::rgb(60, 0, 0), Color32::rgb(90, 0, 0)};
  EXPECT_EQ(next_mip_level(three).pixels.at(0), Color32::rgb(60, 0, 0));

  ColorImage five = filled(1, 5, Color32::rgb(0, 0, 0));
  five.pixels[4] = Color32::rgb(250, 0, 0);
  const auto two = next_mip_level(five);
  ASSERT_EQ(two.height, 2u);
  EXPECT_EQ(two.pixels[0], Color32::rgb(0, 0, 0));
  EXPECT_EQ(two.pixels[1], Color32::rgb(100, 0, 0));  // (1, 2, 2) / 5 of (0, 0, 250)

  // Odd in both directions: a lone texel in a 3 x 3 corner counts a ninth.
  ColorImage corner = filled(3, 3, Color32::premultiplied(0, 0, 0, 0));
  corner.pixels[8] = Color32::premultiplied(225, 90, 0, 225);
  EXPECT_EQ(next_mip_level(corner).pixels.at(0), Color32::premultiplied(25, 10, 0, 25));

  // One side odd, the other even: 3 x 2 -> 1 x 1 averages all six.
  ColorImage wide = filled(3, 2, Color32::rgb(0, 0, 0));
  wide.pixels[2] = Color32::rgb(0, 60, 0);
  EXPECT_EQ(next_mip_level(wide).pixels.at(0), Color32::rgb(0, 10, 0));
}

TEST(Mipmaps, EveryLevelKeepsTheMeanColour) {
  // Weights that do not cover the source exactly (a last column dropped, a
  // texel counted twice) shift a flat colour or the mean of noise.
  for (auto [w, h] : {std::pair{335u, 324u}, {2106u, 102u}, {7u, 9u}, {1u, 13u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const Color32 flat = Color32::premultiplied(37, 200, 3, 211);
    for (const auto& level : mip_levels_below(filled(w, h, flat)))
      for (const auto& p : level.pixels) ASSERT_EQ(p, flat) << level.width << "x" << level.height;

    const ColorImage base = noise(w, h, w * 31 + h);
    const auto before = channel_means(base);
    const auto half = next_mip_level(base);
    const auto after = channel_means(half);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(after[c], before[c], 0.5) << "channel " << c;
  }
}

TEST(Mipmaps, TransparentEdgesStayPremultiplied) {
  // Opaque red beside fully transparent texels: the average is a
  // half-covered red, not a darkened or fringed one.
  ColorImage edge = filled(2, 2, Color32::transparent());
  edge.pixels[0] = edge.pixels[2] = Color32::rgb(255, 0, 0);
  EXPECT_EQ(next_mip_level(edge).pixels.at(0), Color32::premultiplied(128, 0, 0, 128));

  // No channel ever above its alpha, at any level, odd sides included.
  for (auto [w, h] : {std::pair{64u, 64u}, {45u, 33u}, {2106u, 3u}}) {
    for (const auto& level : mip_levels_below(noise(w, h, w + h))) {
      for (const auto& p : level.pixels) {
        ASSERT_LE(p.r, p.a);
        ASSERT_LE(p.g, p.a);
        ASSERT_LE(p.b, p.a);
      }
    }
  }
}

}  // namespace
}  // namespace brusk::look
