#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "brusk-news/theme_files.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/shell.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
namespace palette = look::palette;

namespace {

constexpr float kSideLeft = 10.882927f, kSideRight = 10.882935f;

void write_place(const ShellState& state) {
  if (state.launcher_folder) news::save_theme_window(*state.launcher_folder, state.theme_window);
}

}  // namespace

void theme_window_frame(look::Area& ui, ShellState& state) {
  look::UiContext& ctx = ui.ctx();
  const look::LookKit kit = look::clone_ui_art(state.look_kit);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const Rect S{{0, 0}, display};
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID body_key = ImGui::GetID("shell-theme-body-height");
  std::optional<float> remembered;
  if (const float b = store->GetFloat(body_key, -1); b >= 0) remembered = b;
  std::optional<ImVec2> stored;
  if (state.theme_window.position_set) stored = ImVec2{state.theme_window.x, state.theme_window.y};
  const ThemeWindowBox box = theme_window_box(S, remembered, state.theme_window.folded, stored,
                                              state.theme_button_rect,
                                              layout::sheet_var("launcher-top-bar", "drop-gap", 10));
  const float x = box.top_left.x, y = box.top_left.y, W = box.width, H = box.height;
  bool close = false;
  {
    ForegroundArea area("shell-theme-window", {x, y});
    const Rect WR = Rect::from_min_size({x, y}, {W, H});
    look::Painter p(ctx, ImGui::GetWindowDrawList(), WR.expand(2, 2));
    look::paint_ornate_frame(kit, p, WR, 0);
    look::Area in(ctx);
    // The window's extent, so the area is as big as the frame.
    ImGui::SetCursorScreenPos({x, y});
    ImGui::Dummy({W - 28, H - 28});

    const Rect CB = Rect::from_center_size({x + W - kSideRight - 10, y + 30.2f}, {20, 20});
    const look::Response cb = sense_rect(in, CB, ImGui::GetID("shell-theme-close"), look::Sense::Click);
    ctx.record_widget({cb.id, look::WidgetRole::Button, "Close the theme window", CB, true, false, cb.hovered,
                       cb.clicked, 0});
    for (const auto& s : look::dark_panel_shape(kit, CB, look::kDimGold)) p.add(s);
    const Rect X = CB.shrink(5.5f);
    const Color32 xc = cb.hovered ? palette::kGold : palette::kMuted;
    p.line_segment(X.min, X.max, 2, xc);
    p.line_segment({X.min.x, X.max.y}, {X.max.x, X.min.y}, 2, xc);
    hover_text(cb, "Close the theme window (the theme stays).");
    if (cb.clicked) close = true;

    const Rect strip{{x + kSideLeft, y + 17.2f}, {CB.min.x - 4, y + 43.2f}};
    const look::Response drag = sense_rect(in, strip, ImGui::GetID("shell-theme-drag"), look::Sense::ClickAndDrag);
    if (drag.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    auto title = look::layout_text(ctx, "Theme", look::FontId::proportional(17), palette::kGold);
    p.galley({x + 14.882927f, y + 30.2f - title->size.y / 2}, *title);

    if (!state.theme_window.folded) {
      look::steel_divider(kit, p, {{x + kSideLeft, y + 41.2f}, {x + W - kSideRight, y + 47.2f}});
      const Rect body{{x + kSideLeft, y + 47.2f}, {x + W - kSideRight, y + 47.2f + box.max_body}};
      float content = 0;
      {
        ChildRegion scroll("shell-theme-body", body.intersect(WR), true);
        look::Area b(ctx);
        const float top = ImGui::GetCursorScreenPos().y;
        add_space(8);
        label(b, "Theme colours are not available yet.", look::FontId::proportional(12), palette::kMuted);
        content = ImGui::GetCursorScreenPos().y - top;
      }
      if (state.theme.unsaved && !ImGui::IsAnyMouseDown()) news::save_theme_colors(state.theme);
      const float next = std::clamp(content, 20.0f, box.max_body);
      if (std::abs(next - box.body) > 0.5f) {
        store->SetFloat(body_key, next);
        ctx.request_repaint();
      }
    }
    if (kit.wrought_metal) {
      look::Painter over(ctx, ImGui::GetWindowDrawList(), WR.expand(2, 2));
      over.mesh(look::nine_slice_mesh(kit.wrought_metal, WR, look::frame_slices(0), Color32::rgb(255, 255, 255)));
    }
    if (WR.contains(ImGui::GetIO().MousePos) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
        !ImGui::GetIO().WantTextInput)
      close = true;

    if (drag.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
      const ImVec2 d = ImGui::GetIO().MouseDelta;
      const ImVec2 moved = clamp_window_top_left(S, {x + d.x, y + d.y}, W, H);
      state.theme_window.position_set = true;
      state.theme_window.x = moved.x - S.min.x;
      state.theme_window.y = moved.y - S.min.y;
      state.theme_dragging = true;
    } else if (state.theme_dragging && !drag.pressed) {
      state.theme_dragging = false;
      write_place(state);
    }
  }
  if (close) {
    state.theme_window_open = false;
    if (state.theme.unsaved) news::save_theme_colors(state.theme);
  }
}

}  // namespace brusk::shell
