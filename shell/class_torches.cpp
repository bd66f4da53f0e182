// The two torches on the classes' wall: their pictures, three-layer flames
// that flicker and sway, rising sparks and warm light, all worked out from
// the clock on a six-second cycle so the loop has no seam.
#include <algorithm>
#include <array>
#include <cmath>

#include "assets/embedded.h"
#include "look/textures.h"
#include "shell/classes.h"

namespace brusk::shell {

using look::Color32;

namespace {

constexpr float kTau = 6.28318530718f;

// The clean picture is drawn under the flames and the bowl picture over them. bx and by are the
// flame base in wall-picture pixels. The phase shifts one torch's cycle by that fraction so the
// two do not flicker in step.
struct TorchPlace {
  const char* clean;
  const char* bowl;
  float x, y, w, h;  // the picture, in wall-picture pixels
  float bx, by, phase;  // the flame's base and its phase
};
constexpr TorchPlace kTorches[2] = {
    {"torch-left-clean", "torch-left-bowl", 20, 188, 125, 112, 80, 279, 0},
    {"torch-right-clean", "torch-right-bowl", 1630, 188, 130, 112, 1696, 279, 0.37f},
};

// Maps 0..1 to 0..255 with rounding and clamping; 0.5 gives 128.
std::uint8_t byte(float v) { return std::uint8_t(std::clamp(std::floor(v * 255 + 0.5f), 0.0f, 255.0f)); }

// Fractional part wrapped into [0, 1); -0.25 gives 0.75.
float fract(float v) {
  const float f = v - std::trunc(v);
  return f < 0 ? f + 1 : f;
}

constexpr int kDiscSteps = 28;
// A centre vertex plus three rings of 28 gives 85 vertices. 28 centre triangles plus 2 x 2 x 28
// between rings gives 140 triangles, or 420 indices.
constexpr std::size_t kDiscVertices = 1 + 3 * kDiscSteps, kDiscIndices = 3 * kDiscSteps * 5;

// The disc's directions, worked out once: forty discs a frame each asked
// for 84 sines and cosines.
struct DiscDirections {
  std::array<ImVec2, kDiscSteps> at;
  DiscDirections() {
    for (int l = 0; l < kDiscSteps; ++l) {
      const float a = float(l) * kTau / kDiscSteps;
      at[std::size_t(l)] = {std::cos(a), std::sin(a)};
    }
  }
};

// A disc: the centre in K, then three rings fading by `fall`. Written in
// place: forty discs a frame.
void add_disc(look::Mesh& m, ImVec2 c, float radius, std::array<float, 4> k, float (*fall)(float)) {
  // A function-local static, so the directions are built once on first use.
  static const DiscDirections directions;
  const ImVec2 uv = look::white_texel_uv();
  auto colour = [&](float f) { return Color32::premultiplied(byte(k[0] * f), byte(k[1] * f), byte(k[2] * f), byte(k[3] * f)); };
  const auto centre = std::uint32_t(m.vertices.size());
  // The vertex array is grown once and written through a pointer, instead of being pushed back one
  // vertex at a time.
  m.vertices.resize(centre + kDiscVertices);
  look::Vertex* v = m.vertices.data() + centre;
  *v++ = {c, uv, colour(1)};
  const float rings[3] = {0.33f, 0.66f, 1.0f};
  for (float t : rings) {
    const Color32 col = colour(fall(t));
    for (const ImVec2& d : directions.at) *v++ = {{c.x + d.x * radius * t, c.y + d.y * radius * t}, uv, col};
  }
  const std::size_t first = m.indices.size();
  m.indices.resize(first + kDiscIndices);
  std::uint32_t* i = m.indices.data() + first;
  auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t d) { *i++ = a, *i++ = b, *i++ = d; };
  // l % kDiscSteps wraps the last segment back to the ring's first vertex, closing the ring.
  auto ring = [&](int r, int l) { return centre + 1 + std::uint32_t(r * kDiscSteps + (l % kDiscSteps)); };
  for (int l = 0; l < kDiscSteps; ++l) triangle(centre, ring(0, l), ring(0, l + 1));
  for (int r = 0; r < 2; ++r)
    for (int l = 0; l < kDiscSteps; ++l) {
      // Each quad between ring r and ring r + 1 is split into two triangles.
      triangle(ring(r, l), ring(r + 1, l), ring(r, l + 1));
      triangle(ring(r, l + 1), ring(r + 1, l), ring(r + 1, l + 1));
    }
}

// A triangle fan from the points' mean to each edge, wrapping from the last point back to the
// first. Fewer than three points draw nothing.
void add_flame(look::Mesh& m, const std::vector<ImVec2>& points, Color32 colour) {
  if (points.size() < 3) return;
  const ImVec2 uv = look::white_texel_uv();
  ImVec2 mean{0, 0};
  for (const auto& p : points) mean = {mean.x + p.x, mean.y + p.y};
  mean = {mean.x / float(points.size()), mean.y / float(points.size())};
  const auto base = std::uint32_t(m.vertices.size());
  m.vertices.push_back({mean, uv, colour});
  for (const auto& p : points) m.vertices.push_back({p, uv, colour});
  const auto n = std::uint32_t(points.size());
  for (std::uint32_t j = 1; j <= n; ++j) m.add_triangle(base, base + j, base + (j == n ? 1 : j + 1));
}

}  // namespace

// Samples n + 1 heights from the base up to the tip. The centre drifts sideways by sway x f², and
// the half-width narrows toward the tip while bulging in the middle. At the tip h is 0, so the
// left and right tips coincide.
std::vector<ImVec2> flame_outline(ImVec2 base, float height, float half_width, float sway, int n) {
  n = std::max(n, 1);
  std::vector<ImVec2> left, right;
  for (int i = 0; i <= n; ++i) {
    const float f = float(i) / float(n);
    const float y = base.y - f * height;
    const float cx = base.x + sway * f * f;
    const float h = std::pow(1 - f, 0.85f) * half_width * (0.6f * std::sin(3.14159265f * f) + 0.75f);
    left.push_back({cx - h, y});
    right.push_back({cx + h, y});
  }
  // The left side runs bottom-up without its tip, then the right side top-down, so the tip appears
  // once and the outline goes round. The result has 2n + 1 points.
  std::vector<ImVec2> out(left.begin(), left.end() - 1);
  out.insert(out.end(), right.rbegin(), right.rend());
  return out;
}

TorchMotion torch_motion(float phase, float bx, double now) {
  // fmod keeps the sign of a negative clock, so 1 is added to bring p into [0, 1).
  double p = std::fmod(now / 6.0, 1.0);
  if (p < 0) p += 1;
  const float P = float(p);
  TorchMotion t;
  t.u = fract(phase + P);
  const float u = t.u;
  // The weights 0.28, 0.14 and 0.08 sum to 0.5, so flicker spans 0 to 1 and the clamp only trims
  // rounding. Every sine uses a whole multiple of u, so u = 1 matches u = 0.
  t.flicker = std::clamp(0.5f + 0.28f * std::sin(kTau * 5 * u) + 0.14f * std::sin(kTau * (11 * u + 0.3f)) +
                             0.08f * std::sin(kTau * (23 * u + 0.7f)),
                         0.0f, 1.0f);
  // Flame height runs from 62 to 76 wall pixels with the flicker.
  t.height = 62 + 14 * t.flicker;
  t.sway = 5 * std::sin(kTau * (3 * u + 0.1f)) + 2.5f * std::sin(kTau * (7 * u + 0.55f));
  t.base_x = bx + 1.5f * std::sin(kTau * (2 * u + 0.25f));
  t.width = 20 + 1.5f * std::sin(kTau * (4 * u + 0.2f));
  // Light runs from 0.22 to 0.38.
  t.light = 0.22f + 0.16f * (0.65f * t.flicker + 0.35f * (0.5f + 0.5f * std::sin(kTau * (2 * u + 0.6f))));
  return t;
}

void paint_wall_torches(ClassesPage& page, look::Painter& painter, look::UiContext& ctx, ImVec2 wall_min, float s,
                        ImVec2 crop, double now) {
  // The four pictures are loaded once, in the order clean then bowl for each torch. A missing
  // asset is stored as null.
  if (!page.torch_pictures) {
    std::array<look::Texture, 4> pictures;
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 2; ++k) {
        const char* name = k == 0 ? kTorches[t].clean : kTorches[t].bowl;
        const auto png = assets::find(std::string("classes/") + name + ".png");
        pictures[std::size_t(t * 2 + k)] = png ? look::texture_from_png(ctx, name, *png) : nullptr;
      }
    page.torch_pictures = pictures;
  }
  const auto& pictures = *page.torch_pictures;
  // One torch alone would look broken: none at all then.
  if (std::any_of(pictures.begin(), pictures.end(), [](const look::Texture& t) { return !t; })) return;

  // Converts wall-picture pixels to screen: scale by s, then offset by the wall's corner less the
  // crop.
  auto map = [&](ImVec2 p) { return ImVec2{wall_min.x + p.x * s - crop.x, wall_min.y + p.y * s - crop.y}; };
  auto place = [&](const TorchPlace& t) { return Rect{map({t.x, t.y}), map({t.x + t.w, t.y + t.h})}; };
  const Color32 white = Color32::rgb(255, 255, 255);
  for (int t = 0; t < 2; ++t) painter.image(pictures[std::size_t(t * 2)], place(kTorches[t]), {{0, 0}, {1, 1}}, white);

  look::Mesh glows, sparks, flames;
  // Each torch's 18 sparks and 2 glows, in one allocation each.
  sparks.vertices.reserve(2 * 18 * kDiscVertices);
  sparks.indices.reserve(2 * 18 * kDiscIndices);
  glows.vertices.reserve(2 * 2 * kDiscVertices);
  glows.indices.reserve(2 * 2 * kDiscIndices);
  for (const auto& torch : kTorches) {
    const TorchMotion mo = torch_motion(torch.phase, torch.bx, now);
    const float u = mo.u;
    // Scales the colour by its alpha for premultiplied blending.
    auto premultiplied = [](float r, float g, float b, float a) {
      return Color32::premultiplied(byte(r * a), byte(g * a), byte(b * a), byte(a));
    };
    auto additive = [](float r, float g, float b) { return Color32::additive(byte(r), byte(g), byte(b)); };
    auto mapped = [&](std::vector<ImVec2> pts) {
      for (auto& p : pts) p = map(p);
      return pts;
    };
    // Flames and sparks wholly outside the wall's visible part (a narrow
    // window crops the torches away) are left out: they would draw nothing.
    auto flame = [&](std::vector<ImVec2> pts, Color32 colour) {
      if (pts.empty()) return;
      Rect box{pts.front(), pts.front()};
      for (const ImVec2& p : pts) box = {{std::min(box.min.x, p.x), std::min(box.min.y, p.y)},
                                         {std::max(box.max.x, p.x), std::max(box.max.y, p.y)}};
      if (painter.is_visible(box)) add_flame(flames, pts, colour);
    };
    auto visible_disc = [&](ImVec2 centre, float radius) {
      return painter.is_visible(Rect::from_center_size(centre, {2 * radius, 2 * radius}));
    };
    // Three layers: an outer translucent orange flame, then two additive inner ones. Each inner
    // layer is shorter and narrower, with its base raised 2 and 3 pixels, and sways at its own
    // rate.
    flame(mapped(flame_outline({mo.base_x, torch.by}, mo.height, mo.width, mo.sway, 12)),
          premultiplied(0.97f, 0.47f, 0.09f, 0.86f));
    flame(mapped(flame_outline({mo.base_x, torch.by - 2}, 0.74f * mo.height, 13.6f,
                               1.5f * std::sin(kTau * (9 * u + 0.4f)) + 0.8f * mo.sway, 10)),
          additive(0.95f, 0.55f, 0.12f));
    flame(mapped(flame_outline({mo.base_x, torch.by - 3}, 0.46f * mo.height, 8.4f,
                               std::sin(kTau * (13 * u + 0.8f)) + 0.5f * mo.sway, 8)),
          additive(1.0f, 0.86f, 0.45f));
    for (int i = 0; i < 18; ++i) {
      // The 18 sparks are evenly spread over the cycle and each rises twice per cycle. Each climbs
      // 170 wall pixels while its radius grows from 4 to 15.
      const float v = fract(float(i) / 18 + 2 * u);
      const ImVec2 c{torch.bx + 10 * v + 6 * std::sin(kTau * (0.13f * float(i) + 1.5f * v)), torch.by - 56 - 170 * v};
      const ImVec2 at = map(c);
      const float radius = (4 + 11 * v) * s;
      if (!visible_disc(at, radius)) continue;
      // Alpha ramps up over the first quarter of the rise, then fades. At v = 0.25, a = 0.42 x
      // 0.75^1.4 ≈ 0.28.
      const float a = 0.42f * std::pow(1 - v, 1.4f) * std::min(4 * v, 1.0f);
      add_disc(sparks, at, radius, {0.66f * a, 0.63f * a, 0.60f * a, a}, [](float t) { return std::pow(1 - t, 1.5f); });
    }
    const float c = mo.light;
    auto square = [](float t) { return (1 - t) * (1 - t); };
    const ImVec2 wide_glow = map({torch.bx, torch.by - 27.9f}), near_glow = map({torch.bx, torch.by - 34.1f});
    if (visible_disc(wide_glow, 300 * s))
      add_disc(glows, wide_glow, 300 * s, {0.42f * c, 0.22f * c, 0.07f * c, 0}, square);
    if (visible_disc(near_glow, 46 * s))
      add_disc(glows, near_glow, 46 * s, {1.6f * 0.42f * c, 1.6f * 0.22f * c, 1.6f * 0.07f * c, 0}, square);
  }
  // Order matters: sparks, then flames, then the bowl pictures covering the flame bases, then the
  // glows over everything.
  painter.mesh(sparks);
  painter.mesh(flames);
  for (int t = 0; t < 2; ++t) painter.image(pictures[std::size_t(t * 2 + 1)], place(kTorches[t]), {{0, 0}, {1, 1}}, white);
  painter.mesh(glows);
  // The torches animate on the clock, so frames keep being asked for while they are shown.
  ctx.request_ambient_repaint();
}

}  // namespace brusk::shell
