// The class card: background and hero cut to the card's window, the frame
// and its glow, and while the card's hero clip plays, light along the frame,
// twinkling sparkles and a gem whose facets glint in turn.
#include <algorithm>
#include <cmath>

#include "shell/classes.h"

namespace brusk::shell {

namespace cw = class_window;
using look::Color32;

namespace {

// Both clamp to 0–255; half_up rounds to nearest and truncated drops the fraction, so 127.6 gives
// 128 and 127.
std::uint8_t half_up(float v) { return std::uint8_t(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f)); }
std::uint8_t truncated(float v) { return std::uint8_t(std::clamp(std::trunc(v), 0.0f, 255.0f)); }

// A fan over the outline from its mean; uv worked out per vertex.
look::Mesh outline_fill(const std::vector<ImVec2>& outline, const look::Texture& texture, Color32 colour,
                        const std::function<ImVec2(ImVec2)>& uv) {
  // Vertex 0 is the outline's mean and each edge forms a triangle with it, the last edge wrapping
  // back to vertex 1. Callers pass at least three points.
  look::Mesh m;
  m.texture = texture;
  ImVec2 mean{0, 0};
  for (const auto& p : outline) mean = {mean.x + p.x, mean.y + p.y};
  mean = {mean.x / float(outline.size()), mean.y / float(outline.size())};
  m.vertices.push_back({mean, uv(mean), colour});
  for (const auto& p : outline) m.vertices.push_back({p, uv(p), colour});
  const auto n = std::uint32_t(outline.size());
  for (std::uint32_t i = 1; i <= n; ++i) m.add_triangle(0, i, i == n ? 1 : i + 1);
  return m;
}

}  // namespace

// Maps the layout's fractional window corners onto the card. A 200×300 card at the origin with
// (0.1, 0.2)–(0.9, 0.7) gives (20, 60)–(180, 210).
Rect card_window(Rect card, const cw::ClassWindowLayout& layout) {
  const ImVec2 z = card.size();
  const ImVec2 wmin{card.min.x + z.x * layout.window_min.x, card.min.y + z.y * layout.window_min.y};
  return {wmin, {wmin.x + z.x * (layout.window_max.x - layout.window_min.x),
                 wmin.y + z.y * (layout.window_max.y - layout.window_min.y)}};
}

int glint_level(int facet, double elapsed) {
  const float x = float(elapsed) - 0.35f * float(facet);
  if (x < 0) return 0;
  const float q = x / 1.4f;
  const float u = q - std::floor(q);
  float v = 0;
  if (u < 0.08f) v = u / 0.08f * 0.95f;
  else if (u < 0.32f) v = (1 - (u - 0.08f) / 0.24f) * 0.95f;
  else return 0;
  if (v <= 0.01f) return 0;
  return truncated(std::min(v, 1.0f) * 255);
}

float sparkle_intensity(int i, double now) {
  // The power of 7 leaves only the peak of each positive half-wave visible, and the 2.3 step per
  // index staggers the peaks of the 17 sparkles.
  const float s = std::sin(2.3f * float(i) + 2 * float(now));
  return std::pow(std::max(0.0f, s), 7.0f);
}

// Spreads 17 points evenly by length around the closed trace, the last segment running back to the
// first point. Each point walks the segments, subtracting their lengths until one holds the
// remaining distance, and falls back to the first point if none does.
std::vector<ImVec2> sparkle_places(const std::vector<ImVec2>& trace) {
  std::vector<ImVec2> out;
  if (trace.empty()) return out;
  const std::size_t n = trace.size();
  auto seg_len = [&](std::size_t j) {
    const ImVec2 a = trace[j], b = trace[(j + 1) % n];
    return std::hypot(b.x - a.x, b.y - a.y);
  };
  float total = 0;
  for (std::size_t j = 0; j < n; ++j) total += seg_len(j);
  for (int i = 0; i < 17; ++i) {
    float d = float(i) / 17 * total;
    ImVec2 at = trace[0];
    for (std::size_t j = 0; j < n; ++j) {
      const float l = seg_len(j);
      if (l > 0 && l >= d) {
        const ImVec2 a = trace[j], b = trace[(j + 1) % n];
        at = {a.x + (b.x - a.x) * d / l, a.y + (b.y - a.y) * d / l};
        break;
      }
      d -= l;
    }
    out.push_back(at);
  }
  return out;
}

void paint_class_card(const ClassesPage& page, look::Painter& painter, Rect card, std::size_t cls,
                      const std::optional<std::pair<look::Texture, Rect>>& clip, bool hero_shown, float glow,
                      double elapsed, double now) {
  const ClassTextures& tex = page.class_textures[cls];
  const auto* layout = cw::shared_class_window_layout();
  // Nothing is drawn until the class textures have been tried and the shared layout has this
  // class.
  if (!tex.tried || !layout || cls >= layout->classes.size()) return;
  const cw::ClassCardLayout& c = layout->classes[cls];
  const ImVec2 m = card.min, z = card.size();
  const Rect win = card_window(card, *layout);
  const ImVec2 ws = win.size();
  std::vector<ImVec2> outline;
  for (const auto& q : layout->clip_polygon) outline.push_back({win.min.x + q.x * ws.x, win.min.y + q.y * ws.y});

  if (outline.size() >= 3) {
    if (tex.background) {
      const float tw = std::max(float(tex.background->width), 1.0f), th = std::max(float(tex.background->height), 1.0f);
      // Scaled to cover the window. A 400×400 texture in a 100×200 window scales by 0.5 to
      // 200×200, and a 0.5 x position shifts it by half the 100 px overflow.
      const float S = std::max(ws.x / tw, ws.y / th);
      const ImVec2 scaled{tw * S, th * S};
      const ImVec2 offset{(scaled.x - ws.x) * layout->background_position.x,
                          (scaled.y - ws.y) * layout->background_position.y};
      const std::uint8_t b = truncated(std::clamp(layout->brightness, 0.0f, 1.0f) * 255);
      painter.mesh(outline_fill(outline, tex.background, Color32::rgb(b, b, b), [&](ImVec2 p) {
        return ImVec2{(p.x - win.min.x + offset.x) / scaled.x, (p.y - win.min.y + offset.y) / scaled.y};
      }));
    }
    const Color32 white = Color32::rgb(255, 255, 255);
    // A playing clip replaces the still, its uv sub-rect stretched linearly over the window.
    if (clip && clip->first) {
      const Rect uv = clip->second;
      painter.mesh(outline_fill(outline, clip->first, white, [&](ImVec2 p) {
        return ImVec2{uv.min.x + (p.x - win.min.x) / ws.x * (uv.max.x - uv.min.x),
                      uv.min.y + (p.y - win.min.y) / ws.y * (uv.max.y - uv.min.y)};
      }));
    } else if (tex.still) {
      painter.mesh(outline_fill(outline, tex.still, white,
                                [&](ImVec2 p) { return ImVec2{(p.x - win.min.x) / ws.x, (p.y - win.min.y) / ws.y}; }));
    }
  }
  if (tex.frame) painter.image(tex.frame, card, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  if (glow > 0.001f && tex.emblem) {
    const std::uint8_t a = truncated(std::clamp(glow * 255, 0.0f, 255.0f));
    // Premultiplied equal channels fade the emblem in with the glow value.
    painter.image(tex.emblem, card, {{0, 0}, {1, 1}}, Color32::premultiplied(a, a, a, a));
  }
  if (!hero_shown) return;

  const float r = c.colour[0], g = c.colour[1], b = c.colour[2];
  if (c.frame_trace.size() >= 3) {
    std::vector<ImVec2> trace;
    for (const auto& p : c.frame_trace) trace.push_back({m.x + p.x * z.x, m.y + p.y * z.y});
    // Three passes go from wide and faint to thin and bright; a red of 200 gives 12, 24 and 150.
    for (const auto& [width, alpha] : {std::pair{6.0f, 0.06f}, std::pair{3.5f, 0.12f}, std::pair{1.0f, 0.75f}})
      painter.closed_line(trace, width,
                          Color32::premultiplied(half_up(alpha * r), half_up(alpha * g), half_up(alpha * b),
                                                 half_up(alpha * 255)));
    const auto places = sparkle_places(trace);
    for (int i = 0; i < 17; ++i) {
      const float I = sparkle_intensity(i, now);
      if (I < 0.02f) continue;
      const Color32 colour = Color32::premultiplied(half_up(I * r), half_up(I * g), half_up(I * b), half_up(I * 255));
      const ImVec2 p = places[std::size_t(i)];
      // Each sparkle is a cross 6I wide and 9I tall in the class colour.
      painter.line_segment({p.x - 3 * I, p.y}, {p.x + 3 * I, p.y}, 1, colour);
      painter.line_segment({p.x, p.y - 4.5f * I}, {p.x, p.y + 4.5f * I}, 1, colour);
    }
  }

  std::array<ImVec2, 4> gem;
  for (std::size_t i = 0; i < 4; ++i) gem[i] = {m.x + c.gem[i].x * z.x, m.y + c.gem[i].y * z.y};
  float left = gem[0].x, right = gem[0].x, top = gem[0].y, bottom = gem[0].y;
  for (const auto& p : gem) left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y),
                            bottom = std::max(bottom, p.y);
  const float h = bottom - top;
  // The centre sits at 48% of the gem's height; the halos grow about it by 1.25 and 1.12.
  const ImVec2 centre{(left + right) / 2, top + 0.48f * h};
  auto tinted = [&](float f) { return Color32::additive(truncated(r * f), truncated(g * f), truncated(b * f)); };
  for (const auto& [grow, f] : {std::pair{1.25f, 0.10f}, std::pair{1.12f, 0.18f}}) {
    std::vector<ImVec2> halo;
    for (const auto& p : gem) halo.push_back({centre.x + grow * (p.x - centre.x), centre.y + grow * (p.y - centre.y)});
    painter.convex_polygon(halo, tinted(f));
  }
  look::Mesh body;
  const ImVec2 white_uv = look::white_texel_uv();
  // The body is a fan from a grey point at 40% height to the four corners tinted at 0.4.
  body.vertices.push_back({{(left + right) / 2, top + 0.4f * h}, white_uv, Color32::additive(102, 102, 102)});
  for (const auto& p : gem) body.vertices.push_back({p, white_uv, tinted(0.40f)});
  for (std::uint32_t i = 1; i <= 4; ++i) body.add_triangle(0, i, i == 4 ? 1 : i + 1);
  painter.mesh(body);
  // Each facet pairs two corners with the centre, which assumes the four gem points run in order
  // around the gem.
  const std::array<std::array<ImVec2, 3>, 4> facets = {{{gem[0], centre, gem[3]},
                                                        {gem[0], gem[1], centre},
                                                        {gem[1], gem[2], centre},
                                                        {gem[3], centre, gem[2]}}};
  for (int i = 0; i < 4; ++i) {
    const int w = glint_level(i, elapsed);
    if (w == 0) continue;
    const auto& f = facets[std::size_t(i)];
    painter.convex_polygon({f[0], f[1], f[2]}, Color32::additive(std::uint8_t(w), std::uint8_t(w), std::uint8_t(w)));
  }
}

}  // namespace brusk::shell
