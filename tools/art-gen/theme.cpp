// art-gen-theme: the account icons (the seven boss faces a player unlocks by
// clearing a land, and the class icon atlas), and the How to Play guide's
// pictures as the game's add-on folder carries them: page and section icons
// (small TGA files), the page pictures and the class pictures (PNG, found
// through the page's ".png" fallback). All drawn from code.
//
//   art-gen-theme <assets folder> <add-on folder>
//
// writes <assets>/account-icons/... (embedded in the launcher) and
// <add-on folder>/BruskMenu/Textures/... (for the fake game and tests).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "tools/art-gen/canvas.h"

namespace {

using namespace brusk::artgen;

constexpr float kPi = std::numbers::pi_v<float>;

using Inside = std::function<bool(float, float)>;

// Paints `colour` where `inside` holds, 4 x 4 samples a pixel for soft edges.
void fill(Canvas& c, const Inside& inside, Px colour) {
  // Each pixel is tested at 16 points on a 4 x 4 grid, and the share that fall inside becomes the
  // paint's strength. For example, 8 hits give 0.5. Every draw goes through this, so later calls
  // paint over earlier ones, and the order of calls sets what lies in front.
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      int n = 0;
      // The sample offsets are 0.125, 0.375, 0.625 and 0.875 of a pixel, so a shape edge running
      // exactly along a pixel border never splits a sample.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++n;
      // A pixel with no hits is left untouched. Parts of a shape that lie beyond the canvas are
      // therefore simply not drawn.
      if (n) c.over(x, y, colour, n / 16.f);
    }
}

Inside circle(float cx, float cy, float r) {
  // Compares squared distances, so no square root is needed. A point exactly on the radius counts
  // as inside.
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Inside ring(float cx, float cy, float r0, float r1) {
  return [=](float x, float y) {
    // Inside means the distance from the centre is between r0 and r1, both inclusive. If r0 is
    // greater than r1, the band is empty.
    const float d = std::hypot(x - cx, y - cy);
    return d >= r0 && d <= r1;
  };
}
Inside box(float x0, float y0, float x1, float y1) {
  // The bounds are inclusive and expect x0 <= x1 and y0 <= y1; otherwise nothing is inside.
  return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
// A thick segment with round ends.
Inside stroke(float x0, float y0, float x1, float y1, float w) {
  return [=](float x, float y) {
    const float dx = x1 - x0, dy = y1 - y0;
    // Projects the point onto the segment and clamps t to [0, 1], so a point past either end is
    // measured to that end point, which gives the round caps. For example, for (0,0)-(10,0) and
    // the point (15,3), t is 1.5, clamped to 1, and the distance is about 5.83. The 1e-6 floor
    // keeps a zero-length segment from dividing by zero; such a segment acts as a disc of width w.
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / std::max(dx * dx + dy * dy, 1e-6f), 0.f, 1.f);
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2;
  };
}
Inside polygon(std::vector<std::array<float, 2>> pts) {
  return [pts = std::move(pts)](float x, float y) {
    bool in = false;
    // An even-odd ray test toward +x. j trails i, so every pair of consecutive corners, including
    // the closing last-to-first pair, is tested once. The test also works for concave outlines
    // such as the flame and the hourglass.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto& a = pts[i];
      const auto& b = pts[j];
      // The division only runs when the edge's two y values lie on opposite sides of y, so they
      // differ and the divisor is never zero.
      if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
  };
}
Inside either(Inside a, Inside b) {
  // Both tests are captured by value, so combined shapes can be built from temporaries and nested
  // freely. Each nesting adds calls at every sample.
  return [=](float x, float y) { return a(x, y) || b(x, y); };
}
Inside but_not(Inside a, Inside b) {
  return [=](float x, float y) { return a(x, y) && !b(x, y); };
}

const Px kGold = rgb(232, 184, 82), kGoldLight = rgb(255, 226, 150), kGoldDark = rgb(120, 84, 32);
const Px kIron = rgb(150, 150, 158), kIronDark = rgb(62, 62, 70);
const Px kParchment = rgb(236, 222, 190);
// The shadow's 0.55 alpha darkens whatever lies beneath it instead of painting it black.
const Px kShadow = rgb(0, 0, 0, 0.55f);

// A glyph drawn twice: a dark shadow one pixel down, then the metal.
void emboss(Canvas& c, const Inside& shape, Px colour, float scale) {
  // The shadow offset grows with the drawing's size: 128 gives 4 pixels, a 64 cell gives 2, a 96
  // cell gives 3, and a 48 icon gives 1.5. The floor keeps small drawings at one pixel or more.
  const float d = std::max(1.f, scale / 32);
  // Testing the shape at y - d puts the copy d pixels lower. The metal is filled second, so only
  // the lower fringe of the shadow stays visible.
  fill(c, [&](float x, float y) { return shape(x, y - d); }, kShadow);
  fill(c, shape, colour);
}

// ---------------------------------------------------------------- account icons

// A boss face on a round medallion in the land's own colour.
Canvas boss_icon(int variant) {
  // Rows are indexed by variant, which must be 0..6. Column 0 is the lit colour and column 1 the
  // shaded one.
  const Px lands[7][2] = {
      {rgb(62, 98, 74), rgb(24, 40, 30)},    // Hollowmere: marsh green
      {rgb(140, 70, 40), rgb(52, 22, 12)},   // Ashfield: ember
      {rgb(70, 58, 110), rgb(24, 18, 42)},   // Gloamwood: dusk violet
      {rgb(48, 110, 128), rgb(14, 38, 48)},  // Tanglewater: teal
      {rgb(118, 112, 96), rgb(40, 38, 30)},  // Cairnmoor: moor stone
      {rgb(40, 84, 140), rgb(12, 26, 52)},   // Brinehook Cove: sea blue
      {rgb(150, 40, 36), rgb(48, 10, 10)},   // Cinderhollow: deep red
  };
  const int S = 128;
  Canvas c(S, S);
  const float m = S / 2.f;
  c.each([&](int x, int y, Px& p) {
    // d is the distance from the centre as a share of the medallion radius, m - 4 = 60. Pixels
    // past it keep the canvas's initial value.
    const float d = std::hypot(x + 0.5f - m, y + 0.5f - m) / (m - 4);
    if (d > 1) return;
    // Light falls off from a point up and to the left of centre, at (44.8, 38.4). There, 1.15 is
    // clamped to 1. At a distance of m it drops to 0.25.
    const float light = std::clamp(1.15f - 0.9f * std::hypot(x - m * 0.7f, y - m * 0.6f) / m, 0.f, 1.f);
    p = mix(lands[variant][1], lands[variant][0], light);
    // Forces the medallion opaque, whatever alpha the blend produced.
    p.a = 1;
  });
  fill(c, ring(m, m, m - 8, m - 3), kGold);
  // The gold band covers radii 56 to 61. This thin dark line then repaints its outer pixel, from
  // 60 to 61, as an edge.
  fill(c, ring(m, m, m - 4, m - 3), kGoldDark);
  // The face: a head with horns, eyes and teeth that differ by land.
  const Px skin = mix(lands[variant][0], rgb(220, 210, 190), 0.35f);
  // The head width cycles with variant: 30, 33 or 36. For example, variant 5 gives 5 % 3 = 2, so
  // hw = 36. The height stays at 34.
  const float hw = 30 + 3 * (variant % 3), hh = 34;
  Inside head = [=](float x, float y) {
    // The ellipse is centred 6 pixels below the middle, which leaves room for the horns above.
    const float dx = (x - m) / hw, dy = (y - m - 6) / hh;
    return dx * dx + dy * dy <= 1;
  };
  // Horn length cycles through 16, 20, 24 and 28. Variant 3 gets the longest horns, with tips at y
  // = m - 42.
  const float horn = 16 + 4 * (variant % 4);
  Inside horns = either(polygon({{m - hw + 6, m - 10}, {m - hw - 8, m - 14 - horn}, {m - hw + 16, m - 20}}),
                        polygon({{m + hw - 6, m - 10}, {m + hw + 8, m - 14 - horn}, {m + hw - 16, m - 20}}));
  // Variant 4 is drawn without horns. The horns are embossed before the head so that the head
  // covers their roots.
  if (variant != 4) emboss(c, horns, rgb(214, 200, 170), S);
  emboss(c, head, skin, S);
  // Odd variants get the first eye colour and even variants the second.
  const Px eye = variant % 2 ? rgb(255, 214, 90) : rgb(255, 90, 60);
  // Dark brow wedges go first, and the eye dots at 441 sit on top of them.
  fill(c, polygon({{m - 20, m - 6}, {m - 6, m}, {m - 18, m + 4}}), rgb(20, 12, 8));
  fill(c, polygon({{m + 20, m - 6}, {m + 6, m}, {m + 18, m + 4}}), rgb(20, 12, 8));
  fill(c, circle(m - 13, m, 2.6f), eye);
  fill(c, circle(m + 13, m, 2.6f), eye);
  // The dark mouth must be drawn before the teeth, which are painted inside it.
  fill(c, box(m - 16, m + 18, m + 16, m + 26), rgb(24, 12, 10));
  for (int t = 0; t < 4; ++t) {
    // The tooth starts are at 51, 59.6, 68.2 and 76.8. Each tooth is 5 wide and points down to m +
    // 24, within the mouth's span of m + 18 to m + 26.
    const float tx = m - 13 + t * 8.6f;
    fill(c, polygon({{tx, m + 18}, {tx + 5, m + 18}, {tx + 2.5f, m + 24}}), rgb(240, 232, 210));
  }
  return c;
}

// One class emblem in a cell of the atlas.
void class_emblem(Canvas& c, int cx0, int cy0, int cell, int which) {
  // The emblems are designed on a 64-unit square, and s scales them to the cell. For a 96 cell, s
  // is 1.5 and X(32) is cx0 + 48.
  const float s = cell / 64.f;
  auto X = [&](float v) { return cx0 + v * s; };
  auto Y = [&](float v) { return cy0 + v * s; };
  // which picks both the ground colour and the switch case. The value 4 falls to the default case.
  const Px grounds[5] = {rgb(110, 36, 30), rgb(46, 92, 48), rgb(52, 46, 58), rgb(200, 190, 150), rgb(46, 64, 130)};
  // The ground disc has radius 29 units, and the gold ring from 27 to 30 overlaps its edge to
  // frame it.
  fill(c, [&](float x, float y) { return std::hypot(x - X(32), y - Y(32)) <= 29 * s; }, grounds[which]);
  fill(c, ring(X(32), Y(32), 27 * s, 30 * s), kGold);
  switch (which) {
    case 0:  // warrior: a sword, point up
      // Blade, crossguard and grip are joined into one shape, so they cast a single shadow.
      emboss(c, either(polygon({{X(32), Y(10)}, {X(36), Y(16)}, {X(35), Y(42)}, {X(29), Y(42)}, {X(28), Y(16)}}),
                       either(box(X(22), Y(42), X(42), Y(46)), box(X(30), Y(46), X(34), Y(54)))),
             kIron, cell);
      break;
    case 1:  // hunter: a bow and an arrow
      // Removing everything right of x = 40 leaves the left half of the ring as the bow's curve,
      // spanning y 11 to 53. The string at x = 22 lies within that arc.
      emboss(c, but_not(ring(X(40), Y(32), 18 * s, 21 * s), box(X(40), Y(0), X(64), Y(64))), rgb(160, 110, 60), cell);
      emboss(c, stroke(X(22), Y(13), X(22), Y(51), 1.2f * s), kParchment, cell);
      // The shaft runs to x = 50, and the head triangle at 469 carries it on to a point at 54.
      emboss(c, stroke(X(14), Y(32), X(50), Y(32), 2 * s), kIron, cell);
      emboss(c, polygon({{X(54), Y(32)}, {X(47), Y(28)}, {X(47), Y(36)}}), kIron, cell);
      break;
    case 2:  // rogue: two crossed daggers
      emboss(c, stroke(X(18), Y(46), X(44), Y(18), 4 * s), kIron, cell);
      emboss(c, stroke(X(46), Y(46), X(20), Y(18), 4 * s), kIron, cell);
      // Each hilt bar crosses the lower end of one blade. Drawn last, the hilts lie over both
      // blades.
      emboss(c, either(stroke(X(14), Y(42), X(22), Y(50), 3 * s), stroke(X(50), Y(42), X(42), Y(50), 3 * s)), kGold, cell);
      break;
    case 3:  // priest: a sun cross
      emboss(c, either(box(X(29), Y(12), X(35), Y(52)), box(X(18), Y(24), X(46), Y(30))), kGoldLight, cell);
      // The ring is centred on the crossing of the two bars, at y = 27, the middle of the bar's 24
      // to 30.
      emboss(c, ring(X(32), Y(27), 9 * s, 11.5f * s), kGold, cell);
      break;
    default:  // mage: a star over a flame
      emboss(c, polygon({{X(32), Y(48)}, {X(22), Y(36)}, {X(28), Y(24)}, {X(30), Y(32)}, {X(34), Y(16)},
                         {X(42), Y(34)}}),
             rgb(120, 170, 255), cell);
      for (int k = 0; k < 4; ++k) {
        // The four rays point diagonally at 45, 135, 225 and 315 degrees from (32, 14), each 6
        // units long. For example, k = 0 ends near (36.24, 18.24).
        const float a = kPi / 4 + k * kPi / 2;
        emboss(c, stroke(X(32), Y(14), X(32 + 6 * std::cos(a)), Y(14 + 6 * std::sin(a)), 1.6f * s), kParchment, cell);
      }
  }
}

// 4 x 4 cells; warrior (row 0, column 0), hunter (1, 0), rogue (0, 2),
// priest (1, 2), mage (0, 1), rows counted from the top.
Canvas class_atlas() {
  const int cell = 64;
  Canvas c(cell * 4, cell * 4);
  // Each entry is {row, column}. The column sets x and the row sets y, so the rogue, {0, 2}, lands
  // at x = 128, y = 0. The other cells stay empty.
  const int places[5][2] = {{0, 0}, {1, 0}, {0, 2}, {1, 2}, {0, 1}};
  for (int i = 0; i < 5; ++i) class_emblem(c, places[i][1] * cell, places[i][0] * cell, cell, i);
  return c;
}

// ---------------------------------------------------------------- guide icons

using Glyph = std::function<void(Canvas&, float)>;  // draws into a square of side s

Canvas icon(const Glyph& glyph) {
  // All guide icons share a 48 side. Glyphs place everything as fractions of s, so their emboss
  // shadows shift by 1.5 pixels.
  const int S = 48;
  Canvas c(S, S);
  glyph(c, float(S));
  return c;
}

void stone(Canvas& c, float s) {
  emboss(c, polygon({{s * .2f, s * .86f}, {s * .26f, s * .3f}, {s * .5f, s * .12f}, {s * .74f, s * .3f}, {s * .8f, s * .86f}}),
         rgb(150, 146, 134), s);
  fill(c, polygon({{s * .44f, s * .36f}, {s * .56f, s * .36f}, {s * .5f, s * .62f}}), kGold);
  // The ground strip is filled after the stone, so it covers the stone's base at .86.
  fill(c, box(s * .12f, s * .84f, s * .88f, s * .9f), rgb(90, 110, 60));
}
void defend(Canvas& c, float s) {
  emboss(c, polygon({{s * .2f, s * .18f}, {s * .8f, s * .18f}, {s * .8f, s * .5f}, {s * .5f, s * .88f}, {s * .2f, s * .5f}}),
         rgb(150, 40, 36), s);
  emboss(c, stroke(s * .5f, s * .1f, s * .5f, s * .74f, s * .08f), kIron, s);
  fill(c, box(s * .34f, s * .56f, s * .66f, s * .62f), kGold);
}
void keyboard(Canvas& c, float s) {
  emboss(c, box(s * .08f, s * .28f, s * .92f, s * .74f), kIronDark, s);
  // There are 3 rows of 6 keys on a .13 pitch. The last key, k = 5, spans .78 to .88, inside the
  // board's right edge at .92.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 6; ++k)
      fill(c, box(s * (.13f + k * .13f), s * (.33f + r * .13f), s * (.23f + k * .13f), s * (.42f + r * .13f)), kParchment);
}
void map_glyph(Canvas& c, float s) {
  emboss(c, polygon({{s * .1f, s * .22f}, {s * .36f, s * .14f}, {s * .64f, s * .22f}, {s * .9f, s * .14f},
                     {s * .9f, s * .78f}, {s * .64f, s * .86f}, {s * .36f, s * .78f}, {s * .1f, s * .86f}}),
         kParchment, s);
  // Two route segments meet at (.5, .45), and the path ends in the dot at 536.
  fill(c, stroke(s * .3f, s * .7f, s * .5f, s * .45f, s * .05f), rgb(150, 40, 36));
  fill(c, stroke(s * .5f, s * .45f, s * .7f, s * .35f, s * .05f), rgb(150, 40, 36));
  fill(c, circle(s * .7f, s * .35f, s * .06f), rgb(150, 40, 36));
}
void sword(Canvas& c, float s) {
  emboss(c, stroke(s * .22f, s * .78f, s * .8f, s * .2f, s * .09f), kIron, s);
  emboss(c, stroke(s * .2f, s * .6f, s * .4f, s * .8f, s * .08f), kGold, s);
}
void bag(Canvas& c, float s) {
  emboss(c, polygon({{s * .28f, s * .3f}, {s * .72f, s * .3f}, {s * .84f, s * .86f}, {s * .16f, s * .86f}}), rgb(150, 104, 58), s);
  fill(c, ring(s * .5f, s * .28f, s * .1f, s * .15f), rgb(120, 80, 40));
  fill(c, box(s * .2f, s * .5f, s * .8f, s * .55f), kGold);
}
void friends(Canvas& c, float s) {
  // Each figure is a head circle above a larger shoulder circle that runs past the bottom edge and
  // is cut off there. The second figure is drawn later, so it stands in front.
  emboss(c, either(circle(s * .36f, s * .34f, s * .12f), circle(s * .36f, s * .78f, s * .24f)), rgb(120, 160, 210), s);
  emboss(c, either(circle(s * .64f, s * .38f, s * .12f), circle(s * .64f, s * .84f, s * .24f)), kGold, s);
}
void talents(Canvas& c, float s) {
  emboss(c, stroke(s * .5f, s * .88f, s * .5f, s * .3f, s * .08f), rgb(120, 84, 40), s);
  emboss(c, either(stroke(s * .5f, s * .55f, s * .25f, s * .35f, s * .06f), stroke(s * .5f, s * .5f, s * .75f, s * .3f, s * .06f)),
         rgb(120, 84, 40), s);
  for (auto [x, y] : std::array<std::array<float, 2>, 3>{{{.25f, .3f}, {.5f, .2f}, {.75f, .25f}}})
    emboss(c, circle(s * x, s * y, s * .1f), rgb(110, 180, 90), s);
}
void close_glyph(Canvas& c, float s) {
  emboss(c, either(stroke(s * .25f, s * .25f, s * .75f, s * .75f, s * .1f), stroke(s * .75f, s * .25f, s * .25f, s * .75f, s * .1f)),
         kGold, s);
}
void gate(Canvas& c, float s) {
  // The outer arch, a box plus a circle, minus the inner arch leaves a stone frame. The bars at
  // 566 fill the opening.
  emboss(c, but_not(either(box(s * .14f, s * .4f, s * .86f, s * .88f), circle(s * .5f, s * .42f, s * .36f)),
                    either(box(s * .3f, s * .45f, s * .7f, s * .9f), circle(s * .5f, s * .45f, s * .2f))),
         rgb(140, 136, 124), s);
  for (int b = 0; b < 3; ++b) fill(c, box(s * (.34f + b * .12f), s * .42f, s * (.38f + b * .12f), s * .88f), kIronDark);
}
void chest(Canvas& c, float s) {
  emboss(c, box(s * .14f, s * .42f, s * .86f, s * .84f), rgb(130, 86, 44), s);
  // Cutting away everything from .42 down keeps only the circle's top as the lid, sitting on the
  // box's top edge.
  emboss(c, but_not(circle(s * .5f, s * .48f, s * .36f), box(0, s * .42f, s, s)), rgb(150, 100, 52), s);
  fill(c, box(s * .14f, s * .4f, s * .86f, s * .46f), kGold);
  fill(c, box(s * .44f, s * .44f, s * .56f, s * .58f), kGoldLight);
}
void compass(Canvas& c, float s) {
  emboss(c, circle(s * .5f, s * .5f, s * .4f), kGoldDark, s);
  fill(c, circle(s * .5f, s * .5f, s * .33f), kParchment);
  // The needle is two triangles that meet on the centre line at .5.
  fill(c, polygon({{s * .5f, s * .2f}, {s * .56f, s * .5f}, {s * .44f, s * .5f}}), rgb(170, 40, 36));
  fill(c, polygon({{s * .5f, s * .8f}, {s * .56f, s * .5f}, {s * .44f, s * .5f}}), kIronDark);
}
void shield(Canvas& c, float s) {
  emboss(c, polygon({{s * .18f, s * .16f}, {s * .82f, s * .16f}, {s * .82f, s * .5f}, {s * .5f, s * .9f}, {s * .18f, s * .5f}}),
         kIron, s);
  fill(c, polygon({{s * .28f, s * .24f}, {s * .72f, s * .24f}, {s * .72f, s * .5f}, {s * .5f, s * .78f}, {s * .28f, s * .5f}}),
       rgb(46, 64, 130));
  fill(c, polygon({{s * .5f, s * .3f}, {s * .56f, s * .45f}, {s * .5f, s * .6f}, {s * .44f, s * .45f}}), kGold);
}
void purse(Canvas& c, float s) {
  emboss(c, circle(s * .5f, s * .6f, s * .3f), rgb(140, 96, 52), s);
  emboss(c, polygon({{s * .36f, s * .34f}, {s * .64f, s * .34f}, {s * .72f, s * .18f}, {s * .28f, s * .18f}}), rgb(120, 80, 44), s);
  fill(c, box(s * .34f, s * .33f, s * .66f, s * .38f), kGold);
}
void hourglass(Canvas& c, float s) {
  emboss(c, either(box(s * .24f, s * .1f, s * .76f, s * .16f), box(s * .24f, s * .84f, s * .76f, s * .9f)), rgb(120, 84, 40), s);
  // The two halves pinch to .46 and .54 at mid-height. The 0.8 alpha lets some of the shadow show
  // through the glass.
  emboss(c, polygon({{s * .3f, s * .16f}, {s * .7f, s * .16f}, {s * .54f, s * .5f}, {s * .7f, s * .84f}, {s * .3f, s * .84f},
                     {s * .46f, s * .5f}}),
         rgb(170, 200, 220, 0.8f), s);
  fill(c, polygon({{s * .36f, s * .84f}, {s * .64f, s * .84f}, {s * .5f, s * .66f}}), kGold);
}
void star(Canvas& c, float s) {
  std::vector<std::array<float, 2>> pts;
  // Ten corners spaced 36 degrees apart, starting straight up, alternate between the outer .4
  // radius and the inner .18 radius. For example, k = 1 sits at -54 degrees on the inner radius.
  for (int k = 0; k < 10; ++k) {
    const float a = -kPi / 2 + k * kPi / 5, r = k % 2 ? s * .18f : s * .4f;
    pts.push_back({s * .5f + r * std::cos(a), s * .52f + r * std::sin(a)});
  }
  emboss(c, polygon(pts), kGoldLight, s);
}
void edit_home(Canvas& c, float s) {
  emboss(c, either(polygon({{s * .1f, s * .5f}, {s * .45f, s * .18f}, {s * .8f, s * .5f}}), box(s * .18f, s * .5f, s * .72f, s * .86f)),
         rgb(170, 130, 84), s);
  fill(c, box(s * .38f, s * .62f, s * .52f, s * .86f), rgb(70, 44, 24));
  // The handle and head come after the house, so they overlap its right side.
  emboss(c, stroke(s * .62f, s * .9f, s * .9f, s * .5f, s * .07f), rgb(120, 84, 40), s);
  emboss(c, box(s * .78f, s * .36f, s * .96f, s * .5f), kIron, s);
}
void hammer(Canvas& c, float s) {
  emboss(c, stroke(s * .3f, s * .86f, s * .62f, s * .36f, s * .09f), rgb(140, 96, 52), s);
  emboss(c, polygon({{s * .42f, s * .2f}, {s * .7f, s * .1f}, {s * .9f, s * .38f}, {s * .62f, s * .48f}}), kIron, s);
}
void lantern(Canvas& c, float s) {
  emboss(c, box(s * .3f, s * .26f, s * .7f, s * .82f), kIronDark, s);
  fill(c, box(s * .36f, s * .32f, s * .64f, s * .76f), rgb(255, 200, 90));
  fill(c, circle(s * .5f, s * .56f, s * .08f), rgb(255, 250, 220));
  emboss(c, ring(s * .5f, s * .2f, s * .06f, s * .1f), kIron, s);
}
void scroll(Canvas& c, float s) {
  emboss(c, box(s * .22f, s * .2f, s * .78f, s * .8f), kParchment, s);
  emboss(c, either(circle(s * .22f, s * .2f, s * .08f), circle(s * .78f, s * .8f, s * .08f)), rgb(200, 180, 140), s);
  // Four text lines sit on a .11 pitch, from .32 down to .68.
  for (int l = 0; l < 4; ++l) fill(c, box(s * .32f, s * (.32f + l * .11f), s * .68f, s * (.35f + l * .11f)), rgb(90, 70, 50));
}
void coin(Canvas& c, float s) {
  emboss(c, circle(s * .5f, s * .5f, s * .36f), kGold, s);
  fill(c, ring(s * .5f, s * .5f, s * .26f, s * .3f), kGoldDark);
  fill(c, box(s * .46f, s * .32f, s * .54f, s * .68f), kGoldLight);
}
void horseshoe(Canvas& c, float s) {
  // Removing the box below .66 opens the ring at the bottom. The heel pieces at 636 square off its
  // two ends.
  emboss(c, but_not(ring(s * .5f, s * .44f, s * .2f, s * .34f), box(s * .2f, s * .66f, s * .8f, s)), kIron, s);
  emboss(c, either(box(s * .16f, s * .6f, s * .3f, s * .84f), box(s * .7f, s * .6f, s * .84f, s * .84f)), kIron, s);
}

// ---------------------------------------------------------------- guide pictures

// Dawn over the homestead in Revavorore: sky, sun, hills, a walled farm.
Canvas homestead_dawn() {
  const int W = 472, H = 266;
  Canvas c(W, H);
  c.each([&](int x, int y, Px& p) {
    // The 1.6 factor makes the sky reach its lower colour at 62.5% of the height and stay flat
    // below that. For example, mid-height gives a weight of 0.8.
    const float t = y / float(H);
    p = mix(rgb(70, 60, 110), rgb(250, 170, 100), std::clamp(t * 1.6f, 0.f, 1.f));
    const float sun = std::hypot(x - W * .68f, y - H * .55f);
    // The glow's weight falls linearly from 1 at the sun's centre, (0.68W, 0.55H), to 0 at 60
    // pixels away.
    p = mix(p, rgb(255, 236, 170), std::clamp(1 - sun / 60, 0.f, 1.f));
    p.a = 1;
  });
  auto hill = [&](float base, float amp, float freq, float phase, Px colour) {
    // Everything below a sine line is filled. Each later hill covers the ones drawn before it.
    fill(c, [=](float x, float y) { return y > base + amp * std::sin(x * freq + phase); }, colour);
  };
  // The far hill's crest wavers 12 pixels around 0.62H, or about 165 pixels.
  hill(H * .62f, 12, 0.018f, 1, rgb(74, 70, 80));
  hill(H * .72f, 8, 0.025f, 3, rgb(52, 62, 44));
  // The farm: wall, house, roof, gate.
  fill(c, box(W * .18f, H * .62f, W * .52f, H * .72f), rgb(96, 84, 70));
  fill(c, box(W * .26f, H * .46f, W * .42f, H * .64f), rgb(120, 96, 72));
  fill(c, polygon({{W * .24f, H * .47f}, {W * .34f, H * .34f}, {W * .44f, H * .47f}}), rgb(80, 44, 34));
  fill(c, box(W * .32f, H * .55f, W * .36f, H * .64f), rgb(40, 28, 20));
  fill(c, box(W * .45f, H * .6f, W * .5f, H * .72f), rgb(60, 44, 30));
  // The foreground hill, at 0.84H with a swing of 5, stays below the wall's base at 0.72H, so the
  // farm stays whole.
  hill(H * .84f, 5, 0.03f, 5, rgb(34, 44, 30));
  return c;
}

// Goblins pouring through a land gate.
Canvas goblins() {
  const int W = 360, H = 290;
  Canvas c(W, H);
  c.each([&](int x, int y, Px& p) {
    const float t = y / float(H);
    p = mix(rgb(40, 60, 40), rgb(14, 20, 14), t);
    // A green glow around (0.5W, 0.4H) fades to nothing at 120 pixels. Its weight is halved, so at
    // most half the glow colour shows.
    p = mix(p, rgb(120, 200, 90), std::clamp(1 - std::hypot(x - W * .5f, y - H * .4f) / 120, 0.f, 1.f) * 0.5f);
    p.a = 1;
  });
  // The frame box minus a squared opening topped by a round arch leaves the gate's stonework.
  fill(c, but_not(box(W * .28f, H * .2f, W * .72f, H * .8f), either(box(W * .36f, H * .34f, W * .64f, H * .82f),
                                                                    circle(W * .5f, H * .34f, W * .14f))),
       rgb(90, 88, 80));
  for (int g = 0; g < 5; ++g) {
    // The goblins step 0.1W apart. Their feet alternate between 0.7H and 0.76H, and their size
    // cycles through 14, 17 and 20. For example, g = 4 gives gx = 252, gy = 203 and r = 17.
    const float gx = W * (.3f + g * .1f), gy = H * (.7f + (g % 2) * .06f), r = 14 + (g % 3) * 3;
    // The head is a circle one r above the feet. The ear triangles flank it, and the body box runs
    // from just below the head down to gy + r.
    fill(c, circle(gx, gy - r, r * .7f), rgb(70, 130, 50));
    fill(c, polygon({{gx - r * .6f, gy - r}, {gx - r * 1.5f, gy - r * 1.4f}, {gx - r * .5f, gy - r * 1.3f}}), rgb(70, 130, 50));
    fill(c, polygon({{gx + r * .6f, gy - r}, {gx + r * 1.5f, gy - r * 1.4f}, {gx + r * .5f, gy - r * 1.3f}}), rgb(70, 130, 50));
    fill(c, box(gx - r * .6f, gy - r * .4f, gx + r * .6f, gy + r), rgb(60, 44, 30));
    fill(c, circle(gx - r * .25f, gy - r * 1.05f, 2), rgb(255, 220, 80));
    fill(c, circle(gx + r * .25f, gy - r * 1.05f, 2), rgb(255, 220, 80));
  }
  return c;
}

// A class's picture: its emblem large on a lit ground.
Canvas class_picture(int which) {
  const int S = 112;
  Canvas c(S, S);
  c.each([&](int x, int y, Px& p) {
    // A radial darkening from a point above the centre sets the ground behind the emblem.
    p = mix(rgb(40, 32, 22), rgb(12, 10, 8), std::hypot(x - S * .5f, y - S * .4f) / S);
    p.a = 1;
  });
  // A 96 cell at offset 8 leaves an 8-pixel margin on every side of the 112 square.
  class_emblem(c, 8, 8, 96, which);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // Both folders are required; otherwise the program exits with 2.
  if (argc < 3) {
    fmt::print(stderr, "usage: art-gen-theme <assets folder> <add-on folder>\n");
    return 2;
  }
  // This is the stb_image_write setting for zlib effort on the PNGs that follow.
  stbi_write_png_compression_level = 9;
  const fs::path assets = argv[1];
  const fs::path icons = assets / "account-icons";
  fs::create_directories(icons);
  // The order here matches the rows of the lands table in boss_icon, so index i names variant i.
  const char* bosses[7] = {"boss_hollowmere", "boss_ashfield", "boss_gloamwood", "boss_tanglewater",
                           "boss_cairnmoor",  "boss_brinehook", "boss_cinderhollow"};
  for (int i = 0; i < 7; ++i) write_png(icons / (std::string(bosses[i]) + ".png"), boss_icon(i));
  write_tga(icons / "class-icons.tga", class_atlas(), true, false);

  const fs::path textures = fs::path(argv[2]) / "BruskMenu" / "Textures";
  // Only these subfolders are created, so every name in the list below must sit under one of them
  // or directly in Textures.
  for (const char* sub : {"Controls", "Marks", "PanelArt"}) fs::create_directories(textures / sub);
  const std::vector<std::pair<std::string, Glyph>> glyphs = {
      {"HomewardStone.tga", stone},         {"DefendLogo.tga", defend},
      {"EditHome.tga", edit_home},          {"Controls/keybinds.tga", keyboard},
      {"Controls/map.tga", map_glyph},      {"Controls/sword.tga", sword},
      {"Controls/bag.tga", bag},            {"Controls/friends.tga", friends},
      {"Controls/talents.tga", talents},    {"Controls/close.tga", close_glyph},
      {"Marks/achievement-gate.tga", gate}, {"Marks/achievement-chest.tga", chest},
      {"Marks/achievement-compass.tga", compass},
      {"Marks/achievement-shield.tga", shield},
      {"Marks/purse.tga", purse},           {"Marks/hourglass.tga", hourglass},
      {"Marks/star.tga", star},             {"Marks/hammer.tga", hammer},
      {"Marks/lantern.tga", lantern},       {"Marks/scroll.tga", scroll},
      {"Marks/coin.tga", coin},             {"Marks/horseshoe.tga", horseshoe},
  };
  // Each glyph is rendered on a fresh 48 x 48 canvas and written to its relative path.
  for (const auto& [name, glyph] : glyphs) write_tga(textures / name, icon(glyph), true, false);
  // The larger pictures are PNG: the page finds them through its ".png" fallback.
  write_png(textures / "PanelArt/home-revavorore-dawn.png", homestead_dawn(), false);
  write_png(textures / "PanelArt/faction-goblins.png", goblins(), false);
  // The order matches class_emblem's which values, from warrior at 0 to mage at 4.
  const char* classes[5] = {"warrior", "hunter", "rogue", "priest", "mage"};
  for (int i = 0; i < 5; ++i)
    write_png(textures / ("PanelArt/class-" + std::string(classes[i]) + ".png"), class_picture(i), false);
  return 0;
}
