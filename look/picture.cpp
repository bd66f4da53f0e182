#include "look/picture.h"

#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace brusk::look {

Color32 Color32::from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 255) return {r, g, b, 255};
  if (a == 0) return {0, 0, 0, 0};
  auto mul = [a](std::uint8_t c) { return std::uint8_t((unsigned(c) * a + 127) / 255); };
  return {mul(r), mul(g), mul(b), a};
}

Color32 Color32::faded(float factor) const {
  if (factor >= 1.0f) return *this;
  if (!(factor > 0.0f)) return {0, 0, 0, 0};
  auto mul = [factor](std::uint8_t c) { return std::uint8_t(std::lround(c * factor)); };
  return {mul(r), mul(g), mul(b), mul(a)};
}

ColorImage ColorImage::from_picture(const RgbaPicture& picture) {
  ColorImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.source_width = float(picture.width);
  image.source_height = float(picture.height);
  std::size_t n = std::size_t(picture.width) * picture.height;
  image.pixels.resize(n);
  for (std::size_t i = 0; i < n && 4 * i + 3 < picture.pixels.size(); ++i) {
    const std::uint8_t* p = &picture.pixels[4 * i];
    image.pixels[i] = Color32::from_straight(p[0], p[1], p[2], p[3]);
  }
  return image;
}

namespace {

void put_u32(std::string& out, std::uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

void put_chunk(std::string& out, const char (&type)[5], std::string_view data) {
  put_u32(out, std::uint32_t(data.size()));
  const std::size_t from = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* crc_bytes = reinterpret_cast<const Bytef*>(out.data() + from);
  put_u32(out, std::uint32_t(crc32(crc32(0, nullptr, 0), crc_bytes, uInt(out.size() - from))));
}

// One band of rows, "Sub"-filtered (a texel minus its left neighbour, which
// turns the interface's flat fills into runs of zeros for the fast deflate)
// and deflated on its own. Bands other than the last end on a byte boundary
// without closing the stream, so their outputs joined in order are one
// deflate stream.
struct Band {
  std::size_t first_row = 0, rows = 0;
  bool last = false;
  // Not zero-filled: only the bytes deflate writes are ever touched, so the
  // room reckoned for the worst case costs no fresh pages.
  std::unique_ptr<Bytef[]> deflated;
  std::size_t deflated_size = 0;
  uLong adler = 1;
  bool ok = false;
};

void deflate_band_rows(const RgbaPicture& picture, Band& band) {
  const std::size_t row = std::size_t(picture.width) * 4;
  if (row + 1 > std::numeric_limits<uInt>::max()) return;  // zlib takes a row at a time
  z_stream z{};
  // Raw deflate: the zlib header and checksum are written once, around all bands.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const uLong in_size = uLong((row + 1) * band.rows);
  // Room for the whole band, and the few bytes of the byte-boundary flush.
  const uLong room = deflateBound(&z, in_size) + 16;
  if (room > std::numeric_limits<uInt>::max()) {
    deflateEnd(&z);
    return;
  }
  band.deflated.reset(new Bytef[room]);
  z.next_out = band.deflated.get();
  z.avail_out = uInt(room);
  std::vector<std::uint8_t> filtered(row + 1);
  int r = Z_OK;
  for (std::size_t y = band.first_row; y < band.first_row + band.rows && r == Z_OK; ++y) {
    const std::uint8_t* src = picture.pixels.data() + y * row;
    std::uint8_t* dst = filtered.data();
    dst[0] = 1;
    std::memcpy(dst + 1, src, 4);
    for (std::size_t i = 4; i < row; ++i) dst[1 + i] = std::uint8_t(src[i] - src[i - 4]);
    band.adler = adler32(band.adler, dst, uInt(row + 1));
    z.next_in = dst;
    z.avail_in = uInt(row + 1);
    const bool end = y + 1 == band.first_row + band.rows;
    r = deflate(&z, end ? (band.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
    if (r == Z_BUF_ERROR || z.avail_in != 0) r = Z_STREAM_ERROR;  // the room was reckoned for all of it
  }
  band.ok = band.last ? r == Z_STREAM_END : r == Z_OK;
  band.deflated_size = z.total_out;
  deflateEnd(&z);
}

// Runs on a helper thread too: a band that finds no memory fails alone.
void deflate_band(const RgbaPicture& picture, Band& band) noexcept {
  try {
    deflate_band_rows(picture, band);
  } catch (const std::bad_alloc&) {
    band.ok = false;
  }
}

}  // namespace

std::optional<std::string> encode_png_rgba(const RgbaPicture& picture) {
  const std::uint64_t w = picture.width, h = picture.height;
  if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff || picture.pixels.size() != w * h * 4) return std::nullopt;
  // A screenshot is written while the window waits: its rows are deflated in
  // bands side by side, one thread each (a band of at least 64 KiB of texels
  // is worth a thread).
  const std::size_t row = std::size_t(w) * 4;
  const std::size_t by_size = std::max<std::size_t>(1, std::size_t(w * h * 4 / 65536));
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t count = std::min<std::size_t>({by_size, cores, 8, std::size_t(h)});
  std::vector<Band> bands(count);
  for (std::size_t i = 0, from = 0; i < count; ++i) {
    bands[i].first_row = from;
    bands[i].rows = std::size_t(h) / count + (i < std::size_t(h) % count ? 1 : 0);
    bands[i].last = i + 1 == count;
    from += bands[i].rows;
  }
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < count; ++i) {
    try {
      helpers.emplace_back(deflate_band, std::cref(picture), std::ref(bands[i]));
    } catch (const std::system_error&) {
      break;  // no thread to be had: the rest are deflated here
    }
  }
  deflate_band(picture, bands[0]);
  for (std::size_t i = helpers.size() + 1; i < count; ++i) deflate_band(picture, bands[i]);
  for (auto& t : helpers) t.join();

  // The image data is joined straight into the file: one copy of the bands.
  uLong adler = 1;
  std::size_t idat_size = 2 + 4;
  for (const Band& b : bands) {
    if (!b.ok) return std::nullopt;
    idat_size += b.deflated_size;
    adler = adler32_combine(adler, b.adler, z_off_t((row + 1) * b.rows));
  }
  if (idat_size > 0x7fffffff) return std::nullopt;

  std::string out("\x89PNG\r\n\x1a\n", 8);
  out.reserve(8 + 25 + 12 + idat_size + 12);
  std::string header;
  put_u32(header, std::uint32_t(w));
  put_u32(header, std::uint32_t(h));
  header.append({char(8), char(6), char(0), char(0), char(0)});  // 8 bits, RGBA, deflate, adaptive, no interlace
  put_chunk(out, "IHDR", header);
  put_u32(out, std::uint32_t(idat_size));
  const std::size_t idat_from = out.size();
  out.append("IDAT\x78\x01", 6);  // deflate, 32 KiB window, fastest
  for (const Band& b : bands) out.append(reinterpret_cast<const char*>(b.deflated.get()), b.deflated_size);
  put_u32(out, std::uint32_t(adler));
  const auto* crc_bytes = reinterpret_cast<const Bytef*>(out.data() + idat_from);
  put_u32(out, std::uint32_t(crc32(crc32(0, nullptr, 0), crc_bytes, uInt(out.size() - idat_from))));
  put_chunk(out, "IEND", {});
  return out;
}

void flip_rows_opaque(RgbaPicture& picture) {
  const std::size_t row = std::size_t(picture.width) * 4, h = picture.height;
  if (row == 0 || picture.pixels.size() != row * h) return;
  std::vector<std::uint8_t> spare(row);
  auto opaque = [](std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 3; i < n; i += 4) p[i] = 255;
  };
  for (std::size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = picture.pixels.data() + top * row;
    std::uint8_t* b = picture.pixels.data() + bottom * row;
    std::memcpy(spare.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, spare.data(), row);
    opaque(a, row);
    opaque(b, row);
  }
  if (h % 2 == 1) opaque(picture.pixels.data() + (h / 2) * row, row);
}

std::optional<RgbaPicture> decode_png_rgba(std::span<const std::uint8_t> bytes) {
  // stb_image is picky only about the signature; insist on PNG so a JPEG or
  // BMP never passes as one.
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return std::nullopt;
  if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  // Four channels asked for: palettes expand, a transparency chunk becomes
  // alpha, grey becomes (g, g, g), 16-bit samples are cut to 8 bits.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
  if (!data) return std::nullopt;
  RgbaPicture picture;
  if (w <= 0 || h <= 0) {
    stbi_image_free(data);
    return std::nullopt;
  }
  picture.width = std::uint32_t(w);
  picture.height = std::uint32_t(h);
  picture.pixels.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(data);
  return picture;
}

ColorImage fit_max_texture_side(ColorImage image, std::uint32_t max_side) {
  const std::uint64_t m = max_side == 0 ? 1 : max_side;
  const std::uint64_t W = image.width, H = image.height;
  if (W <= m && H <= m) return image;
  const double f = double(m) / double(std::max(W, H));
  auto side = [&](std::uint64_t v) {
    double r = std::round(double(v) * f);  // halves away from zero
    std::uint64_t s = r < 1.0 ? 0 : std::uint64_t(r);
    if (s == 0) s = 1;
    if (s > m) s = m;
    return s;
  };
  const std::uint64_t w = side(W), h = side(H);
  if (w == W && h == H) return image;

  ColorImage out;
  out.width = std::uint32_t(w);
  out.height = std::uint32_t(h);
  out.source_width = float(w);
  out.source_height = float(h);
  out.pixels.resize(w * h);
  auto span_of = [](std::uint64_t big, std::uint64_t small, std::uint64_t i) {
    std::uint64_t a = big * i / small;
    std::uint64_t b = std::min(big, std::max(big * (i + 1) / small, a + 1));
    return std::pair{a, b};
  };
  for (std::uint64_t r = 0; r < h; ++r) {
    auto [y0, y1] = span_of(H, h, r);
    for (std::uint64_t c = 0; c < w; ++c) {
      auto [x0, x1] = span_of(W, w, c);
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (std::uint64_t y = y0; y < y1; ++y) {
        const Color32* row = &image.pixels[y * W];
        for (std::uint64_t x = x0; x < x1; ++x) {
          sum[0] += row[x].r;
          sum[1] += row[x].g;
          sum[2] += row[x].b;
          sum[3] += row[x].a;
        }
      }
      const std::uint64_t n = (y1 - y0) * (x1 - x0);
      auto avg = [&](int k) { return std::uint8_t((sum[k] + n / 2) / n); };
      out.pixels[r * w + c] = {avg(0), avg(1), avg(2), avg(3)};
    }
  }
  return out;
}

bool mask_edge_near(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                    std::int64_t x, std::int64_t y) {
  static constexpr int kCells[12][2] = {{-1, 0}, {1, 0},  {0, -1},  {0, 1},  {-2, 0}, {2, 0},
                                        {0, -2}, {0, 2},  {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& d : kCells) {
    std::int64_t cx = x + d[0], cy = y + d[1];
    if (cx < 0 || cy < 0 || cx >= std::int64_t(width) || cy >= std::int64_t(height)) continue;
    std::size_t i = std::size_t(cy) * width + std::size_t(cx);
    if (i < mask.size() && mask[i] >= 128) return true;
  }
  return false;
}

}  // namespace brusk::look
