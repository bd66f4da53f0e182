/*
 * Draws two launcher regions: the friends column and the bottom strip that holds the play screen.
 * draw_brusk_net_column lays the column out from the launcher-brusk-net sheet. When the sheet
 * yields no rectangles it uses fixed offsets from C. Open, the column hands its art and content
 * regions to ShellHost; folded, it draws a rail with two buttons that reopen it. draw_bottom_strip
 * frames the rightmost share o of B and runs the host's play screen in a clipped child region.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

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


Rect rect_of(const layout::LayoutRect& r) { return Rect{{r.left, r.top}, {r.right, r.bottom}}; }

// A person icon: a head circle above a rounded body bar, sized from r, half the square's shorter
// side. For a 22-unit square r is 11, so the head has radius 3.85 and the body is 15.4 by 7.7 with
// corner radius 3.
void friends_picture(look::Painter& p, Rect square, bool lit) {
  const float r = std::min(square.width(), square.height()) / 2;
  const ImVec2 c = square.center();
  const Color32 colour = lit ? palette::kGold : palette::kMuted;
  p.circle_filled({c.x, c.y - 0.35f * r}, 0.35f * r, colour);
  p.rect_filled(Rect::from_center_size({c.x, c.y + 0.5f * r}, {1.4f * r, 0.7f * r}), std::floor(0.35f * r), colour);
}

}  // namespace

void draw_brusk_net_column(ShellState& state, look::Area& ui, Rect C, ShellHost& host) {
  const look::LookKit& kit = state.look_kit;
  look::UiContext& ctx = ui.ctx();
  layout::LayoutInputs in;
  if (state.column_open) layout::inputs_flag(in, "rail");
  else {
    layout::inputs_flag(in, "art");
    layout::inputs_flag(in, "inside");
  }
  const auto laid = layout::lay_out_sheet("launcher-brusk-net", {C.min.x, C.min.y, C.max.x, C.max.y}, in);
  look::Painter p = ui.painter();

  if (state.column_open) {
    look::paint_ornate_frame(kit, p, C, 0);
    Rect art, content, fold;
    if (laid && laid->find("content") && laid->find("fold-row")) {
      art = rect_of(layout::element_rect(*laid, "art"));
      content = rect_of(layout::element_rect(*laid, "content"));
      fold = rect_of(layout::element_rect(*laid, "fold-row"));
    } else {
      // Fallback for a column 282 by 600 at the origin: the fold row spans y 558..582, and content
      // spans y 18..554, stopping 4 above it.
      art = {{C.min.x + 6, C.min.y + 12}, {C.max.x - 6, C.max.y - 9}};
      fold = {{C.min.x + 18, C.max.y - 18 - 24}, {C.max.x - 18, C.max.y - 18}};
      content = {{C.min.x + 18, C.min.y + 18}, {C.max.x - 18, fold.min.y - 4}};
    }
    host.brusk_net_shade(ui, art, state.page);
    {
      // The block scope ends the child region before the fold row is built, so the button is not
      // placed inside the content region.
      ChildRegion child("shell-brusk-net-content", content);
      look::Area inside(ctx);
      host.ensure_social_workers(inside, state.page);
    }
    {
      RightToLeftRow row(ctx, "shell-fold-row", fold.max.x, fold.center().y, 6);
      row.item("fold", [&] {
        const auto r = look::text_button(ui, kit, "\xC2\xBB##fold");
        hover_text(r, "Fold the friends list");
        if (r.clicked) state.column_open = false;
      });
    }
    if (kit.wrought_metal) look::paint_frame_border(kit, p, C, 0);
    return;
  }

  for (const auto& s : look::inset_panel_shape(kit, C, kPanelFill, kPanelFrame, 8)) p.add(s);
  const Rect rail = laid && laid->find("rail") ? rect_of(layout::element_rect(*laid, "rail")) : C.shrink(8);
  const float rail_top = layout::sheet_var("launcher-brusk-net", "rail-top", 4);
  const float rail_gap = layout::sheet_var("launcher-brusk-net", "rail-gap", 8);
  const float side = layout::sheet_var("launcher-brusk-net", "friends-side", 22);
  // The open button, measured, then centred across the rail.
  const float button_w = look::layout_text(ctx, "\xC2\xAB", look::FontId::proportional(12), {})->size.x + 16;
  // With a 28-wide rail at x 0 and a glyph 8 wide, button_w is 24 and the button's left edge lands
  // at 2.
  ImGui::SetCursorScreenPos({rail.center().x - button_w / 2, rail.min.y + rail_top});
  const auto open = look::text_button(ui, kit, "\xC2\xAB##unfold");
  hover_text(open, "Open the friends list");
  if (open.clicked) state.column_open = true;
  const Rect square = Rect::from_min_size({rail.center().x - side / 2, open.rect.max.y + rail_gap}, {side, side});
  const look::Response friends = sense_rect(ui, square, ImGui::GetID("shell-rail-friends"), look::Sense::Click);
  ctx.record_widget({friends.id, look::WidgetRole::Button, "Friends", square, true, false, friends.hovered,
                     friends.clicked, 0});
  friends_picture(p, square, friends.hovered);
  hover_text(friends, "Friends");
  // Either click only sets the flag; this call's layout was already chosen from the old value, so
  // the open column appears on the next call.
  if (friends.clicked) state.column_open = true;
}

void draw_bottom_strip(ShellState& state, look::Area& ui, Rect page_rect, Rect B, Rect bottom, Rect bottom_inside,
                       float o, ShellHost& host) {
  const look::LookKit& kit = state.look_kit;
  look::Painter p = ui.painter().with_clip_rect(page_rect);
  const float W = B.width(), H = B.height();
  // O is the rightmost share o of B: with B 1000 wide and o 0.25, O spans its last 250 units; at o
  // 0.001 or below its frame and picture are skipped.
  const Rect O{{B.max.x - o * W, B.min.y}, B.max};
  if (o > 0.001f) {
    look::paint_ornate_frame(kit, p, O, 1);
    if (const look::Texture& bar = kit.hollowmere_bar.get(ui.ctx())) {
      const float sO = std::min({O.width() * 41 / 2739, H * 41 / 2772, 1.0f}) * 11 / 41;
      const float sB = std::min({W * 41 / 2739, H * 41 / 2772, 1.0f}) * 11 / 41;
      auto inner = [](Rect r, float s) {
        return Rect{{r.min.x + 26 * 0.55f * s, r.min.y + 41 * 0.8f * s}, {r.max.x - 26 * 0.55f * s, r.max.y - 35 * 0.7f * s}};
      };
      // The picture is fitted to D, the inner rectangle of all of B, but clipped to oi, the inner
      // rectangle of O, so widening O uncovers a fixed picture instead of moving or scaling it.
      const Rect oi = inner(O, sO), D = inner(B, sB);
      if (oi.is_positive() && D.is_positive()) {
        const float pw = float(bar->width), ph = float(bar->height);
        Rect uv{{0, 0}, {1, 1}};
        if (pw > 0 && ph > 0) {
          // Cover fit: the larger scale k makes the texture fill D, and uv cuts the overflow,
          // centred across and taking 40% of the spare height from the top. D 800 by 100 with a
          // 1000 by 500 texture gives k 0.8, f (1, 0.25), and uv y from 0.3 to 0.55.
          const float k = std::max(D.width() / pw, D.height() / ph);
          const ImVec2 f{D.width() / k / pw, D.height() / k / ph};
          uv = {{(1 - f.x) * 0.5f, (1 - f.y) * 0.4f}, {(1 - f.x) * 0.5f + f.x, (1 - f.y) * 0.4f + f.y}};
        }
        look::Painter q = p.with_clip_rect(oi);
        q.image(bar, D, uv, Color32::rgb(255, 255, 255));
        look::Mesh dark;
        const float cx = D.center().x, half = D.width() / 2;
        // A black shade across D from 25 vertex pairs: alpha is 90 at the centre and falls by (1 -
        // distance/half)^1.5 to 0 at both ends. half is positive because D passed is_positive.
        for (int i = 0; i <= 24; ++i) {
          const float x = D.min.x + D.width() * float(i) / 24;
          const float a = 90 * std::pow(1 - std::min(std::abs(x - cx) / half, 1.0f), 1.5f);
          const auto col = Color32::premultiplied(0, 0, 0, std::uint8_t(std::clamp(a, 0.0f, 255.0f)));
          dark.vertices.push_back({{x, D.min.y}, look::white_texel_uv(), col});
          dark.vertices.push_back({{x, D.max.y}, look::white_texel_uv(), col});
        }
        for (std::uint32_t i = 0; i < 24; ++i) {
          const std::uint32_t a = 2 * i;
          dark.add_triangle(a, a + 2, a + 3);
          dark.add_triangle(a, a + 3, a + 1);
        }
        q.mesh(dark);
      }
    }
  }
  Rect clip = bottom_inside;
  // Until o reaches 0.999, the play screen shows only in the part of the bottom strip right of B.
  if (o < 0.999f) clip = clip.intersect({{B.max.x, bottom.min.y}, bottom.max});
  if (is_empty(clip)) {
    if (o > 0.001f && kit.wrought_metal) look::paint_frame_border(kit, p, O, 1);
    return;
  }
  ChildRegion child("shell-play-screen", bottom_inside, false, false, clip);
  // Hides what the play screen draws over the bar until it is open.
  ImGui::PushClipRect(clip.min, clip.max, true);
  look::Area inside(ui.ctx());
  host.play_screen_method(inside);
  ImGui::PopClipRect();
  // The border lies over the play screen: drawn into its region's list.
  if (o > 0.001f && kit.wrought_metal) {
    look::Painter top(ui.ctx(), ImGui::GetWindowDrawList(), page_rect.intersect(p.clip_rect()));
    look::paint_frame_border(kit, top, O, 1);
  }
}

}  // namespace brusk::shell
