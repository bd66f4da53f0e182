// Pictures: the TGA subset and its faults, PNG expansions, the shrink to the
// largest texture side, and the outline mask test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "look/picture.h"
#include "look/tga.h"

namespace brusk::look {
namespace {

std::vector<std::uint8_t> picture_file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> tga_header(std::uint8_t type, std::uint16_t w, std::uint16_t h, std::uint8_t depth,
                                     std::uint8_t descriptor = 0, std::uint8_t map_type = 0) {
  std::vector<std::uint8_t> d(18, 0);
  d[1] = map_type;
  d[2] = type;
  d[12] = w & 0xFF, d[13] = w >> 8, d[14] = h & 0xFF, d[15] = h >> 8;
  d[16] = depth;
  d[17] = descriptor;
  return d;
}

std::vector<std::uint8_t> with(std::vector<std::uint8_t> d, std::initializer_list<std::uint8_t> more) {
  d.insert(d.end(), more);
  return d;
}

TEST(Tga, RefusesWhatIsOutsideTheSubset) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"17 bytes", std::vector<std::uint8_t>(17, 0)},
      {"colour-mapped", with(tga_header(2, 1, 1, 24, 0, 1), {1, 2, 3})},
      {"type 1", with(tga_header(1, 1, 1, 8), {1})},
      {"24-bit grey", with(tga_header(3, 1, 1, 24), {1, 2, 3})},
      {"16-bit", with(tga_header(2, 1, 1, 16), {1, 2})},
      {"2049 wide", tga_header(2, 2049, 1, 8)},
      {"0 wide", tga_header(2, 0, 5, 8)},
      {"short data", with(tga_header(2, 2, 1, 24), {1, 2, 3, 4, 5})},
      {"run overruns by one", with(tga_header(10, 2, 1, 24), {0x82, 1, 2, 3})},
      {"run ends one short", with(tga_header(10, 3, 1, 24), {0x81, 1, 2, 3})},
      {"raw packet past the end", with(tga_header(11, 3, 1, 8), {0x02, 1, 2})},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_tga_rgba(c.bytes).has_value()) << c.what;
}

TEST(Tga, ReadsOrientationDepthsAndRuns) {
  // Bottom-up 2 x 2, 24-bit BGR: stored rows are bottom row first.
  auto bottom_up = with(tga_header(2, 2, 2, 24), {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4});
  auto p = decode_tga_rgba(bottom_up);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{3, 0, 0, 255, 4, 0, 0, 255, 1, 0, 0, 255, 2, 0, 0, 255}));

  // Bit 5 top-down and bit 4 right-to-left: each row mirrored.
  auto mirrored = with(tga_header(2, 2, 1, 32, 0x30), {10, 20, 30, 40, 50, 60, 70, 80});
  p = decode_tga_rgba(mirrored);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{70, 60, 50, 80, 30, 20, 10, 40}));

  // An 8-bit picture of type 2 is grey; an ID field is skipped; trailing
  // bytes (a footer) are ignored.
  auto grey = tga_header(2, 1, 1, 8, 0x20);
  grey[0] = 3;
  grey.insert(grey.end(), {9, 9, 9, 77, 1, 2, 3});
  p = decode_tga_rgba(grey);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels, (std::vector<std::uint8_t>{77, 77, 77, 255}));

  // 0xFF repeats one pixel 128 times; 0x00 copies one raw pixel; extra bytes
  // after the picture are fine.
  auto runs = with(tga_header(11, 129, 1, 8, 0x20), {0xFF, 5, 0x00, 6, 42, 42});
  p = decode_tga_rgba(runs);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pixels[0], 5);
  EXPECT_EQ(p->pixels[127 * 4], 5);
  EXPECT_EQ(p->pixels[128 * 4], 6);

  // The largest accepted side.
  std::vector<std::uint8_t> big = tga_header(3, 2048, 2048, 8);
  big.resize(big.size() + 2048 * 2048, 1);
  p = decode_tga_rgba(big);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 2048u);
}

TEST(Png, ExpandsDepthsGreyAndPalettes) {
  auto p16 = decode_png_rgba(picture_file_bytes("data/rgba16.png"));
  ASSERT_TRUE(p16);
  EXPECT_EQ(p16->pixels, (std::vector<std::uint8_t>{0x12, 0xAB, 0xFF, 0x80, 0, 0, 0, 0xFF}));
  auto grey = decode_png_rgba(picture_file_bytes("data/grey2.png"));
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->pixels,
            (std::vector<std::uint8_t>{0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}));
  auto pal = decode_png_rgba(picture_file_bytes("data/palette-trns.png"));
  ASSERT_TRUE(pal);
  EXPECT_EQ(pal->pixels, (std::vector<std::uint8_t>{255, 0, 0, 128, 0, 0, 255, 255}));

  auto cut = picture_file_bytes("data/grey2.png");
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(decode_png_rgba(cut));
  EXPECT_FALSE(decode_png_rgba(std::vector<std::uint8_t>{1, 2, 3}));
}

ColorImage image(std::uint32_t w, std::uint32_t h, const std::function<Color32(std::uint32_t, std::uint32_t)>& f) {
  ColorImage im;
  im.width = w, im.height = h, im.source_width = float(w), im.source_height = float(h);
  im.pixels.reserve(std::size_t(w) * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) im.pixels.push_back(f(x, y));
  return im;
}

TEST(Shrink, SizesAndBoxAverages) {
  struct Case {
    std::uint32_t w, h, limit, want_w, want_h;
  };
  for (auto c : {Case{8192, 3, 4096, 4096, 2}, Case{10000, 1, 4096, 4096, 1}, Case{64, 64, 64, 64, 64},
                 Case{5, 3, 0, 1, 1}, Case{3, 6, 4, 2, 4}}) {
    auto out = fit_max_texture_side(image(c.w, c.h, [](auto, auto) { return Color32{}; }), c.limit);
    EXPECT_EQ(out.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(out.height, c.want_h) << c.w << "x" << c.h;
    EXPECT_EQ(out.source_width, float(c.want_w));
  }
  // 8192 x 3 to 4096 x 2: row 0 from source row 0, row 1 from rows 1 and 2,
  // each column from two source columns; means rounded half up.
  auto src = image(8192, 3, [](std::uint32_t x, std::uint32_t y) {
    return Color32{std::uint8_t(y * 10 + (x % 2)), std::uint8_t(y == 2 ? 200 : 100), 0, 255};
  });
  auto out = fit_max_texture_side(src, 4096);
  EXPECT_EQ(out.pixels[0], (Color32{1, 100, 0, 255}));         // (0 + 1 + 1) / 2 = 1 (0.5 rounds up)
  EXPECT_EQ(out.pixels[4096], (Color32{16, 150, 0, 255}));     // (10+11+20+21 + 2) / 4 = 16
}

TEST(Mask, TwelveNeighboursInsideTheMask) {
  std::vector<std::uint8_t> m(5 * 5, 0);
  auto at = [&](int x, int y) -> std::uint8_t& { return m[std::size_t(y * 5 + x)]; };
  at(2, 2) = 200;
  EXPECT_FALSE(mask_edge_near(m, 5, 5, 2, 2));  // the cell itself is not examined
  EXPECT_TRUE(mask_edge_near(m, 5, 5, 0, 2));   // two in line
  EXPECT_TRUE(mask_edge_near(m, 5, 5, 1, 1));   // one diagonally
  EXPECT_FALSE(mask_edge_near(m, 5, 5, 0, 0));  // two diagonally
  at(2, 2) = 127;
  EXPECT_FALSE(mask_edge_near(m, 5, 5, 1, 2));  // below 128
  std::fill(m.begin(), m.end(), 0);
  at(1, 0) = 128;
  EXPECT_TRUE(mask_edge_near(m, 5, 5, 0, 0));   // corner cell: only neighbours inside
  EXPECT_FALSE(mask_edge_near(m, 5, 5, 4, 4));
}

}  // namespace
}  // namespace brusk::look

namespace brusk::look {
namespace {

// The zlib stream of a PNG's IDAT chunks, inflated by zlib itself, which
// (unlike the picture decoder) checks the stream's Adler-32 checksum; null
// when it does not inflate to `size` bytes.
std::optional<std::vector<std::uint8_t>> inflate_idat(const std::string& png, std::size_t size) {
  std::string idat;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(png.data() + at);
    const std::size_t length = (std::size_t(b[0]) << 24) | (std::size_t(b[1]) << 16) | (std::size_t(b[2]) << 8) | b[3];
    if (png.compare(at + 4, 4, "IDAT") == 0) idat.append(png, at + 8, length);
    at += 12 + length;
  }
  std::vector<std::uint8_t> out(size + 1);
  uLongf out_size = uLongf(out.size());
  if (uncompress(out.data(), &out_size, reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())) != Z_OK ||
      out_size != size)
    return std::nullopt;
  out.resize(out_size);
  return out;
}

// What the encoder writes, the decoder reads back texel for texel: sizes
// from one texel to a whole window, flat runs and noise (every filter byte
// wraps), transparent texels kept. Large pictures are deflated in bands of
// rows side by side: heights that do not divide evenly, one row a band, and
// a single wide row.
TEST(PngEncode, RoundTripsThroughTheDecoder) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, std::uint8_t(seed >> 16); };
  for (auto [w, h] : {std::pair{1u, 1u}, {3u, 2u}, {1u, 9u}, {17u, 1u}, {1280u, 760u}, {1283u, 761u}, {16384u, 3u},
                      {20000u, 1u}, {64u, 1031u}}) {
    RgbaPicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = (i / 4) % 7 < 3 ? std::uint8_t(i % 4 == 3 ? 0 : 40) : next();
    const auto png = encode_png_rgba(p);
    ASSERT_TRUE(png) << w << "x" << h;
    EXPECT_TRUE(inflate_idat(*png, (std::size_t(w) * 4 + 1) * h)) << w << "x" << h;
    const auto back = decode_png_rgba({reinterpret_cast<const std::uint8_t*>(png->data()), png->size()});
    ASSERT_TRUE(back) << w << "x" << h;
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->pixels, p.pixels) << w << "x" << h;
  }
}

TEST(PngEncode, RefusesAPictureWhosePixelsDoNotMatchItsSize) {
  RgbaPicture empty;
  EXPECT_FALSE(encode_png_rgba(empty));
  RgbaPicture short_one;
  short_one.width = 2;
  short_one.height = 2;
  short_one.pixels.resize(15);
  EXPECT_FALSE(encode_png_rgba(short_one));
}


// A window's pixels as read back (bottom row first, any alpha) become the
// picture as shown: rows in the other order, every pixel opaque, colours
// kept. Odd and even heights (the middle row of an odd one stays but turns
// opaque); a picture whose pixels do not match its size is left alone.
TEST(FlipRowsOpaque, TurnsTheRowsOverAndMakesEveryPixelOpaque) {
  for (auto [w, h] : {std::pair{1u, 1u}, {3u, 2u}, {2u, 5u}, {7u, 4u}}) {
    RgbaPicture read;
    read.width = w;
    read.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        read.pixels.insert(read.pixels.end(), {std::uint8_t(y), std::uint8_t(x), std::uint8_t(10 * y + x),
                                               std::uint8_t((x + y) % 3 == 0 ? 0 : 77)});
    RgbaPicture shown = read;
    flip_rows_opaque(shown);
    ASSERT_EQ(shown.pixels.size(), read.pixels.size());
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t* got = &shown.pixels[(std::size_t(y) * w + x) * 4];
        const std::uint8_t* was = &read.pixels[(std::size_t(h - 1 - y) * w + x) * 4];
        EXPECT_EQ(got[0], was[0]) << w << "x" << h << " at " << x << "," << y;
        EXPECT_EQ(got[1], was[1]);
        EXPECT_EQ(got[2], was[2]);
        EXPECT_EQ(got[3], 255);
      }
  }
  RgbaPicture odd;
  odd.width = 2;
  odd.height = 2;
  odd.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const auto before = odd.pixels;
  flip_rows_opaque(odd);
  EXPECT_EQ(odd.pixels, before);
}
}  // namespace
}  // namespace brusk::look
