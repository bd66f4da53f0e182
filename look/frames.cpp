/*
 * Draws the launcher's framed look. It turns float colours into premultiplied bytes, builds meshes
 * for strip-textured frames, nine-slice ornate frames, gradients, faded pictures, radial glows and
 * steel rail dividers, and paints them through a Painter. Textures come from a LookKit, and when
 * one is missing most painters fall back to plain fills or outlines, or draw nothing. Ornate
 * frames share one scaling path: frame_slices gives the slice geometry, effective_scale shrinks it
 * to fit, and nine_slice_mesh tiles the edges, matching a picture widened by repeat_edge_middles
 * through the texture's middle_repeats. Panels paint their fill before the frame, so the border
 * lies on top.
 */
#include "look/frames.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "look/fonts.h"

namespace brusk::look {

namespace {

std::uint8_t byte_of(float c) {
  return std::uint8_t(std::min(std::max(c * 255.0f + 0.5f, 0.0f), 255.0f));
}

Vertex vx(float x, float y, float u, float v, Color32 c) { return {{x, y}, {u, v}, c}; }

// With a dedicated white texture its centre is sampled. Otherwise the coordinates come from
// white_texel_uv, so the same flat-colour meshes also work on the shared atlas.
ImVec2 white_uv(const Texture& white) { return white ? ImVec2{0.5f, 0.5f} : white_texel_uv(); }

// A textured quad with corners top-left, top-right, bottom-left,
// bottom-right and triangles (TL, TR, BL), (BL, TR, BR).
template <class T>
void room_for(std::vector<T>& v, std::size_t more) {
  // Grows to at least double the capacity, so a run of quads appended one by one reallocates only
  // a logarithmic number of times.
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

// Room in one step each, growing as appending would: a lone quad costs two
// allocations, not five.
void quad_tl_tr_bl_br(Mesh& m, Rect r, Rect uv, Color32 c) {
  room_for(m.vertices, 4);
  room_for(m.indices, 6);
  auto base = std::uint32_t(m.vertices.size());
  m.vertices.push_back(vx(r.min.x, r.min.y, uv.min.x, uv.min.y, c));
  m.vertices.push_back(vx(r.max.x, r.min.y, uv.max.x, uv.min.y, c));
  m.vertices.push_back(vx(r.min.x, r.max.y, uv.min.x, uv.max.y, c));
  m.vertices.push_back(vx(r.max.x, r.max.y, uv.max.x, uv.max.y, c));
  m.add_triangle(base, base + 1, base + 2);
  m.add_triangle(base + 2, base + 1, base + 3);
}

// A mesh holding one quad with the given texture, UV window and vertex colour.
Mesh textured_quad(const Texture& t, Rect r, Rect uv, Color32 c) {
  Mesh m;
  m.texture = t;
  quad_tl_tr_bl_br(m, r, uv, c);
  return m;
}

// Uses the strip texture when the kit has one. Otherwise it draws a one-point outline half a point
// inside rect, in the frame colour without the strip tint.
Shape strip_or_outline(const LookKit& kit, Rect rect, FloatRgba frame, float corner) {
  if (kit.frame) return frame_strip_mesh(kit.frame, rect, corner, frame_tint(frame));
  return RectStroke{rect.shrink(0.5f), 0, 1, float_rgba_to_colour(frame)};
}

}  // namespace

// ---------------------------------------------------------------- colours

Color32 float_rgba_to_colour(FloatRgba c) {
  // NaN channels count as 0 and everything is clamped to 0..1 before conversion.
  auto clamp01 = [](float v) { return std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); };
  const std::uint8_t A = byte_of(clamp01(c.a));
  // Fully transparent input collapses to the canonical transparent colour, whatever its RGB.
  if (A == 0) return Color32::transparent();
  const std::uint8_t r = byte_of(clamp01(c.r)), g = byte_of(clamp01(c.g)), b = byte_of(clamp01(c.b));
  if (A == 255) return {r, g, b, 255};
  // Partial alpha is premultiplied. For example, r = 1 and a = 0.5 give A = 128 and r = 255 x 128
  // / 255 + 0.5, which truncates to 128.
  auto pm = [A](std::uint8_t v) {
    return std::uint8_t(std::min(std::max(float(v) * float(A) / 255.0f + 0.5f, 0.0f), 255.0f));
  };
  return {pm(r), pm(g), pm(b), A};
}

Color32 frame_tint(FloatRgba f) {
  // Reddish-purple frames (r above 0.5, g below 0.5, b above 0.2) get a fixed pink tint.
  if (f.r > 0.5f && f.g < 0.5f && f.b > 0.2f) return float_rgba_to_colour({1.0f, 0.55f, 0.5f, f.a});
  // Warm frames (r at least g, g above b, r above 0.25) become a neutral grey of brightness 0.45 r
  // + 0.55. For example, r = 0.5 gives k = 0.775, a byte of 198. Other colours pass through
  // unchanged.
  if (f.r > 0.25f && f.r >= f.g && f.g > f.b) {
    const float k = std::min(0.45f * f.r + 0.55f, 1.0f);
    return float_rgba_to_colour({k, k, k, f.a});
  }
  return float_rgba_to_colour(f);
}

Color32 inset_tint(FloatRgba f) {
  // Dark fills, whose brightest channel is at most 0.22, become a brightened warm near-white. For
  // example, {0.04, 0.03, 0.02} gives m = 1.8 x 0.04 + 0.7 = 0.772.
  const float m0 = std::max({f.r, f.g, f.b});
  if (m0 <= 0.22f) {
    const float m = std::min(1.8f * m0 + 0.7f, 1.0f);
    return float_rgba_to_colour({m, 0.98f * m, 0.94f * m, f.a});
  }
  if (f.r > 0.5f && f.g < 0.5f && f.b > 0.2f) return float_rgba_to_colour({1.0f, 0.55f, 0.5f, f.a});
  // All remaining non-reddish fills share one fixed cream tint and keep only their alpha.
  return float_rgba_to_colour({1.0f, 0.94f, 0.8f, f.a});
}

// ---------------------------------------------------------------- strip frames and fills

float strip_corner_size(Rect rect, float requested) {
  // The corner may be at most half the shorter side, rounded down, and never below 1. NaN sizes
  // keep the requested value, and a NaN request ends at 1. For example, a 30 x 15 rect with 10
  // requested gives 7.
  const float half = std::floor(std::min(rect.width(), rect.height()) * 0.5f);
  float g = std::isnan(half) ? requested : std::min(requested, half);
  if (!(g >= 1.0f)) g = 1.0f;
  return g;
}

Mesh frame_strip_mesh(const Texture& strip, Rect rect, float corner, Color32 tint) {
  // Strip coordinates only mean something on the strip: without it, nothing.
  if (!strip) return {};
  const float x0 = rect.min.x, y0 = rect.min.y, w = rect.width(), h = rect.height();
  const float g = strip_corner_size(rect, corner);
  // nv and nh count corner-sized lengths along each side between the corners, and become the far v
  // coordinate so the strip repeats once per corner length. For example, 100 x 60 with g = 10
  // gives nh = 8, nv = 4, side = 40 and across = 80.
  const float nv = std::max(h / g - 2.0f, 0.0f), nh = std::max(w / g - 2.0f, 0.0f);
  const float side = std::max(h - 2 * g, 0.0f), across = std::max(w - 2 * g, 0.0f);
  Mesh m;
  m.texture = strip;
  // Vertices go clockwise: top-left, top-right, bottom-right, bottom-left.
  auto quad = [&](float ax, float ay, float bx, float by, ImVec2 tl, ImVec2 tr, ImVec2 br, ImVec2 bl) {
    m.add_quad({{ax, ay}, tl, tint}, {{bx, ay}, tr, tint}, {{bx, by}, br, tint}, {{ax, by}, bl, tint});
  };
  // The strip holds eight columns, each an eighth of its width: left edge, right edge, top,
  // bottom, then the four corners top-left, top-right, bottom-left and bottom-right.
  constexpr float e = 1.0f / 8;
  quad(x0, y0 + g, x0 + g, y0 + g + side, {0, 0}, {e, 0}, {e, nv}, {0, nv});
  quad(x0 + w - g, y0 + g, x0 + w, y0 + g + side, {e, 0}, {2 * e, 0}, {2 * e, nv}, {e, nv});
  // The top and bottom edges map their column rotated a quarter turn: u runs across the edge's
  // thickness, and v runs along its length from nh down to 0.
  quad(x0 + g, y0, x0 + g + across, y0 + g, {2 * e, nh}, {2 * e, 0}, {3 * e, 0}, {3 * e, nh});
  quad(x0 + g, y0 + h - g, x0 + g + across, y0 + h, {3 * e, nh}, {3 * e, 0}, {4 * e, 0}, {4 * e, nh});
  quad(x0, y0, x0 + g, y0 + g, {4 * e, 0}, {5 * e, 0}, {5 * e, 1}, {4 * e, 1});
  quad(x0 + w - g, y0, x0 + w, y0 + g, {5 * e, 0}, {6 * e, 0}, {6 * e, 1}, {5 * e, 1});
  quad(x0, y0 + h - g, x0 + g, y0 + h, {6 * e, 0}, {7 * e, 0}, {7 * e, 1}, {6 * e, 1});
  quad(x0 + w - g, y0 + h - g, x0 + w, y0 + h, {7 * e, 0}, {1, 0}, {1, 1}, {7 * e, 1});
  return m;
}

// The two top vertices take `top` and the two bottom vertices take `bottom`, so the colour blends
// vertically. Equal colours give a flat fill.
Mesh gradient_rect_mesh(const Texture& white, Rect r, Color32 top, Color32 bottom) {
  Mesh m;
  m.texture = white;
  const ImVec2 uv = white_uv(white);
  m.add_quad({r.min, uv, top}, {{r.max.x, r.min.y}, uv, top}, {r.max, uv, bottom}, {{r.min.x, r.max.y}, uv, bottom});
  return m;
}

std::array<Shape, 2> inset_panel_shape(const LookKit& kit, Rect rect, FloatRgba fill, FloatRgba frame, float size) {
  // The fill is inset by half the frame size, so it ends under the frame's middle rather than at
  // the outer edge.
  const Rect inner = rect.shrink(size / 2);
  Shape fill_shape = kit.inset ? Shape(textured_quad(kit.inset, inner, {{0, 0}, {1, 1}}, inset_tint(fill)))
                               : Shape(FilledRect{inner, 0, float_rgba_to_colour(fill)});
  // Fill first, then frame: callers add the two shapes in this order so the border covers the
  // fill's edge.
  return {std::move(fill_shape), strip_or_outline(kit, rect, frame, size)};
}

std::array<Shape, 2> dark_panel_shape(const LookKit& kit, Rect rect, FloatRgba frame) {
  const Color32 fill = Color32::rgb(16, 15, 14);
  // The fixed near-black fill is inset by 5, half the corner size of 10 used for the frame.
  return {gradient_rect_mesh(kit.white, rect.shrink(5), fill, fill), strip_or_outline(kit, rect, frame, 10)};
}

std::array<Shape, 2> gradient_frame_shape(const LookKit& kit, Rect rect, Color32 top, Color32 bottom, FloatRgba frame,
                                          float size) {
  return {gradient_rect_mesh(kit.white, rect.shrink(size / 2), top, bottom), strip_or_outline(kit, rect, frame, size)};
}

void paint_dark_panel(const LookKit& kit, Painter& painter, Rect rect) {
  for (const auto& s : dark_panel_shape(kit, rect, kDimGold)) painter.add(s);
}

// ---------------------------------------------------------------- ornate frames

FrameSlices frame_slices(OrnateStyle style) {
  // Style 2 has its own slice geometry and scale. Every other style shares one slice set, with
  // style 0 scaled at 14/41 and anything else at 11/41.
  if (style == 2) return {96, 84, 72, 84, 218, 208, 48, 26, 24, 10.0f / 26.0f, 0};
  const float scale = style == 0 ? 14.0f / 41.0f : 11.0f / 41.0f;
  return {129, 125, 123, 124, 335, 324, 41, 26, 35, scale, 31};
}

// Shrinks the base scale so the opposite corners fit side by side, and never enlarges it. For
// example, corners summing to 60 at scale 0.5 need 30 points, so a width of 20 gives 0.5 x 0.667 =
// 0.333. A NaN height ratio is ignored.
float effective_scale(const FrameSlices& s, float w, float h) {
  const float rw = w / ((s.left + s.right) * s.scale);
  const float rh = h / ((s.top + s.bottom) * s.scale);
  float m = std::min(1.0f, rw);
  m = std::isnan(rh) ? m : std::min(m, rh);
  if (std::isnan(m)) m = rw;
  return s.scale * m;
}

const Texture& ornate_picture(const LookKit& kit, OrnateStyle style) {
  return style == 2 ? kit.trading_post : kit.wrought_metal;
}

Mesh nine_slice_mesh(const Texture& texture, Rect rect, const FrameSlices& s, Color32 tint) {
  if (!texture) return {};
  // X and Y are the four grid lines of the destination. Only the four corners and the four edges
  // are drawn, and the centre cell is left to the caller.
  const float sc = effective_scale(s, rect.width(), rect.height());
  const float X[4] = {rect.min.x, rect.min.x + s.left * sc, rect.max.x - s.right * sc, rect.max.x};
  const float Y[4] = {rect.min.y, rect.min.y + s.top * sc, rect.max.y - s.bottom * sc, rect.max.y};
  // The picture's middle bands, in its own pixels; a texture laid out by
  // repeat_edge_middles holds each of them `k` times side by side.
  const int k = std::max(1, texture->middle_repeats);
  const float band_w = s.width - s.left - s.right, band_h = s.height - s.top - s.bottom;
  // W and H are the picture's pixel size including the k - 1 extra middle copies, so U and V land
  // on the real corner boundaries of the widened texture.
  const float W = s.width + float(k - 1) * band_w, H = s.height + float(k - 1) * band_h;
  const float U[4] = {0, s.left / W, 1 - s.right / W, 1};
  const float V[4] = {0, s.top / H, 1 - s.bottom / H, 1};
  const float mw = X[2] - X[1];
  const float tw = std::max(band_w * sc, 1.0f);
  // Each edge holds a whole number of middle bands, rounded from its length over one scaled band.
  // For example, band_w = 100 at sc = 0.5 gives tw = 50, and mw = 180 gives four repeats of 45
  // points each.
  const int n_across = std::max(1, int(std::lround(mw / tw)));
  const float mh = Y[2] - Y[1];
  const float th = std::max(band_h * sc, 1.0f);
  const int n_down = std::max(1, int(std::lround(mh / th)));
  Mesh m;
  m.texture = texture;
  // Four corner quads, plus two edges times the number of k-sized groups along each axis, reserved
  // once.
  const auto quads = std::size_t(4 + 2 * ((n_across + k - 1) / k) + 2 * ((n_down + k - 1) / k));
  m.vertices.reserve(4 * quads);
  m.indices.reserve(6 * quads);
  auto cell = [&](float xa, float xb, float ya, float yb, Rect uv) {
    // Sizes that cancel out (an edge exactly filled by its corners) leave
    // float dust: below a ten-thousandth of a point a cell is empty.
    if (!(xb - xa > 1e-4f) || !(yb - ya > 1e-4f)) return;
    quad_tl_tr_bl_br(m, {{xa, ya}, {xb, yb}}, uv, tint);
  };
  for (auto [c, r] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}})
    cell(X[c], X[c + 1], Y[r], Y[r + 1], {{U[c], V[r]}, {U[c + 1], V[r + 1]}});
  // Each edge is its middle band repeated a whole number of times, stretched
  // to fit; up to k neighbouring repeats go in one quad.
  const float pw = mw / float(n_across);
  for (int i = 0; i < n_across; i += k) {
    // The last group may hold fewer than k repeats. Its u span then covers only `run` band widths
    // of the widened texture.
    const int run = std::min(k, n_across - i);
    const float xa = X[1] + float(i) * pw, xb = X[1] + float(i + run) * pw;
    const float ub = U[1] + float(run) * band_w / W;
    cell(xa, xb, Y[0], Y[1], {{U[1], V[0]}, {ub, V[1]}});
    cell(xa, xb, Y[2], Y[3], {{U[1], V[2]}, {ub, V[3]}});
  }
  const float ph = mh / float(n_down);
  for (int i = 0; i < n_down; i += k) {
    const int run = std::min(k, n_down - i);
    const float ya = Y[1] + float(i) * ph, yb = Y[1] + float(i + run) * ph;
    const float vb = V[1] + float(run) * band_h / H;
    cell(X[0], X[1], ya, yb, {{U[0], V[1]}, {U[1], vb}});
    cell(X[2], X[3], ya, yb, {{U[2], V[1]}, {U[3], vb}});
  }
  return m;
}

// Builds a picture whose middle bands appear `repeats` times side by side, so nine_slice_mesh can
// tile up to that many repeats in one quad. The picture comes back unchanged when repeats is at
// most 1, its size differs from the slices, or the slices leave no middle band.
ColorImage repeat_edge_middles(const ColorImage& picture, const FrameSlices& s, int repeats) {
  const auto left = std::uint32_t(s.left), right = std::uint32_t(s.right);
  const auto top = std::uint32_t(s.top), bottom = std::uint32_t(s.bottom);
  if (repeats <= 1 || picture.width != std::uint32_t(s.width) || picture.height != std::uint32_t(s.height) ||
      left + right >= picture.width || top + bottom >= picture.height)
    return picture;
  const std::uint32_t band_w = picture.width - left - right, band_h = picture.height - top - bottom;
  const auto k = std::uint32_t(repeats);
  ColorImage out;
  out.width = picture.width + (k - 1) * band_w;
  out.height = picture.height + (k - 1) * band_h;
  // The source size is set to the widened pixel size, not to the original picture's size.
  out.source_width = float(out.width);
  out.source_height = float(out.height);
  // Starts filled with default Color32. The centre region is never copied, so it keeps that value.
  out.pixels.assign(std::size_t(out.width) * out.height, Color32{});
  // Copies the w x h block at (sx, sy) of the picture to (dx, dy).
  auto copy = [&](std::uint32_t sx, std::uint32_t sy, std::uint32_t w, std::uint32_t h, std::uint32_t dx,
                  std::uint32_t dy) {
    for (std::uint32_t y = 0; y < h; ++y)
      std::copy_n(picture.pixels.begin() + std::ptrdiff_t(std::size_t(sy + y) * picture.width + sx), w,
                  out.pixels.begin() + std::ptrdiff_t(std::size_t(dy + y) * out.width + dx));
  };
  const std::uint32_t right_src = picture.width - right, right_dst = out.width - right;
  const std::uint32_t bottom_src = picture.height - bottom, bottom_dst = out.height - bottom;
  copy(0, 0, left, top, 0, 0);
  copy(right_src, 0, right, top, right_dst, 0);
  copy(0, bottom_src, left, bottom, 0, bottom_dst);
  copy(right_src, bottom_src, right, bottom, right_dst, bottom_dst);
  // Each pass writes the i-th copy of the top and bottom bands across the width, and of the left
  // and right bands down the height.
  for (std::uint32_t i = 0; i < k; ++i) {
    copy(left, 0, band_w, top, left + i * band_w, 0);
    copy(left, bottom_src, band_w, bottom, left + i * band_w, bottom_dst);
    copy(0, top, left, band_h, 0, top + i * band_h);
    copy(right_src, top, right, band_h, right_dst, top + i * band_h);
  }
  return out;
}

void paint_ornate_frame(const LookKit& kit, Painter& painter, Rect rect, OrnateStyle style) {
  const Texture& picture = ornate_picture(kit, style);
  // Without the style's picture, an inset panel with a dark fill and a bronze frame of size 8 is
  // drawn instead.
  if (!picture) {
    for (const auto& s : inset_panel_shape(kit, rect, {0.04f, 0.03f, 0.02f, 1}, {0.5f, 0.39f, 0.19f, 1}, 8))
      painter.add(s);
    return;
  }
  const FrameSlices s = frame_slices(style);
  const float sc = effective_scale(s, rect.width(), rect.height());
  // The content area is inset from the frame's content margins at the same effective scale as the
  // nine-slice, using fixed fractions of each margin.
  const float side = 0.55f * s.content_side * sc;
  const Rect inner{{rect.min.x + side, rect.min.y + 0.8f * s.content_top * sc},
                   {rect.max.x - side, rect.max.y - 0.7f * s.content_bottom * sc}};
  if (kit.inset) painter.mesh(textured_quad(kit.inset, inner, {{0, 0}, {1, 1}}, Color32::rgb(197, 193, 185)));
  else painter.rect_filled(inner, 0, Color32::rgb(10, 8, 5));
  // The frame is drawn after the content fill so its inner edge overlaps it.
  painter.mesh(nine_slice_mesh(picture, rect, s, Color32::rgb(255, 255, 255)));
}

void paint_frame_border(const LookKit& kit, Painter& painter, Rect rect, OrnateStyle style) {
  const Texture& picture = ornate_picture(kit, style);
  if (!picture) return;
  painter.mesh(nine_slice_mesh(picture, rect, frame_slices(style), Color32::rgb(255, 255, 255)));
  // The style-2 scales ornament sits centred on the top edge at the fixed 10/26 size, not at the
  // rect's effective scale.
  if (style == 2 && kit.trading_post_scales) {
    const float k = 10.0f / 26.0f;
    const ImVec2 size{kit.trading_post_scales->width * k, kit.trading_post_scales->height * k};
    const Rect r = Rect::from_min_size({rect.center().x - size.x / 2, rect.min.y}, size);
    painter.image(kit.trading_post_scales, r, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  }
}

void paint_frame_glow(const LookKit& kit, Painter& painter, Rect rect, OrnateStyle style, float k) {
  // Nothing is drawn for strengths at or below 0.001, and NaN fails the test too.
  if (!(k > 0.001f)) return;
  const Texture& picture = ornate_picture(kit, style);
  auto rounded = [](float v) { return std::uint8_t(std::clamp(std::round(v), 0.0f, 255.0f)); };
  auto truncated = [](float v) { return std::uint8_t(std::clamp(std::trunc(v), 0.0f, 255.0f)); };
  // The picture glow rounds its channels while the strip glow truncates them. At k = 0.65 the
  // picture glow is (72, 55, 26) and the strip glow is (58, 42, 18).
  if (picture) {
    painter.mesh(nine_slice_mesh(picture, rect, frame_slices(style),
                                 Color32::additive(rounded(110 * k), rounded(84 * k), rounded(40 * k))));
  } else if (kit.frame) {
    painter.mesh(frame_strip_mesh(kit.frame, rect, 8,
                                  Color32::additive(truncated(90 * k), truncated(65 * k), truncated(28 * k))));
  }
}

void paint_gold_caps(const GoldCaps* caps, Painter& painter, Rect rect, float size) {
  if (!caps) return;
  // Cap textures are sized at size / 26 points per texel.
  const float q = size / 26.0f;
  for (int i = 0; i < 4; ++i) {
    const Texture& t = caps->caps[std::size_t(i)];
    if (!t) continue;
    const ImVec2 s{t->width * q, t->height * q};
    // Even indices go on the left and indices below 2 at the top: 0 top-left, 1 top-right, 2
    // bottom-left, 3 bottom-right.
    const float x = i % 2 == 0 ? rect.min.x : rect.max.x - s.x;
    const float y = i < 2 ? rect.min.y : rect.max.y - s.y;
    painter.image(t, Rect::from_min_size({x, y}, s), {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  }
}

std::vector<ImVec2> octagon_points(Rect rect, float cut, float sw) {
  const Rect r = rect.shrink(sw);
  const float w = r.width(), h = r.height();
  float m = 0.5f * std::min(w, h);
  if (std::isnan(m)) m = w;
  // The cut is reduced in proportion to the stroke width and capped at half the shorter side, so
  // the corners never cross.
  const float k = std::min(std::max(cut - 0.5857865f * sw, 0.0f), m);
  const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
  // A cut of 0.01 or less gives a plain rectangle with four points. Otherwise there are eight
  // points, clockwise from the top edge.
  if (!(k > 0.01f)) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return {{x0 + k, y0}, {x1 - k, y0}, {x1, y0 + k}, {x1, y1 - k}, {x1 - k, y1}, {x0 + k, y1}, {x0, y1 - k}, {x0, y0 + k}};
}

void paint_button_plate(const LookKit& kit, Painter& outer, Rect rect, bool selected, bool hovered, bool pressed,
                        const InnerPainter& inner) {
  // Everything, the hover glow included, is clipped to the plate's rect.
  Painter painter = outer.with_clip_rect(rect);
  paint_ornate_frame(kit, painter, rect, 1);
  Rect face = rect.shrink(6);
  float cut = 0;
  if (kit.wrought_metal) {
    const float sc = effective_scale(frame_slices(1), rect.width(), rect.height());
    // With the wrought-metal picture, the face and the octagon cut use the same effective scale as
    // the style-1 frame. Otherwise the face is the rect inset by 6 with square corners.
    face = {{rect.min.x + 26 * sc, rect.min.y + 41 * sc}, {rect.max.x - 26 * sc, rect.max.y - 35 * sc}};
    cut = 31 * sc;
  }
  if (inner) {
    inner(painter, face);
    // The frame is painted again over the caller's content so that content cannot cover the
    // border.
    if (kit.wrought_metal) painter.mesh(nine_slice_mesh(kit.wrought_metal, rect, frame_slices(1), Color32::rgb(255, 255, 255)));
  }
  // The press and selection overlays need a face wider and taller than 6. Pressed darkens the
  // face, selected alone tints it gold, and selected always adds a gold outline of width 2.
  if (face.width() > 6 && face.height() > 6) {
    if (pressed) painter.convex_polygon(octagon_points(face, cut, 0), Color32::premultiplied(0, 0, 0, 65));
    else if (selected) painter.convex_polygon(octagon_points(face, cut, 0), Color32::from_straight(190, 143, 55, 28));
    if (selected) painter.closed_line(octagon_points(face, cut, 2), 2, Color32::rgb(255, 209, 89));
  }
  if (hovered) paint_frame_glow(kit, painter, rect, 1, 0.65f);
}

// ---------------------------------------------------------------- picture panels and glows

namespace {

Rect cover_uv(float W, float H, const Texture& t) {
  const float tw = std::max<float>(float(t->width), 1), th = std::max<float>(float(t->height), 1);
  // Scales the texture to cover the whole area and crops the excess evenly from both sides. For
  // example, a 200 x 100 texture in a 100 x 100 panel gives s = 1 and u from 0.25 to 0.75. Texture
  // sizes below 1 count as 1.
  float s = std::max(W / tw, H / th);
  if (std::isnan(s)) s = W / tw;
  const float ex = W / s / tw, ey = H / s / th;
  return {{0.5f - ex / 2, 0.5f - ey / 2}, {0.5f + ex / 2, 0.5f + ey / 2}};
}

}  // namespace

void paint_picture_panel(const LookKit& kit, Painter& painter, Rect rect, const Texture& picture, float focus_x,
                         float focus_y, bool fit_to_width, const Texture& overlay, float overlay_opacity) {
  const Rect inner = rect.shrink(5);
  const float W = inner.width(), H = inner.height();
  const Color32 ground_top = Color32::rgb(26, 19, 10), ground_bottom = Color32::rgb(10, 8, 5);
  // There are three modes. A picture that is not fit to width is cropped to cover. A fit-to-width
  // picture keeps its aspect, is centred vertically and is clipped. Without a picture, a gradient
  // ground with a glow at the focus fractions is drawn.
  if (picture && !fit_to_width) {
    painter.mesh(textured_quad(picture, inner, cover_uv(W, H, picture), Color32::rgb(255, 255, 255)));
    if (overlay && overlay_opacity > 0) {
      // The overlay opacity becomes a premultiplied white, so the overlay texture is scaled by it
      // as a whole.
      const std::uint8_t A = std::uint8_t(std::min(std::max(overlay_opacity * 255 + 0.5f, 0.0f), 255.0f));
      painter.mesh(textured_quad(overlay, inner, cover_uv(W, H, overlay), Color32::premultiplied(A, A, A, A)));
    }
  } else if (picture) {
    painter.mesh(gradient_rect_mesh(kit.white, inner, ground_top, ground_bottom));
    const float tw = std::max<float>(float(picture->width), 1), th = std::max<float>(float(picture->height), 1);
    const Rect r = Rect::from_center_size(inner.center(), {W, th * W / tw});
    Painter clipped = painter.with_clip_rect(inner);
    clipped.mesh(textured_quad(picture, r, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255)));
  } else {
    painter.mesh(gradient_rect_mesh(kit.white, inner, ground_top, ground_bottom));
    paint_radial_glow(kit.white, painter, inner, {inner.min.x + focus_x * W, inner.min.y + focus_y * H}, 0.45f * W,
                      0.75f * H, Color32::premultiplied(125, 98, 46, 191));
  }
  // Every mode gets a darkening gradient from 45% of the height down to the bottom, then the frame
  // strip on top.
  painter.mesh(gradient_rect_mesh(kit.white, {{inner.min.x, inner.min.y + 0.45f * H}, inner.max},
                                  Color32::transparent(), Color32::premultiplied(0, 0, 0, 199)));
  if (kit.frame) painter.mesh(frame_strip_mesh(kit.frame, rect, 10, frame_tint(kDimGold)));
  else painter.rect_stroke(rect.shrink(0.5f), 0, 1, Color32::rgb(166, 130, 61));
}

void paint_picture_panel_default(const LookKit& kit, Painter& painter, Rect rect, const Texture& picture,
                                 const Texture& overlay, float overlay_opacity) {
  // The focus sits at the centre horizontally and 40% down, and the overlay opacity is clamped to
  // 0..1.
  paint_picture_panel(kit, painter, rect, picture, 0.5f, 0.4f, false, overlay, std::clamp(overlay_opacity, 0.0f, 1.0f));
}

// Gives 17 even stops from 0 to 1, plus p and q when they lie in 0..1, sorted and merged within
// 0.0001. Fade breakpoints therefore fall exactly on vertices, and the linear vertex interpolation
// matches the fade. For example, p = 0.3 with q = 1 gives 18 stops.
std::vector<float> fade_stops(float p, float q) {
  std::vector<float> v;
  for (int i = 0; i <= 16; ++i) v.push_back(float(i) / 16.0f);
  if (p >= 0 && p <= 1) v.push_back(p);
  if (q >= 0 && q <= 1) v.push_back(q);
  std::sort(v.begin(), v.end());
  std::vector<float> out;
  for (float x : v)
    if (out.empty() || std::abs(x - out.back()) >= 0.0001f) out.push_back(x);
  return out;
}

Mesh faded_picture_mesh(Rect rect, const Texture& texture, Rect uv, float o, float a, float b, float c) {
  if (!texture) return {};
  const auto cols = fade_stops(a, 1), rows = fade_stops(b, c);
  const float w = rect.width(), h = rect.height();
  Mesh m;
  m.texture = texture;
  for (float y : rows) {
    // The vertical factor is 1 down to b, falls linearly to 0 at c, and is 0 beyond.
    const float fv = y <= b ? 1 : y >= c ? 0 : 1 - (y - b) / std::max(c - b, 0.0001f);
    for (float x : cols) {
      // The horizontal factor is 1 up to a and falls linearly to 0 at the right edge. For example,
      // a = 0.5 gives 0.5 at x = 0.75.
      const float fh = x <= a ? 1 : x >= 1 ? 0 : 1 - (x - a) / std::max(1 - a, 0.0001f);
      const float alpha = std::min(std::max(fh * o * fv, 0.0f), 1.0f);
      const auto K = std::uint8_t(std::lround(alpha * 255));
      // Vertices carry a warm near-white as straight alpha, with the three fade factors multiplied
      // into that alpha.
      const Color32 col = K == 0 ? Color32::transparent() : Color32::from_straight(255, 244, 226, K);
      m.vertices.push_back(vx(rect.min.x + x * w, rect.min.y + y * h, uv.min.x + x * (uv.max.x - uv.min.x),
                              uv.min.y + y * (uv.max.y - uv.min.y), col));
    }
  }
  const auto n = std::uint32_t(cols.size());
  for (std::uint32_t j = 0; j + 1 < rows.size(); ++j)
    for (std::uint32_t k = 0; k + 1 < n; ++k) {
      // Vertices are stored row by row, n per row. B is the cell's top-left vertex, B + n is the
      // one below it, and each cell takes two triangles.
      const std::uint32_t B = n * j + k;
      m.add_triangle(B, B + 1, B + n + 1);
      m.add_triangle(B, B + n + 1, B + n);
    }
  return m;
}

void paint_faded_picture(Painter& painter, Rect rect, const Texture& texture, Rect uv, float opacity, float a, float b,
                         float c) {
  if (!texture) return;
  painter.mesh(faded_picture_mesh(rect, texture, uv, opacity, a, b, c));
}

Mesh radial_glow_mesh(const Texture& white, ImVec2 centre, float rx, float ry, Color32 colour) {
  Mesh m;
  m.texture = white;
  const ImVec2 uv = white_uv(white);
  // The middle ring takes 40% of every channel, alpha included. For example, an alpha of 191 gives
  // 76.
  auto scaled = [](std::uint8_t v) { return std::uint8_t(float(v) * 0.4f + 0.5f); };
  const Color32 mid{scaled(colour.r), scaled(colour.g), scaled(colour.b), scaled(colour.a)};
  // Vertex 0 is the centre. For ring step i, vertex 2i + 1 sits at half the radius and 2i + 2 on
  // the transparent outer ellipse.
  m.vertices.push_back({centre, uv, colour});
  for (int i = 0; i < 48; ++i) {
    const float t = float(i) / 48.0f * 2.0f * std::numbers::pi_v<float>;
    const ImVec2 d{rx * std::cos(t), ry * std::sin(t)};
    m.vertices.push_back({{centre.x + 0.5f * d.x, centre.y + 0.5f * d.y}, uv, mid});
    m.vertices.push_back({{centre.x + d.x, centre.y + d.y}, uv, Color32::transparent()});
  }
  for (std::uint32_t i = 0; i < 48; ++i) {
    const std::uint32_t j = (i + 1) % 48;
    const std::uint32_t ii = 2 * i + 1, io = 2 * i + 2, ji = 2 * j + 1, jo = 2 * j + 2;
    // Each of the 48 steps adds a centre fan triangle plus two triangles joining the middle ring
    // to the outer ring. The modulo closes the loop back to step 0.
    m.add_triangle(0, ii, ji);
    m.add_triangle(ii, io, jo);
    m.add_triangle(ii, jo, ji);
  }
  return m;
}

void paint_radial_glow(const Texture& white, Painter& painter, Rect clip, ImVec2 centre, float rx, float ry,
                       Color32 colour) {
  Painter p = painter.with_clip_rect(clip);
  p.mesh(radial_glow_mesh(white, centre, rx, ry, colour));
}

// ---------------------------------------------------------------- ornaments

Color32 spark_colour(float r, float g, float b, float strength) {
  // Strength is clamped to 0..1, with NaN treated as 0. Each channel is scaled by it into an
  // additive colour.
  const float s = std::clamp(std::isnan(strength) ? 0.0f : strength, 0.0f, 1.0f);
  auto ch = [s](float c) { return std::uint8_t(std::clamp(std::round(c * s * 255.0f), 0.0f, 255.0f)); };
  return Color32::additive(ch(r), ch(g), ch(b));
}

std::vector<RailPiece> rail_pieces(float W, float H, float x0, float x1, float h) {
  std::vector<RailPiece> pieces;
  if (!(x1 > x0)) return pieces;
  // Piece length follows the texture's aspect at height h, scaled by 0.25 and at least 1. For
  // example, a 400 x 40 texture at h = 8 gives L = 20.
  const float L = std::max(W * h * 0.25f / std::max(H, 1.0f), 1.0f);
  // The last piece is shortened to end at x1. Its u1 shrinks in proportion, so no piece stretches
  // the texture: a 50-long span gives pieces of 20, 20 and 10, with u1 of 0.35, 0.35 and 0.225.
  // The count is capped at 10000.
  for (float x = x0; x < x1 && pieces.size() < 10000;) {
    const float len = std::min(L, x1 - x);
    pieces.push_back({x, len, 0.1f + 0.25f * len / L});
    x += len;
  }
  return pieces;
}

void paint_rail_strip(Painter& painter, const Texture& steel, float x0, float x1, float cy, float h) {
  if (!steel) return;
  Mesh m;
  m.texture = steel;
  for (const auto& p : rail_pieces(float(steel->width), float(steel->height), x0, x1, h))
    quad_tl_tr_bl_br(m, {{p.x, cy - h / 2}, {p.x + p.length, cy + h / 2}}, {{0.1f, 0}, {p.u1, 1}},
                     Color32::rgb(255, 255, 255));
  painter.mesh(m);
}

void gold_title_with_rails(const LookKit& kit, Painter& painter, Rect rect, std::string_view text, float s) {
  // A title from outside (a guild's name) keeps to the rectangle, the
  // rails giving way first.
  auto g = layout_text_within(painter.ctx(), text, FontId::proportional(s), palette::kGold, rect.width());
  const ImVec2 c = rect.center();
  // p is the text's top-left when centred in rect. The rails stop a gap short of it on each side,
  // and a rail whose end falls before its start gets no pieces.
  const ImVec2 p{c.x - g->size.x / 2, c.y - g->size.y / 2};
  if (kit.steel_divider) {
    const float hr = std::max(0.9f * s, 8.0f), gap = std::max(0.6f * s, 6.0f);
    paint_rail_strip(painter, kit.steel_divider, rect.min.x, p.x - gap, c.y, hr);
    paint_rail_strip(painter, kit.steel_divider, p.x + g->size.x + gap, rect.max.x, c.y, hr);
  }
  if (!text.empty()) {
    // A dark copy offset by one point is drawn first, as a shadow under the text.
    painter.galley({p.x + 1, p.y + 1}, *g, Color32::premultiplied(0, 0, 0, 230));
    painter.galley(p, *g);
  }
}

void steel_divider(const LookKit& kit, Area& area, Rect rect) {
  // Off-screen rects are skipped before a painter is taken from the area.
  if (!area.is_rect_visible(rect)) return;
  Painter p = area.painter();
  steel_divider(kit, p, rect);
}

void steel_divider(const LookKit& kit, Painter& painter, Rect rect) {
  const float w = rect.width(), h = rect.height();
  if (!painter.is_visible(rect) || !(w > 0) || !(h > 0) || !kit.steel_divider) return;
  const float W = float(kit.steel_divider->width), H = float(kit.steel_divider->height);
  // The rail height is 0.4 of a third of the width, capped at 45 before scaling. The centre boss
  // width follows the texture's aspect and never exceeds the rect.
  const float hd = std::min(w / 3, 45.0f) * 0.4f;
  const float cw = std::min(W * hd * 0.16f / std::max(H, 1.0f), w);
  Painter p = painter.with_clip_rect(rect);
  const ImVec2 c = rect.center();
  paint_rail_strip(p, kit.steel_divider, rect.min.x, c.x - cw / 2, c.y, hd);
  paint_rail_strip(p, kit.steel_divider, c.x + cw / 2, rect.max.x, c.y, hd);
  // The centre boss samples the texture's middle band, u from 0.42 to 0.58.
  p.mesh(textured_quad(kit.steel_divider, Rect::from_center_size(c, {cw, hd}), {{0.42f, 0}, {0.58f, 1}},
                       Color32::rgb(255, 255, 255)));
}

// This is the vertical form of the divider. Its width is capped at 18, and there is no visibility
// check.
void vertical_steel_divider(const LookKit& kit, Painter& painter, Rect rect) {
  const float w = rect.width(), h = rect.height();
  if (!(w > 0) || !(h > 0) || !kit.steel_divider) return;
  const float W = float(kit.steel_divider->width), H = float(kit.steel_divider->height);
  const float vw = std::min(w, 18.0f);
  const float ch = std::min(W * vw * 0.16f / std::max(H, 1.0f), h);
  const float L = std::max(W * vw * 0.25f / std::max(H, 1.0f), 1.0f);
  const ImVec2 c = rect.center();
  const float xa = c.x - vw / 2, xb = c.x + vw / 2;
  const Color32 white = Color32::rgb(255, 255, 255);
  Mesh m;
  m.texture = kit.steel_divider;
  auto pieces = [&](float y0, float y1) {
    for (float y = y0; y < y1;) {
      const float len = std::min(L, y1 - y);
      const float u1 = 0.1f + 0.25f * len / L;
      // The texture is turned a quarter turn: u runs down the rail and v across it, with the left
      // side at v = 1. Pieces follow the same length and u rule as rail_pieces.
      m.add_quad(vx(xa, y, 0.1f, 1, white), vx(xb, y, 0.1f, 0, white), vx(xb, y + len, u1, 0, white),
                 vx(xa, y + len, u1, 1, white));
      y += len;
    }
  };
  pieces(rect.min.y, c.y - ch / 2);
  pieces(c.y + ch / 2, rect.max.y);
  m.add_quad(vx(xa, c.y - ch / 2, 0.42f, 1, white), vx(xb, c.y - ch / 2, 0.42f, 0, white),
             vx(xb, c.y + ch / 2, 0.58f, 0, white), vx(xa, c.y + ch / 2, 0.58f, 1, white));
  Painter p = painter.with_clip_rect(rect);
  p.mesh(m);
}

void paint_sparkles(const Texture& sprite, Painter& painter, const std::vector<Spark>& sparks) {
  if (!sprite || sparks.empty()) return;
  Mesh m;
  m.texture = sprite;
  // All sparks go into one mesh, each as a square quad of its size with its own additive colour.
  for (const auto& s : sparks)
    quad_tl_tr_bl_br(m, Rect::from_center_size({s.x, s.y}, {s.size, s.size}), {{0, 0}, {1, 1}},
                     spark_colour(s.r, s.g, s.b, s.strength));
  painter.mesh(m);
}

void paint_spark_streaks(Painter& painter, const std::vector<SparkStreak>& streaks) {
  for (const auto& s : streaks)
    painter.line_segment({s.x0, s.y0}, {s.x1, s.y1}, s.width, spark_colour(s.r, s.g, s.b, s.strength));
}

void paint_pause_icon(Painter& painter, Rect rect, Color32 colour) {
  // r is half the shorter side. NaN falls back to the width.
  float r = 0.5f * std::min(rect.width(), rect.height());
  if (std::isnan(r)) r = rect.width();
  const ImVec2 c = rect.center();
  const ImVec2 size{0.32f * r, 1.6f * r};
  // The two bars are each 0.32 r wide and 1.6 r tall, centred vertically, with 0.2 r between them
  // around the centre.
  painter.rect_filled(Rect::from_min_size({c.x - 0.42f * r, c.y - 0.8f * r}, size), 1, colour);
  painter.rect_filled(Rect::from_min_size({c.x + 0.1f * r, c.y - 0.8f * r}, size), 1, colour);
}

void paint_play_icon(Painter& painter, Rect rect, Color32 colour) {
  // r is 85% of half the shorter side. The triangle's back edge is at -0.6 r and its tip at +0.9
  // r, pointing right.
  const float r = 0.85f * 0.5f * std::min(rect.width(), rect.height());
  const ImVec2 c = rect.center();
  painter.convex_polygon({{c.x - 0.6f * r, c.y - r}, {c.x + 0.9f * r, c.y}, {c.x - 0.6f * r, c.y + r}}, colour);
}

}  // namespace brusk::look
