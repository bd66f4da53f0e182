// art-gen: draws every picture and clip of the look kit from code, so the
// launcher's art is ours and can be made again. Pictures are written as PNG
// (stb) or TGA (our own writer); clips are raw frames piped into ffmpeg.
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

#include "tools/art-gen/canvas.h"

namespace {

using namespace brusk::artgen;

// ---------------------------------------------------------------- kit pictures

const Px kGoldLight = rgb(255, 222, 130), kGold = rgb(214, 164, 64), kGoldDark = rgb(120, 82, 30);
const Px kSteelLight = rgb(196, 202, 210), kSteel = rgb(128, 134, 145), kSteelDark = rgb(52, 56, 64);

// Fills a 256 x 128 dark panel. Brightness climbs from 0.55 at the border to full strength 14
// pixels in, measured to the nearest of the four edges. It is then multiplied by a grain sampled
// at x / 2, so each pair of columns shares a grain value.
Canvas inset() {
  Canvas c(256, 128);
  c.each([](int x, int y, Px& p) {
    const float edge = std::min({x, y, 255 - x, 127 - y}) / 14.f;
    const float shade = 0.55f + 0.45f * smooth(0, 1, edge);
    const float grain = 0.92f + 0.08f * noise(x / 2, y, 3);
    const float v = shade * grain;
    p = {0.16f * v, 0.13f * v, 0.09f * v, 1};
  });
  return c;
}

// The eight-tile frame strip: left, right, top, bottom edges (all stored
// upright: the top and bottom tiles are drawn turned), then the corners.
Canvas frame_strip() {
  Canvas c(512, 64);
  // Profile of one bar across its width. The outer 14 pixels stay transparent, then comes a
  // 2-pixel dark line and a 9-pixel gold bevel, brightest at 20.5 (t = 1) and dark gold at 16 and
  // 25. A 2-pixel translucent shadow follows, and from 27 inward the tile is transparent again.
  auto bar = [](float d) -> Px {  // distance from the outer side, in tile pixels
    if (d >= 14 && d < 16) return rgb(40, 28, 12);
    if (d >= 16 && d < 25) {
      const float t = 1 - std::abs(d - 20.5f) / 4.5f;
      return mix(kGoldDark, kGoldLight, t);
    }
    if (d >= 25 && d < 27) return rgb(30, 20, 8, 0.9f);
    return {0, 0, 0, 0};
  };
  for (int tile = 0; tile < 8; ++tile)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        Px p{};
        // Rows 16 and 48 of every tile get this value. Only the four edge tiles use it, lightening
        // their bar by 15% toward light gold on those two rows.
        const float rivet = (y % 32 == 16) ? 0.15f : 0.f;
        switch (tile) {
          case 0: case 2: p = bar(float(x)); break;        // outer side at the tile's left
          case 1: case 3: p = bar(float(63 - x)); break;   // outer side at the tile's right
          default: {
            // Corner tiles mirror their coordinates so that dx and dy are always distances from
            // the tile's two outer sides, letting one drawing serve all four corners: tile 4 flips
            // neither, 5 flips x, 6 flips y, 7 flips both.
            const bool right = tile == 5 || tile == 7, bottom = tile == 6 || tile == 7;
            const float dx = right ? float(63 - x) : float(x), dy = bottom ? float(63 - y) : float(y);
            // The vertical bar is kept only past the first 14 rows and the horizontal bar only
            // past the first 14 columns, so the two meet in an L. Where both exist, the more
            // opaque one wins.
            Px a = dy >= 14 ? bar(dx) : Px{}, b = dx >= 14 ? bar(dy) : Px{};
            p = a.a >= b.a ? a : b;
            // An L1 distance gives a diamond of radius 9 centred where the two bevel centre lines
            // cross (20.5, 20.5). It is shaded light gold at its centre to gold at its rim and
            // replaces both bars there.
            const float diamond = std::abs(dx - 20.5f) + std::abs(dy - 20.5f);
            if (diamond < 9) p = mix(kGoldLight, kGold, diamond / 9);
          }
        }
        if (p.a > 0 && tile < 4) p = mix(p, kGoldLight, rivet);
        c.at(tile * 64 + x, y) = p;
      }
  return c;
}

Canvas white() {
  Canvas c(1, 1);
  c.at(0, 0) = {1, 1, 1, 1};
  return c;
}

// Composites a horizontal steel rail over columns x0 to x1 - 1, centred on the middle row with a
// half-height of 17% of the canvas height; d is the distance from that row in half-heights. For
// the 102-pixel divider the steel spans rows about 33.7 to 68.3, and a dark shadow fades out over
// d = 1 to 1.25 on each side.
void rail_band(Canvas& c, int x0, int x1) {
  const float cy = c.h / 2.f, half = c.h * 0.17f;
  for (int y = 0; y < c.h; ++y)
    for (int x = x0; x < x1; ++x) {
      const float d = std::abs(y - cy) / half;
      if (d > 1.25f) continue;
      Px p = d <= 1 ? mix(kSteelLight, kSteelDark, d) : rgb(20, 20, 24, 0.8f * (1.25f - d) / 0.25f);
      c.over(x, y, p);
    }
}

Canvas steel_divider() {
  Canvas c(2106, 102);
  rail_band(c, 0, 2106);
  // The diamond band (0.42 to 0.58 of the width) carries a steel diamond
  // with a gold heart over the rail.
  const float cx = 2106 * 0.5f, cy = 51, rx = 2106 * 0.07f, ry = 48;
  // The scan covers columns 884 to 1220, while the diamond (rx = 147.42 about centre 1053) spans
  // roughly 906 to 1200. Inside, d < 0.35 is the gold heart, steel darkens outward beyond it, and
  // a dark rim lies where d > 0.93.
  for (int y = 0; y < 102; ++y)
    for (int x = int(2106 * 0.42f); x < int(2106 * 0.58f); ++x) {
      const float d = std::abs(x - cx) / rx + std::abs(y - cy) / ry;
      if (d > 1) continue;
      Px p = d < 0.35f ? mix(kGoldLight, kGold, d / 0.35f) : mix(kSteelLight, kSteelDark, (d - 0.35f) / 0.65f);
      if (d > 0.93f) p = rgb(25, 25, 30);
      c.over(x, y, p);
    }
  return c;
}

Canvas matching_rail() {
  // The same rail as the divider, on a 46-pixel-high canvas, gives a half-height of about 7.8
  // pixels.
  Canvas c(100, 46);
  rail_band(c, 0, 100);
  return c;
}

// A heavy frame: a band of `metal` around the picture with bevels, corner
// brackets and (for the wrought-metal frame) gold corner pieces that the
// kit cuts out as caps.
Canvas ornate(int W, int H, int top, int side, int bottom, Px light, Px base, Px dark, bool gold_corners, int seed) {
  Canvas c(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int dl = x, dr = W - 1 - x, dt = y, db = H - 1 - y;
      const float inside_x = std::min(dl, dr), inside_y_top = float(dt), inside_y_bottom = float(db);
      const bool band = inside_x < side || inside_y_top < top || inside_y_bottom < bottom;
      // True inside the 62 x 62 square at each corner, except its innermost 7 x 7 block where both
      // distances are 55 to 61. This leaves a notched bracket that reaches past any band thinner
      // than 62 pixels.
      const bool bracket = (std::min(dl, dr) < 62 && std::min(dt, db) < 62) && !(std::min(dl, dr) > 54 && std::min(dt, db) > 54);
      if (!band && !bracket) continue;
      float depth;  // 0 at the outer edge, 1 at the inner edge of the band
      // depth follows the nearest edge: the side band when its distance is no larger than both the
      // top and bottom distances, otherwise top or bottom, clamped to 1 for bracket pixels outside
      // their band. Example, wrought frame (side 26): x = 13, y = 100 gives depth 0.5.
      if (inside_x < side && inside_x <= std::min(inside_y_top, inside_y_bottom)) depth = inside_x / side;
      else if (inside_y_top < inside_y_bottom) depth = std::min(1.f, inside_y_top / top);
      else depth = std::min(1.f, inside_y_bottom / bottom);
      if (bracket && !band) depth = 0.5f;
      // Three-step bevel: dark to light over the outer 15%, light to base until 70%, then base to
      // dark at the inner edge.
      Px p = depth < 0.15f ? mix(dark, light, depth / 0.15f) : depth < 0.7f ? mix(light, base, (depth - 0.15f) / 0.55f)
                                                                            : mix(base, dark, (depth - 0.7f) / 0.3f);
      const float grain = 0.9f + 0.1f * noise(x, y, seed);
      p.r *= grain, p.g *= grain, p.b *= grain;
      // Rivets along the middle of each band.
      const int mx = (x - W / 2) % 43, my = (y - H / 2) % 43;
      if ((inside_x < side && std::abs(my) < 3 && std::abs(int(inside_x) - side / 2) < 3) ||
          (inside_y_top < top && std::abs(mx) < 3 && std::abs(int(inside_y_top) - top / 2) < 3))
        p = light;
      c.at(x, y) = p;
    }
  // Each corner piece is laid out in corner-local rows j (0 to 59 from the top or bottom) and
  // columns l (0 to 49 from the left or right). It is a disc of radius 13 at (14, 14) plus a
  // diagonal leaf strip where |j - l| < 5 and j + l < 80. Pixels are written directly, replacing
  // the frame beneath.
  if (gold_corners) {
    for (int corner = 0; corner < 4; ++corner)
      for (int j = 0; j < 60; ++j)
        for (int l = 0; l < 50; ++l) {
          const float d = std::hypot(j - 14.f, l - 14.f);
          const float leaf = std::abs(j - l) < 5 && j + l < 80 ? 1.f : 0.f;
          if (d > 13 && leaf == 0) continue;
          if (j + l > 84) continue;
          const int y = corner >= 2 ? H - 1 - j : j;
          const int x = corner % 2 ? W - 1 - l : l;
          Px g = mix(kGoldLight, kGoldDark, std::min(1.f, d / 14.f));
          if (leaf > 0 && d > 13) g = mix(kGold, kGoldDark, float(j + l) / 84.f);
          c.at(x, y) = g;
        }
  }
  return c;
}

Canvas trading_post_scales() {
  Canvas c(124, 72);
  // Both helpers scan the whole 124 x 72 canvas on every call and composite with coverage min(1, r
  // - d), giving a one-pixel soft edge.
  auto disc = [&](float cx, float cy, float r, Px p) {
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 124; ++x) {
        const float d = std::hypot(x - cx, y - cy);
        if (d < r) c.over(x, y, p, std::min(1.f, r - d));
      }
  };
  auto line = [&](float x0, float y0, float x1, float y1, float w, Px p) {
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 124; ++x) {
        const float vx = x1 - x0, vy = y1 - y0;
        // Distance to the segment: the projection parameter t is clamped to 0..1 so points beyond
        // an end measure to that end.
        const float t = std::clamp(((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy), 0.f, 1.f);
        const float d = std::hypot(x - (x0 + t * vx), y - (y0 + t * vy));
        if (d < w) c.over(x, y, p, std::min(1.f, w - d));
      }
  };
  // Drawn in order, each over the last: centre post, beam, two chains to each pan, the pans, base,
  // then the knob on top.
  line(62, 10, 62, 64, 3, kGold);
  line(22, 16, 102, 16, 2.5f, kGold);
  line(22, 16, 12, 42, 1.2f, kGoldDark), line(22, 16, 32, 42, 1.2f, kGoldDark);
  line(102, 16, 92, 42, 1.2f, kGoldDark), line(102, 16, 112, 42, 1.2f, kGoldDark);
  // Each pan is built from one-pixel vertical strokes. Their depth falls from 4 pixels at the
  // pan's centre (x = 22 or 102) to 1.2 at its ends, giving a shallow bowl under the chains.
  for (int x = 8; x <= 36; ++x) line(float(x), 42, float(x), 46 - std::abs(x - 22) / 5.f, 0.8f, kGold);
  for (int x = 88; x <= 116; ++x) line(float(x), 42, float(x), 46 - std::abs(x - 102) / 5.f, 0.8f, kGold);
  line(44, 66, 80, 66, 3, kGoldDark);
  disc(62, 9, 5, kGoldLight);
  return c;
}

// A night landscape for the bottom bar: sky, far hills and a lake.
Canvas hollowmere(int W, int H) {
  Canvas c(W, H);
  // Rows split at a hill line that wanders between about 0.46 and 0.64 of the height and at a
  // fixed lake line at 0.78. Sky gradient sits above the hills, dark land between, and a darker
  // lake gradient below.
  c.each([&](int x, int y, Px& p) {
    const float fx = float(x) / W, fy = float(y) / H;
    const float hill = 0.55f + 0.06f * std::sin(fx * 9.f) + 0.03f * std::sin(fx * 23.f + 1.f);
    const float lake = 0.78f;
    if (fy < hill) p = mix(rgb(14, 16, 30), rgb(58, 44, 40), fy / hill);
    else if (fy < lake) p = mix(rgb(22, 20, 18), rgb(12, 11, 10), (fy - hill) / (lake - hill));
    else p = mix(rgb(30, 28, 40), rgb(8, 8, 12), (fy - lake) / (1 - lake));
    p.a = 1;
  });
  return c;
}

Canvas ember() {
  Canvas c(16, 16);
  c.each([](int x, int y, Px& p) {
    // Radial falloff centred between pixels 7 and 8, so the 16 x 16 sprite is symmetric. Its
    // fourth channel is the square of the linear falloff, zero from radius 7.5 outward, including
    // the corners.
    const float d = std::hypot(x - 7.5f, y - 7.5f) / 7.5f;
    const float a = std::clamp(1 - d, 0.f, 1.f);
    p = {1, 0.85f, 0.55f, a * a};
  });
  return c;
}

// ---------------------------------------------------------------- scenes for stills and clips

// A scene at time t (seconds): a dusk backdrop with drifting lights; the
// variant changes colours and motion so each clip is its own.
Px scene(float fx, float fy, float t, int variant) {
  // The top colour follows variant parity and the bottom switches on multiples of three. So
  // variant 0 gets the blue top with the grey-brown bottom, 1 the violet top with the warm brown
  // bottom, and 3 the violet top with the grey-brown bottom.
  const Px top = variant % 2 ? rgb(40, 30, 60) : rgb(20, 26, 48);
  const Px bottom = variant % 3 ? rgb(70, 46, 24) : rgb(46, 36, 30);
  Px p = mix(top, bottom, fy);
  const float ground = 0.68f + 0.05f * std::sin(fx * 7 + variant);
  if (fy > ground) p = mix(rgb(24, 18, 12), rgb(10, 8, 6), (fy - ground) / (1 - ground));
  for (int k = 0; k < 5; ++k) {
    // Five lights drift rightward at 0.05, 0.1 or 0.15 of the width per second, chosen by (variant
    // + k) % 3, and wrap with fmod. Each bobs around 0.3 of the height and glows as a Gaussian,
    // exp(-300 d²), whose strength flickers between 0.4 and 1.0.
    const float lx = std::fmod(0.15f + 0.19f * k + 0.05f * t * (1 + (variant + k) % 3), 1.f);
    const float ly = 0.3f + 0.1f * std::sin(t * 1.5f + k + variant);
    const float d = std::hypot((fx - lx) * 1.6f, fy - ly);
    const float glow = std::exp(-d * d * 300) * (0.7f + 0.3f * std::sin(t * 4 + k));
    p = mix(p, rgb(255, 200, 110), std::min(1.f, glow));
  }
  p.a = 1;
  return p;
}

Canvas scene_still(int w, int h, int variant) {
  Canvas c(w, h);
  // Stills are the scenes at t = 0, sampled at each pixel's top-left corner (x / w), unlike the
  // two stills in main that sample pixel centres.
  c.each([&](int x, int y, Px& p) { p = scene(float(x) / w, float(y) / h, 0, variant); });
  return c;
}

// The lit Play plate in the light clip's 2560 x 1440 coordinates.
bool in_plate(float X, float Y) {
  // Plate rectangle 150..2420 by 470..985, with each corner cut at 45 degrees. A point counts only
  // if its distances to the nearest vertical and horizontal edges sum to more than 90, so (200,
  // 500), at 50 + 30 = 80, is outside.
  if (X < 150 || X > 2420 || Y < 470 || Y > 985) return false;
  const float cut = 90;
  const float dx = std::min(X - 150, 2420 - X), dy = std::min(Y - 470, 985 - Y);
  return dx + dy > cut;
}

Px light_plate(float fx, float fy, float t) {
  // Scaling to the 2560 x 1440 design space keeps the plate in the same place at any output size:
  // 320 x 180 for the clip, 640 x 360 for the still.
  const float X = fx * 2560, Y = fy * 1440;
  if (!in_plate(X, Y)) return rgb(0, 0, 0);
  // The sweep's centre is fmod(t / 2, 1.2) - 0.1 of the width. It starts just off the left side at
  // t = 0 and reaches 0.9 at t = 2, lightening toward a warm tone by up to half.
  const float sweep = std::exp(-std::pow((fx - std::fmod(t / 2.0f, 1.2f) + 0.1f) * 6, 2.f));
  // edge reaches 1 at 60 design pixels inside the plate, so the rim is bright and fades to the
  // dark interior.
  const float edge = std::min({X - 150, 2420 - X, Y - 470, 985 - Y}) / 60.f;
  Px p = mix(rgb(150, 100, 40), rgb(46, 30, 14), std::clamp(edge, 0.f, 1.f));
  p = mix(p, rgb(150, 110, 50), 0.5f * sweep);
  p.a = 1;
  return p;
}

Px steel_light(float fx, float fy, float t, float length) {
  // Black background with a grey bar 0.12 of the height thick and an L1 diamond of radius 0.3 over
  // it. The glint moves from x = -0.3 at t = 0 to 1.3 at t = length and tints only the bar and
  // diamond, leaving the black background untouched.
  const float d = std::abs(fx - 0.5f) + std::abs(fy - 0.5f);
  Px p = rgb(0, 0, 0);
  if (std::abs(fy - 0.5f) < 0.06f) p = rgb(70, 74, 82);
  if (d < 0.3f) p = mix(rgb(150, 155, 165), rgb(60, 64, 72), d / 0.3f);
  const float pos = t / length * 1.6f - 0.3f;
  const float glint = std::exp(-std::pow((fx - pos) * 10, 2.f));
  if (p.r > 0) p = mix(p, rgb(255, 250, 235), 0.8f * glint);
  p.a = 1;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: art-gen <assets/look folder> [<test data folder>]\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out / "clips");
  fs::create_directories(out / "stills");
  // Set once before any PNG is written, so it applies to every write_png call below.
  stbi_write_png_compression_level = 9;

  write_tga(out / "look-inset.tga", inset(), true, false);
  write_tga(out / "look-frame.tga", frame_strip(), false, true);
  write_tga(out / "look-white.tga", white(), true, true);
  write_tga(out / "look-ember.tga", ember(), true, false);
  write_png(out / "look-steel-diamond-divider.png", steel_divider());
  write_png(out / "look-divider-matching-rail.png", matching_rail());
  write_png(out / "look-frame-wrought-metal.png",
            ornate(335, 324, 41, 26, 35, kSteelLight, kSteel, kSteelDark, true, 1));
  write_png(out / "look-frame-trading-post.png",
            ornate(218, 208, 48, 26, 24, rgb(170, 120, 70), rgb(110, 70, 36), rgb(50, 30, 14), false, 2));
  write_png(out / "look-frame-trading-post-scales.png", trading_post_scales());
  write_png(out / "look-bar-hollowmere.png", hollowmere(836, 470), false);

  write_png(out / "stills/welcome.png", scene_still(480, 270, 0), false);
  write_png(out / "stills/social-living-panel.png", scene_still(270, 480, 1), false);
  write_png(out / "stills/trading-post-living-panel.png", scene_still(400, 300, 2), false);
  write_png(out / "stills/home-portrait.png", scene_still(360, 480, 3), false);
  {
    Canvas c(192, 192);
    // These two stills sample pixel centres at t = 0; the divider uses length 2, matching its
    // 2-second clip.
    c.each([](int x, int y, Px& p) { p = steel_light((x + 0.5f) / 192, (y + 0.5f) / 192, 0, 2); });
    write_png(out / "stills/steel-divider-living.png", c);
    Canvas plate(640, 360);
    plate.each([](int x, int y, Px& p) { p = light_plate((x + 0.5f) / 640, (y + 0.5f) / 360, 0); });
    write_png(out / "stills/play-install-light.png", plate, false);
  }

  // ok is combined with &=, so a failed clip does not stop the others. main returns 1 if any
  // encode failed, 0 otherwise, and 2 for missing arguments.
  bool ok = true;
  const char* welcome[] = {"welcome-living-panel", "welcome-ambient", "welcome-passerby", "welcome-children",
                           "welcome-goblin"};
  // Clip 0 runs 3 seconds and the other four run 2. Each uses its index as the scene variant (0 to
  // 4), while the panel clips below reuse variants 1 to 3.
  for (int v = 0; v < 5; ++v)
    ok &= encode_clip(out / "clips" / (std::string(welcome[v]) + ".mp4"), 320, 180, v == 0 ? 3.f : 2.f,
                      [v](float x, float y, float t) { return scene(x, y, t, v); });
  ok &= encode_clip(out / "clips/social-living-panel.mp4", 180, 320, 2, [](float x, float y, float t) { return scene(x, y, t, 1); });
  ok &= encode_clip(out / "clips/trading-post-living-panel.mp4", 320, 240, 2, [](float x, float y, float t) { return scene(x, y, t, 2); });
  ok &= encode_clip(out / "clips/home-portrait-living.mp4", 240, 320, 2, [](float x, float y, float t) { return scene(x, y, t, 3); });
  ok &= encode_clip(out / "clips/steel-divider-living.mp4", 192, 192, 2, [](float x, float y, float t) { return steel_light(x, y, t, 2); });
  ok &= encode_clip(out / "clips/play-install-light.mp4", 320, 180, 2, [](float x, float y, float t) { return light_plate(x, y, t); });

  if (argc >= 3) {
    // Test clips: ten frames at 10 per second whose brightness counts up,
    // and the same with a stacked matte (a disc).
    const fs::path data = argv[2];
    fs::create_directories(data);
    // Brightness v = min(1, t + 0.05), so a frame at t = 0 has 0.05 and one at t = 0.4 has 0.45.
    // The fourth channel is 1 inside a disc of radius 0.3 around the centre and 0 outside.
    auto counter = [](float x, float y, float t) {
      const float v = std::min(1.f, t + 0.05f);
      const float d = std::hypot(x - 0.5f, y - 0.5f);
      return Px{v, v * 0.5f, 1 - v, d < 0.3f ? 1.f : 0.f};
    };
    ok &= encode_clip(data / "counter.mp4", 64, 64, 1, counter, false, 10);
    ok &= encode_clip(data / "counter-stacked.mp4", 64, 64, 1, counter, true, 10);
  }
  return ok ? 0 : 1;
}
