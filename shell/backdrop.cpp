/*
 * Each mesh is built fresh from integer hashes and T. paint_backdrop stamps the white texel into
 * every vertex and draws tiles, then vignette, then dust, so each later mesh layers over the
 * earlier ones. cells turns a pixel extent into a lattice count for backdrop_tiles.
 */
#include "shell/backdrop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "look/video.h"
#include "shell/state.h"

namespace brusk::shell {

namespace {

constexpr float kCell = 96;

// A float count that saturates and treats NaN as 0.
std::int32_t cells(float extent) {
  // Counts 96-pixel cells, rounding up, so an extent of 1000 gives 11.
  const float c = std::ceil(extent / kCell);
  if (std::isnan(c)) return 0;
  if (c >= 2147483647.0f) return 2147483647;
  if (c <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(c);
}

}  // namespace

float backdrop_hash(std::uint32_t n) {
  n ^= n >> 15;
  n *= 0x2c1b3c6dU;
  n ^= n >> 12;
  n *= 0x297a2d39U;
  // The xor of n >> 8 and n >> 23 stays under 2^24, so scaling by 2^-24 lands in [0, 1).
  const std::uint32_t r = (n >> 8) ^ (n >> 23);
  return float(r) * (1.0f / 16777216.0f);
}

float backdrop_time(double seconds) { return float(std::max(seconds, 0.0)) * 1.65f; }

look::Mesh backdrop_tiles(look::Rect in, float T, const std::array<Shade, 3>& shades) {
  // Each way gets one cell more than needed. The lattice starts half a cell before min and jitter
  // moves a point by at most 0.35 cells, so the first row and column lie before min and the last
  // lie beyond the far side. A 1280×720 area gives 15×9 cells, and over 20000 cells returns an
  // empty mesh.
  const std::int32_t cols = cells(in.width()) + 1, rows = cells(in.height()) + 1;
  look::Mesh mesh;
  if (cols <= 0 || rows <= 0 || std::int64_t(cols) * rows > 20000) return mesh;
  struct Point {
    ImVec2 p;
    float e;
  };
  std::vector<Point> lattice(std::size_t(cols + 1) * std::size_t(rows + 1));
  for (std::int32_t j = 0; j <= rows; ++j)
    for (std::int32_t i = 0; i <= cols; ++i) {
      // Positions hash only i and j, so the tiles never move; T only changes their brightness.
      const std::uint32_t m = (std::uint32_t(i) * 0x9e3779b1U) ^ (std::uint32_t(j) * 0x85ebca77U);
      lattice[std::size_t(j) * std::size_t(cols + 1) + std::size_t(i)] = {
          {in.min.x + (float(i) - 0.5f) * kCell + (backdrop_hash(m ^ 0xc2b2ae3dU) - 0.5f) * kCell * 0.7f,
           in.min.y + (float(j) - 0.5f) * kCell + (backdrop_hash(m ^ 0x85655c7aU) - 0.5f) * kCell * 0.7f},
          backdrop_hash(m ^ 0x48180ab7U)};
    }
  auto at = [&](std::int32_t i, std::int32_t j) -> const Point& {
    return lattice[std::size_t(j) * std::size_t(cols + 1) + std::size_t(i)];
  };
  // Vertices are not shared: each triangle keeps its own three, so it is one flat colour.
  mesh.vertices.reserve(std::size_t(cols) * std::size_t(rows) * 6);
  mesh.indices.reserve(std::size_t(cols) * std::size_t(rows) * 6);
  const ImVec2 uv{0, 0};
  auto triangle = [&](const Point& a, const Point& b, const Point& c, int q) {
    const float avg = (a.e + b.e + c.e) / 3;
    // The mean e picks a third. A mean of 0.5 gives shade 1 and brightness 1.05, swinging by 0.26
    // with T; q offsets the phase of a cell's two triangles.
    const int s = int(std::floor(avg * 3)) % 3;
    const float bright = 0.75f + 0.6f * avg + 0.26f * std::sin(20 * avg + 0.85f * T + float(q));
    const Shade& p = shades[std::size_t(s)];
    const look::Color32 col{color_pick::shade_byte(p.r * bright), color_pick::shade_byte(p.g * bright), color_pick::shade_byte(p.b * bright), 255};
    const auto v = std::uint32_t(mesh.vertices.size());
    mesh.vertices.push_back({a.p, uv, col});
    mesh.vertices.push_back({b.p, uv, col});
    mesh.vertices.push_back({c.p, uv, col});
    mesh.add_triangle(v, v + 1, v + 2);
  };
  for (std::int32_t j = 0; j < rows; ++j)
    for (std::int32_t i = 0; i < cols; ++i) {
      // The cell is split along the diagonal from its top-right to its bottom-left point.
      triangle(at(i, j), at(i + 1, j), at(i, j + 1), 0);
      triangle(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), 1);
    }
  return mesh;
}

look::Mesh backdrop_vignette(look::Rect in) {
  const float w = in.width(), h = in.height();
  const ImVec2 c = in.center();
  // The inner ring is clear and the two outer rings have alpha 140, so darkness ramps from 0.3h to
  // 0.9h and stays flat beyond. The outer radius reaches past the corners and never falls inside
  // the middle ring. Nothing is drawn inside 0.3h.
  const float radii[3] = {0.3f * h, 0.9f * h, std::max(std::sqrt(w * w + h * h) / 2 + 2, 1 + 0.9f * h)};
  const float alphas[3] = {0, 0.55f, 0.55f};
  look::Mesh mesh;
  mesh.vertices.reserve(144);
  for (int ring = 0; ring < 3; ++ring) {
    const auto a = std::uint8_t(std::trunc(std::clamp(alphas[ring] * 255, 0.0f, 255.0f)));
    for (int l = 0; l < 48; ++l) {
      const float th = float(l) / 48 * 2 * std::numbers::pi_v<float>;
      mesh.vertices.push_back({{c.x + std::cos(th) * radii[ring], c.y + std::sin(th) * radii[ring]},
                               {0, 0},
                               look::Color32::premultiplied(0, 0, 0, a)});
    }
  }
  for (std::uint32_t b = 0; b < 2; ++b)
    for (std::uint32_t l = 0; l < 48; ++l) {
      // Wraps 47 back to 0, closing each band.
      const std::uint32_t l2 = (l + 1) % 48;
      mesh.add_triangle(48 * b + l, 48 * b + l2, 48 * (b + 1) + l2);
      mesh.add_triangle(48 * b + l, 48 * (b + 1) + l2, 48 * (b + 1) + l);
    }
  return mesh;
}

look::Mesh backdrop_dust(look::Rect in, float T, news::Rgb dust) {
  const float w = in.width(), h = in.height();
  look::Mesh mesh;
  mesh.vertices.reserve(300);
  for (std::uint32_t n = 0; n < 75; ++n) {
    const std::uint32_t m = n * 0x9e3779b1U;
    const float s = (backdrop_hash(m ^ 0xe312d919U) * 22 + 10) * T;
    // Motes drift right 0.45 px and up 1 px per unit of s, and they wrap. fmod keeps the sign, so
    // a negative result gets one extent added, and the max with 1 keeps the modulus nonzero.
    float x = std::fmod(backdrop_hash(m ^ 0x5dad7c9fU) * w + 0.45f * s, std::max(w, 1.0f));
    float y = std::fmod(backdrop_hash(m ^ 0x20602adcU) * h - s, std::max(h, 1.0f));
    if (x < 0) x += std::max(w, 1.0f);
    if (y < 0) y += std::max(h, 1.0f);
    const ImVec2 c{in.min.x + x, in.min.y + y};
    const float r = backdrop_hash(m ^ 0x68783593U) * 2.3f + 1.3f;
    const float wave =
        std::sin(backdrop_hash(m ^ 0xa5c58756U) * 2 * std::numbers::pi_v<float> + 0.4f * T) * 0.5f + 0.5f;
    // Alpha pulses between 114 and 229.
    const auto alpha = std::uint8_t(std::trunc(std::clamp((wave * 0.45f + 0.45f) * 255, 0.0f, 255.0f)));
    const auto col = look::Color32::from_straight(dust.r, dust.g, dust.b, alpha);
    const auto v = std::uint32_t(mesh.vertices.size());
    mesh.vertices.push_back({{c.x, c.y - r}, {0, 0}, col});
    mesh.vertices.push_back({{c.x + 0.7f * r, c.y}, {0, 0}, col});
    mesh.vertices.push_back({{c.x, c.y + r}, {0, 0}, col});
    mesh.vertices.push_back({{c.x - 0.7f * r, c.y}, {0, 0}, col});
    mesh.add_triangle(v, v + 1, v + 2);
    mesh.add_triangle(v, v + 2, v + 3);
  }
  return mesh;
}

void paint_backdrop(look::Area& ui, const ShellState& state, look::Rect inner) {
  look::Painter painter = ui.painter().with_clip_rect(inner);
  const double seconds =
      std::chrono::duration<double>(ShellState::Clock::now() - state.start_instant).count();
  const float T = backdrop_time(seconds);
  // The meshes sample the atlas's white texel (the mesh has no texture).
  auto white_uv = [](look::Mesh m) {
    // The mesh arrives by value and leaves with each vertex's uv set.
    const ImVec2 uv = look::white_texel_uv();
    for (auto& v : m.vertices) v.uv = uv;
    return m;
  };
  painter.mesh(white_uv(backdrop_tiles(inner, T, color_pick::backdrop_shades(state.theme.backdrop))));
  painter.mesh(white_uv(backdrop_vignette(inner)));
  painter.mesh(white_uv(backdrop_dust(inner, T, state.theme.dust)));
  if (look::window_showing(ui.ctx())) ui.ctx().request_ambient_repaint(std::chrono::milliseconds(50));
}

}  // namespace brusk::shell
