// art-gen-minigames: draws the Mini-games page's art from code: the seven
// kalum backdrops, the games' bronze plate, frame strip and target, the
// Runner's four props and sixteen coin frames, nine runner strips with their
// descriptions (sizes and digests worked out here), and the still warrior.
//
//   art-gen-minigames <assets/minigames folder>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "tools/art-gen/canvas.h"

namespace {

using namespace brusk::artgen;
constexpr float kPi = std::numbers::pi_v<float>;

// ---------------------------------------------------------------- shapes by distance

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Coverage of a shape from its signed distance (negative inside), 1-pixel soft edge.
float cover(float d) { return clamp01(0.5f - d); }

// Negative inside a circle of radius r; the centre itself gives -r.
float sd_circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Distance to the segment from a to b, found by projecting onto it and clamping h to 0..1, minus
// the radius. The 1e-6 floor keeps a zero-length segment from dividing by zero, turning it into a
// circle at a.
float sd_capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float h = clamp01((px * dx + py * dy) / std::max(dx * dx + dy * dy, 1e-6f));
  return std::hypot(px - dx * h, py - dy * h) - r;
}

// Box of half-size hw by hh with corners rounded by round: the box is shrunk by round, measured as
// outside plus inside parts, then grown back. At the centre of the spike bar (hw 150, hh 14, round
// 4) this gives max(-146, -10) - 4 = -14.
float sd_box(float x, float y, float cx, float cy, float hw, float hh, float round = 0) {
  const float qx = std::abs(x - cx) - hw + round, qy = std::abs(y - cy) - hh + round;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - round;
}

// Signed distance to a convex polygon given clockwise or not (by edges).
float sd_polygon(float x, float y, const std::vector<std::array<float, 2>>& v) {
  // d is the distance to the nearest edge. s flips for each edge that a horizontal ray from the
  // point crosses (the c1/c2/c3 test), ending at -1 for points inside. j starts at the last vertex
  // so the closing edge is included.
  float d = 1e9f, s = 1;
  const std::size_t n = v.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const float ex = v[j][0] - v[i][0], ey = v[j][1] - v[i][1];
    const float wx = x - v[i][0], wy = y - v[i][1];
    const float h = clamp01((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-6f));
    d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
    const bool c1 = y >= v[i][1], c2 = y < v[j][1], c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * d;
}

// Smooth value noise that repeats every `period` cells (0: no repeat).
float value_noise(float x, float y, int seed, int period = 0) {
  // Bilinear blend of lattice values with the weight 3f² - 2f³. With a period, lattice indices
  // wrap through a double modulo that also maps negatives into range, so ix = -1 with period 8
  // becomes 7.
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  auto at = [&](int ix, int iy) {
    if (period > 0) ix = ((ix % period) + period) % period, iy = ((iy % period) + period) % period;
    return noise(ix, iy, seed);
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// Sums octaves at doubling frequency and halving weight (0.5, 0.25, ...), each with a seed 17
// apart. The period doubles along with the frequency (8, 16, 32, 64 for four octaves), so every
// octave repeats over the same span.
float fractal(float x, float y, int seed, int octaves = 4, int period = 0) {
  float sum = 0, amp = 0.5f, f = 1;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * value_noise(x * f, y * f, seed + o * 17, period ? period * int(f) : 0);
    amp *= 0.5f;
    f *= 2;
  }
  return sum;
}

// ---------------------------------------------------------------- bytes out

std::string png_bytes(const Canvas& c, bool alpha) {
  // Without alpha, the buffer is repacked by keeping three of every four bytes, and the row stride
  // becomes width times 3. The callback appends each chunk stb produces, so the string holds the
  // whole PNG file on return.
  auto rgba = c.rgba();
  std::vector<std::uint8_t> data;
  int channels = 4;
  if (alpha) {
    data = std::move(rgba);
  } else {
    channels = 3;
    for (std::size_t i = 0; i < rgba.size(); i += 4) data.insert(data.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  }
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* d, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(d), std::size_t(n)); },
      &out, c.w, c.h, channels, data.data(), c.w * channels);
  return out;
}

// Creates any missing parent folders, writes the bytes and prints the path with its byte count.
void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  fmt::print("{} ({} bytes)\n", path.string(), bytes.size());
}

// FNV-1a over every byte with the standard 64-bit offset basis and prime, printed as 16 lowercase
// hex digits with leading zeros.
std::string fnv1a64(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return fmt::format("{:016x}", h);
}

// ---------------------------------------------------------------- kalum backdrops

struct KalumLook {
  const char* key;
  Px sky_top, sky_low, far, near, ground, glow;
  int seed;
  int feature;  // 0 hills, 1 ash, 2 forest, 3 water, 4 cairns, 5 sea, 6 embers
};

// Layers, back to front: sky gradient, glow around (sun_x, sun_y), clouds in the upper half, three
// per-column ridge lines, then mirrored water or near ground, haze and vignette, then the feature
// pass. sun_x moves 30 pixels per step of seed % 7, so seed 3 puts it near 1126.6.
Canvas kalum(const KalumLook& k) {
  constexpr int W = 1672, H = 941;
  Canvas c(W, H);
  const float sun_x = 0.62f * W + float(k.seed % 7) * 30, sun_y = 0.34f * H;
  std::vector<float> ridge_far(W), ridge_mid(W), ridge_near(W);
  for (int x = 0; x < W; ++x) {
    const float fx = float(x) / W;
    ridge_far[std::size_t(x)] = H * (0.42f + 0.16f * fractal(fx * 4, 0.5f, k.seed, 5));
    ridge_mid[std::size_t(x)] = H * (0.55f + 0.12f * fractal(fx * 6, 3.5f, k.seed + 40, 5));
    ridge_near[std::size_t(x)] = H * (0.70f + 0.08f * fractal(fx * 9, 7.5f, k.seed + 80, 4));
  }
  const bool water = k.feature == 3 || k.feature == 5;
  const float water_line = 0.66f * H;
  c.each([&](int x, int y, Px& p) {
    const float fy = float(y) / H;
    Px col = mix(k.sky_top, k.sky_low, smooth(0.0f, 0.6f, fy));
    const float glow = std::exp(-std::hypot(x - sun_x, (y - sun_y) * 1.4f) / 260.0f);
    col = mix(col, k.glow, 0.55f * glow);
    const float cloud = fractal(float(x) / 260.0f, float(y) / 90.0f, k.seed + 5, 4);
    if (fy < 0.5f) col = mix(col, mix(k.glow, k.sky_low, 0.5f), 0.18f * smooth(0.5f, 0.75f, cloud) * (1 - fy * 2));
    const std::size_t ix = std::size_t(x);
    if (float(y) > ridge_far[ix]) col = mix(col, k.far, 0.85f * cover(ridge_far[ix] - float(y)));
    // Below the middle ridge the colour is replaced outright by a flat blend of far and near, so
    // no sky or far-ridge shading shows there.
    if (float(y) > ridge_mid[ix]) col = mix(k.far, k.near, 0.55f);
    if (water && float(y) > water_line) {
      // Water: the sky mirrored, darker, with soft ripples.
      const float ry = 2 * water_line - float(y);
      Px sky = mix(k.sky_top, k.sky_low, smooth(0.0f, 0.6f, ry / H));
      sky = mix(sky, k.glow, 0.45f * std::exp(-std::hypot(x - sun_x, (ry - sun_y) * 1.4f) / 260.0f));
      const float ripple = 0.5f + 0.5f * std::sin(float(y) * 0.55f + 6 * value_noise(float(x) / 60.0f, float(y) / 8.0f, k.seed));
      col = mix(mix(sky, k.ground, 0.55f), k.near, 0.15f * ripple);
    } else if (float(y) > ridge_near[ix]) {
      // Near ground shades from the near colour at the ridge down to the ground colour at the
      // bottom edge.
      col = mix(k.near, k.ground, smooth(ridge_near[ix], float(H), float(y)));
    }
    // A light haze low down, and a soft vignette.
    col = mix(col, k.sky_low, 0.12f * smooth(0.45f, 0.75f, fy) * (1 - smooth(0.75f, 1.0f, fy)));
    const float vx = float(x) / W - 0.5f, vy = fy - 0.5f;
    // The vignette darkens by up to 35% away from the centre, and the 1.2 factor on y makes it set
    // in sooner vertically.
    const float v = 1 - 0.35f * smooth(0.2f, 0.75f, std::hypot(vx, vy * 1.2f));
    p = {col.r * v, col.g * v, col.b * v, 1};
  });
  // Features painted over the ground.
  auto blob = [&](float cx, float cy, float r, Px colour, float softness) {
    // Composites a disc whose edge fades over softness pixels, scanning only its bounding box plus
    // 4 pixels, clipped to the picture.
    for (int y = std::max(0, int(cy - r - 4)); y < std::min(H, int(cy + r + 4)); ++y)
      for (int x = std::max(0, int(cx - r - 4)); x < std::min(W, int(cx + r + 4)); ++x)
        c.over(x, y, colour, clamp01((r - std::hypot(x - cx, y - cy)) / softness));
  };
  // xorshift32 with the seed spread by 2654435761; each rnd call returns the low 24 bits over
  // 2^24, in [0, 1). All features draw from this one stream in order, so changing any count or
  // call order moves every later shape.
  std::uint32_t rng = std::uint32_t(k.seed) * 2654435761u + 1;
  auto rnd = [&] {
    rng ^= rng << 13, rng ^= rng >> 17, rng ^= rng << 5;
    return float(rng & 0xFFFFFF) / float(0x1000000);
  };
  switch (k.feature) {
    case 2:  // forest: dark pines along the near ridge
      for (int i = 0; i < 70; ++i) {
        // Each pine stands 20 to 110 pixels below the near ridge at its column and is 90 to 220
        // tall, a third as wide, drawn as a triangle by signed distance. The clamp keeps the ridge
        // index within 0..W-1.
        const float x = rnd() * W, base = ridge_near[std::size_t(std::clamp(int(x), 0, W - 1))] + 20 + rnd() * 90;
        const float h = 90 + rnd() * 130, w = h * 0.33f;
        std::vector<std::array<float, 2>> tri{{x, base - h}, {x + w / 2, base}, {x - w / 2, base}};
        for (int y = int(base - h); y < int(base) + 2 && y < H; ++y)
          for (int xx = int(x - w / 2) - 1; xx <= int(x + w / 2) + 1; ++xx)
            if (xx >= 0 && xx < W && y >= 0) c.over(xx, y, mix(k.near, rgb(6, 10, 6), 0.6f), cover(sd_polygon(float(xx), float(y), tri)));
      }
      break;
    case 4:  // cairns: stacked stones
      for (int i = 0; i < 9; ++i) {
        // Nine cairns of four stones each. Every stone has 0.78 the radius of the one below and
        // sits 1.2 radii higher with a small sideways jitter, so a 30-pixel base is followed by
        // radii 23.4, 18.25 and about 14.2.
        const float x = 100 + rnd() * (W - 200), base = 0.78f * H + rnd() * 0.16f * H;
        float y = base, r = 26 + rnd() * 14;
        for (int s = 0; s < 4; ++s) {
          blob(x + (rnd() - 0.5f) * 8, y - r * 0.7f, r, mix(rgb(90, 88, 80), rgb(40, 38, 34), rnd() * 0.6f), 2);
          y -= r * 1.2f;
          r *= 0.78f;
        }
      }
      break;
    case 6:  // embers rising from the hollow
      for (int i = 0; i < 260; ++i) blob(rnd() * W, 0.35f * H + rnd() * 0.6f * H, 1.5f + rnd() * 3, rgb(255, 140 + int(rnd() * 80), 40, 0.8f), 2);
      break;
    case 1:  // ash in the air
      for (int i = 0; i < 400; ++i) blob(rnd() * W, rnd() * H, 1 + rnd() * 2.5f, rgb(200, 196, 188, 0.35f), 1.5f);
      break;
    case 5:  // a hook-shaped spit of rock into the sea
      // Forty overlapping discs at t = 0..1 form the spit. It runs from 0.15 W to 0.6 W, rises up
      // to 60 pixels mid-way through the sine term and sinks by t² * 80 toward its tip, while the
      // radius narrows from 60 to 30.
      for (int i = 0; i < 40; ++i) {
        const float t = float(i) / 39;
        blob(0.15f * W + t * 0.45f * W, water_line + 40 - std::sin(t * kPi) * 60 + t * t * 80, 60 - t * 30, mix(k.near, rgb(20, 18, 16), 0.4f), 3);
      }
      break;
    default: break;
  }
  return c;
}

// ---------------------------------------------------------------- game pictures

const Px kGoldLight = rgb(255, 222, 130), kGold = rgb(214, 164, 64), kGoldDark = rgb(110, 74, 26);

Canvas bronze_plate() {
  Canvas c(256, 128);
  c.each([](int x, int y, Px& p) {
    // Period 8 cells over 256 and 4 over 128: the plate tiles without seams.
    const float n = fractal(float(x) / 32.0f, float(y) / 32.0f, 11, 4, 8);
    // Horizontal streaks from a sine of the row, their phase bent by the noise. v then scales one
    // fixed bronze colour ratio.
    const float streak = 0.5f + 0.5f * std::sin(float(y) * 0.049f * 2 * kPi * 2 + 3 * n);
    const float v = 0.55f + 0.35f * n + 0.1f * streak;
    p = {0.62f * v, 0.42f * v, 0.2f * v, 1};
  });
  return c;
}

// Eight 64 x 64 tiles: left, right, top and bottom edges (outer side at the
// tile's left for left and top, at its right for right and bottom), then the
// top-left, top-right, bottom-left and bottom-right corners.
Canvas frame_strip() {
  Canvas c(512, 64);
  // Band profile from the outer side: a 3-pixel dark edge, an 8-pixel gold bevel brightest at 7, a
  // dark gap from 11 to 13, a 4-pixel gold-to-dark step and a 2-pixel soft shadow. From 19 pixels
  // in it is transparent.
  auto band = [](float d) -> Px {  // d: distance from the outer side in pixels
    if (d < 3) return rgb(30, 20, 8, 0.95f);
    if (d < 11) return mix(kGoldDark, kGoldLight, 1 - std::abs(d - 7) / 4);
    if (d < 13) return rgb(40, 26, 10, 0.9f);
    if (d < 17) return mix(kGold, kGoldDark, (d - 13) / 4);
    if (d < 19) return rgb(20, 14, 6, 0.7f);
    return {0, 0, 0, 0};
  };
  for (int tile = 0; tile < 8; ++tile)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float d = 0;
        switch (tile) {
          case 0: case 2: d = float(x); break;
          case 1: case 3: d = float(63 - x); break;
          // Corner tiles take the smaller of the two outer-side distances, so the band turns a
          // square corner; in tile 4, pixel (5, 30) has d = 5 and lies on the bevel.
          case 4: d = float(std::min(x, y)); break;
          case 5: d = float(std::min(63 - x, y)); break;
          case 6: d = float(std::min(x, 63 - y)); break;
          default: d = float(std::min(63 - x, 63 - y)); break;
        }
        Px p = band(d);
        if (tile >= 4) {  // a rivet in each corner
          // Each corner's rivet sits 7 pixels in from both outer sides: (7, 7) in tile 4, (56, 56)
          // in tile 7. It is a radius-5 disc shaded light at its top to dark at its bottom.
          const float cx = tile == 4 || tile == 6 ? 7 : 56, cy = tile == 4 || tile == 5 ? 7 : 56;
          const float k = cover(sd_circle(float(x), float(y), cx, cy, 5));
          if (k > 0) p = mix(p, mix(kGoldLight, kGoldDark, clamp01((float(y) - cy + 5) / 10)), k);
        }
        c.at(tile * 64 + x, y) = p;
      }
  return c;
}

Canvas target_picture() {
  Canvas c(256, 256);
  c.each([](int x, int y, Px& p) {
    // From the outside in: dark rim to radius 124, red field to 116 (darkening down the picture),
    // dark teal inside 76. Gold rings cover radii 111 to 121 and 72 to 80, and cover(r - 124)
    // softens the outer edge.
    const float r = std::hypot(x - 127.5f, y - 127.5f);
    Px col{0, 0, 0, 0};
    if (r < 124) col = rgb(28, 12, 10);
    if (r < 116) col = mix(rgb(200, 40, 32), rgb(120, 20, 16), clamp01((float(y) - 20) / 200));
    if (r < 76) col = rgb(12, 40, 42);
    if (std::abs(r - 116) < 5 || std::abs(r - 76) < 4) col = kGold;
    p = {col.r, col.g, col.b, col.a * cover(r - 124)};
  });
  return c;
}

// ---------------------------------------------------------------- props and coins

Canvas prop(int kind) {
  // Each kind is one signed distance d and one colour rule, turned into coverage at the end, so
  // every prop gets the same one-pixel soft outline; shapes are joined with min.
  Canvas c(384, 384);
  c.each([&](int x, int y, Px& p) {
    const float fx = float(x), fy = float(y);
    float d = 1e9f;
    Px col;
    switch (kind) {
      case 0: {  // spikes: five iron teeth on a bar
        // The bar is 300 x 28 centred on row 330, and the teeth are centred from 72 to 312, 60
        // apart. Their bases at row 320 reach into the bar, so the union is solid.
        d = sd_box(fx, fy, 192, 330, 150, 14, 4);
        for (int i = 0; i < 5; ++i) {
          const float cx = 72 + 60.0f * float(i);
          d = std::min(d, sd_polygon(fx, fy, {{cx - 22, 320}, {cx, 200}, {cx + 22, 320}}));
        }
        col = mix(rgb(150, 156, 166), rgb(60, 62, 70), clamp01((fy - 200) / 150));
        break;
      }
      case 1: {  // barrel
        // The half-width swells by up to 12%: bulge is 1.12 at row 240 and 1 at rows 130 and 350,
        // the top and bottom of the 220-pixel-tall box.
        const float bulge = 1 + 0.12f * std::cos((fy - 240) / 110 * kPi / 2);
        d = sd_box(fx, fy, 192, 240, 96 * bulge, 110, 10);
        const bool hoop = std::abs(fy - 170) < 8 || std::abs(fy - 310) < 8;
        const float stave = 0.85f + 0.15f * std::sin(fx * 0.2f);
        col = hoop ? rgb(70, 70, 76) : rgb(int(130 * stave), int(82 * stave), int(40 * stave));
        break;
      }
      case 2: {  // log
        d = std::min(sd_capsule(fx, fy, 70, 300, 314, 300, 44), 1e9f);
        // Inside the radius-40 circle at the right end, the wood shows rings by distance from that
        // end's centre; elsewhere the bark follows a slanting sine.
        const float end = sd_circle(fx, fy, 314, 300, 40);
        col = end < 0 ? mix(rgb(200, 160, 100), rgb(150, 110, 60), 0.5f + 0.5f * std::sin(std::hypot(fx - 314, fy - 300) * 0.6f))
                      : mix(rgb(110, 72, 36), rgb(70, 44, 20), 0.5f + 0.5f * std::sin(fy * 0.5f + fx * 0.05f));
        break;
      }
      default: {  // rock
        // The rock's radius varies with angle by two sine terms (120 plus or minus up to 28), and
        // y is scaled by 1.5 to flatten it. The max with fy - 340 slices off everything below row
        // 340 as a flat base.
        const float a = std::atan2(fy - 290, fx - 192);
        const float r = 120 + 18 * std::sin(a * 3 + 1) + 10 * std::sin(a * 7);
        d = std::hypot(fx - 192, (fy - 290) * 1.5f) - r;
        if (fy > 340) d = std::max(d, fy - 340);
        col = mix(rgb(130, 126, 118), rgb(60, 58, 54), clamp01((fy - 200) / 140 + 0.2f * fractal(fx / 40, fy / 40, 9, 3)));
        break;
      }
    }
    p = {col.r, col.g, col.b, cover(d)};
  });
  return c;
}

Canvas coin(int frame) {
  Canvas c(384, 384);
  // turn = cos(2π frame / 16): frame 0 faces head-on and frame 4 is edge-on, while frames 5 to 11
  // are negative and show the darkened back without the mark. sx stays at least 0.08 so the x
  // division stays bounded, and multiplying by sx brings the distance back near screen pixels for
  // a steady soft edge.
  const float turn = std::cos(2 * kPi * float(frame) / 16);
  const float sx = std::max(std::abs(turn), 0.08f);
  c.each([&](int x, int y, Px& p) {
    const float lx = (float(x) - 192) / sx, ly = float(y) - 192;
    const float r = std::hypot(lx, ly);
    const float d = (r - 120) * sx;
    Px col = r > 100 ? kGoldDark : mix(kGoldLight, kGold, clamp01((ly + 100) / 200));
    if (r < 60 && std::abs(lx) < 14 && turn > 0) col = kGoldDark;  // a mark on the face
    if (turn <= 0) col = mix(col, kGoldDark, 0.3f);
    p = {col.r, col.g, col.b, cover(d)};
  });
  return c;
}

// ---------------------------------------------------------------- runners

struct RunnerLook {
  const char* name;
  Px body, trim, skin, weapon;
  int weapon_kind;  // 0 sword, 1 bow, 2 daggers, 3 staff (light), 4 staff (orb)
};

// One pose: joint angles of a small figure, drawn by distance into a frame.
struct Pose {
  float lean = 0;       // body tilt, radians (positive forward)
  float hip_a = 0, knee_a = 0, hip_b = 0, knee_b = 0;
  float shoulder_a = 0, elbow_a = 0, shoulder_b = 0, elbow_b = 0;
  float lift = 0;       // body raised, pixels
  float lie = 0;        // 0 standing .. 1 lying (knockdown)
};

Pose run_pose(float phase) {
  // Legs swing in opposite phase by ±0.7 rad and arms counter to them by ±0.8. Each knee bends up
  // to 1.1 on its own half of the cycle, and lift peaks twice per cycle; at phase 0, knee_a is
  // 0.2, knee_b 1.1 and lift 6.
  const float s = std::sin(2 * kPi * phase), c = std::cos(2 * kPi * phase);
  Pose p;
  p.lean = 0.18f;
  p.hip_a = 0.7f * s, p.hip_b = -0.7f * s;
  p.knee_a = 0.9f * std::max(0.0f, -c) + 0.2f, p.knee_b = 0.9f * std::max(0.0f, c) + 0.2f;
  p.shoulder_a = -0.8f * s, p.shoulder_b = 0.8f * s;
  p.elbow_a = 1.3f, p.elbow_b = 1.3f;
  p.lift = 6 * std::abs(c);
  return p;
}

// Draws one size-pixel frame whose left edge is at ox. Geometry is designed in a 192-unit body
// space with y up from the feet and scaled by S. limb() builds joints from hip and neck, place()
// maps them to frame pixels, and segments are composited in the order pushed, later over earlier.
void draw_figure(Canvas& c, int ox, const RunnerLook& look, const Pose& pose, int size) {
  const float S = float(size) / 192;  // designed at 192
  const float ground = 182 * S;
  // The figure falls backwards about its feet, which slide forward so the
  // lying body stays inside the frame.
  const float fall = -pose.lie * kPi / 2 * 0.95f;
  // The pivot slides from x = 96 to 166 design units as lie goes from 0 to 1, while the fall angle
  // reaches 0.95 of a quarter turn.
  const float px = (96 + 70 * pose.lie) * S, py = ground;
  auto place = [&](float x, float y) {  // body-local (y up from the feet) to frame pixels
    const float ca = std::cos(fall), sa = std::sin(fall);
    const float rx = x * ca + y * sa, ry = -x * sa + y * ca;
    // The x term works out to px + rx * S; y is subtracted because frame rows grow downward.
    return std::array<float, 2>{px - rx * S * -1, py - ry * S};
  };
  const float hip_y = 78 + pose.lift;
  const float lean = pose.lean;
  auto body_point = [&](float up) { return std::array<float, 2>{std::sin(lean) * up, hip_y + std::cos(lean) * up}; };
  const auto hip = std::array<float, 2>{0, hip_y};
  const auto neck = body_point(52);
  const auto head = body_point(70);
  auto limb = [&](std::array<float, 2> from, float a1, float a2, float l1, float l2) {
    // Angle 0 hangs a limb straight down, positive angles swing it toward +x, and the second
    // segment's angle adds to the first.
    const std::array<float, 2> mid{from[0] + std::sin(a1) * l1, from[1] - std::cos(a1) * l1};
    const std::array<float, 2> end{mid[0] + std::sin(a1 + a2) * l2, mid[1] - std::cos(a1 + a2) * l2};
    return std::array<std::array<float, 2>, 3>{from, mid, end};
  };
  const auto leg_a = limb(hip, pose.hip_a, -pose.knee_a, 40, 40);
  const auto leg_b = limb(hip, pose.hip_b, -pose.knee_b, 40, 40);
  const auto arm_a = limb(neck, pose.shoulder_a, pose.elbow_a, 30, 28);
  const auto arm_b = limb(neck, pose.shoulder_b, pose.elbow_b, 30, 28);
  struct Segment {
    std::array<float, 2> a, b;
    float r;
    Px colour;
  };
  std::vector<Segment> segs;
  auto P = [&](std::array<float, 2> v) { return place(v[0], v[1]); };
  const Px back = mix(look.body, rgb(0, 0, 0), 0.35f);
  segs.push_back({P(leg_b[0]), P(leg_b[1]), 8, back});
  segs.push_back({P(leg_b[1]), P(leg_b[2]), 7, back});
  segs.push_back({P(arm_b[0]), P(arm_b[1]), 6.5f, back});
  segs.push_back({P(arm_b[1]), P(arm_b[2]), 6, back});
  segs.push_back({P(hip), P(neck), 17, look.body});
  segs.push_back({P(body_point(20)), P(body_point(40)), 16.5f, look.trim});
  segs.push_back({P(leg_a[0]), P(leg_a[1]), 8, look.body});
  segs.push_back({P(leg_a[1]), P(leg_a[2]), 7, look.body});
  // The weapon in the front hand.
  const auto hand = arm_a[2];
  // By default the weapon points up and forward 46 design units from the hand, about (26, 38)
  // away. The bow and both staffs instead stand nearly upright, 56 above the hand and 4 forward.
  std::array<float, 2> tip{hand[0] + std::sin(kPi - 0.6f) * 46, hand[1] - std::cos(kPi - 0.6f) * 46};
  if (look.weapon_kind == 1 || look.weapon_kind >= 3) tip = {hand[0] + 4, hand[1] + 56};
  segs.push_back({P(hand), P(tip), look.weapon_kind >= 3 ? 3.0f : 3.5f, look.weapon});
  segs.push_back({P(arm_a[0]), P(arm_a[1]), 6.5f, look.body});
  segs.push_back({P(arm_a[1]), P(arm_a[2]), 6, look.skin});
  const auto headc = P(head);
  const auto orb = P(tip);
  // Per pixel: every segment, then the head, helm and orb, in that order. Each segment's inner
  // capsule, 2 design units thinner, takes its colour, while the outer ring stays near black.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      for (const Segment& s : segs) {
        const float k = cover(sd_capsule(fx, fy, s.a[0], s.a[1], s.b[0], s.b[1], s.r * S));
        if (k > 0) {
          // A darker rim gives the figure an outline on any backdrop.
          const float rim = cover(sd_capsule(fx, fy, s.a[0], s.a[1], s.b[0], s.b[1], (s.r - 2) * S));
          c.over(ox + x, y, mix(rgb(14, 10, 8), s.colour, rim), k);
        }
      }
      const float hk = cover(sd_circle(fx, fy, headc[0], headc[1], 13 * S));
      if (hk > 0) c.over(ox + x, y, mix(rgb(14, 10, 8), look.skin, cover(sd_circle(fx, fy, headc[0], headc[1], 11 * S))), hk);
      const float helm = cover(sd_circle(fx, fy, headc[0], headc[1] - 4 * S, 12 * S)) * (fy < headc[1] - 2 * S ? 1.0f : 0.0f);
      if (helm > 0) c.over(ox + x, y, look.trim, helm);
      if (look.weapon_kind == 4) {
        const float ok = cover(sd_circle(fx, fy, orb[0], orb[1], 7 * S));
        if (ok > 0) c.over(ox + x, y, rgb(120, 200, 255), ok);
      }
    }
}

// Frames 0 to 13 fall, with lie eased up to 1 at frame 13; frames 14 to 41 lie still; frames 42 to
// 59 rise as lie eases back to 0. lean is zeroed so only the fall angle tilts the body.
Pose knockdown_pose(int i) {  // i: 0..59
  Pose p = run_pose(0);
  p.lean = 0;
  if (i < 14) {
    p.lie = smooth(0, 13, float(i));
    p.hip_a = 0.3f, p.hip_b = -0.2f, p.shoulder_a = 1.2f, p.shoulder_b = 1.6f;
  } else if (i < 42) {
    p.lie = 1;
    p.hip_a = 0.1f, p.hip_b = 0.3f, p.knee_a = 0.4f, p.knee_b = 0.2f;
    p.shoulder_a = 2.6f, p.shoulder_b = 2.2f, p.elbow_a = 0.3f, p.elbow_b = 0.4f;
  } else {
    p.lie = 1 - smooth(42, 59, float(i));
    p.hip_a = 0.6f, p.knee_a = 1.2f, p.hip_b = -0.2f, p.knee_b = 0.5f;
    p.shoulder_a = -0.4f, p.shoulder_b = 0.5f;
  }
  return p;
}

void runner(const fs::path& out, const RunnerLook& look, int index) {
  // The sheet holds 72 frames of 192 pixels in one row (13824 x 192): 12 run frames at phases 0,
  // 1/12, ..., then 60 knockdown frames from frame 12, matching runFrames, knockdownStart and
  // knockdownFrames in the description.
  constexpr int kFrames = 72, kSize = 192;
  Canvas sheet(kFrames * kSize, kSize);
  for (int f = 0; f < 12; ++f) draw_figure(sheet, f * kSize, look, run_pose(float(f) / 12), kSize);
  for (int i = 0; i < 60; ++i) draw_figure(sheet, (12 + i) * kSize, look, knockdown_pose(i), kSize);
  // imageBytes and imageFnv1a64 come from these exact bytes, so any change to the drawing or to
  // the compression level set in main changes both.
  const std::string bytes = png_bytes(sheet, true);
  const fs::path folder = out / "runners" / look.name;
  write_bytes(folder / "runner.png", bytes);
  // preset is 0x5eed0000 plus the runner's index as 16 hex digits, so index 2 gives
  // 000000005eed0002. Doubled braces are literal braces in fmt.
  const std::string json = fmt::format(
      "{{\n  \"format\": \"brusk-startup-runner/v4\",\n  \"preset\": \"{:016x}\",\n  \"image\": \"runner.png\",\n"
      "  \"frames\": {},\n  \"frameWidth\": {},\n  \"frameHeight\": {},\n  \"fps\": 16,\n  \"imageBytes\": {},\n"
      "  \"imageFnv1a64\": \"{}\",\n  \"runFrames\": 12,\n  \"knockdownStart\": 12,\n  \"knockdownFrames\": 60,\n"
      "  \"knockdownId\": 121,\n  \"knockdownDuration\": 3.5333333,\n  \"tag\": \"\",\n  \"name\": \"\",\n"
      "  \"source\": \"launcher\"\n}}\n",
      0x5eed0000ull + std::uint64_t(index), kFrames, kSize, kSize, bytes.size(), fnv1a64(bytes));
  write_bytes(folder / "runner.json", json);
}

Canvas still_warrior() {
  // Painted back to front: each paint call blends toward an opaque colour by coverage, with a
  // near-black outline about 4 pixels wide where cover(d + 4) falls off. Later parts, such as the
  // shield, cover the arm and body beneath them.
  constexpr int W = 480, H = 904;
  Canvas c(W, H);
  const Px steel = rgb(150, 156, 168), dark = rgb(40, 42, 48), red = rgb(150, 30, 26), skin = rgb(214, 170, 130);
  c.each([&](int x, int y, Px& p) {
    const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
    auto paint = [&](float d, Px col) {
      const float k = cover(d);
      if (k <= 0) return;
      const float rim = cover(d + 4);
      const Px v = mix(rgb(14, 10, 8), col, rim);
      p = mix(p, {v.r, v.g, v.b, 1}, k);
    };
    p = {0, 0, 0, 0};
    paint(sd_capsule(fx, fy, 200, 560, 180, 900, 46), dark);                       // legs
    paint(sd_capsule(fx, fy, 290, 560, 310, 900, 46), dark);
    paint(sd_box(fx, fy, 245, 420, 110, 170, 40), steel);                          // body armour
    paint(sd_box(fx, fy, 245, 520, 112, 22, 6), red);                              // belt
    paint(sd_capsule(fx, fy, 140, 300, 110, 520, 34), steel);                      // arms
    paint(sd_capsule(fx, fy, 350, 300, 380, 500, 34), steel);
    paint(sd_circle(fx, fy, 245, 170, 72), skin);                                  // head
    paint(sd_box(fx, fy, 245, 135, 78, 48, 30), steel);                            // helm
    paint(sd_polygon(fx, fy, {{395, 40}, {415, 40}, {412, 470}, {398, 470}}), rgb(210, 214, 224));  // sword
    paint(sd_box(fx, fy, 405, 480, 40, 10, 4), rgb(214, 164, 64));
    paint(sd_circle(fx, fy, 95, 520, 105), red);                                   // shield
    paint(sd_circle(fx, fy, 95, 520, 30), rgb(214, 164, 64));
  });
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes exactly one argument, the output folder; anything else prints usage and returns 2.
  if (argc != 2) {
    fmt::print(stderr, "usage: art-gen-minigames <assets/minigames folder>\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  stbi_write_png_compression_level = 9;

  // Fields in order: key, sky top, sky low, far, near, ground, glow, seed, feature. Feature 3
  // gives water only (hollowmere, tanglewater), and 5 gives water plus the rock spit.
  const KalumLook kalums[] = {
      {"hollowmere", rgb(40, 58, 92), rgb(150, 160, 170), rgb(70, 84, 104), rgb(40, 52, 60), rgb(24, 34, 40), rgb(255, 220, 170), 3, 3},
      {"ashfield", rgb(70, 64, 62), rgb(170, 150, 130), rgb(96, 88, 84), rgb(60, 54, 50), rgb(40, 36, 34), rgb(255, 200, 150), 7, 1},
      {"gloamwood", rgb(30, 40, 60), rgb(120, 110, 140), rgb(54, 66, 70), rgb(24, 40, 30), rgb(14, 24, 16), rgb(230, 190, 220), 11, 2},
      {"tanglewater", rgb(36, 70, 80), rgb(170, 190, 160), rgb(70, 100, 80), rgb(40, 70, 50), rgb(26, 46, 36), rgb(255, 240, 190), 17, 3},
      {"cairnmoor", rgb(60, 70, 96), rgb(200, 170, 140), rgb(96, 96, 110), rgb(70, 80, 60), rgb(44, 50, 38), rgb(255, 210, 150), 23, 4},
      {"brinehook", rgb(30, 60, 100), rgb(190, 200, 210), rgb(80, 100, 120), rgb(50, 60, 70), rgb(20, 40, 60), rgb(255, 240, 220), 29, 5},
      {"cinderhollow", rgb(40, 20, 24), rgb(200, 90, 50), rgb(80, 40, 36), rgb(46, 24, 20), rgb(26, 12, 10), rgb(255, 150, 70), 31, 6},
  };
  // Backdrops go out as 3-channel PNGs; props, coins, runners and the still warrior keep alpha.
  for (const KalumLook& k : kalums) write_bytes(out / fmt::format("kalum-{}.png", k.key), png_bytes(kalum(k), false));

  write_tga(out / "games-bronze.tga", bronze_plate(), true, false);
  write_tga(out / "games-frame.tga", frame_strip(), true, false);
  write_tga(out / "games-target.tga", target_picture(), true, false);

  const char* props[] = {"spikes", "barrel", "log", "rock"};
  for (int i = 0; i < 4; ++i) write_bytes(out / fmt::format("prop-{}.png", props[i]), png_bytes(prop(i), true));
  for (int f = 0; f < 16; ++f) write_bytes(out / fmt::format("coin-{:02}.png", f), png_bytes(coin(f), true));

  const RunnerLook runners[] = {
      {"warrior", rgb(120, 124, 134), rgb(150, 30, 26), rgb(214, 170, 130), rgb(210, 214, 224), 0},
      {"hunter", rgb(70, 96, 52), rgb(120, 84, 40), rgb(200, 160, 120), rgb(140, 100, 50), 1},
      {"rogue", rgb(60, 44, 70), rgb(30, 24, 34), rgb(190, 150, 120), rgb(200, 204, 214), 2},
      {"priest", rgb(220, 214, 196), rgb(214, 164, 64), rgb(220, 180, 140), rgb(240, 220, 150), 3},
      {"mage", rgb(50, 70, 140), rgb(120, 150, 230), rgb(210, 170, 140), rgb(110, 80, 50), 4},
      {"raider-70101", rgb(110, 60, 40), rgb(60, 40, 30), rgb(180, 130, 100), rgb(170, 170, 176), 0},
      {"raider-70201", rgb(80, 90, 100), rgb(170, 140, 60), rgb(200, 150, 110), rgb(190, 190, 196), 2},
      {"raider-70301", rgb(100, 40, 40), rgb(200, 180, 60), rgb(160, 120, 90), rgb(120, 90, 60), 1},
      {"raider-70401", rgb(40, 80, 80), rgb(180, 180, 190), rgb(190, 150, 120), rgb(100, 160, 220), 4},
  };
  // The index becomes the low part of each runner's preset id, so reordering this table changes
  // every preset.
  for (int i = 0; i < 9; ++i) runner(out, runners[i], i);

  write_bytes(out / "still-warrior.png", png_bytes(still_warrior(), true));
  return 0;
}
