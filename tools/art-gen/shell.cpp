// art-gen-shell: the top bar's pictures (one per page tab and the theme
// button's palette) and the pop-ups' title pictures, all drawn from code as
// gold relief on a clear ground, bold enough to read at 16 to 26 points.
//
//   art-gen-shell <assets folder>
//
// writes <assets>/shell/tab-<page>.png (How to Play's as an uncompressed
// 32-bit TGA, as the game's own art carries it) and theme-icon.png, and
// <assets>/popups/title-<title>.png, 128 x 128 each, embedded in the
// launcher.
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

constexpr int kSide = 128;
constexpr float kPi = std::numbers::pi_v<float>;

// Shapes as signed distances in pixels (negative inside), so one shape
// gives its body, its outline and its soft edge alike.
using Sdf = std::function<float(float, float)>;

Sdf circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
Sdf ellipse(float cx, float cy, float rx, float ry) {
  // Close enough to a distance for shapes this round.
  return [=](float x, float y) {
    const float k = std::hypot((x - cx) / rx, (y - cy) / ry);
    return (k - 1) * std::min(rx, ry);
  };
}
Sdf box(float x0, float y0, float x1, float y1, float round = 0) {
  return [=](float x, float y) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - round, hy = (y1 - y0) / 2 - round;
    const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - round;
  };
}
// A thick segment with round ends.
Sdf stroke(float x0, float y0, float x1, float y1, float w) {
  return [=](float x, float y) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / std::max(dx * dx + dy * dy, 1e-6f), 0.f, 1.f);
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - w / 2;
  };
}
// A convex polygon, corners in either turning order: each edge's sign is
// taken so that the corners' middle lies inside.
Sdf convex(std::vector<std::array<float, 2>> pts) {
  float mx = 0, my = 0;
  for (const auto& p : pts) mx += p[0] / pts.size(), my += p[1] / pts.size();
  std::vector<std::array<float, 4>> edges;  // a point, the unit outward normal
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % pts.size()];
    const float ex = b[0] - a[0], ey = b[1] - a[1];
    const float len = std::max(std::hypot(ex, ey), 1e-6f);
    float nx = ey / len, ny = -ex / len;
    if ((mx - a[0]) * nx + (my - a[1]) * ny > 0) nx = -nx, ny = -ny;
    edges.push_back({a[0], a[1], nx, ny});
  }
  return [edges = std::move(edges)](float x, float y) {
    float d = -1e9f;
    for (const auto& e : edges) d = std::max(d, (x - e[0]) * e[2] + (y - e[1]) * e[3]);
    return d;
  };
}
Sdf ring(float cx, float cy, float r, float w) {
  return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - w / 2; };
}
Sdf join(std::vector<Sdf> parts) {
  return [parts = std::move(parts)](float x, float y) {
    float d = 1e9f;
    for (const auto& p : parts) d = std::min(d, p(x, y));
    return d;
  };
}
Sdf cut(Sdf a, Sdf b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf rotated(Sdf a, float cx, float cy, float turn) {
  const float c = std::cos(-turn), s = std::sin(-turn);
  return [=](float x, float y) {
    const float dx = x - cx, dy = y - cy;
    return a(cx + dx * c - dy * s, cy + dx * s + dy * c);
  };
}

const Px kGoldLight = rgb(255, 230, 150), kGold = rgb(226, 176, 72), kGoldDark = rgb(128, 86, 30);
const Px kOutline = rgb(26, 17, 8, 0.92f);

// Coverage of a pixel by the shape grown by `grow` pixels: 4 x 4 samples.
float cover(const Sdf& shape, int x, int y, float grow) {
  int n = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx)
      if (shape(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) <= grow) ++n;
  return n / 16.f;
}

// A dark rim, then the metal: lit from the top left, darker toward the
// foot and deeper inside a shape's edge.
void relief(Canvas& c, const Sdf& shape, Px light = kGoldLight, Px base = kGold, Px dark = kGoldDark) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const float rim = cover(shape, x, y, 5.f);
      if (rim <= 0) continue;
      c.over(x, y, kOutline, rim);
      const float k = cover(shape, x, y, 0.f);
      if (k <= 0) continue;
      const float fx = (x + 0.5f) / c.w, fy = (y + 0.5f) / c.h;
      Px p = mix(light, base, std::clamp(0.35f * fx + 0.75f * fy - 0.15f, 0.f, 1.f));
      // A bevel: the last few pixels inside the edge fall into shadow on
      // the lower right and catch light on the upper left.
      const float depth = -shape(x + 0.5f, y + 0.5f);
      if (depth < 4) {
        const float gx = shape(x + 1.5f, y + 0.5f) - shape(x - 0.5f, y + 0.5f);
        const float gy = shape(x + 0.5f, y + 1.5f) - shape(x + 0.5f, y - 0.5f);
        const float facing = std::clamp(-(gx + gy) * 0.7f, -1.f, 1.f);  // > 0: edge faces the light
        const float edge = 1 - depth / 4;
        p = facing > 0 ? mix(p, light, 0.6f * edge * facing) : mix(p, dark, -0.8f * edge * facing);
      }
      c.over(x, y, p, k);
    }
}

// Paints a flat colour (dabs of paint, a gem) with a thin rim.
void flat(Canvas& c, const Sdf& shape, Px colour) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const float rim = cover(shape, x, y, 2.5f);
      if (rim <= 0) continue;
      c.over(x, y, kOutline, rim);
      const float k = cover(shape, x, y, 0.f);
      if (k > 0) c.over(x, y, colour, k);
    }
}

// ---------------------------------------------------------------- the tabs

// Home: a house with a door and a window.
Canvas home() {
  Canvas c(kSide, kSide);
  const Sdf roof_band = join({convex({{64, 12}, {118, 58}, {106, 66}, {64, 28}}),
                              convex({{64, 12}, {64, 28}, {22, 66}, {10, 58}})});
  const Sdf walls = box(26, 56, 102, 114, 3);
  const Sdf door = box(54, 78, 74, 114, 6);
  const Sdf window = box(80, 66, 94, 80, 2);
  const Sdf chimney = box(84, 20, 96, 46, 2);
  relief(c, cut(cut(join({walls, chimney}), door), window));
  relief(c, roof_band);
  return c;
}

// Patch notes: a scroll with written lines.
Canvas patch_notes() {
  Canvas c(kSide, kSide);
  Sdf sheet = box(28, 20, 100, 108, 3);
  for (int i = 0; i < 5; ++i) sheet = cut(sheet, box(40, 38 + i * 13.f, i == 4 ? 70 : 88, 43 + i * 13.f, 2));
  relief(c, sheet);
  relief(c, join({stroke(18, 20, 110, 20, 14), stroke(18, 108, 110, 108, 14)}));
  return c;
}

// How to Play: an open book.
Canvas how_to_play() {
  Canvas c(kSide, kSide);
  Sdf left = convex({{62, 34}, {62, 108}, {12, 98}, {12, 24}});
  Sdf right = convex({{66, 34}, {116, 24}, {116, 98}, {66, 108}});
  for (int i = 0; i < 4; ++i) {
    const float y = 46 + i * 13.f;
    left = cut(left, convex({{24, y - 6}, {54, y}, {54, y + 4}, {24, y - 2}}));
    right = cut(right, convex({{74, y}, {104, y - 6}, {104, y - 2}, {74, y + 4}}));
  }
  relief(c, join({left, right}));
  relief(c, stroke(64, 30, 64, 112, 6));
  return c;
}

// Mini-games: a die showing five.
Canvas games() {
  Canvas c(kSide, kSide);
  Sdf die = box(22, 22, 106, 106, 16);
  for (const auto& [x, y] : std::vector<std::array<float, 2>>{{44, 44}, {84, 44}, {64, 64}, {44, 84}, {84, 84}})
    die = cut(die, circle(x, y, 8));
  relief(c, rotated(die, 64, 64, 0.16f));
  return c;
}

// Trading Post: a balance with two pans.
Canvas trading_post() {
  Canvas c(kSide, kSide);
  const Sdf post = join({stroke(64, 20, 64, 104, 9), box(38, 102, 90, 114, 4), circle(64, 18, 8)});
  const Sdf beam = stroke(16, 34, 112, 34, 8);
  const Sdf chains = join({stroke(22, 34, 10, 72, 3.5f), stroke(22, 34, 34, 72, 3.5f), stroke(106, 34, 94, 72, 3.5f),
                           stroke(106, 34, 118, 72, 3.5f)});
  const Sdf pans = join({cut(circle(22, 68, 18), box(0, 0, 128, 72)), cut(circle(106, 68, 18), box(0, 0, 128, 72))});
  relief(c, join({post, beam, chains}));
  relief(c, join({pans, box(4, 70, 40, 76, 3), box(88, 70, 124, 76, 3)}));
  return c;
}

// Meet the classes: two crossed swords.
Canvas classes() {
  Canvas c(kSide, kSide);
  auto sword = [](float turn) {
    const Sdf blade = join({box(56, 12, 72, 86, 2), convex({{56, 13}, {64, 0}, {72, 13}})});
    const Sdf guard = box(40, 84, 88, 95, 5);
    const Sdf grip = join({box(59, 94, 69, 112, 2), circle(64, 116, 8)});
    return rotated(join({blade, guard, grip}), 64, 64, turn);
  };
  relief(c, sword(-0.72f));
  relief(c, sword(0.72f));
  return c;
}

// Meet Zarnet: the developer at his desk, a bust with a quill.
Canvas developer() {
  Canvas c(kSide, kSide);
  const Sdf head = circle(58, 42, 22);
  const Sdf shoulders = cut(ellipse(58, 114, 44, 40), box(0, 114, 128, 128));
  relief(c, join({head, shoulders}));
  relief(c, join({convex({{90, 110}, {98, 60}, {124, 8}, {122, 56}, {100, 110}}), stroke(96, 108, 88, 122, 4)}));
  return c;
}

// The theme button: a painter's palette with four dabs.
Canvas theme_icon() {
  Canvas c(kSide, kSide);
  const Sdf palette = cut(ellipse(64, 66, 56, 46), circle(86, 84, 10));
  relief(c, rotated(palette, 64, 66, -0.2f));
  flat(c, circle(38, 54, 10), rgb(196, 64, 58));
  flat(c, circle(60, 36, 10), rgb(72, 128, 210));
  flat(c, circle(88, 46, 10), rgb(90, 170, 96));
  flat(c, circle(36, 82, 10), rgb(150, 92, 200));
  return c;
}

// ---------------------------------------------------------------- pop-up titles

// Settings: a gear.
Canvas settings() {
  Canvas c(kSide, kSide);
  std::vector<Sdf> teeth{circle(64, 64, 40)};
  for (int i = 0; i < 8; ++i) teeth.push_back(rotated(box(56, 8, 72, 30, 3), 64, 64, i * kPi / 4));
  relief(c, cut(join(teeth), circle(64, 64, 17)));
  return c;
}

// Report a bug: a beetle.
Canvas report_a_bug() {
  Canvas c(kSide, kSide);
  std::vector<Sdf> legs;
  for (int side : {-1, 1})
    for (int i = 0; i < 3; ++i) {
      const float y = 56 + i * 20.f;
      legs.push_back(stroke(64 + side * 22.f, y, 64 + side * 46.f, y - 10 + i * 10.f, 6));
    }
  legs.push_back(stroke(56, 28, 42, 10, 5));
  legs.push_back(stroke(72, 28, 86, 10, 5));
  relief(c, join(legs));
  relief(c, cut(join({ellipse(64, 76, 30, 40), circle(64, 32, 15)}), stroke(64, 46, 64, 114, 4)));
  return c;
}

// Details: an "i" in a ring.
Canvas details() {
  Canvas c(kSide, kSide);
  relief(c, join({ring(64, 64, 48, 12), circle(64, 38, 9), box(56, 54, 72, 96, 3), box(48, 90, 80, 98, 3)}));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: art-gen-shell <assets folder>\n");
    return 2;
  }
  stbi_write_png_compression_level = 9;
  const fs::path out = fs::path(argv[1]) / "shell";
  fs::create_directories(out);
  write_png(out / "tab-home.png", home());
  write_png(out / "tab-patch-notes.png", patch_notes());
  write_tga(out / "tab-how-to-play.tga", how_to_play(), false, true);
  write_png(out / "tab-games.png", games());
  write_png(out / "tab-trading-post.png", trading_post());
  write_png(out / "tab-classes.png", classes());
  write_png(out / "tab-developer.png", developer());
  write_png(out / "theme-icon.png", theme_icon());
  const fs::path popups = fs::path(argv[1]) / "popups";
  fs::create_directories(popups);
  write_png(popups / "title-settings.png", settings());
  write_png(popups / "title-report-a-bug.png", report_a_bug());
  write_png(popups / "title-details.png", details());
  return 0;
}
