#pragma once
// Frames, panels, ornaments and picture panels: the painters every page
// draws its boxes with. Shape builders return shapes for the caller to
// paint; paint_* functions paint directly. A missing kit texture always
// gives a plain fallback, never a failure.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "look/kit.h"
#include "look/ui.h"

namespace brusk::look {

// A colour of four floats in 0..1, straight alpha, as callers give frame and
// fill colours.
struct FloatRgba {
  float r = 0, g = 0, b = 0, a = 1;
};
inline constexpr FloatRgba kBrightGold{1.0f, 0.82f, 0.35f, 1.0f};
inline constexpr FloatRgba kDimGold{0.65f, 0.51f, 0.24f, 1.0f};

Color32 float_rgba_to_colour(FloatRgba c);
Color32 frame_tint(FloatRgba frame);
Color32 inset_tint(FloatRgba fill);

// ---------------------------------------------------------------- strip frames and fills

// Textured builders give an empty mesh without their texture.
Mesh frame_strip_mesh(const Texture& strip, Rect rect, float corner, Color32 tint);
// The strip frame's corner size for a rectangle (at least 1) and the repeat
// counts down the sides and along the top.
float strip_corner_size(Rect rect, float requested);
Mesh gradient_rect_mesh(const Texture& white, Rect rect, Color32 top, Color32 bottom);
std::array<Shape, 2> inset_panel_shape(const LookKit& kit, Rect rect, FloatRgba fill, FloatRgba frame, float size);
std::array<Shape, 2> dark_panel_shape(const LookKit& kit, Rect rect, FloatRgba frame);
std::array<Shape, 2> gradient_frame_shape(const LookKit& kit, Rect rect, Color32 top, Color32 bottom, FloatRgba frame,
                                          float size);
void paint_dark_panel(const LookKit& kit, Painter& painter, Rect rect);

// ---------------------------------------------------------------- ornate frames

// 0 wrought metal large, 1 wrought metal compact, 2 trading post.
using OrnateStyle = std::uint8_t;

struct FrameSlices {
  float top, right, bottom, left;
  float width, height;
  float content_top, content_side, content_bottom;
  float scale;
  float face_cut;
};
FrameSlices frame_slices(OrnateStyle style);
float effective_scale(const FrameSlices& slices, float width, float height);
const Texture& ornate_picture(const LookKit& kit, OrnateStyle style);

Mesh nine_slice_mesh(const Texture& texture, Rect rect, const FrameSlices& slices, Color32 tint);
// The frame picture laid out again for drawing: each edge's middle band
// repeated `repeats` times beside itself, so that nine_slice_mesh draws an
// edge of n repeats with ceil(n / repeats) quads instead of n (the texture
// says how many with its middle_repeats). The corners keep their pixels; the
// middle, which a nine-slice never draws, is left clear. A picture whose size
// does not match the slices comes back as it is.
ColorImage repeat_edge_middles(const ColorImage& picture, const FrameSlices& slices, int repeats);
inline constexpr int kFrameMiddleRepeats = 4;
void paint_ornate_frame(const LookKit& kit, Painter& painter, Rect rect, OrnateStyle style);
void paint_frame_border(const LookKit& kit, Painter& painter, Rect rect, OrnateStyle style);
void paint_frame_glow(const LookKit& kit, Painter& painter, Rect rect, OrnateStyle style, float intensity);
void paint_gold_caps(const GoldCaps* caps, Painter& painter, Rect rect, float size);
std::vector<ImVec2> octagon_points(Rect rect, float cut, float stroke_width);
using InnerPainter = std::function<void(Painter&, Rect face)>;
void paint_button_plate(const LookKit& kit, Painter& painter, Rect rect, bool selected, bool hovered, bool pressed,
                        const InnerPainter& inner = {});

// ---------------------------------------------------------------- picture panels and glows

void paint_picture_panel(const LookKit& kit, Painter& painter, Rect rect, const Texture& picture, float focus_x,
                         float focus_y, bool fit_to_width, const Texture& overlay, float overlay_opacity);
void paint_picture_panel_default(const LookKit& kit, Painter& painter, Rect rect, const Texture& picture,
                                 const Texture& overlay, float overlay_opacity);
std::vector<float> fade_stops(float p, float q);
void paint_faded_picture(Painter& painter, Rect rect, const Texture& texture, Rect uv, float opacity,
                         float fade_x_start, float fade_y_start, float fade_y_end);
Mesh faded_picture_mesh(Rect rect, const Texture& texture, Rect uv, float opacity, float fade_x_start,
                        float fade_y_start, float fade_y_end);
Mesh radial_glow_mesh(const Texture& white, ImVec2 centre, float rx, float ry, Color32 colour);
void paint_radial_glow(const Texture& white, Painter& painter, Rect clip, ImVec2 centre, float rx, float ry,
                       Color32 colour);

// ---------------------------------------------------------------- ornaments

struct Spark {
  float x, y, size, r, g, b, strength;
};
struct SparkStreak {
  float x0, y0, x1, y1, width, r, g, b, strength;
};
Color32 spark_colour(float r, float g, float b, float strength);

void gold_title_with_rails(const LookKit& kit, Painter& painter, Rect rect, std::string_view text, float size);
void paint_rail_strip(Painter& painter, const Texture& steel, float x0, float x1, float centre_y, float height);
// The rail pieces of a strip: (start x, length, u end) each.
struct RailPiece {
  float x, length, u1;
};
std::vector<RailPiece> rail_pieces(float picture_w, float picture_h, float x0, float x1, float height);
void steel_divider(const LookKit& kit, Area& area, Rect rect);
void steel_divider(const LookKit& kit, Painter& painter, Rect rect);
void vertical_steel_divider(const LookKit& kit, Painter& painter, Rect rect);
void paint_sparkles(const Texture& sprite, Painter& painter, const std::vector<Spark>& sparks);
void paint_spark_streaks(Painter& painter, const std::vector<SparkStreak>& streaks);
void paint_pause_icon(Painter& painter, Rect rect, Color32 colour);
void paint_play_icon(Painter& painter, Rect rect, Color32 colour);

}  // namespace brusk::look
