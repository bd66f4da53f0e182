// The kalum background picker: folded, one button with the current kalum;
// unfolded, all seven sliding out from the middle.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "brusk-basics/user_folder.h"
#include "layout/lookup.h"
#include "look/frames.h"
#include "minigames/settings.h"
#include "minigames/tab.h"

namespace brusk::minigames {

using look::Color32;
using look::Rect;

namespace {

// Reads a tunable number from the "launcher-mini-games" sheet, or the given fallback; the picker
// multiplies every size read this way by the row's scale.
float var(std::string_view key, float fallback) { return layout::sheet_var("launcher-mini-games", key, fallback); }

struct KalumButton {
  look::Response response;
  bool pressed = false;
};

// Senses exactly `rect` without moving the area's layout.
look::Response sense_at(look::Area& ui, Rect rect, ImGuiID id, bool interactive) {
  // The cursor is put on the rectangle so the allocation lands exactly there, then restored so
  // widgets after this one are placed as before.
  const ImVec2 keep = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(rect.min);
  const bool was = ui.enabled();
  // Narrowed only for this one allocation and restored right after, so a non-interactive button
  // senses hover alone and the area keeps its own enabled state.
  ui.set_enabled(was && interactive);
  look::Response r = ui.allocate(rect.size(), interactive ? look::Sense::Click : look::Sense::Hover, id);
  ui.set_enabled(was);
  ImGui::SetCursorScreenPos(keep);
  return r;
}

}  // namespace

void draw_kalum_picker(MiniGamesTab& tab, look::Area& ui, const look::LookKit& art, const KalumRow& row) {
  look::UiContext& ctx = ui.ctx();
  const Rect R = to_rect(row.row);
  // 1. A click outside the row folds it.
  if (tab.picker_open) {
    const ImGuiIO& io = ImGui::GetIO();
    bool clicked = false;
    // A release of any of the first three mouse buttons this frame counts as a click.
    for (int b = 0; b < 3; ++b) clicked = clicked || ImGui::IsMouseReleased(b);
    // The row is grown by 4 points on every side, so a release just off an edge button does not
    // fold it; an invalid mouse position never folds.
    if (clicked && ImGui::IsMousePosValid(&io.MousePos) && !R.expand(4, 4).contains(io.MousePos)) tab.picker_open = false;
  }
  // 2. The slide.
  const float t = ctx.animate_bool(ImGui::GetID("mini-games-background-slide"), tab.picker_open, var("map-slide", 0.16f));
  // Cubic ease-out: t = 0.5 gives e = 1 - 0.125 = 0.875, so the buttons cover most of their travel
  // early.
  const float e = 1 - (1 - t) * (1 - t) * (1 - t);
  const float s = row.scale;
  // step is one button width plus the gap; at scale 1 neighbouring centres are 128 + 16 = 144
  // apart.
  const float bw = var("map-w", 128) * s, bh = var("map-h", 76) * s, step = (var("map-w", 128) + var("map-gap", 16)) * s;
  const ImVec2 C = R.center();
  // With no stored background the default kalum counts as current; a key outside the table shows
  // an empty name.
  const std::string_view current = tab.background.value_or(kDefaultKalum);
  const std::string_view current_name = kalum_name(current).value_or("");
  std::optional<std::string_view> picked;
  auto face = [&](std::string_view key) {
    look::Texture picture = kalum_picture(tab.kalums, ctx, key);
    return [picture](look::Painter& p, Rect f) { paint_kalum_face(picture, p, f); };
  };
  // Only a fully finished fold (t exactly 0) draws the single button; any partial slide takes the
  // unfolded path below.
  if (t <= 0) {
    // 3. Folded: one button with the current kalum.
    const Rect r = Rect::from_center_size(C, {bw, bh});
    const std::string label = fmt::format("Kalum background: {}", current_name);
    const look::Response resp = sense_at(ui, r, ImGui::GetID("mini-games-background-folded"), true);
    ctx.record_widget({resp.id, look::WidgetRole::Button, label, r, true, true, resp.hovered, resp.clicked, 0});
    look::Painter p = ui.painter();
    // The clip is 8 points wider than the button so the plate can paint slightly past its edges.
    p = p.with_clip_rect(r.expand(8, 8));
    look::paint_button_plate(art, p, r, true, resp.hovered || resp.has_focus, resp.pressed, face(current));
    if (resp.hovered) ImGui::SetTooltip("%s", fmt::format("{}: the background now. Click to pick another kalum.", current_name).c_str());
    if (resp.clicked) tab.picker_open = true;
    return;
  }
  // 4. Unfolded or moving.
  look::Painter base = ui.painter();
  base = base.with_clip_rect(R.expand(8, 8));
  look::Painter others = base.with_fade(std::min(1.0f, t));
  // Each home centre is laid out left to right from the row's left edge; e scales the offset from
  // the row's centre, so at e = 0 all seven sit on the centre and at e = 1 each reaches home (at
  // scale 1, index 2 sits at R.min.x + 64 + 288).
  auto centre_x = [&](std::size_t i) {
    const float home = R.min.x + bw / 2 + float(i) * step;
    return (home - C.x) * e + C.x;
  };
  // The divider follows the scale but is never thinner than "map-divider-least".
  const float divider_w = std::max(var("map-divider", 10) * s, var("map-divider-least", 3));
  const float divider_h = bh * var("map-divider-share", 0.8f);
  for (std::size_t i = 1; i < kKalums.size(); ++i) {
    // Each divider sits halfway between two neighbouring centres, so it slides along with them.
    const float x = (centre_x(i - 1) + centre_x(i)) / 2;
    look::vertical_steel_divider(art, others, Rect::from_center_size({x, C.y}, {divider_w, divider_h}));
  }
  // The current kalum goes last in the draw order, so it paints over the others while they are
  // bunched near the centre.
  std::vector<std::size_t> order;
  std::size_t current_index = 0;
  for (std::size_t i = 0; i < kKalums.size(); ++i) {
    if (kKalums[i].key == current) current_index = i;
    else order.push_back(i);
  }
  order.push_back(current_index);
  for (std::size_t i : order) {
    const Kalum& k = kKalums[i];
    const bool is_current = i == current_index;
    const Rect r = Rect::from_center_size({centre_x(i), C.y}, {bw, bh});
    const ImGuiID id = ImGui::GetID(fmt::format("mini-games-background-{}", k.key).c_str());
    // While folding, picker_open is already false but t is above 0: the buttons only sense hover
    // and are recorded as not live, so a click during the slide does nothing.
    const look::Response resp = sense_at(ui, r, id, tab.picker_open);
    const bool live = tab.picker_open;
    ctx.record_widget({id, look::WidgetRole::Button, fmt::format("Kalum background: {}", k.name), r, live, is_current,
                       live && resp.hovered, live && resp.clicked, 0});
    // The current button uses the unfaded painter and stays fully visible while the others fade
    // with t.
    look::Painter& p = is_current ? base : others;
    look::paint_button_plate(art, p, r, is_current, live && (resp.hovered || resp.has_focus), live && resp.pressed, face(k.key));
    if (!live) continue;
    if (resp.hovered)
      ImGui::SetTooltip("%s", (is_current ? fmt::format("{}: the background now.", k.name)
                                          : fmt::format("{}: show this kalum behind the games.", k.name))
                                  .c_str());
    if (resp.clicked) {
      // Any click folds the picker; clicking the current kalum only folds and saves nothing.
      tab.picker_open = false;
      if (!is_current) picked = k.key;
    }
  }
  // 5. A pick becomes the background and is kept.
  if (picked) {
    tab.background = *picked;
    // Saved to the tab's own launcher folder when it has one, else to the basics launcher folder.
    save_background(tab.launcher_folder ? *tab.launcher_folder : basics::launcher_folder(), *picked);
  }
}

}  // namespace brusk::minigames
