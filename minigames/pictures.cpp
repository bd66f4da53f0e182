/*
 * Finds the seven kalums by exact key, decodes and caches their embedded backdrops, loads the
 * games' bronze, frame and target pictures, and provides cover cropping, a vignette painter, the
 * ticked game switch and text measuring and placing helpers. kalum_name is the gate for every key:
 * the backdrop lookup and texture loading both give none for a key outside kKalums. kalum_picture
 * keeps textures in the caller's KalumPictures, so later frames reuse them instead of decoding
 * again. The measuring closures hold a reference to the UI context, so they must not outlive it.
 */
#include "minigames/pictures.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/fonts.h"
#include "look/tga.h"
#include "look/textures.h"

namespace brusk::minigames {

using look::Color32;
using look::Rect;

// Returns the table's own view, not `text`, so the result stays valid after the caller's string is
// gone.
std::string_view canonical_kalum_key(std::string_view text) {
  for (const Kalum& k : kKalums)
    if (k.key == text) return k.key;
  return kDefaultKalum;
}

std::optional<std::string_view> kalum_name(std::string_view key) {
  for (const Kalum& k : kKalums)
    if (k.key == key) return k.name;
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> kalum_backdrop_png(std::string_view key) {
  if (!kalum_name(key)) return std::nullopt;
  // Key "ashfield", for example, looks up the asset "minigames/kalum-ashfield.png".
  return assets::find(fmt::format("minigames/kalum-{}.png", key));
}

look::Texture kalum_picture(KalumPictures& cache, look::UiContext& ctx, std::string_view key) {
  // Keys outside the table return before the cache is touched, so the map only ever holds table
  // keys.
  if (!kalum_name(key)) return {};
  // The map's transparent comparator lets a string_view find its entry without building a string.
  if (auto hit = cache.textures.find(key); hit != cache.textures.end()) return hit->second;
  look::Texture texture;
  if (auto png = kalum_backdrop_png(key)) {
    // Counted before texture_from_png runs, so a decode that fails still counts; a missing asset
    // does not.
    ++cache.decoded;
    texture = look::texture_from_png(ctx, fmt::format("kalum-backdrop-{}", key), *png);
  }
  // Stored even when empty, so a missing or undecodable picture is not tried again on later
  // frames.
  cache.textures.emplace(std::string(key), texture);
  return texture;
}

void darken_bronze(look::RgbaPicture& p) {
  // Walks RGBA pixels four bytes at a time and leaves alpha (i + 3) untouched; a trailing partial
  // pixel is skipped.
  for (std::size_t i = 0; i + 3 < p.pixels.size(); i += 4) {
    // Red 200, for example, becomes 152 (200 × 0.763 = 152.6, truncated).
    p.pixels[i] = std::uint8_t(std::clamp(p.pixels[i] * 0.763, 0.0, 255.0));
    p.pixels[i + 1] = std::uint8_t(std::clamp(p.pixels[i + 1] * 0.748, 0.0, 255.0));
    p.pixels[i + 2] = std::uint8_t(std::clamp(p.pixels[i + 2] * 0.717, 0.0, 255.0));
  }
}

std::shared_ptr<GamePictures> load_game_pictures(look::UiContext& ctx, const GamesPalette& palette) {
  auto out = std::make_shared<GamePictures>();
  // A missing asset and a failed TGA decode both give none, and the matching texture below stays
  // empty.
  auto picture = [](std::string_view name) -> std::optional<look::RgbaPicture> {
    auto bytes = assets::find(name);
    return bytes ? look::decode_tga_rgba(*bytes) : std::nullopt;
  };
  const look::Sampling clamped = look::kLinearPlain;
  if (auto bronze = picture("minigames/games-bronze.tga")) {
    darken_bronze(*bronze);
    // The bronze texture wraps with Repeat so it can tile beyond its own size; its pixel size is
    // kept in bronze_w and bronze_h.
    look::Sampling repeat = look::kLinearPlain;
    repeat.wrap = look::Wrap::Repeat;
    out->bronze_w = float(bronze->width);
    out->bronze_h = float(bronze->height);
    out->bronze = look::load_texture_named(ctx, "games-bronze", look::ColorImage::from_picture(*bronze), repeat);
  }
  // Loaded only when the width is exactly eight times the height; otherwise frame stays empty.
  if (auto frame = picture("minigames/games-frame.tga"); frame && frame->width == 8 * frame->height)
    out->frame = look::load_texture_named(ctx, "games-frame", look::ColorImage::from_picture(*frame), clamped);
  if (auto target = picture("minigames/games-target.tga"); target && target->width == 256 && target->height == 256)
    out->target = look::load_texture_named(ctx, "games-target", look::ColorImage::from_picture(*target), clamped);
  out->kit = look::load_look_kit(ctx);
  out->palette = palette;
  return out;
}

Rect cover_uv(ImVec2 picture, ImVec2 rect) {
  // Compares aspect ratios, each size floored at 1 so nothing divides by zero. A picture 200 × 100
  // (p = 2) on a square rect (r = 1) gives u from 0.25 to 0.75 and v from 0 to 1.
  const float r = std::max(rect.x, 1.0f) / std::max(rect.y, 1.0f);
  const float p = std::max(picture.x, 1.0f) / std::max(picture.y, 1.0f);
  if (r <= p) return {{(1 - r / p) / 2, 0}, {(1 + r / p) / 2, 1}};
  return {{0, (1 - p / r) / 2}, {1, (1 + p / r) / 2}};
}

look::Mesh cover_crop_uv(const look::Texture& texture, Rect rect) {
  look::Mesh m;
  if (!texture) return m;
  m.texture = texture;
  const Rect uv = cover_uv(texture->size(), rect.size());
  const Color32 white = Color32::rgb(255, 255, 255);
  // Corners go top-left, top-right, bottom-right, bottom-left, each with the matching uv corner.
  m.add_quad({rect.min, uv.min, white}, {{rect.max.x, rect.min.y}, {uv.max.x, uv.min.y}, white},
             {rect.max, uv.max, white}, {{rect.min.x, rect.max.y}, {uv.min.x, uv.max.y}, white});
  return m;
}

void paint_cover(look::Painter& painter, const look::Texture& texture, Rect rect, Color32 tint) {
  if (!texture) return;
  painter.image(texture, rect, cover_uv(texture->size(), rect.size()), tint);
}

void push_quad(look::Mesh& mesh, const std::array<ImVec2, 4>& corners, const std::array<Color32, 4>& colours) {
  // Indices count from the vertex total before this push, so each quad appends without disturbing
  // earlier ones.
  const auto base = std::uint32_t(mesh.vertices.size());
  // Every vertex samples the white texel, so the quad shows only its vertex colours.
  const ImVec2 uv = look::white_texel_uv();
  for (int i = 0; i < 4; ++i) mesh.vertices.push_back({corners[std::size_t(i)], uv, colours[std::size_t(i)]});
  mesh.add_triangle(base, base + 1, base + 2);
  mesh.add_triangle(base, base + 2, base + 3);
}

void paint_cover_picture(look::Painter& painter, const look::Texture& texture, Rect rect) {
  if (!texture) return;
  const float W = std::max(rect.width(), 1.0f), H = std::max(rect.height(), 1.0f);
  const Rect uv = cover_uv(texture->size(), {W, H});
  painter.image(texture, rect, uv, Color32::rgb(150, 150, 150));
  // The shaded edge is 12% of the shorter side but at least 8 points; a 400 × 200 rect gives 24.
  const float e = std::max(0.12f * std::min(rect.width(), rect.height()), 8.0f);
  const Rect in = rect.shrink(e);
  // A side of 16 points or less leaves no inner rectangle, and only the darkened picture is drawn.
  if (in.width() <= 0 || in.height() <= 0) return;
  const Color32 dark = Color32::premultiplied(0, 0, 0, 120), clear = Color32::transparent();
  look::Mesh m;
  const ImVec2 otl = rect.min, otr{rect.max.x, rect.min.y}, obr = rect.max, obl{rect.min.x, rect.max.y};
  const ImVec2 itl = in.min, itr{in.max.x, in.min.y}, ibr = in.max, ibl{in.min.x, in.max.y};
  // Four bands between the outer and inner rectangles, dark at the outer edge and clear at the
  // inner, so the shade fades inward.
  push_quad(m, {otl, otr, itr, itl}, {dark, dark, clear, clear});
  push_quad(m, {obl, ibl, ibr, obr}, {dark, clear, clear, dark});
  push_quad(m, {otl, itl, ibl, obl}, {dark, clear, clear, dark});
  push_quad(m, {otr, obr, ibr, itr}, {dark, dark, clear, clear});
  painter.mesh(m);
}

void paint_kalum_face(const look::Texture& texture, look::Painter& painter, Rect rect) {
  if (texture) paint_cover(painter, texture, rect, Color32::rgb(255, 255, 255));
}

// ---------------------------------------------------------------- switch and text

bool game_switch(look::Area& ui, std::string_view label, bool on, bool enabled, std::string_view hover_text) {
  look::UiContext& ctx = ui.ctx();
  auto galley = look::layout_text(ctx, label, look::FontId::proportional(12), look::palette::kParchment);
  const ImGuiID id = ui.make_id(fmt::format("mini-games-switch-{}", label));
  const bool was_enabled = ui.enabled();
  ui.set_enabled(was_enabled && enabled);
  // The 48 extra points hold the box (centred 18 in, 16 wide) and the 8-point gap before the
  // label.
  look::Response r = ui.allocate({galley->size.x + 48, 30}, enabled ? look::Sense::Click : look::Sense::Hover, id);
  ui.set_enabled(was_enabled);
  const bool clicked = enabled && r.clicked;
  ctx.record_widget({id, look::WidgetRole::Button, std::string(label), r.rect, enabled, on, r.hovered, clicked, on ? 1.0 : 0.0});
  if (r.hovered && !hover_text.empty()) ImGui::SetTooltip("%s", std::string(hover_text).c_str());
  // A switch that is not visible still reports its click and tooltip but paints nothing.
  if (!r.visible) return clicked;
  look::Painter p = ui.painter();
  const ImVec2 c{r.rect.min.x + 18, r.rect.center().y};
  const Rect box = Rect::from_center_size(c, {16, 16});
  p.rect_filled(box, 2, Color32::rgb(16, 15, 14));
  p.rect_stroke(box, 2, 1, enabled ? Color32::rgb(166, 130, 61) : Color32::rgb(128, 99, 48));
  if (on) {
    const Color32 gold = Color32::rgb(255, 209, 89);
    // Two strokes form the tick.
    p.line_segment({c.x - 4.5f, c.y + 0.5f}, {c.x - 1.5f, c.y + 4}, 2.2f, gold);
    p.line_segment({c.x - 1.5f, c.y + 4}, {c.x + 4.5f, c.y - 4}, 2.2f, gold);
  }
  Color32 colour = (on || r.hovered) ? Color32::rgb(255, 209, 89) : Color32::rgb(237, 224, 194);
  if (!enabled) colour = Color32::from_straight(178, 161, 128, 179);
  p.galley({box.max.x + 8, c.y - galley->size.y / 2}, *galley, colour);
  return clicked;
}

TextSize label_size(const look::UiContext& ctx, std::string_view text, float size) {
  auto g = look::layout_text(ctx, text, look::FontId::proportional(std::max(size, 8.0f)), look::palette::kParchment);
  // The margin is a third of the requested size, taken before the floor at 8; size 12 adds 4.
  return {g->size.x + size / 3, g->size.y};
}

MeasureText label_measure(const look::UiContext& ctx) {
  return [&ctx](std::string_view text, float size) { return label_size(ctx, text, size); };
}

MeasureWidth width_measure(const look::UiContext& ctx) {
  return [&ctx](std::string_view text, float size) { return label_size(ctx, text, size).width; };
}

Rect paint_text_at(look::Painter& painter, float x, float y, Anchor anchor, std::string_view text, look::FontId font,
                   Color32 colour) {
  auto g = look::layout_text(painter.ctx(), text, font, colour);
  const float w = g->size.x, h = g->size.y;
  // For Centre with x = 100 and w = 40 the text starts at 80; for Right, at 60.
  const float left = anchor == Anchor::Left ? x : anchor == Anchor::Centre ? x - w / 2 : x - w;
  const Rect r{{left, y - h / 2}, {left + w, y - h / 2 + h}};
  if (!text.empty()) painter.galley(r.min, *g);
  return r;
}

std::string number_text(std::int64_t n) { return fmt::format("{}", n); }

std::vector<ScoreRow> copy_score_rows(const std::vector<ScoreRow>& rows) { return rows; }

}  // namespace brusk::minigames
