/*
 * Draws the look kit's buttons, labels, badge, text field, slider, combo preview and list choices
 * on top of ImGui. Each widget sizes its text first, allocates its rect through `Area`, records
 * itself with `UiContext::record_widget`, and paints only when the rect is visible. Hero buttons
 * also step the shared Play/Install living panel under its lock and use its newest frame as their
 * face. Text fields limit each line's character count, and optionally the whole count, through
 * ImGui input callbacks that share a per-call `FieldRules`.
 */
#include "look/widgets.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "look/fonts.h"
#include "look/text_field.h"
#include "look/video.h"

namespace brusk::look {

namespace {

using namespace palette;

// Everything before the first "##" is the text shown: "Save##top" shows "Save", and a label
// without "##" is shown whole.
std::string_view shown_part(std::string_view label) {
  auto at = label.find("##");
  return at == std::string_view::npos ? label : label.substr(0, at);
}

// An empty label cannot name a widget (it is the window's own id): such a
// widget is named by its icon, or by a fixed word.
ImGuiID widget_id(std::string_view label, const void* icon = nullptr) {
  if (label.empty()) return icon ? ImGui::GetID(icon) : ImGui::GetID("##unnamed");
  // Hashes the full label, "##" suffix included, so two buttons that show the same text still get
  // different ids.
  return ImGui::GetID(label.data(), label.data() + label.size());
}

// Plate silhouette of the lit Play plate in the light clip's frame pixels
// (2560 x 1440), one polygon per cell of a 3 x 3 grid.
constexpr float kGridX[4] = {140.8f, 384, 2188.8f, 2432};
constexpr float kGridY[4] = {453.6f, 626.4f, 820.8f, 993.6f};
// The polygons are split at the grid lines; `hero_video_face` fans each one from its first point,
// so its point order must keep that fan inside the outline.
const std::vector<ImVec2> kSilhouette[9] = {
    {{384, 626.4f}, {157, 626.4f}, {140.8f, 577}, {220, 477}, {300, 458}, {360, 477}, {384, 477}},
    {{384, 477}, {2188.8f, 477}, {2188.8f, 626.4f}, {384, 626.4f}},
    {{2188.8f, 626.4f}, {2188.8f, 477}, {2200, 477}, {2270, 458}, {2350, 478}, {2430, 576}, {2415, 626.4f}},
    {{157, 626.4f}, {384, 626.4f}, {384, 820.8f}, {157, 820.8f}},
    {{384, 626.4f}, {2188.8f, 626.4f}, {2188.8f, 820.8f}, {384, 820.8f}},
    {{2188.8f, 626.4f}, {2415, 626.4f}, {2415, 820.8f}, {2188.8f, 820.8f}},
    {{384, 820.8f}, {384, 966}, {373, 966}, {330, 990}, {232, 982}, {142, 897}, {142, 835}, {157, 820.8f}},
    {{384, 820.8f}, {2188.8f, 820.8f}, {2188.8f, 966}, {384, 966}},
    {{2188.8f, 820.8f}, {2415, 820.8f}, {2430, 834}, {2428, 896}, {2340, 982}, {2275, 991}, {2210, 966}, {2188.8f, 966}},
};

Mesh hero_video_face(const Texture& frame, Rect face) {
  const float tx[4] = {face.min.x, face.min.x + 0.10614526f * face.width(), face.min.x + 0.89385480f * face.width(),
                       face.max.x};
  const float ty[4] = {face.min.y, face.min.y + 0.32f * face.height(), face.min.y + 0.68f * face.height(), face.max.y};
  Mesh m;
  m.texture = frame;
  const Color32 white = Color32::rgb(255, 255, 255);
  for (int cell = 0; cell < 9; ++cell) {
    const int cx = cell % 3, cy = cell / 3;
    const auto base = std::uint32_t(m.vertices.size());
    for (const ImVec2& p : kSilhouette[cell]) {
      const float fx = (p.x - kGridX[cx]) / (kGridX[cx + 1] - kGridX[cx]);
      const float fy = (p.y - kGridY[cy]) / (kGridY[cy + 1] - kGridY[cy]);
      m.vertices.push_back({{tx[cx] + fx * (tx[cx + 1] - tx[cx]), ty[cy] + fy * (ty[cy + 1] - ty[cy])},
                            {p.x / 2560.0f, p.y / 1440.0f},
                            white});
    }
    // A polygon of n points gives n - 2 triangles, all sharing the polygon's first vertex.
    for (std::uint32_t i = 1; i + 1 < kSilhouette[cell].size(); ++i) m.add_triangle(base, base + i, base + i + 1);
  }
  return m;
}

// `alpha` is on the 0..255 scale; it is rounded and clamped before use, so 30 * 0.5 gives 15 and
// 300 gives 255.
Color32 straight_alpha(Color32 c, float alpha) {
  return Color32::from_straight(c.r, c.g, c.b, std::uint8_t(std::clamp(std::round(alpha), 0.0f, 255.0f)));
}

// Draws one closed line per (width, alpha) pair, with alpha scaled by `t`. At t = 0.02 the stroke
// of alpha 16 rounds to 0 and is skipped rather than drawn invisibly.
void glow_octagon(Painter& p, const std::vector<ImVec2>& pts, Color32 colour, float t,
                  std::initializer_list<std::pair<float, float>> strokes) {
  for (auto [width, alpha] : strokes) {
    const float a = std::clamp(alpha * t, 0.0f, 255.0f);
    if (width <= 0 || std::round(a) <= 0) continue;
    p.closed_line(pts, width, straight_alpha(colour, a));
  }
}

}  // namespace

bool is_museum_font(FontId font) { return font.family == FontFamily::LtMuseum; }

namespace {

// Shared body of every kit button. Only `hero` uses the living panel, the grow-on-hover scale, the
// glow and the text halo. `ornate` picks the painted plate; otherwise a gradient frame is drawn.
Response button(Area& area, const LookKit& kit, std::string_view full_label, const DrawnLabel* drawn,
                const Texture& icon, float icon_size, FontId font, float min_height, float padding_x,
                float padding_y, bool selected, bool hero, bool ornate) {
  UiContext& ctx = area.ctx();
  const std::string_view label = shown_part(full_label);
  // A DrawnLabel brings its own size and painter, so no galley is laid out for it; `galley` stays
  // null on that path.
  GalleyPtr galley = drawn ? nullptr : layout_text(ctx, label, font, kGold);
  const float tw = drawn ? drawn->size.x : galley->size.x, th = drawn ? drawn->size.y : galley->size.y;
  // The icon takes its size plus a 5 px gap before the text, only its size when the label is
  // empty, and nothing without an icon.
  const float icon_room = !icon ? 0 : !label.empty() ? icon_size + 5 : icon_size;
  // Hero buttons ignore `padding_x`, use 8 + padding_y per side, and are at least 250 wide: 120 px
  // of text with padding_y 8 gives 152, so 250. Other buttons add 2 * padding_x + padding_y;
  // `text_button_width` repeats these numbers.
  const float width = hero ? std::max(tw + icon_room + 2 * (8 + padding_y), 250.0f)
                           : tw + icon_room + 2 * padding_x + padding_y;
  const float height = std::max(th + padding_y + 6, min_height);
  const ImGuiID id = widget_id(full_label, icon.get());
  Response r = area.allocate({width, height}, Sense::Click, id);
  const bool enabled = area.enabled();
  // Keyboard focus counts as hover unless ImGui has turned the nav highlight off.
  const bool hovered = enabled && (r.hovered || (r.has_focus && !GImGui->NavDisableHighlight));
  const bool pressed = enabled && r.pressed;
  const bool lit = selected || hovered;
  // Recorded before the visibility check, so a scrolled-off button is still in the frame's widget
  // record.
  ctx.record_widget({id, WidgetRole::Button, std::string(label), r.rect, enabled, selected, r.hovered, r.clicked, 0});
  if (!r.visible) return r;

  float t = 0;
  if (hero) {
    // The eased hover value goes through smoothstep 3v² - 2v³: v = 0.25 gives t = 0.156, and v =
    // 0.5 stays 0.5. A disabled hero button is held at t = 0.
    const float v = enabled ? ctx.animate_bool(id, hovered, 0.18f) : 0.0f;
    t = v * v * (3 - 2 * v);
  }
  // At full hover the face is scaled by 1.04; `t` is 0 for non-hero buttons, so they never scale.
  const float g = 1 + 0.04f * t;
  const Rect face = r.rect.scaled(g);
  Painter painter = area.painter();
  if (hero) {
    Rect clip = painter.clip_rect();
    // The hero painter's clip is widened by expand(6, 3), so the enlarged face and its glow are
    // not cut off at the area's edge.
    painter = Painter(ctx, painter.draw_list(), clip.expand(6, 3), painter.fade());
  }

  Texture video;
  if (hero && kit.play_install_panel) {
    // The panel is shared by more than one drawer, so stepping it happens under the panel's own
    // mutex.
    std::lock_guard lock(kit.play_install_panel->mutex);
    LivingPanel& panel = kit.play_install_panel->panel;
    panel.paused = !enabled;
    Texture shown = living_panel_step(panel, area, r.rect);
    // Only a decoded frame counts as video; while the panel still returns its still picture or
    // null, the button keeps its ordinary face.
    if (shown && shown == panel.frame_texture) video = shown;
  }

  if (hero && video) {
    painter.mesh(hero_video_face(video, face));
  } else if (ornate) {
    paint_button_plate(kit, painter, face, selected, hovered, pressed);
  } else {
    const FloatRgba frame = lit || pressed ? kBrightGold : kDimGold;
    Color32 top = Color32::rgb(28, 27, 26), bottom = Color32::rgb(18, 17, 16);
    // Pressing swaps the gradient's ends so the plate looks sunk; hover or selection only lightens
    // it.
    if (pressed) top = Color32::rgb(18, 17, 16), bottom = Color32::rgb(28, 27, 26);
    else if (lit) top = Color32::rgb(43, 40, 37), bottom = Color32::rgb(27, 25, 22);
    for (const auto& s : gradient_frame_shape(kit, face, top, bottom, frame, padding_y * g)) painter.add(s);
  }

  if (hero && t > 0.001f) {
    if (!video) {
      // The glow octagon is inset 4.4 px with corners cut by 10% of its height, at most 5 px: a 40
      // px tall octagon cuts 4 px.
      const Rect e = face.shrink(4.4f);
      const float L = e.min.x, T = e.min.y, R = e.max.x, B = e.max.y;
      const float c = std::min(0.1f * (B - T), 5.0f);
      const std::vector<ImVec2> oct = {{L + c, T}, {R - c, T}, {R, T + c}, {R, B - c},
                                       {R - c, B}, {L + c, B}, {L, B - c}, {L, T + c}};
      glow_octagon(painter, oct, Color32::rgb(255, 203, 95), t, {{5, 16}, {2.8f, 30}, {1, 170}});
      const double time = ctx.time();
      // 28 sparks, 7 per side, at fractions 0.65/7.4 through 6.65/7.4 along each edge. Each
      // spark's phase 2.399 * k spreads the flashes apart in time.
      for (int side = 0; side < 4; ++side)
        for (int j = 0; j < 7; ++j) {
          const int k = 7 * side + j;
          const float f = (float(j) + 0.65f) / 7.4f;
          ImVec2 p;
          if (side == 0) p = {L + f * (R - L), T};
          else if (side == 2) p = {L + f * (R - L), B};
          else if (side == 1) p = {R, T + f * (B - T)};
          else p = {L, T + f * (B - T)};
          // sin raised to the 6th power after clamping at 0 keeps each spark dark most of the
          // time, with short flashes of alpha up to 155 * t and radius up to 1.5 px.
          const float s = t * float(std::pow(std::max(std::sin(2.399 * k + 1.4 * time), 0.0), 6));
          const float alpha = std::round(155 * s);
          if (alpha <= 0) continue;
          painter.circle_filled(p, 0.7f + 0.8f * s, straight_alpha(Color32::rgb(255, 222, 140), alpha));
        }
      ctx.request_ambient_repaint();  // the sparks twinkle with the clock
    } else {
      // With video, the glow follows fixed fractions of `face` instead of the inset octagon, and
      // its strokes are stronger (26/60/210 against 16/30/170).
      static constexpr float kOct[8][2] = {{0.0747207f, 0.1692592f}, {0.9240573f, 0.1692592f}, {0.9589735f, 0.3118518f},
                                           {0.9589735f, 0.6896297f}, {0.9240573f, 0.8266667f}, {0.0747207f, 0.8266667f},
                                           {0.0424232f, 0.6896297f}, {0.0424232f, 0.3118518f}};
      std::vector<ImVec2> oct;
      for (const auto& p : kOct) oct.push_back({face.min.x + p[0] * face.width(), face.min.y + p[1] * face.height()});
      glow_octagon(painter, oct, Color32::rgb(255, 214, 110), t, {{5, 26}, {2.8f, 60}, {1.4f, 210}});
    }
  }

  Color32 colour = ornate && !hero ? (lit ? kGold : kParchment) : kGold;
  // Disabled text gets a fixed premultiplied colour with alpha 179.
  if (!enabled) colour = Color32::premultiplied(125, 113, 90, 179);
  // While hovered, the text is laid out again at the scaled size, so it grows with the face.
  if (t > 0 && !drawn) galley = layout_text(ctx, label, FontId{font.size * g, font.family}, colour);
  const float gtw = drawn ? tw : galley->size.x, gth = drawn ? th : galley->size.y;
  const ImVec2 c = r.rect.center();
  // Icon and text are centred together on the unscaled rect's centre.
  const float left = c.x - (gtw + icon_room) / 2;
  if (icon) {
    painter.image(icon, Rect::from_min_size({left, c.y - icon_size / 2}, {icon_size, icon_size}), {{0, 0}, {1, 1}},
                  enabled ? Color32::rgb(255, 255, 255) : Color32::rgb(110, 110, 110));
  }
  const ImVec2 text_pos{left + icon_room, c.y - gth / 2};
  if (drawn) {
    // A drawn label paints itself in `colour`, with no halo or museum shadow.
    if (drawn->paint) drawn->paint(painter, text_pos, colour);
    return r;
  }
  if (t > 0) {
    // Four copies offset 1.5 px left, right, up and down form the halo, at alpha 30 * t.
    const Color32 halo = straight_alpha(Color32::rgb(255, 195, 65), 30 * t);
    for (ImVec2 d : {ImVec2{-1.5f, 0}, ImVec2{1.5f, 0}, ImVec2{0, -1.5f}, ImVec2{0, 1.5f}})
      painter.galley({text_pos.x + d.x, text_pos.y + d.y}, *galley, halo);
    // Each channel moves toward (255, 237, 176) by `t`. Channel 200 at t = 0.5 becomes
    // lround(227.5) = 228; the difference is an int, so channels above the target move down.
    auto toward = [t](std::uint8_t a, std::uint8_t b) { return std::uint8_t(std::lround(a + (b - a) * t)); };
    colour = {toward(colour.r, 255), toward(colour.g, 237), toward(colour.b, 176), 255};
  }
  // Museum text gets a dark shadow 1 px below it.
  if (is_museum_font(font)) painter.galley({text_pos.x, text_pos.y + 1}, *galley, Color32::premultiplied(0, 0, 0, 200));
  painter.galley(text_pos, *galley, colour);
  return r;
}

}  // namespace

// Both overloads forward to `button`; this one lays its label out as text.
Response kit_button(Area& area, const LookKit& kit, std::string_view label, const Texture& icon, float icon_size,
                    FontId font, float min_height, float padding_x, float padding_y, bool selected, bool hero,
                    bool ornate) {
  return button(area, kit, label, nullptr, icon, icon_size, font, min_height, padding_x, padding_y, selected, hero,
                ornate);
}

Response kit_button(Area& area, const LookKit& kit, std::string_view label, const DrawnLabel& drawn,
                    const Texture& icon, float icon_size, FontId font, float min_height, float padding_x,
                    float padding_y, bool selected, bool hero, bool ornate) {
  return button(area, kit, label, &drawn, icon, icon_size, font, min_height, padding_x, padding_y, selected, hero,
                ornate);
}

Response text_button(Area& area, const LookKit& kit, std::string_view label, std::optional<std::string_view> symbol) {
  // The symbol and the label are joined with one space and laid out as one text.
  std::string text = symbol ? std::string(*symbol) + " " + std::string(label) : std::string(label);
  return kit_button(area, kit, text, nullptr, 16, FontId::proportional(12), 26, 8, 7, false, false, false);
}

float text_button_width(const UiContext& ctx, std::string_view label) {
  // Must stay in step with `text_button`'s padding_x 8 and padding_y 7: width = text + 2 * 8 + 7.
  // No icon room is included.
  return layout_text(ctx, shown_part(label), FontId::proportional(12), kGold)->size.x + 2 * 8 + 7;
}

Response museum_button(Area& area, const LookKit& kit, std::string_view label, const Texture& icon, bool selected) {
  return kit_button(area, kit, label, icon, 20, FontId::museum(13), 32, 8, 7, selected, false, true);
}

float museum_button_width(UiContext& ctx, std::string_view label, bool has_icon) {
  label = shown_part(label);
  const float w = layout_text(ctx, label, FontId::museum(13), kGold)->size.x;
  // The icon room is 20, or 25 with a label (20 + 5 gap). The 23 is museum_button's 2 * 8 + 7 of
  // padding.
  return w + (has_icon ? (label.empty() ? 20.0f : 25.0f) : 0.0f) + 23;
}

float hero_font_size(UiContext& ctx, std::string_view label, float available_width) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  const float w = layout_text(ctx, trim(shown_part(label)), FontId::proportional(32), kGold)->size.x;
  const float f = available_width - 32;
  // The text is measured at 32 and shrunk in proportion to fit `available_width - 32`, never below
  // 18. Width 300 with 400 px of text gives 268 * 32 / 400 = 21.44; an empty label (w = 0) keeps
  // 32.
  return f < w && w > 0 ? std::max(f * 32 / w, 18.0f) : 32.0f;
}

Response hero_button(Area& area, const LookKit& kit, std::string_view label, float available_width) {
  const float size = hero_font_size(area.ctx(), label, available_width);
  auto hashes = label.find("##");
  std::string_view shown = shown_part(label);
  while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.front()))) shown.remove_prefix(1);
  while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back()))) shown.remove_suffix(1);
  std::string trimmed(shown);
  // The "##" suffix is put back after trimming, so the id stays the one the caller's label gave.
  if (hashes != std::string_view::npos) trimmed += label.substr(hashes);
  // Hero: minimum height 82, padding_y 8. The padding_x of 28 is unused by the hero width formula.
  return kit_button(area, kit, trimmed, nullptr, 16, FontId::proportional(size), 82, 28, 8, false, true, false);
}

namespace {

// A button-shaped label that only senses hover: centred icon (16 px, plus 5 px gap with text) and
// text, width text + icon + 23, height at least 26.
Response flat(Area& area, std::string_view full_label, const DrawnLabel* drawn, const Texture& icon, FontId font) {
  UiContext& ctx = area.ctx();
  const std::string_view label = shown_part(full_label);
  GalleyPtr galley = drawn ? nullptr : layout_text(ctx, label, font, kGold);
  const float tw = drawn ? drawn->size.x : galley->size.x, th = drawn ? drawn->size.y : galley->size.y;
  const float icon_room = !icon ? 0 : !label.empty() ? 21 : 16;
  const ImGuiID id = widget_id(full_label, icon.get());
  Response r = area.allocate({tw + icon_room + 23, std::max(th + 13, 26.0f)}, Sense::Hover, id);
  ctx.record_widget({id, WidgetRole::Label, std::string(label), r.rect, area.enabled(), false, r.hovered, false, 0});
  if (!r.visible) return r;
  Painter painter = area.painter();
  const ImVec2 c = r.rect.center();
  const float left = c.x - (tw + icon_room) / 2;
  if (icon) painter.image(icon, Rect::from_min_size({left, c.y - 8}, {16, 16}), {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  const ImVec2 pos{left + icon_room, c.y - th / 2};
  if (drawn) {
    if (drawn->paint) drawn->paint(painter, pos, kGold);
    return r;
  }
  if (is_museum_font(font)) painter.galley({pos.x, pos.y + 1}, *galley, Color32::premultiplied(0, 0, 0, 200));
  // Painted in the galley's own colour, kGold from its layout.
  painter.galley(pos, *galley);
  return r;
}

}  // namespace

Response flat_button(Area& area, std::string_view label, const Texture& icon, FontId font) {
  return flat(area, label, nullptr, icon, font);
}

Response flat_button(Area& area, std::string_view label, const DrawnLabel& drawn, const Texture& icon, FontId font) {
  return flat(area, label, &drawn, icon, font);
}

Response gold_badge(Area& area, std::string_view full_text, FontId font) {
  UiContext& ctx = area.ctx();
  const std::string_view text = shown_part(full_text);
  auto galley = layout_text(ctx, text, font, kGold);
  const ImGuiID id = widget_id(full_text);
  // The badge is 12 px wider and 6 px taller than its text, filled near-black with a bronze
  // outline inset half a pixel.
  Response r = area.allocate({galley->size.x + 12, galley->size.y + 6}, Sense::Hover, id);
  ctx.record_widget({id, WidgetRole::Label, std::string(text), r.rect, area.enabled(), false, r.hovered, false, 0});
  if (!r.visible) return r;
  Painter painter = area.painter();
  painter.rect_filled(r.rect, 0, kNearBlack);
  painter.rect_stroke(r.rect.shrink(0.5f), 0, 1, kBronze);
  const ImVec2 c = r.rect.center();
  painter.galley({c.x - galley->size.x / 2, c.y - galley->size.y / 2}, *galley);
  return r;
}

namespace {

// Where a line of `n` bytes at `s` passes the limit: the byte offset of the
// first character to drop, or none.
std::optional<std::size_t> over_limit(const char* s, std::size_t n) {
  const char* at = s;
  const char* end = s + n;
  std::size_t count = 0;
  while (at < end) {
    // Counts characters, not bytes, stepping by `character_bytes`. It returns where the character
    // one past the limit starts, so exactly `kShownTextLimit` characters survive.
    if (++count > kShownTextLimit) return static_cast<std::size_t>(at - s);
    at += character_bytes(at, end);
  }
  return std::nullopt;
}

}  // namespace

// Cuts each '\n'-separated line to `kShownTextLimit` characters in place and tells whether
// anything was dropped.
bool cut_field_lines(std::string& text) {
  if (text.size() <= kShownTextLimit) return false;  // never more characters than bytes
  bool cut = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (const auto drop = over_limit(text.data() + start, end - start)) {
      text.erase(start + *drop, end - start - *drop);
      // After the erase, `end` points at the line's '\n' again, so the next line starts right
      // after it.
      end = start + *drop;
      cut = true;
    }
    start = end + 1;
  }
  return cut;
}

int keep_field_lines_short(ImGuiInputTextCallbackData* data) {
  // Only edit events are handled here, and a buffer no longer than the limit in bytes cannot hold
  // a line over it.
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  if (static_cast<std::size_t>(data->BufTextLen) <= kShownTextLimit) return 0;
  int start = 0;
  while (start < data->BufTextLen) {
    const char* line = data->Buf + start;
    const void* feed = std::memchr(line, '\n', static_cast<std::size_t>(data->BufTextLen - start));
    int end = feed ? static_cast<int>(static_cast<const char*>(feed) - data->Buf) : data->BufTextLen;
    if (const auto drop = over_limit(line, static_cast<std::size_t>(end - start))) {
      const int from = start + static_cast<int>(*drop);
      // `DeleteChars` also shrinks `BufTextLen`, so the loop bound follows the cut text and the
      // next line begins after the newline.
      data->DeleteChars(from, end - from);
      end = from;
    }
    start = end + 1;
  }
  return 0;
}

namespace {

// The byte where the first `most` characters of `s` end (its size when it
// has no more).
std::size_t end_of_characters(const char* s, std::size_t n, std::size_t most) {
  const char* at = s;
  const char* end = s + n;
  for (std::size_t count = 0; at < end && count < most; ++count) at += character_bytes(at, end);
  return static_cast<std::size_t>(at - s);
}

// What a framed field holds to besides its lines' length.
struct FieldRules {
  std::size_t most_characters = 0;  // 0: no count of its own
  // Characters typed or pasted this frame: the room the field had for them
  // when the first came (what a selection held counts as room), and how
  // many were let in.
  std::optional<std::size_t> room;
  std::size_t let_in = 0;
};

// The field's callback: its lines kept short, and a full field's count
// kept by refusing each character beyond its room before it goes in. Every
// way text comes into the field (typing, a dead key's letter, a paste) goes
// through this one filter, so what the field held never changes: a full
// field refuses what is typed wherever the cursor stands, and a paste keeps
// as many of its first characters as fit. A key after them in the same
// frame (a Backspace) then acts on the text the player sees, not on a
// character about to be taken out again. The toolkit takes a frame's typed
// characters, then one key (a paste among them), all at the field's one
// cursor; its buffer holds one stand-in for each character it cannot keep,
// so a character counts once either way.
int keep_field_within(ImGuiInputTextCallbackData* data) {
  // `UserData` is the `FieldRules` local of the current `framed_text_edit` call, so `room` and
  // `let_in` start fresh each frame.
  auto* rules = static_cast<FieldRules*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    if (!rules || rules->most_characters == 0) return 0;
    if (!rules->room) {
      const ImGuiInputTextState& st = GImGui->InputTextState;
      const std::size_t held = static_cast<std::size_t>(std::max(st.CurLenW, 0));
      const std::size_t selected = static_cast<std::size_t>(std::abs(st.Stb.select_end - st.Stb.select_start));
      const std::size_t kept = held - std::min(selected, held);
      // Room = count minus what stays after the selection is replaced: with a count of 10, 8 held
      // and 3 selected, 5 stay, so 5 characters fit. It is worked out once, on the frame's first
      // character.
      rules->room = rules->most_characters > kept ? rules->most_characters - kept : 0;
    }
    // Returning 1 makes ImGui discard the character.
    if (rules->let_in >= *rules->room) return 1;
    ++rules->let_in;
    return 0;
  }
  // Edit events go to the per-line cut.
  return keep_field_lines_short(data);
}
}  // namespace

TextEditOutput framed_text_edit(const LookKit& kit, Area& area, std::string& text, std::string_view hint, float width,
                                const FieldEmoji* emoji, std::size_t most_characters) {
  UiContext& ctx = area.ctx();
  // The text is brought within its limits before the edit, so the field never starts over them.
  cut_field_lines(text);
  // With a count, the text is cut after that many characters, not bytes.
  if (most_characters > 0) text.resize(end_of_characters(text.data(), text.size(), most_characters));
  FieldRules rules;
  rules.most_characters = most_characters;
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The frame goes under the text but depends on this frame's focus: draw
  // the edit on a second channel and the frame behind it afterwards.
  ImDrawListSplitter splitter;
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);
  // Only the font is pushed; the scale `pick` returns is not applied here.
  auto [font, scale] = ctx.fonts().pick(FontId::proportional(14));
  if (font) ImGui::PushFont(font);
  // Disabled fields are read-only in muted text: ImGui's own disabled look
  // fades alpha alone, which premultiplied blending would brighten.
  const Color32 text_colour = area.enabled() ? kParchment : kMuted;
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(text_colour.r / 255.f, text_colour.g / 255.f, text_colour.b / 255.f, 1));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImVec4(kMuted.r / 255.f, kMuted.g / 255.f, kMuted.b / 255.f, 1));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ImGui::PushID(&text);
  // The field is never narrower than 17 px.
  ImGui::SetNextItemWidth(std::max(width, 17.0f));
  std::string hint_text(hint);
  TextEditOutput out;
  out.changed = unicode_input(
      ctx, "##edit", hint_text.c_str(), text,
      ImGuiInputTextFlags_CallbackEdit | (most_characters > 0 ? ImGuiInputTextFlags_CallbackCharFilter : 0) |
          (area.enabled() ? ImGuiInputTextFlags_None : ImGuiInputTextFlags_ReadOnly),
      &keep_field_within, &rules, FieldLook{text_colour, true, true, emoji});
  const ImGuiID id = ImGui::GetItemID();
  if (area.enabled()) area.ctx().note_tab_stop(id);
  // The Response is filled from ImGui's state for the item just submitted, so these calls must
  // come before the pops and the next item.
  Response& r = out.response;
  r.id = id;
  r.rect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  r.enabled = area.enabled();
  r.hovered = ImGui::IsItemHovered();
  r.has_focus = ImGui::IsItemActive();
  r.gained_focus = ImGui::IsItemActivated();
  r.lost_focus = ImGui::IsItemDeactivated();
  r.clicked = ImGui::IsItemClicked();
  r.changed = out.changed;
  ImGui::PopID();
  // These counts must match the two style vars and five colours pushed above.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(5);
  if (font) ImGui::PopFont();
  (void)scale;
  splitter.SetCurrentChannel(list, 0);
  Painter painter = area.painter();
  // The frame is drawn on channel 0, under the edit drawn on channel 1, bright gold when focused
  // or hovered.
  for (const auto& s : dark_panel_shape(kit, r.rect, r.has_focus || r.hovered ? kBrightGold : kDimGold)) painter.add(s);
  splitter.Merge(list);
  // The hint, not the typed text, is recorded as the field's text.
  ctx.record_widget({id, WidgetRole::TextEdit, std::string(hint), r.rect, r.enabled, false, r.hovered, r.clicked, 0});
  return out;
}

float slider_value_at(float f, float minimum, float maximum, float step) {
  float v = minimum + (maximum - minimum) * std::clamp(f, 0.0f, 1.0f);
  // Snapping counts steps from `minimum`: 0..1 with step 0.25 and f = 0.6 gives 0.6, then
  // round(2.4) = 2, so 0.5.
  if (step > 0) v = minimum + std::round((v - minimum) / step) * step;
  // max(minimum, maximum) keeps the clamp valid when the range is inverted; the value then
  // collapses to `minimum`.
  return std::clamp(v, minimum, std::max(minimum, maximum));
}

float slider_keyed(float value, int steps, float minimum, float maximum, float step) {
  // Without a step, one arrow press moves a twentieth of the range: 5 on a 0..100 slider.
  const float move = step > 0 ? step : (maximum - minimum) / 20;
  float v = value + float(steps) * move;
  if (step > 0) v = minimum + std::round((v - minimum) / step) * step;
  return std::clamp(v, minimum, std::max(minimum, maximum));
}

Response slim_slider(Area& area, float& value, float minimum, float maximum, float step, float width, bool enabled) {
  UiContext& ctx = area.ctx();
  const ImGuiID id = ImGui::GetID(&value);
  const bool was_enabled = area.enabled();
  const bool on = enabled && was_enabled;
  // Enabled is lowered only for the allocate call, so a slider off by its own flag senses hover
  // alone, then the area's state is restored.
  area.set_enabled(on);
  Response r = area.allocate({std::max(width, 24.0f), 18}, on ? Sense::ClickAndDrag : Sense::Hover, id);
  area.set_enabled(was_enabled);
  const float before = value;
  // The thumb's centre travels 2.5 px in from each end, so the usable length is width - 5, at
  // least 1.
  const float L = std::max(r.rect.width() - 5, 1.0f);
  if (on && r.visible) {
    if (r.pressed) {
      // While pressed, the mouse x sets the value, measured from the left end of the travel.
      const float f = (ImGui::GetIO().MousePos.x - r.rect.min.x - 2.5f) / L;
      value = slider_value_at(f, minimum, maximum, step);
    }
    if (r.has_focus) {
      const int right = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow)) ? 1 : 0;
      const int left = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow)) ? 1 : 0;
      if (right - left != 0) value = slider_keyed(value, right - left, minimum, maximum, step);
      // The arrows belong to the focused slider, not to keyboard navigation.
      if (right + left > 0) ImGui::NavMoveRequestCancel();
    }
  }
  r.changed = value != before;
  ctx.record_widget({id, WidgetRole::Slider, "", r.rect, on, false, r.hovered, r.clicked, value});
  if (!r.visible) return r;
  Painter painter = area.painter();
  const float y = r.rect.center().y;
  painter.rect_filled({{r.rect.min.x, y - 1.5f}, {r.rect.max.x, y + 1.5f}}, 2, kDarkBrown);
  // An empty or inverted range puts the thumb at the left end.
  const float f = maximum > minimum ? std::clamp((value - minimum) / (maximum - minimum), 0.0f, 1.0f) : 0.0f;
  const Color32 fill = (on ? kGold : kMuted).faded(0.75f);
  // The fill runs from the track's left edge to the thumb's centre.
  painter.rect_filled({{r.rect.min.x, y - 1.5f}, {r.rect.min.x + 2.5f + L * f, y + 1.5f}}, 2, fill);
  const Color32 thumb = !on ? kMuted : (r.hovered || r.pressed || r.has_focus) ? kParchment : kGold;
  painter.rect_filled(Rect::from_center_size({r.rect.min.x + 2.5f + L * f, y}, {5, 14}), 2, thumb);
  return r;
}

namespace {

// A text in one line in the box from `min` to `max`: cut with an ellipsis
// when it is wider, clipped to `clip` when given.
void text_in_line(ImDrawList* list, ImVec2 min, ImVec2 max, std::string_view text, ImVec2 size, ImVec2 align,
                  const ImRect* clip) {
  const char* end = text.data() + text.size();
  // Wider text is cut with an ellipsis at `max.x`; that path uses neither `align` nor `clip`.
  if (size.x > max.x - min.x) {
    ImGui::RenderTextEllipsis(list, min, max, max.x, max.x, text.data(), end, &size);
  } else {
    ImGui::RenderTextClippedEx(list, min, max, text.data(), end, &size, align, clip);
  }
}

}  // namespace

bool begin_combo(const char* id, std::string_view preview, ImGuiComboFlags flags) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  // The frame as the toolkit places it, taken first: the open list is the
  // current window once the toolkit returns.
  const float arrow = (flags & ImGuiComboFlags_NoArrowButton) ? 0.0f : ImGui::GetFrameHeight();
  const ImVec2 at = window->DC.CursorPos;
  const ImRect frame(at, {at.x + ImGui::CalcItemWidth(), at.y + ImGui::GetFrameHeight()});
  ImDrawList* list = window->DrawList;
  const bool shown_frame =
      !window->SkipItems && !(flags & ImGuiComboFlags_NoPreview) && ImGui::IsRectVisible(frame.Min, frame.Max);
  // BeginCombo gets no preview; the preview is drawn afterwards through ShownText and
  // toolkit_text, into the draw list of the window that held the combo.
  const bool open = ImGui::BeginCombo(id, nullptr, flags);
  if (shown_frame) {
    const ShownText shown(preview);
    const std::string drawn = toolkit_text(shown.view());
    const std::string_view text = drawn;
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    text_in_line(list, {frame.Min.x + style.FramePadding.x, frame.Min.y + style.FramePadding.y},
                 {std::max(frame.Min.x, frame.Max.x - arrow - style.FramePadding.x), frame.Max.y}, text, size, {0, 0},
                 nullptr);
  }
  return open;
}

bool selectable(std::string_view label, bool selected, ImGuiSelectableFlags flags, ImVec2 size) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ShownText shown(label);
  const std::string drawn = toolkit_text(shown.view());
  const std::string_view text = drawn;
  const ImVec2 text_size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  ImVec2 at = window->DC.CursorPos;
  // The text is placed at the line's text baseline, where ImGui would place the selectable's own
  // label.
  at.y += window->DC.CurrLineTextBaseOffset;
  // The toolkit's own selectable sizes itself by its label and spans the
  // room left when no width is given; here its label is empty, so the
  // text's width is given and the span asked for.
  const ImVec2 item{size.x != 0 ? size.x : text_size.x, size.y != 0 ? size.y : text_size.y};
  if (size.x == 0) flags |= ImGuiSelectableFlags_SpanAvailWidth;
  // The label's bytes form the id scope, so each choice's "##choice" gets its own id.
  ImGui::PushID(label.data(), label.data() + label.size());
  const bool pressed = ImGui::Selectable("##choice", selected, flags, item);
  ImGui::PopID();
  if (ImGui::IsItemVisible()) {
    const ImRect bounds(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    const bool disabled = (flags & ImGuiSelectableFlags_Disabled) != 0;
    // A disabled choice's text is drawn between BeginDisabled and EndDisabled.
    if (disabled) ImGui::BeginDisabled();
    // The text is clipped to the selectable's rect and cut with an ellipsis when it is wider.
    text_in_line(window->DrawList, at, {std::max(at.x, bounds.Max.x), at.y + item.y}, text, text_size,
                 ImGui::GetStyle().SelectableTextAlign, &bounds);
    if (disabled) ImGui::EndDisabled();
  }
  return pressed;
}

}  // namespace brusk::look
