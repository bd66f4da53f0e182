// Our own art for the Brusk Net window: the five guild crests (128 x 128)
// and the Revavorore picture behind its rail plate (1672 x 941, the castle
// in the middle of the upper half, where the plate shows it).
//   art-gen-brusk-net <assets folder>
#include <cmath>
#include <string>
#include <vector>

#include "tools/art-gen/canvas.h"

namespace brusk::artgen {
namespace {

// A 2D point or vector, in pixels of the canvas being drawn.
struct V2 {
  float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
float len(V2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// Distance from p to the segment a–b: p's projection onto the segment's line is clamped to the
// segment's ends (h in 0..1) before measuring.
float seg_dist(V2 p, V2 a, V2 b) {
  const V2 pa = p - a, ba = b - a;
  const float h = std::clamp((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.f, 1.f);
  return len({pa.x - ba.x * h, pa.y - ba.y * h});
}
// Signed distance to a convex or simple polygon (even-odd inside test).
float poly(V2 p, const std::vector<V2>& v) {
  float d = 1e9f;
  bool inside = false;
  // j trails i by one and starts at the last vertex, so the first pass pairs the last vertex with
  // the first and the closing edge is visited too.
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    d = std::min(d, seg_dist(p, v[i], v[j]));
    // Counts crossings of a ray running from p towards +x: an edge that straddles p's row and
    // meets it to the right of p flips the inside flag.
    if (((v[i].y > p.y) != (v[j].y > p.y)) && (p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x))
      inside = !inside;
  }
  // The sign comes from the crossing test and the size from the nearest edge, so the result is
  // negative inside.
  return inside ? -d : d;
}
float circle(V2 p, V2 c, float r) { return len(p - c) - r; }
// Exact inside the box; outside a corner it gives the larger axis gap instead of the diagonal
// distance, which is enough for the one-pixel soft edge that cover gives.
float box(V2 p, V2 c, V2 half) {
  const float dx = std::abs(p.x - c.x) - half.x, dy = std::abs(p.y - c.y) - half.y;
  return std::max(dx, dy);
}
// Turns a signed distance in pixels into coverage: 1 from half a pixel inside, 0.5 on the edge, 0
// from half a pixel outside.
float cover(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }

// The shield every crest stands on, in 128-pixel units.
float shield(V2 p) {
  // Nine corners: a flat top at y 12, straight sides down to y 60, then edges narrowing to the
  // point at (64, 120).
  return poly(p, {{16, 12}, {112, 12}, {112, 60}, {104, 86}, {86, 106}, {64, 120}, {42, 106}, {24, 86}, {16, 60}});
}

using Emblem = float (*)(V2);

// Shapes are combined as distances: min joins two shapes, and max with a negated shape cuts that
// shape away.
float revavorore_sign(V2 p) {
  // A keep with three towers and a star over it.
  float d = box(p, {64, 78}, {22, 18});
  d = std::min(d, box(p, {44, 66}, {7, 26}));
  d = std::min(d, box(p, {84, 66}, {7, 26}));
  d = std::min(d, box(p, {64, 58}, {8, 22}));
  // Cuts a 12 x 18 opening up from the keep's bottom edge at y 96.
  d = std::max(d, -box(p, {64, 88}, {6, 9}));
  std::vector<V2> star;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36 degrees (0.6283 rad) apart, starting straight up at -1.5708 rad and
    // alternating radius 10 and 4.5, give a five-pointed star centred at (64, 26).
    const float a = -1.5708f + i * 0.6283f;
    const float r = i % 2 ? 4.5f : 10.f;
    star.push_back({64 + r * std::cos(a), 26 + r * std::sin(a)});
  }
  return std::min(d, poly(p, star));
}
float grimtooth_sign(V2 p) {
  // Two triangles pointing down from y 34 to y 96, under a bar spanning x 30..98 and y 24..36.
  float d = poly(p, {{40, 34}, {58, 34}, {49, 96}});
  d = std::min(d, poly(p, {{70, 34}, {88, 34}, {79, 96}}));
  return std::min(d, box(p, {64, 30}, {34, 6}));
}
float restless_sign(V2 p) {
  float d = circle(p, {64, 58}, 26);
  d = std::min(d, box(p, {64, 86}, {14, 8}));
  // Two round holes and a triangular one are cut out of the disc-and-box shape.
  d = std::max(d, -circle(p, {54, 56}, 6.5f));
  d = std::max(d, -circle(p, {74, 56}, 6.5f));
  d = std::max(d, -poly(p, {{64, 64}, {60, 72}, {68, 72}}));
  return d;
}
float saltgrave_sign(V2 p) {
  float d = box(p, {64, 64}, {4, 32});
  d = std::min(d, box(p, {64, 40}, {16, 3.5f}));
  d = std::min(d, std::abs(circle(p, {64, 64}, 30)) - 4);
  // Clears everything inside the box x 24..104, y 14..66, which removes the ring above y 66 and
  // the cross's upper part; the two lines after it put the whole cross back, so only the ring
  // stays cut and its lower arc remains.
  d = std::max(d, -box(p, {64, 40}, {40, 26}));
  d = std::min(d, box(p, {64, 64}, {4, 32}));
  d = std::min(d, box(p, {64, 40}, {16, 3.5f}));
  // A disc on top of the upright, added after the cut so nothing clears it.
  d = std::min(d, circle(p, {64, 30}, 6));
  return d;
}
float anvil_sign(V2 p) {
  // A ten-cornered outline with a flat top at y 66 and a foot from y 88 to y 96; the triangle
  // after it adds a point reaching left to x 22, and the six-cornered shape rises above it from y
  // 24 to 58.
  float d = poly(p, {{34, 66}, {94, 66}, {88, 76}, {74, 78}, {74, 88}, {84, 96}, {44, 96}, {54, 88}, {54, 78}, {40, 76}});
  d = std::min(d, poly(p, {{34, 66}, {22, 64}, {34, 60}}));
  std::vector<V2> flame = {{64, 24}, {74, 40}, {72, 52}, {64, 58}, {56, 52}, {54, 40}};
  return std::min(d, poly(p, flame));
}

// Each pixel layers, in order: the shaded field, the rim, the emblem's shadow and the emblem, each
// with straight-alpha over, so every later layer sits on the ones before.
void crest(const fs::path& dir, const std::string& name, Px field, Px rim, Px sign, Emblem emblem) {
  Canvas c(128, 128);
  c.each([&](int x, int y, Px&) {
    // Sampling at pixel centres puts distance 0 exactly on the boundary between covered and
    // uncovered pixels.
    const V2 p{x + 0.5f, y + 0.5f};
    const float s = shield(p);
    // Pixels more than one pixel outside the shield stay transparent; cover would give them no
    // coverage anyway.
    if (s > 1) return;
    // Brightness runs from 1.1 at the top row to about 0.75 at the bottom, with up to ±0.025 of
    // noise.
    const float shade = 0.75f + 0.35f * (1 - (y / 128.f)) + 0.05f * (noise(x, y, 7) - 0.5f);
    c.over(x, y, {field.r * shade, field.g * shade, field.b * shade, 1}, cover(s));
    // |s + 3| − 2.5 is fully covered for s from −5 to −1 and fades to nothing at s = 0 and s = −6,
    // a band about five pixels wide just inside the shield's edge.
    c.over(x, y, rim, cover(std::abs(s + 3) - 2.5f));
    const float e = emblem(p);
    // The shadow is the emblem moved 2 pixels right and down; it and the emblem are both cut off
    // about 5 pixels inside the shield's edge, so they stay within the rim.
    c.over(x, y, {0, 0, 0, 0.45f}, cover(emblem({p.x - 2, p.y - 2})) * cover(s + 5));
    c.over(x, y, sign, cover(e) * cover(s + 5));
  });
  write_png(dir / ("crest-" + name + ".png"), c);
}

void revavorore(const fs::path& dir) {
  const int w = 1672, h = 941;
  Canvas c(w, h);
  const Px sky_top = rgb(38, 30, 54), sky_low = rgb(196, 120, 70);
  c.each([&](int x, int y, Px& px) {
    const float v = y / float(h);
    // The sky blends from the top colour to the low colour over the upper 62% of the height, eased
    // by smoothstep, and is opaque from here on.
    px = mix(sky_top, sky_low, smooth(0.0f, 0.62f, v));
    px.a = 1;
    // Far ridges.
    const float ridge = 0.55f + 0.06f * std::sin(x * 0.004f) + 0.03f * std::sin(x * 0.013f + 1.3f);
    if (v > ridge) px = mix(px, rgb(60, 44, 52), 0.8f);
    const float near = 0.70f + 0.05f * std::sin(x * 0.003f + 2.0f) + 0.02f * std::sin(x * 0.02f);
    // Near hills replace the colour outright; their line lies between 0.63 and 0.77 of the height,
    // and the blend factor (v − near)·2 stays below 0.75 because v is at most 1.
    if (v > near) px = mix(rgb(34, 26, 24), rgb(20, 16, 14), (v - near) * 2);
    // Only the red channel gets noise, ±0.015.
    px.r += 0.03f * (noise(x, y, 3) - 0.5f);
  });
  // The castle on its hill, centred where the plate crops the picture.
  const float cx = w * 0.5f, base = h * 0.58f;
  // A second pass paints the castle over the finished sky; every part is a distance in pixels
  // around cx = 836 and base ≈ 546.
  c.each([&](int x, int y, Px&) {
    const V2 p{x + 0.5f, y + 0.5f};
    // The keep spans base − 140 to base; the two side towers reach base − 240 at ±110, the central
    // one base − 340, and the triangles after them are roofs peaking at base − 420 and base − 300.
    float d = box(p, {cx, base - 70}, {120, 70});
    d = std::min(d, box(p, {cx - 110, base - 120}, {28, 120}));
    d = std::min(d, box(p, {cx + 110, base - 120}, {28, 120}));
    d = std::min(d, box(p, {cx, base - 170}, {36, 170}));
    d = std::min(d, poly(p, {{cx - 44, base - 340}, {cx + 44, base - 340}, {cx, base - 420}}));
    d = std::min(d, poly(p, {{cx - 144, base - 240}, {cx - 76, base - 240}, {cx - 110, base - 300}}));
    d = std::min(d, poly(p, {{cx + 76, base - 240}, {cx + 144, base - 240}, {cx + 110, base - 300}}));
    // The hill is a 240-pixel circle centred 160 below base, so its top rises 80 pixels into the
    // keep.
    d = std::min(d, circle(p, {cx, base + 160}, 240));
    c.over(x, y, rgb(28, 20, 22), cover(d));
    // Lit windows.
    for (int k = -1; k <= 1; ++k) {
      // Three windows, one on each side tower and one on the central tower, all at base − 150.
      const float wd = box(p, {cx + k * 110.f, base - 150}, {6, 12});
      c.over(x, y, rgb(255, 200, 110), cover(wd));
    }
    // A small light 20 pixels above the central roof's peak.
    c.over(x, y, rgb(255, 209, 89), cover(circle(p, {cx, base - 440}, 10)));
  });
  // Written as RGB, without alpha, since every pixel is opaque.
  write_png(dir / "revavorore.png", c, false);
}

}  // namespace
}  // namespace brusk::artgen

int main(int argc, char** argv) {
  using namespace brusk::artgen;
  // Exactly one argument is accepted; anything else prints the usage and exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: art-gen-brusk-net <assets folder>\n");
    return 2;
  }
  // Everything goes into a brusk-net folder under the given one, created along with any missing
  // parents.
  const fs::path dir = fs::path(argv[1]) / "brusk-net";
  fs::create_directories(dir);
  const Px gold = rgb(255, 209, 89), bone = rgb(237, 224, 194);
  // Each crest gets its field, rim and sign colours and its emblem function, and is written as
  // crest-<name>.png.
  crest(dir, "revavorore", rgb(51, 92, 140), gold, gold, revavorore_sign);
  crest(dir, "grimtooth", rgb(140, 51, 41), rgb(90, 70, 60), bone, grimtooth_sign);
  crest(dir, "restless-dead", rgb(102, 64, 128), rgb(70, 70, 80), bone, restless_sign);
  crest(dir, "saltgrave", rgb(46, 107, 107), rgb(200, 200, 190), rgb(220, 235, 230), saltgrave_sign);
  crest(dir, "cinder-anvil", rgb(60, 40, 32), rgb(255, 140, 60), rgb(255, 150, 70), anvil_sign);
  revavorore(dir);
  return 0;
}
