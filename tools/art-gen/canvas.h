/*
 * Keeps pictures as straight (non-premultiplied) RGBA floats in a row-major Canvas: generators
 * fill it through each or paint into it with over, which blends a colour at a given coverage, and
 * then hand it to write_png or write_tga, which convert it through rgba to 8-bit bytes.
 * encode_clip works without a canvas: it calls a per-pixel function for every frame and streams
 * RGB24 bytes into an ffmpeg process over a pipe, optionally with the alpha as a grey matte under
 * the picture. rgb, mix, smooth and noise are the shared colour and shaping helpers.
 */
#pragma once
// What every art generator shares: a float RGBA canvas with painting over,
// a few shaping helpers, PNG and TGA writers, and clips encoded by piping raw
// frames into the ffmpeg program. Each generator program includes this.
#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace brusk::artgen {

namespace fs = std::filesystem;

struct Px {
  // Values outside 0..1 are allowed while painting; rgba clamps them on output.
  float r = 0, g = 0, b = 0, a = 0;  // straight, 0..1
};

struct Canvas {
  int w, h;
  std::vector<Px> px;
  // Starts with w·h all-zero pixels, transparent black, in row-major order.
  Canvas(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * h_) {}
  // Has no bounds check of its own; over checks before calling it.
  Px& at(int x, int y) { return px[std::size_t(y) * w + x]; }
  // Paints `c` over the pixel with coverage k (0..1).
  void over(int x, int y, Px c, float k = 1) {
    // Off-canvas pixels and zero coverage are ignored, so shapes may run past the edges.
    if (x < 0 || y < 0 || x >= w || y >= h || k <= 0) return;
    Px& d = at(x, y);
    // Example: painting an opaque colour at coverage 0.5 over an opaque pixel gives a = 0.5, out_a
    // = 1 and a colour halfway between the two.
    const float a = std::clamp(c.a * k, 0.0f, 1.0f);
    const float out_a = a + d.a * (1 - a);
    // With both the paint and the pixel transparent there is nothing to divide by, so the pixel
    // keeps its values.
    if (out_a <= 0) return;
    // Weights are the painted alpha and the share of the old alpha it leaves showing; dividing by
    // the new alpha keeps the colour straight.
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out_a;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out_a;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out_a;
    d.a = out_a;
  }
  // Rows top to bottom, pixels left to right; the callback gets a reference it may overwrite.
  void each(const std::function<void(int, int, Px&)>& f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f(x, y, at(x, y));
  }
  std::vector<std::uint8_t> rgba() const {
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i) {
      // Clamps to 0..1 and rounds to nearest, so 0.5 becomes 128.
      out[4 * i] = std::uint8_t(std::lround(std::clamp(px[i].r, 0.f, 1.f) * 255));
      out[4 * i + 1] = std::uint8_t(std::lround(std::clamp(px[i].g, 0.f, 1.f) * 255));
      out[4 * i + 2] = std::uint8_t(std::lround(std::clamp(px[i].b, 0.f, 1.f) * 255));
      out[4 * i + 3] = std::uint8_t(std::lround(std::clamp(px[i].a, 0.f, 1.f) * 255));
    }
    return out;
  }
};

// Takes 0..255 channels; alpha defaults to opaque.
inline Px rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
inline Px mix(Px a, Px b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t}; }
// Smoothstep: 0 below e0, 1 above e1 and an S curve between; e0 must differ from e1.
inline float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}
// A small deterministic hash noise in 0..1.
inline float noise(int x, int y, int seed = 0) {
  // Mixes the coordinates and the seed with large odd multipliers in wrapping 32-bit arithmetic;
  // the same inputs always give the same value.
  std::uint32_t n = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
  n = (n ^ (n >> 13)) * 1274126177u;
  // The low 16 bits over 65535, so both 0 and 1 can come out.
  return float((n ^ (n >> 16)) & 0xFFFF) / 65535.f;
}

inline void write_png(const fs::path& path, const Canvas& c, bool alpha = true) {
  auto bytes = c.rgba();
  // Keeps three of every four bytes, dropping the alpha, to write a three-channel file.
  if (!alpha) {
    std::vector<std::uint8_t> rgb_bytes;
    rgb_bytes.reserve(std::size_t(c.w) * c.h * 3);
    for (std::size_t i = 0; i < bytes.size(); i += 4) rgb_bytes.insert(rgb_bytes.end(), {bytes[i], bytes[i + 1], bytes[i + 2]});
    // The row stride is the width times the bytes per pixel.
    stbi_write_png(path.c_str(), c.w, c.h, 3, rgb_bytes.data(), c.w * 3);
  } else {
    stbi_write_png(path.c_str(), c.w, c.h, 4, bytes.data(), c.w * 4);
  }
  fmt::print("{} ({} x {})\n", path.string(), c.w, c.h);
}

// 32-bit uncompressed TGA, top-down or bottom-up, optionally with the
// 26-byte version-2 footer.
inline void write_tga(const fs::path& path, const Canvas& c, bool top_down, bool footer) {
  // The 18-byte header: byte 2 set to 2 marks uncompressed true-colour, bytes 12..15 hold the
  // width and height little-endian, byte 16 the 32 bits per pixel.
  std::vector<std::uint8_t> out(18, 0);
  out[2] = 2;
  out[12] = std::uint8_t(c.w & 0xFF), out[13] = std::uint8_t(c.w >> 8);
  out[14] = std::uint8_t(c.h & 0xFF), out[15] = std::uint8_t(c.h >> 8);
  out[16] = 32;
  // The low bits give 8 alpha bits; 0x20 marks rows as starting at the top.
  out[17] = std::uint8_t(8 | (top_down ? 0x20 : 0));
  auto px = c.rgba();
  for (int row = 0; row < c.h; ++row) {
    // A bottom-up file stores the last row first.
    const int y = top_down ? row : c.h - 1 - row;
    for (int x = 0; x < c.w; ++x) {
      const std::uint8_t* p = &px[(std::size_t(y) * c.w + x) * 4];
      // TGA stores each pixel as B, G, R, A.
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  if (footer) {
    // The footer: a 4-byte extension offset and a 4-byte developer offset, both zero, then the
    // 18-byte signature including its terminating NUL, 26 bytes in all.
    for (int i = 0; i < 8; ++i) out.push_back(0);
    const char sig[] = "TRUEVISION-XFILE.";
    out.insert(out.end(), sig, sig + 18);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  fmt::print("{} ({} x {}, {} bytes)\n", path.string(), c.w, c.h, out.size());
}

inline bool encode_clip(const fs::path& out, int w, int h, float seconds, const std::function<Px(float, float, float)>& frame,
                 bool stacked_alpha = false, int fps = 30) {
  // With stacked alpha each frame is twice as tall: the picture above, its alpha as grey below.
  const int oh = stacked_alpha ? 2 * h : h;
  std::string cmd = fmt::format(
      "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s {}x{} -r {} -i - -c:v libx264 -preset veryslow "
      "-x264-params ref=1:bframes=0 -crf 30 -pix_fmt yuv420p -movflags +faststart -an '{}'",
      w, oh, fps, out.string());
  // popen and pclose are POSIX; ffmpeg must be on the PATH, and the output path is placed in
  // single quotes in the command.
  FILE* pipe = popen(cmd.c_str(), "w");
  if (!pipe) return false;
  // Frames are seconds × fps rounded, so 2 seconds at 30 fps give 60 frames; frame i is at time i
  // / fps.
  const int frames = int(std::lround(seconds * fps));
  std::vector<std::uint8_t> buf(std::size_t(w) * oh * 3);
  for (int i = 0; i < frames; ++i) {
    const float t = float(i) / fps;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The frame function gets pixel-centre coordinates in 0..1 and the time in seconds.
        Px p = frame((x + 0.5f) / w, (y + 0.5f) / h, t);
        std::uint8_t* o = &buf[(std::size_t(y) * w + x) * 3];
        // Channels are clamped and then truncated to bytes, not rounded as in rgba.
        o[0] = std::uint8_t(std::clamp(p.r, 0.f, 1.f) * 255), o[1] = std::uint8_t(std::clamp(p.g, 0.f, 1.f) * 255);
        o[2] = std::uint8_t(std::clamp(p.b, 0.f, 1.f) * 255);
        if (stacked_alpha) {
          std::uint8_t* m = &buf[(std::size_t(y + h) * w + x) * 3];
          m[0] = m[1] = m[2] = std::uint8_t(std::clamp(p.a, 0.f, 1.f) * 255);
        }
      }
    // One whole frame per write.
    fwrite(buf.data(), 1, buf.size(), pipe);
  }
  // pclose waits for ffmpeg to finish; only exit status 0 counts as success.
  const int rc = pclose(pipe);
  fmt::print("{} ({} x {}, {} frames, exit {})\n", out.string(), w, oh, frames, rc);
  return rc == 0;
}

}  // namespace brusk::artgen
