/*
 * Decodes a TGA file's bytes into an RGBA picture with its top row first. The 18-byte header is
 * checked first. The pixels are then gathered into one stored array, copied as they stand or
 * expanded from runs. Each pixel is then put in place by the descriptor's origin bits and turned
 * into red, green, blue and alpha.
 */
#include "look/tga.h"

#include <vector>

namespace brusk::look {

std::optional<RgbaPicture> decode_tga_rgba(std::span<const std::uint8_t> d) {
  if (d.size() < 18) return std::nullopt;
  const std::size_t id_length = d[0];
  const std::uint8_t map_type = d[1], type = d[2];
  const std::uint32_t width = d[12] | (std::uint32_t(d[13]) << 8);
  const std::uint32_t height = d[14] | (std::uint32_t(d[15]) << 8);
  const std::uint8_t depth = d[16], descriptor = d[17];
  if (map_type != 0) return std::nullopt;
  if (type != 2 && type != 3 && type != 10 && type != 11) return std::nullopt;
  // Sides of at most 2048 keep the stored pixels within 2048 × 2048 × 4 bytes, 16 MiB.
  if (width < 1 || width > 2048 || height < 1 || height > 2048) return std::nullopt;
  if (depth != 8 && depth != 24 && depth != 32) return std::nullopt;
  if ((depth == 24 || depth == 32) && !(type == 2 || type == 10)) return std::nullopt;

  const std::size_t n = depth / 8;
  const std::size_t count = std::size_t(width) * height;
  const std::size_t start = 18 + id_length;
  std::vector<std::uint8_t> stored;
  if (type == 2 || type == 3) {
    if (start > d.size() || d.size() - start < n * count) return std::nullopt;
    stored.assign(d.begin() + start, d.begin() + start + n * count);
  } else {
    stored.reserve(n * count);
    std::size_t at = start, have = 0;
    while (have < count) {
      if (at >= d.size()) return std::nullopt;
      const std::uint8_t header = d[at++];
      // The low seven bits plus one give 1 to 128 pixels. With the high bit set, one pixel follows
      // and is repeated; otherwise that many pixels follow. For example, 0x83 gives four copies of
      // the next pixel.
      const std::size_t run = (header & 0x7F) + 1;
      // A run that reaches past the picture's last pixel is refused rather than cut short.
      if (run > count - have) return std::nullopt;
      if (header & 0x80) {
        if (d.size() - at < n) return std::nullopt;
        for (std::size_t k = 0; k < run; ++k) stored.insert(stored.end(), d.begin() + at, d.begin() + at + n);
        at += n;
      } else {
        if (d.size() - at < n * run) return std::nullopt;
        stored.insert(stored.end(), d.begin() + at, d.begin() + at + n * run);
        at += n * run;
      }
      have += run;
    }
  }

  RgbaPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(4 * count);
  const bool right_to_left = descriptor & 0x10;
  const bool top_down = descriptor & 0x20;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Without bit 0x20 the rows are stored bottom first, so output row 0 reads stored row height −
    // 1.
    const std::uint32_t sy = top_down ? y : height - 1 - y;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t sx = right_to_left ? width - 1 - x : x;
      const std::uint8_t* s = &stored[(std::size_t(sy) * width + sx) * n];
      std::uint8_t* o = &picture.pixels[(std::size_t(y) * width + x) * 4];
      if (n == 1) {
        o[0] = o[1] = o[2] = s[0];
        o[3] = 255;
      } else {
        // Stored pixels are in blue, green, red order, with alpha last when there are four bytes.
        o[0] = s[2];
        o[1] = s[1];
        o[2] = s[0];
        o[3] = n == 4 ? s[3] : 255;
      }
    }
  }
  return picture;
}

}  // namespace brusk::look
