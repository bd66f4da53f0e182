// art-gen-trading_post: draws the Trading Post's own pictures from code:
// the 41 item and interface icons (128 x 128 TGA under their codes), the
// quiet panel behind the tabs and the empty-state picture of its tables.
// Run `art-gen-trading_post <assets/trading-post folder>`.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/art-gen/canvas.h"

namespace {

using namespace brusk::artgen;

// A point or offset in canvas pixels, with x growing rightward and y growing downward, as the
// top-to-bottom shading in fill assumes.
struct V2 {
  float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float len(V2 a) { return std::sqrt(dot(a, a)); }

// Signed distances (negative inside), in pixels.
using Sdf = std::function<float(V2)>;

// The distance to the centre minus the radius, so the edge is at zero and the centre is at -r.
Sdf circle(V2 c, float r) {
  return [=](V2 p) { return len(p - c) - r; };
}
// Projects p onto segment ab, with h clamped to 0..1, and measures to the nearest point on it. For
// a=(0,0), b=(10,0), r=2 and p=(5,3), h is 0.5, the nearest point is (5,0) and the result is
// 3-2=1. The 1e-6 floor keeps a zero-length segment (a==b) from dividing by zero, so it acts as a
// circle.
Sdf capsule(V2 a, V2 b, float r) {
  return [=](V2 p) {
    const V2 pa = p - a, ba = b - a;
    const float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f), 0.f, 1.f);
    return len(pa - ba * h) - r;
  };
}
// Rounded box: shrinks the half-size by round, measures, then subtracts round, which rounds the
// corners. For c=(0,0), half=(10,5) and round 0, the point (12,0) gives d=(2,-5) and distance 2,
// and (0,0) gives -5, the depth to the nearer long side.
Sdf box(V2 c, V2 half, float round = 0) {
  return [=](V2 p) {
    const V2 d{std::abs(p.x - c.x) - half.x + round, std::abs(p.y - c.y) - half.y + round};
    const V2 o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
    return len(o) + std::min(std::max(d.x, d.y), 0.f) - round;
  };
}
// The unsigned distance is the smallest squared distance to any edge, rooted once at the end. The
// sign starts positive and flips each time an edge straddles p's row on the matching side, an
// even-odd test, so inside points come out negative whichever way the vertices wind. v needs at
// least one vertex, and neighbouring vertices must differ or dot(e,e) is zero.
Sdf polygon(std::vector<V2> v) {
  return [v](V2 p) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      const V2 e = v[j] - v[i], w = p - v[i];
      const V2 b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.f, 1.f);
      d = std::min(d, dot(b, b));
      const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}
// Union is the minimum of the part distances. An empty list returns 1e9, which fill treats as
// outside everywhere.
Sdf unite(std::vector<Sdf> parts) {
  return [parts](V2 p) {
    float d = 1e9f;
    for (const auto& s : parts) d = std::min(d, s(p));
    return d;
  };
}
// Subtraction: max(a, -b) keeps a only where p is outside b, so the second shape punches a hole in
// the first.
Sdf cut(Sdf a, Sdf b) {
  return [a, b](V2 p) { return std::max(a(p), -b(p)); };
}

// How a shape is shaded: top to bottom between two rows, with a light edge
// inside its top-left (icons) or flat (the larger pictures).
struct Shade {
  // Rows where the gradient starts and ends. Pixels above from get the top colour, pixels below to
  // get the bottom colour, and t is linear between them.
  float from = 8, to = 120;
  bool lit = true;
};

// Paints a shape with a top-to-bottom shade and a dark rim.
void fill(Canvas& c, const Sdf& s, Px top, Px bottom, float rim = 3.5f, Px rim_colour = rgb(18, 12, 6),
          Shade shade = {}) {
  // Each pixel is visited once. The rim is composited first and the body over it, so the outline
  // shows only as a band up to rim pixels outside the edge. A later fill call paints over earlier
  // ones, which is why each icon draws its parts back to front. Passing rim 0 skips the outline.
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const V2 p{x + 0.5f, y + 0.5f};
      const float d = s(p);
      if (rim > 0) {
        // For rim 3.5, a pixel at d=2 gets k=1, one at d=3.75 gets 0.25 and one at d=4 gets
        // nothing. The band fades across one pixel at its outer edge.
        const float k = std::clamp(0.5f - (d - rim), 0.f, 1.f);
        if (k > 0) c.over(x, y, rim_colour, k);
      }
      // One-pixel anti-aliased edge: d=0 gives half cover and d<=-0.5 gives full cover.
      const float k = std::clamp(0.5f - d, 0.f, 1.f);
      if (k <= 0) continue;
      // With the default rows 8 and 120, a pixel centred at y=64 gets t=0.5, an even mix of top
      // and bottom.
      const float t = std::clamp((p.y - shade.from) / (shade.to - shade.from), 0.f, 1.f);
      Px col = mix(top, bottom, t);
      if (shade.lit) {
        // A light edge inside the top-left makes the shape read as raised.
        const float lit = std::clamp(-(s(p + V2{1.5f, 1.5f}) - d) * 0.9f, 0.f, 1.f);
        // The highlight strength is positive only where stepping 1.5 px down-right goes deeper
        // into the shape, which is near top-left edges. It is scaled by depth, reaching full
        // strength 3 px in, so the rim itself stays unlit, and it is capped at an 18% blend toward
        // warm white.
        col = mix(col, rgb(255, 250, 235), 0.18f * lit * std::clamp(-d / 3.f, 0.f, 1.f));
      }
      c.over(x, y, col, k);
    }
}
// Radial halo with quadratic falloff, scaled by the colour's own alpha. At the centre the halo has
// the full alpha, at half the radius a quarter of it, and at r and beyond nothing.
void glow(Canvas& c, V2 at, float r, Px colour) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const float d = len(V2{x + 0.5f, y + 0.5f} - at) / r;
      if (d < 1) c.over(x, y, colour, (1 - d) * (1 - d) * colour.a);
    }
}

const Px kSteelHi = rgb(222, 228, 236), kSteelLo = rgb(96, 104, 118);
const Px kIronHi = rgb(120, 124, 132), kIronLo = rgb(42, 44, 50);
const Px kGoldHi = rgb(255, 226, 140), kGoldLo = rgb(176, 118, 36);
const Px kWoodHi = rgb(176, 118, 66), kWoodLo = rgb(92, 56, 28);
const Px kLeatherHi = rgb(168, 120, 78), kLeatherLo = rgb(86, 56, 32);

// Every item and interface icon uses one 128 x 128 canvas, matching the coordinates hard-coded
// below.
Canvas icon() { return Canvas(128, 128); }

// length sets how far the blade runs down-left from a fixed tip. ember adds an orange halo over
// the finished sword.
Canvas sword(Px blade_hi, Px blade_lo, float length, bool ember) {
  Canvas c = icon();
  // 0.707 is about 1/sqrt(2), so the base lies on the 45 degree diagonal. A length of 82 puts it
  // near (52,76).
  const V2 tip{110, 18}, base{110 - length * 0.707f, 18 + length * 0.707f};
  // dir is the unit vector from base to tip, and side is dir turned a quarter turn, used to widen
  // the blade and lay the guard across it.
  const V2 dir = (tip - base) * (1 / len(tip - base)), side{-dir.y, dir.x};
  // The blade is 8 px to each side at the base, narrows to 7 px ten pixels before the tip, then
  // closes to the point.
  fill(c, polygon({base + side * 8, tip - dir * 10 + side * 7, tip, tip - dir * 10 - side * 7, base - side * 8}), blade_hi,
       blade_lo);
  // Guard, grip and pommel follow the blade so each covers the blade's base. The grip runs 22 px
  // back along -dir and the pommel sits 26 px back.
  fill(c, capsule(base + side * 20, base - side * 20, 5), kGoldHi, kGoldLo);
  fill(c, capsule(base, base - dir * 22, 5), kLeatherHi, kLeatherLo);
  fill(c, circle(base - dir * 26, 7), kGoldHi, kGoldLo);
  if (ember) glow(c, V2{70, 58}, 46, rgb(255, 120, 30, 0.35f));
  return c;
}

Canvas cleaver() {
  Canvas c = icon();
  fill(c, capsule({30, 104}, {84, 40}, 6), kWoodHi, kWoodLo);
  fill(c, polygon({{62, 20}, {112, 30}, {104, 78}, {70, 62}, {58, 44}}), kSteelHi, kSteelLo);
  glow(c, {96, 44}, 30, rgb(120, 110, 100, 0.25f));
  return c;
}

// With orb set, the halo is drawn before the sphere so the sphere stays crisp on top. Otherwise
// three spikes meet at (86,30), the top of the shaft.
Canvas staff(Px head_hi, Px head_lo, bool orb) {
  Canvas c = icon();
  fill(c, capsule({30, 116}, {86, 30}, 5.5f), kWoodHi, kWoodLo);
  if (orb) {
    glow(c, {90, 26}, 36, rgb(255, 140, 40, 0.6f));
    fill(c, circle({90, 26}, 15), head_hi, head_lo);
  } else {
    fill(c, unite({polygon({{86, 30}, {104, 8}, {98, 34}}), polygon({{86, 30}, {70, 10}, {80, 34}}),
                   polygon({{86, 30}, {112, 30}, {94, 40}})}),
         head_hi, head_lo);
  }
  return c;
}

Canvas helm(Px hi, Px lo, bool hood) {
  Canvas c = icon();
  if (hood) {
    // The hood's face opening is a rounded box cut out of the outline. The dark face then fills it
    // with rim 0, so no second outline appears.
    fill(c, cut(polygon({{64, 10}, {108, 56}, {112, 112}, {16, 112}, {20, 56}}), box({64, 78}, {22, 26}, 16)), hi, lo);
    fill(c, box({64, 80}, {20, 24}, 14), rgb(30, 24, 18), rgb(12, 10, 8), 0);
  } else {
    // A dome united with a box forms the helm. The visor slit and the gold crest follow, so they
    // lie on top of it.
    fill(c, unite({circle({64, 62}, 42), box({64, 88}, {42, 24}, 6)}), hi, lo);
    fill(c, box({64, 70}, {30, 6}, 3), rgb(20, 18, 16), rgb(8, 8, 8), 0);
    fill(c, capsule({64, 22}, {64, 104}, 4), kGoldHi, kGoldLo, 1.5f);
  }
  return c;
}

Canvas chest(Px hi, Px lo, bool robe) {
  Canvas c = icon();
  // The robe polygon includes sleeve notches. A thin gold capsule down the middle marks the front
  // seam.
  if (robe) {
    fill(c, polygon({{44, 14}, {84, 14}, {108, 40}, {96, 48}, {90, 40}, {102, 116}, {26, 116}, {38, 40}, {32, 48},
                     {20, 40}}),
         hi, lo);
    fill(c, capsule({64, 18}, {64, 112}, 3), kGoldHi, kGoldLo, 1);
  } else {
    fill(c, polygon({{38, 14}, {90, 14}, {114, 34}, {104, 58}, {96, 50}, {96, 112}, {32, 112}, {32, 50}, {24, 58},
                     {14, 34}}),
         hi, lo);
    // Studs sit on a 12 px grid, and every other row shifts 6 px to the right. y/12 alternates
    // parity here: y=30 gives 2 (no shift) and y=42 gives 3 (shift).
    for (int y = 30; y < 108; y += 12)
      for (int x = 42; x < 92; x += 12) fill(c, circle({float(x + (y / 12 % 2) * 6), float(y)}, 3.2f), kSteelHi, kSteelLo, 1);
  }
  return c;
}

Canvas greaves() {
  Canvas c = icon();
  // Two identical plates centred at x=44 and x=84, each with a small flat-shaded band near the
  // top.
  for (float x : {44.f, 84.f}) {
    fill(c, box({x, 58}, {14, 40}, 8), kIronHi, kIronLo);
    fill(c, box({x, 48}, {10, 3}, 1), rgb(200, 204, 210), rgb(140, 144, 150), 0);
  }
  return c;
}

Canvas boots() {
  Canvas c = icon();
  // Shaft and foot are united, so they share one outline. The cuff is drawn after and overlaps the
  // shaft's top.
  fill(c, unite({box({50, 54}, {18, 36}, 8), box({64, 100}, {34, 12}, 8)}), kLeatherHi, kLeatherLo);
  fill(c, box({50, 24}, {22, 10}, 8), rgb(214, 204, 184), rgb(140, 128, 108), 2.5f);
  return c;
}

Canvas ring() {
  Canvas c = icon();
  // The band is the annulus between radii 26 and 38. The glow then the stone follow, so the stone
  // sits over its own halo.
  fill(c, cut(circle({64, 74}, 38), circle({64, 74}, 26)), kGoldHi, kGoldLo);
  glow(c, {64, 34}, 34, rgb(255, 220, 120, 0.55f));
  fill(c, polygon({{64, 14}, {82, 32}, {64, 50}, {46, 32}}), rgb(255, 246, 200), rgb(230, 170, 60));
  return c;
}

Canvas maul() {
  Canvas c = icon();
  fill(c, capsule({26, 110}, {76, 50}, 6), kWoodHi, kWoodLo);
  fill(c, polygon({{54, 30}, {86, 8}, {118, 46}, {86, 70}}), kGoldHi, rgb(150, 96, 30));
  glow(c, {86, 40}, 44, rgb(255, 200, 80, 0.3f));
  return c;
}

Canvas flask(Px liquid_hi, Px liquid_lo, float size) {
  Canvas c = icon();
  // size only scales the bulb radius. The bulb's centre is placed so its bottom rests at y=112 for
  // every size.
  const float r = 30 * size;
  const V2 body{64, 118 - r - 6};
  // For size 1, r=30: the bulb centre is at y=82 and the neck box spans y 30 to 58.
  fill(c, unite({circle(body, r), box({64, body.y - r - 8}, {9, 14}, 3)}), rgb(210, 226, 230), rgb(140, 160, 170));
  // The liquid is the inner circle, 5 px inside the glass, minus a box above the centre, so its
  // surface is flat. For r=30 the box's lower edge is at y=65.5, which is the liquid line.
  fill(c, cut(circle(body, r - 5), box({64, body.y - r * 0.9f}, {r, r * 0.35f})), liquid_hi, liquid_lo, 0);
  fill(c, box({64, body.y - r - 22}, {11, 6}, 3), kWoodHi, kWoodLo, 2);
  // A white highlight up and left of the bulb centre, drawn last so it lies over glass and liquid.
  glow(c, body + V2{-r * 0.4f, -r * 0.1f}, r * 0.5f, rgb(255, 255, 255, 0.35f));
  return c;
}

Canvas powder() {
  Canvas c = icon();
  fill(c, polygon({{40, 30}, {88, 30}, {104, 110}, {24, 110}}), rgb(150, 128, 96), rgb(88, 72, 52));
  fill(c, capsule({38, 34}, {90, 34}, 6), rgb(120, 96, 66), rgb(80, 60, 40));
  fill(c, circle({64, 76}, 14), rgb(60, 56, 52), rgb(30, 28, 26), 2);
  return c;
}

Canvas bomb() {
  Canvas c = icon();
  fill(c, circle({58, 74}, 38), rgb(80, 78, 84), rgb(24, 22, 26));
  fill(c, capsule({78, 42}, {96, 22}, 4), kLeatherHi, kLeatherLo, 2);
  // The fuse glow comes before the spark so the spark's bright core stays on top.
  glow(c, {98, 18}, 22, rgb(255, 170, 40, 0.9f));
  fill(c, circle({98, 18}, 5), rgb(255, 250, 200), rgb(255, 180, 60), 0);
  return c;
}

Canvas crate() {
  Canvas c = icon();
  fill(c, box({64, 66}, {46, 46}, 4), kWoodHi, kWoodLo);
  // The frame is the outer box minus a smaller inner box, drawn flat over the plank face. The
  // diagonal brace then crosses it.
  fill(c, cut(box({64, 66}, {46, 46}, 4), box({64, 66}, {36, 36}, 2)), rgb(150, 98, 52), rgb(80, 48, 22), 0);
  fill(c, capsule({30, 32}, {98, 100}, 5), rgb(150, 98, 52), rgb(80, 48, 22), 1.5f);
  return c;
}

Canvas paw() {
  Canvas c = icon();
  const Px hi = rgb(236, 214, 176), lo = rgb(150, 120, 82);
  // Pad, then toes: four separate circles, each with its own rim.
  fill(c, unite({circle({64, 84}, 24), circle({48, 96}, 16), circle({80, 96}, 16)}), hi, lo);
  for (V2 t : {V2{30, 56}, V2{50, 34}, V2{78, 34}, V2{98, 56}}) fill(c, circle(t, 12), hi, lo);
  return c;
}

// ---------------------------------------------------------------- interface icons

Canvas coin() {
  Canvas c = icon();
  fill(c, circle({64, 64}, 50), kGoldHi, kGoldLo, 4);
  fill(c, cut(circle({64, 64}, 38), circle({64, 64}, 34)), rgb(150, 100, 30), rgb(120, 80, 24), 0);
  fill(c, polygon({{64, 40}, {84, 64}, {64, 88}, {44, 64}}), rgb(255, 236, 170), rgb(200, 150, 60), 0);
  return c;
}

Canvas cross() {
  Canvas c = icon();
  // Two crossing capsules are united, so the crossing gets no inner outline.
  fill(c, unite({capsule({32, 32}, {96, 96}, 10), capsule({96, 32}, {32, 96}, 10)}), rgb(240, 214, 160), rgb(170, 130, 70));
  return c;
}

Canvas arrow(bool up) {
  Canvas c = icon();
  // s is -1 for down, and at() mirrors each y about row 64. The same polygon therefore serves both
  // directions.
  const float s = up ? 1.f : -1.f;
  auto at = [&](float x, float y) { return V2{x, 64 + (y - 64) * s}; };
  fill(c, unite({polygon({at(64, 16), at(108, 64), at(80, 64), at(80, 110), at(48, 110), at(48, 64), at(20, 64)})}),
       rgb(250, 220, 150), rgb(180, 130, 60));
  return c;
}

Canvas magnifier(bool arrows) {
  Canvas c = icon();
  fill(c, capsule({80, 80}, {110, 110}, 10), kWoodHi, kWoodLo);
  fill(c, cut(circle({52, 52}, 36), circle({52, 52}, 26)), kGoldHi, kGoldLo);
  // The fourth rgb argument is alpha, as glow reads colour.a, so the lens tints what lies under it
  // instead of hiding it.
  fill(c, circle({52, 52}, 26), rgb(150, 190, 210, 0.5f), rgb(80, 110, 130, 0.5f), 0);
  if (arrows) {
    fill(c, polygon({{96, 8}, {120, 28}, {96, 40}}), rgb(255, 120, 100), rgb(200, 70, 50), 2);
    fill(c, polygon({{8, 96}, {28, 120}, {40, 96}}), rgb(255, 120, 100), rgb(200, 70, 50), 2);
  }
  return c;
}

Canvas clear() {
  Canvas c = icon();
  fill(c, circle({64, 64}, 48), rgb(120, 52, 40), rgb(70, 28, 20), 4);
  fill(c, unite({capsule({44, 44}, {84, 84}, 7), capsule({84, 44}, {44, 84}, 7)}), rgb(250, 226, 190), rgb(200, 170, 120), 0);
  return c;
}

Canvas quill() {
  Canvas c = icon();
  fill(c, polygon({{112, 10}, {96, 64}, {58, 96}, {40, 92}, {60, 56}}), rgb(240, 234, 220), rgb(170, 160, 140));
  fill(c, capsule({40, 92}, {18, 116}, 3.5f), rgb(60, 50, 40), rgb(20, 16, 12), 1.5f);
  fill(c, capsule({104, 22}, {50, 90}, 1.6f), rgb(150, 140, 120), rgb(120, 110, 90), 0);
  return c;
}

Canvas bin() {
  Canvas c = icon();
  fill(c, polygon({{30, 40}, {98, 40}, {90, 116}, {38, 116}}), kIronHi, kIronLo);
  fill(c, box({64, 30}, {44, 7}, 3), kIronHi, kIronLo);
  fill(c, box({64, 19}, {12, 5}, 3), kIronHi, kIronLo);
  // Three dark flat slots across the front of the can.
  for (float x : {50.f, 64.f, 78.f}) fill(c, capsule({x, 52}, {x, 104}, 3), rgb(30, 30, 34), rgb(20, 20, 22), 0);
  return c;
}

Canvas gem(Px hi, Px lo) {
  Canvas c = icon();
  // The halo reuses the gem's light colour at 0.35 alpha.
  glow(c, {64, 64}, 60, Px{hi.r, hi.g, hi.b, 0.35f});
  fill(c, polygon({{40, 26}, {88, 26}, {112, 52}, {64, 112}, {16, 52}}), hi, lo);
  // The top facet blends from halfway to white down to the gem's light colour, with no rim, so it
  // reads as the table of the stone.
  fill(c, polygon({{40, 26}, {88, 26}, {76, 52}, {52, 52}}), mix(hi, rgb(255, 255, 255), 0.5f), hi, 0);
  return c;
}

Canvas warning() {
  Canvas c = icon();
  fill(c, polygon({{64, 10}, {120, 112}, {8, 112}}), rgb(255, 200, 80), rgb(210, 130, 30), 4);
  // The mark is a bar and a dot united, flat and dark over the yellow sign.
  fill(c, unite({capsule({64, 42}, {64, 80}, 7), circle({64, 96}, 7)}), rgb(40, 24, 8), rgb(30, 16, 4), 0);
  return c;
}

Canvas chart() {
  Canvas c = icon();
  fill(c, box({64, 66}, {52, 48}, 6), rgb(70, 58, 40), rgb(40, 32, 22));
  // A three-segment line rising to the right. The segments are united so their joints share one
  // outline.
  fill(c, unite({capsule({24, 94}, {48, 62}, 4), capsule({48, 62}, {74, 78}, 4), capsule({74, 78}, {104, 34}, 4)}), kGoldHi,
       kGoldLo, 1.5f);
  return c;
}

Canvas post_box() {
  Canvas c = icon();
  // A rounded box under a circle gives an arched top. The slot and the iron post are drawn after.
  fill(c, unite({box({64, 74}, {44, 34}, 8), circle({64, 52}, 44)}), rgb(190, 60, 44), rgb(110, 30, 20));
  fill(c, box({64, 54}, {26, 5}, 2), rgb(30, 16, 10), rgb(20, 10, 6), 0);
  fill(c, capsule({64, 108}, {64, 124}, 7), kIronHi, kIronLo, 2);
  return c;
}

Canvas tag() {
  Canvas c = icon();
  // The hole is cut with the circle, so whatever lies beneath shows through it.
  fill(c, cut(polygon({{20, 64}, {56, 24}, {110, 24}, {110, 104}, {56, 104}}), circle({48, 64}, 8)), kGoldHi, kGoldLo);
  fill(c, capsule({66, 52}, {96, 52}, 4), rgb(120, 80, 24), rgb(100, 64, 20), 0);
  fill(c, capsule({66, 76}, {88, 76}, 4), rgb(120, 80, 24), rgb(100, 64, 20), 0);
  return c;
}

Canvas scroll() {
  Canvas c = icon();
  fill(c, box({64, 64}, {38, 46}, 4), rgb(240, 222, 180), rgb(190, 164, 116));
  fill(c, capsule({20, 18}, {108, 18}, 9), kWoodHi, kWoodLo);
  fill(c, capsule({20, 110}, {108, 110}, 9), kWoodHi, kWoodLo);
  // Four flat lines stand for text on the sheet between the two rollers.
  for (float y : {44.f, 60.f, 76.f, 92.f}) fill(c, capsule({42, y}, {86, y}, 2.5f), rgb(120, 96, 60), rgb(100, 80, 50), 0);
  return c;
}

Canvas bag() {
  Canvas c = icon();
  // The sack is a circle united with a trapezoid neck. The tie and the gold clasp sit on top.
  fill(c, unite({circle({64, 80}, 40), polygon({{44, 40}, {84, 40}, {90, 60}, {38, 60}})}), kLeatherHi, kLeatherLo);
  fill(c, capsule({42, 40}, {86, 40}, 6), rgb(120, 84, 50), rgb(90, 60, 34));
  fill(c, circle({64, 84}, 10), kGoldHi, kGoldLo, 2);
  return c;
}

// ---------------------------------------------------------------- large pictures

// A quiet stone-and-parchment panel, laid faintly behind the tabs.
Canvas quiet_panel() {
  // Every pixel is first set directly, not blended, giving an opaque base. The scales are then
  // blended over it.
  Canvas c(960, 600);
  c.each([&](int x, int y, Px& p) {
    const float u = x / 960.f, v = y / 600.f;
    // The vignette darkens with distance from the centre, with the vertical axis squashed by 0.8.
    // At the centre it is 1. At a corner, hypot(0.5,0.4)*1.6 is about 1.02, which gives
    // 1-0.7*1.05, about 0.27.
    const float vignette = 1 - 0.7f * std::pow(std::hypot(u - 0.5f, (v - 0.5f) * 0.8f) * 1.6f, 2.f);
    // Grain mixes a coarse noise, sampled once per 6 x 6 block, with a per-pixel one, weighted 0.6
    // and 0.4.
    const float grain = 0.88f + 0.12f * (0.6f * noise(x / 6, y / 6, 4) + 0.4f * noise(x, y, 5));
    // Faint stone courses.
    const float course = (y % 120 < 3 || ((x + (y / 120 % 2) * 90) % 180) < 3) ? 0.82f : 1.f;
    // Vignette is clamped at zero before multiplying, so the factor cannot go negative. Horizontal
    // joints fall every 120 rows. Vertical joints fall every 180 px and shift 90 px on alternate
    // courses, which staggers the stones, and both kinds are 3 px wide.
    const float k = std::max(vignette, 0.f) * grain * course;
    p = {0.42f * k, 0.34f * k, 0.23f * k, 1};
  });
  // The market's scales in the middle, as a faint emboss.
  auto emboss = [&](const Sdf& s, float strength) {
    // Flat, unoutlined tint: only coverage times strength decides the blend, so the scales stay
    // faint at 0.22.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const float d = s({x + 0.5f, y + 0.5f});
        const float k = std::clamp(0.5f - d, 0.f, 1.f) * strength;
        if (k > 0) c.over(x, y, rgb(230, 196, 120), k);
      }
  };
  // Pillar, beam, base and knob, plus two strings to each pan. Each pan is a circle with a box
  // removing everything above y=300, leaving a bowl.
  const Sdf scales = unite({capsule({480, 150}, {480, 440}, 7), capsule({330, 200}, {630, 200}, 6),
                            capsule({380, 460}, {580, 460}, 10), circle({480, 140}, 16),
                            capsule({330, 200}, {290, 320}, 2.5f), capsule({330, 200}, {370, 320}, 2.5f),
                            capsule({630, 200}, {590, 320}, 2.5f), capsule({630, 200}, {670, 320}, 2.5f),
                            cut(circle({330, 300}, 50), box({330, 270}, {60, 30})),
                            cut(circle({630, 300}, 50), box({630, 270}, {60, 30}))});
  emboss(scales, 0.22f);
  return c;
}

// An empty market stall: awning, counter and a few empty crates.
Canvas empty_state() {
  // One vertical gradient over the full height, with no highlight, is shared by every shape
  // through paint. All pieces are therefore shaded by absolute row.
  Canvas c(724, 543);
  auto paint = [&](const Sdf& s, Px top, Px bottom, float rim = 4) {
    fill(c, s, top, bottom, rim, rgb(24, 16, 8), Shade{0, 543, false});
  };
  // Posts.
  paint(box({160, 300}, {12, 200}, 4), kWoodHi, kWoodLo);
  paint(box({564, 300}, {12, 200}, 4), kWoodHi, kWoodLo);
  // The awning: stripes of muted gold and wine.
  for (int i = 0; i < 8; ++i) {
    // Eight stripes 60.5 px wide span x 120 to 604. Each ends in a point at y=190. Odd stripes are
    // wine and even ones gold, each darkening 30% toward black at the bottom.
    const float x0 = 120 + i * 60.5f;
    const Px col = i % 2 ? rgb(150, 52, 40) : rgb(214, 170, 92);
    paint(polygon({{x0, 90}, {x0 + 60.5f, 90}, {x0 + 60.5f, 170}, {x0 + 30, 190}, {x0, 170}}), col, mix(col, rgb(0, 0, 0), 0.3f),
          3);
  }
  paint(box({362, 86}, {252, 10}, 4), kWoodHi, kWoodLo);
  // The counter.
  paint(box({362, 390}, {230, 26}, 6), kWoodHi, kWoodLo);
  paint(box({362, 450}, {214, 40}, 4), rgb(120, 78, 40), rgb(70, 44, 22));
  // Empty crates on the counter, tipped and upright.
  paint(cut(box({270, 334}, {46, 30}, 4), box({270, 328}, {36, 26}, 2)), rgb(176, 122, 70), rgb(110, 72, 38));
  paint(cut(polygon({{396, 366}, {486, 352}, {480, 300}, {392, 314}}), polygon({{404, 356}, {476, 345}, {472, 312}, {400, 322}})),
        rgb(176, 122, 70), rgb(110, 72, 38));
  // A scale, empty.
  paint(unite({capsule({560, 364}, {560, 300}, 4), capsule({520, 300}, {600, 300}, 4)}), kGoldHi, kGoldLo, 3);
  // Cobbles below.
  for (int i = 0; i < 14; ++i) {
    // Fourteen stones 46 px apart. Odd ones shift 10 px right and rows cycle through y 512, 520
    // and 528, so the row looks uneven.
    const float x = 60 + i * 46 + (i % 2) * 10, y = 512 + (i % 3) * 8;
    paint(box({x, y}, {19, 9}, 6), rgb(90, 84, 76), rgb(60, 56, 50), 2);
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument the files go to assets/trading-post under the current folder. The icons
  // subfolder is created before writing.
  const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("assets/trading-post");
  fs::create_directories(out / "icons");
  const Px ember_hi = rgb(255, 210, 150), ember_lo = rgb(170, 70, 30);
  // Each code maps to a drawing function, so an icon is only drawn when the loop writes it.
  // Lambdas fix the parameters for the shared shapes.
  const std::vector<std::pair<std::string, std::function<Canvas()>>> icons = {
      {"A0403", [&] { return sword(ember_hi, ember_lo, 82, true); }},
      {"A0404", [&] { return sword(kSteelHi, kSteelLo, 66, false); }},
      {"A0098", cleaver},
      {"A0395", [] { return staff(rgb(140, 210, 110), rgb(60, 120, 50), false); }},
      {"A0400", [] { return staff(rgb(255, 230, 170), rgb(230, 110, 40), true); }},
      {"A0241", [] { return helm(kSteelHi, kSteelLo, false); }},
      {"A0246", [] { return helm(rgb(130, 116, 100), rgb(70, 60, 50), true); }},
      {"A0165", [] { return chest(rgb(200, 80, 60), rgb(110, 36, 28), true); }},
      {"A0160", [] { return chest(kSteelHi, kSteelLo, false); }},
      {"A0132", greaves},
      {"A0143", boots},
      {"A0262", ring},
      {"A0237", maul},
      {"A0359", [] { return flask(rgb(240, 90, 80), rgb(160, 30, 30), 0.8f); }},
      {"A0360", [] { return flask(rgb(255, 80, 80), rgb(170, 20, 30), 1.05f); }},
      {"A0361", [] { return flask(rgb(110, 230, 230), rgb(30, 130, 150), 0.95f); }},
      {"A0363", [] { return flask(rgb(200, 200, 190), rgb(110, 110, 100), 1.0f); }},
      {"A0276", powder},
      {"A0278", bomb},
      {"A0110", crate},
      {"F02", paw},
      {"U009", bag},
      {"U013", chart},
      {"U018", post_box},
      {"U020", scroll},
      {"U030", cross},
      {"U033", [] { return arrow(true); }},
      {"U034", [] { return arrow(false); }},
      {"U035", tag},
      {"U036", [] { return magnifier(true); }},
      {"U043", [] { return magnifier(false); }},
      {"U046", clear},
      {"U049", quill},
      {"U050", bin},
      {"U068", coin},
      {"U070", [] { return gem(rgb(200, 206, 212), rgb(120, 126, 134)); }},
      {"U071", [] { return gem(rgb(130, 240, 120), rgb(50, 150, 50)); }},
      {"U072", [] { return gem(rgb(120, 200, 255), rgb(30, 110, 200)); }},
      {"U073", [] { return gem(rgb(210, 150, 255), rgb(120, 60, 200)); }},
      {"U074", [] { return gem(rgb(255, 190, 100), rgb(210, 110, 20)); }},
      {"U076", warning},
  };
  // Each icon is written as <code>.tga in the icons folder. The two large pictures follow as PNG
  // files.
  for (const auto& [code, draw] : icons) write_tga(out / "icons" / (code + ".tga"), draw(), false, true);
  write_png(out / "tp-quiet-panel.png", quiet_panel(), false);
  write_png(out / "tp-empty-state.png", empty_state());
  fmt::print("{} icons\n", icons.size());
  return 0;
}
