/*
 * Draws the sign-in screen each frame, with later layers painted over earlier ones: the scene and
 * its shades, the drag strip and top row, the framed panel, the form in a child window, the rule
 * and server line, the frame picture, the close button, the plaque and title, and then the logo.
 * place_screen derives every rectangle from the slide progress, the knock amount and the learned
 * form heights. The form's measured height is stored back into the state, so the card fits the
 * form from the next frame. The host supplies the form, the title, the server line and closing.
 */
#include "gatehouse/screen.h"

#include <imgui_internal.h>

#include <algorithm>
#include <chrono>

#include "gatehouse/top_row.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"

namespace brusk::gatehouse {

using look::Color32;
using look::FontId;
using look::Rect;

namespace {

void paint_title(look::Painter& painter, look::UiContext& ctx, const Rect& plaque, const std::string& title,
                 const GatehouseNumbers& n, float cs) {
  // A title wider than the plate is shrunk by the ratio of the room to its width and laid out
  // again; for example, with 200 of room and a width of 250 at size 22, the new size is 17.6.
  float size = 22 * cs;
  auto galley = look::layout_text(ctx, title, FontId::museum(size), look::palette::kGold);
  const float room = n.plate_w * plaque.width();
  // The positive-width test keeps the ratio from dividing by zero.
  if (galley->size.x > room && galley->size.x > 0) {
    size *= room / galley->size.x;
    galley = look::layout_text(ctx, title, FontId::museum(size), look::palette::kGold);
  }
  const ImVec2 centre{plaque.center().x, plaque.min.y + n.plate_y * plaque.height()};
  const ImVec2 at{centre.x - galley->size.x / 2, centre.y - galley->size.y / 2};
  // The shadow is drawn first, cs to the right and 1.5 cs down, and the title is drawn over it.
  painter.galley({at.x + cs, at.y + 1.5f * cs}, *galley, Color32::from_straight(0, 0, 0, 220));
  painter.galley(at, *galley);
}

// Without the plaque picture: a dark plate with a bronze rim, so the title
// still has its place.
void paint_plain_plaque(const look::LookKit& kit, look::Painter& painter, const Rect& plaque, float cs) {
  // The plate is inset 18 cs from each side and runs from 34 % to 92 % of the plaque's height.
  const Rect plate{{plaque.min.x + 18 * cs, plaque.min.y + plaque.height() * 0.34f},
                   {plaque.max.x - 18 * cs, plaque.max.y - plaque.height() * 0.08f}};
  painter.mesh(look::gradient_rect_mesh(kit.white, plate, Color32::rgb(46, 38, 26), Color32::rgb(20, 16, 11)));
  painter.rect_stroke(plate, 4 * cs, 2 * cs, look::palette::kBronze);
}

}  // namespace

void draw_sign_in_screen(look::Area& area, const look::LookKit& kit, SignInScreenHost& host, SignInScreenState& st,
                         Rect raw) {
  look::UiContext& ctx = area.ctx();
  const GatehouseNumbers n = gatehouse_numbers();
  const Rect scene{{raw.min.x + 4, raw.min.y + 7}, {raw.max.x - 4, raw.max.y - 6}};

  // 1-2. Scene and shades.
  paint_scene(st.scene, area, scene);
  {
    look::Painter painter = area.painter().with_clip_rect(scene);
    const Color32 dark = Color32::from_straight(0, 0, 0, 150), clear = Color32::transparent();
    // The top shade has a fixed height, while the foot shade is a fraction of the scene's height.
    painter.mesh(look::gradient_rect_mesh(kit.white, {scene.min, {scene.max.x, scene.min.y + n.top_shade}}, dark, clear));
    painter.mesh(look::gradient_rect_mesh(
        kit.white, {{scene.min.x, scene.max.y - n.foot_shade * scene.height()}, scene.max}, clear, dark));
  }

  // 12. Slide toward the form's wish; 14. the knock.
  const bool tall = host.form_ready();
  // A repaint is asked for only while the slide still moves and no preview override pins it.
  if (step_slide(st.slide, tall, ctx.time(), n.slide) && !st.slide_override) ctx.request_repaint();
  const float e = ease_slide(st.slide_override.value_or(st.slide.progress));
  const float knock = st.knock_override.value_or(scene_knock_amount(st.scene));
  const ScreenPlaces p = place_screen(n, {raw, e, knock, st.normal_height, st.tall_height});

  // 7-8. The strip that moves the window, then the top row.
  host.drag_bar(area, {p.inner.min, {p.inner.max.x, p.inner.min.y + n.strip_h}});
  draw_top_row(area, p.inner.min.y, p.inner.max.x, p.row_left, kit, host, st.top_row);

  // 15. The framed panel.
  look::Painter painter = area.painter();
  look::paint_ornate_frame(kit, painter, p.panel, 0);

  // 16. The form in a scroll area over its rectangle.
  const Rect child = p.form.expand(8, 2);
  float content = 0;
  // With an empty rectangle the form is not drawn, content stays 0, and no height is learned.
  if (child.is_positive()) {
    ImGui::SetCursorScreenPos(child.min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 2));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // EndChild and the pops below run whether or not BeginChild returns true, as ImGui requires.
    if (ImGui::BeginChild("##gatehouse-form", child.size(), false, ImGuiWindowFlags_NoScrollbar)) {
      look::claim_keyboard_focus_if_free();
      const float top = ImGui::GetCursorPosY();
      look::Area form_area(ctx);
      form_area.set_opacity(area.opacity());
      host.form_panel(form_area, p.form_scale);
      // Subtracts the spacing left after the last item, so the height ends at the form's last
      // widget.
      content = ImGui::GetCursorPosY() - top - ImGui::GetStyle().ItemSpacing.y;
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
  }
  // 17. Learn the form's height so the card fits it from the next frame.
  if (p.form_scale > 0 && content > 0) {
    // Converts the height to 100 % scale: content 300 at scale 0.75 gives 400.
    const float h = content / p.form_scale;
    float& kept = tall ? st.tall_height : st.normal_height;
    // The last argument tells learn_form_height whether the tall card has shrunk the form below
    // the screen's scale.
    if (learn_form_height(kept, h, tall && p.form_scale < 0.999f * p.cs)) ctx.request_repaint();
  }

  // 18-19. Rule and server line.
  const float rule_top = p.form.min.y + std::min(content, p.form.height()) + n.rule_gap * p.cs;
  const Rect rule{{p.form.min.x, rule_top}, {p.form.max.x, rule_top + n.rule_h * p.cs}};
  look::steel_divider(kit, painter, rule);
  // While there is a status to show, it is redrawn each second.
  if (host.status_line(area, painter, p.form.center().x, rule.max.y + n.line_gap * p.cs, p.cs))
    ctx.request_repaint_after(std::chrono::seconds(1));

  // 20. The shell's frame picture over the panel.
  if (st.frame_picture) {
    look::FrameSlices slices{129, 125, 123, 124, 335, 324, 41, 26, 35, 0.3414634f, 31};
    painter.mesh(look::nine_slice_mesh(st.frame_picture, p.panel, slices, Color32::rgb(255, 255, 255)));
  }

  // 21. Close button.
  if (host.can_close()) {
    ImGui::SetCursorScreenPos(p.close.min);
    look::Response r = look::kit_button(area, kit, "x##gatehouse-close", nullptr, 16, FontId::museum(12), n.close, 8, 7,
                                        false, false, false);
    if (r.hovered) {
      ImGui::BeginTooltip();
      ImGui::TextUnformatted("Back to the launcher. Installing and the news work signed out; Play needs a sign-in.");
      ImGui::EndTooltip();
    }
    if (r.clicked) host.close();
  }

  // 22. Plaque and title.
  if (st.plaque) painter.image(st.plaque, p.plaque, Rect{{0.0018416f, 0}, {0.9981584f, 0.9944751f}}, Color32::rgb(255, 255, 255));
  else paint_plain_plaque(kit, painter, p.plaque, p.cs);
  paint_title(painter, ctx, p.plaque, host.form_texts(), n, p.cs);

  // 23. Logo.
  if (st.logo) painter.image(st.logo, p.logo_square, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
}

}  // namespace brusk::gatehouse
