/*
 * An HSV colour editor laid out at fixed offsets inside a reserved 300 by 252 area. A wheel mesh
 * gives hue by angle and strength by distance from the middle. A brightness slider, a hex field, a
 * current-beside-before pair, palette swatches and a reset button sit around it. Every control
 * writes into the shared `ColorPicker`, and `color_wheel` reports whether the shown RGB bytes
 * changed that frame. `theme_color_rows` runs two editors and copies any change into a pending
 * `BackdropTheme`, which it first seeds from the theme in force.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/theme_window.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;
namespace cp = color_pick;

namespace {

// Radius and centre make the wheel fill the 180-point square at the area's top-left.
constexpr float kRadius = 90;
const ImVec2 kCentre{90, 90};
const Color32 kBronze = palette::kDimBronze;

Color32 colour_of(cp::Rgb c) { return Color32::rgb(c.r, c.g, c.b); }
Color32 colour_of(cp::RgbFraction c) { return colour_of(cp::byte_form(c)); }

std::vector<ImVec2> circle_points(ImVec2 c, float r) {
  std::vector<ImVec2> points;
  // More points for larger circles, never fewer than 24; a 90-point ring gets 108.
  const int n = std::max(24, int(r * 1.2f));
  for (int i = 0; i < n; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * float(i) / float(n);
    points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return points;
}

void ring(look::Painter& p, ImVec2 c, float r, float width, Color32 colour) {
  p.closed_line(circle_points(c, r), width, colour);
}

// The 1-point outline along the inside edge of a rectangle.
void inside_outline(look::Painter& p, Rect r, Color32 colour) { p.rect_stroke(r.shrink(0.5f), 0, 1, colour); }

Rect at(ImVec2 origin, float x0, float y0, float x1, float y1) {
  return {{origin.x + x0, origin.y + y0}, {origin.x + x1, origin.y + y1}};
}

// A text painted with its left edge at x and its middle at y.
void text_left_centre(look::Painter& p, ImVec2 pos, std::string_view text, FontId font, Color32 colour) {
  auto g = look::layout_text(p.ctx(), text, font, colour);
  p.galley({pos.x, pos.y - g->size.y / 2}, *g);
}

// A press, click or drag counts only while the pointer has a real position.
bool pointer_on(const look::Response& r) { return (r.clicked || r.pressed || r.dragged) && ImGui::IsMousePosValid(); }

// The reset button in its own small column; disabled while the colour is
// already its default.
bool reset_color_button(look::Area& ui, const ColorPicker& picker, const look::LookKit& kit, Rect area) {
  // The comparison is on bytes, so a colour differing only below byte precision counts as the
  // default.
  const bool at_default = cp::picker_rgb(picker) == cp::byte_form(picker.default_colour);
  const bool was = ui.enabled();
  ui.set_enabled(was && !at_default);
  ImGui::SetCursorScreenPos(area.min);
  const look::Response r = look::text_button(ui, kit, "Reset to default");
  // The enabled state is restored, so later controls are not greyed by the reset button.
  ui.set_enabled(was);
  hover_text(r, "Put this color back to the game's own.");
  return r.clicked && !at_default;
}

}  // namespace

WheelPick wheel_pick(float dx, float dy) {
  WheelPick p;
  // atan2 gives a turn in -0.5 to 0.5; the fmod and the +1 map it to 0 up to 1, so straight down
  // (dx 0, dy -1) gives 0.75.
  float turn = std::atan2(dy, dx) / (2 * std::numbers::pi_v<float>);
  turn = std::fmod(turn, 1.0f);
  if (turn < 0) turn += 1.0f;
  p.hue = turn;
  // Distance over the radius, capped at 1, so a pick outside the circle is full strength.
  p.saturation = std::min(std::sqrt(dx * dx + dy * dy) / kRadius, 1.0f);
  return p;
}

look::Mesh colour_wheel_mesh(ImVec2 c, float value) {
  look::Mesh m;
  const ImVec2 uv = look::white_texel_uv();
  const std::uint8_t grey = cp::byte_form(value);
  // Centre plus 12 rings of 72 points makes 865 vertices; 72 centre triangles plus 11 x 72 x 2
  // between rings makes 1656.
  m.vertices.reserve(865);
  m.indices.reserve(1656 * 3);
  // The centre is grey at the picked brightness.
  m.vertices.push_back({c, uv, Color32::rgb(grey, grey, grey)});
  for (int k = 1; k <= 12; ++k)
    for (int j = 0; j < 72; ++j) {
      const float a = 2 * std::numbers::pi_v<float> * float(j) / 72;
      const float d = kRadius * float(k) / 12;
      const cp::RgbFraction f = cp::hsv_to_rgb(float(j) / 72, 0.999f * float(k) / 12, 1);
      const cp::Rgb col = cp::byte_form({f.r * value, f.g * value, f.b * value});
      // y is subtracted so angles run counter-clockwise on screen, matching the upward dy that
      // `wheel_pick` receives.
      m.vertices.push_back({{c.x + d * std::cos(a), c.y - d * std::sin(a)}, uv, colour_of(col)});
    }
  // The fan from the centre to the first ring; the modulo closes ring point 71 back to point 0.
  for (std::uint32_t j = 0; j < 72; ++j) m.add_triangle(0, 1 + j, 1 + (j + 1) % 72);
  for (std::uint32_t k = 1; k <= 11; ++k) {
    const std::uint32_t a = 1 + 72 * (k - 1), b = 1 + 72 * k;
    for (std::uint32_t j = 0; j < 72; ++j) {
      const std::uint32_t n = (j + 1) % 72;
      // Each cell between ring k-1 and ring k is split into two triangles.
      m.add_triangle(a + j, a + n, b + n);
      m.add_triangle(a + j, b + n, b + j);
    }
  }
  return m;
}

bool color_wheel(look::Area& ui, ColorPicker& picker, const look::LookKit& kit, std::string_view id_name) {
  // The range form needs no terminating zero, and every part's id is scoped by the name.
  ImGui::PushID(id_name.data(), id_name.data() + id_name.size());
  // The editor's area; its parts sense the pointer themselves.
  const ImVec2 o = reserve({300, 252}).min;
  bool changed = false;
  look::Painter p = ui.painter();
  const std::string name(id_name);

  // The wheel: round for the hue, out from the middle for the strength.
  {
    // The whole square is sensed, corners included; a pick in a corner just lands on the rim.
    const look::Response r = sense_rect(ui, at(o, 0, 0, 180, 180), ImGui::GetID("wheel"), look::Sense::ClickAndDrag);
    ui.ctx().record_widget({r.id, look::WidgetRole::Slider, name + " colour wheel", r.rect, ui.enabled(), false,
                            r.hovered, r.clicked, picker.hue});
    if (pointer_on(r)) {
      const cp::Rgb before = cp::picker_rgb(picker);
      const ImVec2 m = ImGui::GetIO().MousePos;
      // dy is taken upward because screen y grows downward.
      const WheelPick pick = wheel_pick(m.x - (o.x + kCentre.x), (o.y + kCentre.y) - m.y);
      picker.hue = pick.hue;
      picker.saturation = pick.saturation;
      if (picker.value <= 0) picker.value = 1;  // a pick at 0 % brightness makes the colour visible
      // Only a real change in RGB bytes counts, so dragging across identical bytes reports
      // nothing.
      changed |= cp::picker_rgb(picker) != before;
    }
    hover_text(r, "Click or drag: round the wheel for the color, out from the middle for how strong it is.");
  }
  const ImVec2 c{o.x + kCentre.x, o.y + kCentre.y};
  p.mesh(colour_wheel_mesh(c, picker.value));
  ring(p, c, 90.5f, 1, kBronze);
  {
    const float h = picker.hue * 2 * std::numbers::pi_v<float>;
    const float s = std::clamp(picker.saturation, 0.0f, 1.0f);
    // The marker uses the same flipped-y angle as the mesh, so it sits on the picked colour.
    const ImVec2 mark{c.x + kRadius * s * std::cos(h), c.y - kRadius * s * std::sin(h)};
    p.circle_filled(mark, 5, colour_of(cp::picker_rgb(picker)));
    ring(p, mark, 5, 1.5f, Color32::rgb(255, 255, 255));
    ring(p, mark, 6.5f, 1, Color32::rgb(0, 0, 0));
  }

  // The colour being picked beside the colour before.
  {
    const Rect pair = at(o, 194, 0, 300, 40);
    // Left half is the colour now, right half the colour before editing.
    p.rect_filled(at(o, 194, 0, 247, 40), 0, colour_of(cp::picker_rgb(picker)));
    p.rect_filled(at(o, 247, 0, 300, 40), 0, colour_of(picker.before));
    inside_outline(p, pair, kBronze);
    const look::Response r = sense_rect(ui, pair, ImGui::GetID("pair"), look::Sense::Hover);
    hover_text(r, "Left: the color you are picking. Right: the color before.");
  }

  // The code field.
  {
    text_left_centre(p, {o.x + 194, o.y + 60}, "Hex code", FontId::proportional(12), palette::kMuted);
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    // The cursor is moved for the field and then put back, so the field does not shift the layout.
    ImGui::SetCursorScreenPos({o.x + 194, o.y + 70});
    const look::TextEditOutput field = look::framed_text_edit(kit, ui, picker.hex, "#ffd159", 106);
    ImGui::SetCursorScreenPos(cursor);
    ui.ctx().record_widget({field.response.id, look::WidgetRole::TextEdit, name + " hex code", field.response.rect,
                            ui.enabled(), false, field.response.hovered, field.response.clicked, 0});
    const auto typed = cp::parse_hex_colour(picker.hex);
    // A typed code moves the picker only when it parses and differs from the shown bytes.
    if (field.changed && typed && cp::byte_form(*typed) != cp::picker_rgb(picker)) {
      cp::picker_move_to(picker, *typed);
      changed = true;
    }
    // Leaving the field with unparseable text puts back the code of the current colour.
    if (field.response.lost_focus && !typed) picker.hex = cp::hsv_to_hex(picker.hue, picker.saturation, picker.value);
    hover_text(field.response, "Type or paste a color code like #ffd159, then press Enter.");
    // The warning shows only while typing non-blank text that does not parse.
    if (field.response.has_focus && !basics::trim_unicode_space(picker.hex).empty() && !typed)
      p.text({field.response.rect.min.x, field.response.rect.max.y + 2}, "Not a color code", FontId::proportional(12),
             palette::kAlarmRed);
    if (reset_color_button(ui, picker, kit, at(o, 194, 152, 300, 180))) {
      cp::picker_move_to(picker, picker.default_colour);
      changed = true;
    }
    // The reset button moved the cursor too, so it is put back again.
    ImGui::SetCursorScreenPos(cursor);

    // Brightness.
    text_left_centre(p, {o.x, o.y + 199}, "Brightness", FontId::proportional(12), palette::kParchment);
    const std::string percent = fmt::format("{}%", long(std::nearbyint(picker.value * 100)));
    auto pg = look::layout_text(ui.ctx(), percent, FontId::proportional(12), palette::kGold);
    p.galley({o.x + 300 - pg->size.x, o.y + 199 - pg->size.y / 2}, *pg);
    const look::Response slider =
        sense_rect(ui, at(o, 0, 206, 300, 226), ImGui::GetID("brightness"), look::Sense::ClickAndDrag);
    ui.ctx().record_widget({slider.id, look::WidgetRole::Slider, name + " brightness", slider.rect, ui.enabled(), false,
                            slider.hovered, slider.clicked, picker.value});
    if (pointer_on(slider)) {
      // Pointer x across the 300-point track, clamped; 75 points in gives 0.25.
      const float v = std::clamp((ImGui::GetIO().MousePos.x - o.x) / 300, 0.0f, 1.0f);
      // Changes under 0.0001 are not reported, though the value is still stored.
      if (std::abs(v - picker.value) > 0.0001f) changed = true;
      picker.value = v;
    }
    const Rect track = at(o, 0, 210, 300, 222);
    look::Mesh m;
    const ImVec2 uv = look::white_texel_uv();
    const Color32 full = colour_of(cp::hsv_to_rgb(picker.hue, picker.saturation, 1));
    const Color32 black = Color32::rgb(0, 0, 0);
    // The track runs from black at the left to the hue at full brightness at the right.
    m.add_quad({track.min, uv, black}, {{track.max.x, track.min.y}, uv, full}, {track.max, uv, full},
               {{track.min.x, track.max.y}, uv, black});
    p.mesh(m);
    inside_outline(p, track, kBronze);
    const float x = o.x + 300 * picker.value;
    const Rect thumb{{x - 3, o.y + 207}, {x + 3, o.y + 225}};
    p.rect_filled(thumb, 1, palette::kGold);
    p.rect_stroke(thumb.expand(0.5f, 0.5f), 1, 1, black);

    // The palette; a click counts after everything else this frame.
    for (std::size_t i = 0; i < cp::PALETTE.size(); ++i) {
      // Swatches step by 280/11, so the one at i = 11 starts at 280 and its 20-point square ends
      // at the area's right edge.
      const float sx = float(i) * 280.0f / 11.0f;
      const Rect sw = at(o, sx, 232, sx + 20, 252);
      ImGui::PushID(int(i));
      const look::Response r = sense_rect(ui, sw, ImGui::GetID("swatch"), look::Sense::Click);
      ImGui::PopID();
      ui.ctx().record_widget({r.id, look::WidgetRole::Button, name + " " + std::string(cp::PALETTE[i].name), r.rect,
                              ui.enabled(), false, r.hovered, r.clicked, 0});
      p.rect_filled(sw, 0, colour_of(cp::PALETTE[i].colour));
      inside_outline(p, sw, r.hovered ? palette::kGold : kBronze);
      hover_text(r, cp::PALETTE[i].name);
      if (r.clicked) {
        const cp::Rgb shown = cp::picker_rgb(picker);
        cp::picker_move_to(picker, cp::PALETTE[i].colour);
        // A swatch click reports a change only when its bytes differ from what was shown.
        if (cp::byte_form(cp::PALETTE[i].colour) != shown) changed = true;
      }
    }
    // The hex text is rewritten only after a change and only while the field is not focused, so
    // typing is never overwritten.
    if (changed && !field.response.has_focus)
      picker.hex = cp::hsv_to_hex(picker.hue, picker.saturation, picker.value);
  }
  ImGui::PopID();
  return changed;
}

void theme_color_rows(look::Area& ui, ColorPicker& backdrop, ColorPicker& dust, const look::LookKit& kit,
                      std::optional<BackdropTheme>& pending, const BackdropTheme& in_force) {
  auto row = [&](ColorPicker& picker, std::string_view heading, std::string_view id_name, bool is_dust) {
    const look::Response h = label(ui, heading, FontId::proportional(16), palette::kGold);
    if (is_dust) hover_text(h, "The gold motes drifting up the backdrop.");
    if (color_wheel(ui, picker, kit, id_name)) {
      // The first change seeds the pending theme from the one in force, so the other colour keeps
      // its value.
      if (!pending) pending = in_force;
      const cp::Rgb now = cp::picker_rgb(picker);
      (is_dust ? pending->dust : pending->backdrop) = now;
    }
  };
  row(backdrop, "Backdrop", "backdrop", false);
  // Vertical space between the two rows.
  add_space(28);
  row(dust, "Drifting dust", "dust", true);
}

}  // namespace brusk::shell
