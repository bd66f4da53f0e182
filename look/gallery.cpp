/*
 * Draws every painter and widget of the kit onto one screen of kGalleryWidth by kGalleryHeight
 * points, each at a fixed position, in bands from top to bottom: titles and text, strip-framed
 * panels, ornate frames and plates, picture panels, then dividers, sparks, symbols and widgets.
 * The painter paints in call order, so the background comes first and everything else lies over
 * it. What must last from frame to frame (clicks, the selected toggle, the name, the volume, the
 * welcome panel) lives in GalleryState. The moving parts follow ctx.time().
 */
#include "look/gallery.h"

#include <cmath>

#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"

namespace brusk::look {

void draw_kit_gallery(UiContext& ctx, GalleryState& s) {
  const LookKit& kit = s.kit;
  Area area(ctx);
  Painter p = area.painter();
  const Rect all = Rect::from_min_size({0, 0}, {kGalleryWidth, kGalleryHeight});
  // The whole screen's gradient, dark brown at the top to near black at the bottom, under
  // everything drawn after it.
  p.mesh(gradient_rect_mesh(kit.white, all, Color32::rgb(22, 18, 12), Color32::rgb(8, 7, 5)));

  // Titles and text.
  gold_title_with_rails(kit, p, Rect::from_min_size({20, 10}, {1000, 36}), "Kit Gallery", 22);
  p.galley({24, 52}, *spaced_caps_text(ctx, "SPACED CAPITALS", FontFamily::LtMuseum, 16, palette::kParchment));
  paint_text_centered(p, 520, 62, "Centred body text", FontId::alegreya(16), palette::kMuted);
  float x = 700;
  for (std::uint8_t state = 0; state < 3; ++state) {
    auto line = prepare_status_line(ctx, state == 0 ? "Online" : state == 1 ? "Offline" : "Busy", state, 1.0f);
    // Each status line starts 14 points past the right edge of the one before, the first at x 700.
    x = paint_status_line(line, p, x, 62).max.x + 14;
  }

  // Strip-framed panels and fills.
  paint_dark_panel(kit, p, Rect::from_min_size({20, 84}, {180, 100}));
  // The panel comes as two shapes, added in their order.
  for (const auto& sh : inset_panel_shape(kit, Rect::from_min_size({215, 84}, {180, 100}), {0.04f, 0.03f, 0.02f, 1},
                                          kDimGold, 12))
    p.add(sh);
  for (const auto& sh : gradient_frame_shape(kit, Rect::from_min_size({410, 84}, {180, 100}), Color32::rgb(60, 40, 20),
                                             Color32::rgb(12, 10, 8), kBrightGold, 14))
    p.add(sh);
  p.mesh(frame_strip_mesh(kit.frame, Rect::from_min_size({605, 84}, {120, 100}), 16, frame_tint({0.9f, 0.3f, 0.3f, 1})));
  p.mesh(frame_strip_mesh(kit.frame, Rect::from_min_size({740, 84}, {120, 100}), 16, frame_tint({0.2f, 0.6f, 0.9f, 1})));
  // The glow is clipped to its box; its centre (947, 134) sits near the middle of the box from 875
  // to 1020 across and 84 to 184 down.
  paint_radial_glow(kit.white, p, Rect::from_min_size({875, 84}, {145, 100}), {947, 134}, 70, 45,
                    Color32::premultiplied(125, 98, 46, 191));

  // Ornate frames, caps and glow.
  const Rect o0 = Rect::from_min_size({20, 196}, {240, 150});
  paint_ornate_frame(kit, p, o0, 0);
  paint_gold_caps(kit.gold_caps.get(), p, o0, 26);
  paint_ornate_frame(kit, p, Rect::from_min_size({275, 196}, {200, 150}), 1);
  const Rect o2 = Rect::from_min_size({490, 206}, {220, 140});
  paint_ornate_frame(kit, p, o2, 2);
  paint_frame_border(kit, p, o2, 2);
  const Rect glow = Rect::from_min_size({725, 196}, {140, 150});
  paint_ornate_frame(kit, p, glow, 1);
  // The glow's intensity swings between 0 and 1 with the sine of twice the time, one full swing
  // every pi seconds.
  paint_frame_glow(kit, p, glow, 1, 0.5f + 0.5f * float(std::sin(ctx.time() * 2)));
  int plate = 0;
  // Three plates in rising states (plain, selected, selected, hovered and pressed), stacked 50
  // points apart from y 196.
  for (auto [sel, hov, pre] : {std::tuple{false, false, false}, {true, false, false}, {true, true, true}}) {
    paint_button_plate(kit, p, Rect::from_min_size({880, 196 + 50.0f * float(plate++)}, {140, 44}), sel, hov, pre,
                       [](Painter& inner, Rect face) {
                         paint_text_centered(inner, face.center().x, face.center().y, "Plate", FontId::museum(13),
                                             palette::kParchment);
                       });
  }

  // Picture panels, the living panel and the faded picture.
  Texture frame = living_panel_step(s.welcome, area, Rect::from_min_size({20, 358}, {240, 140}));
  // Shows the texture living_panel_step gives for this frame of the welcome panel.
  paint_picture_panel_default(kit, p, Rect::from_min_size({20, 358}, {240, 140}), frame, nullptr, 0);
  paint_picture_panel(kit, p, Rect::from_min_size({275, 358}, {200, 140}), nullptr, 0.5f, 0.4f, false, nullptr, 0);
  const Texture& bar = kit.hollowmere_bar.get(area.ctx());
  // The same bar picture is used again, faded, in the next panel.
  paint_picture_panel(kit, p, Rect::from_min_size({490, 358}, {220, 140}), bar, 0.5f, 0.4f, true,
                      nullptr, 0);
  paint_faded_picture(p, Rect::from_min_size({725, 358}, {295, 140}), bar, {{0, 0}, {1, 1}}, 1, 0.55f,
                      0.5f, 1.0f);

  // Dividers, sparks and symbols.
  steel_divider(kit, area, Rect::from_min_size({20, 508}, {460, 18}));
  vertical_steel_divider(kit, p, Rect::from_min_size({490, 500}, {18, 110}));
  std::vector<Spark> sparks;
  std::vector<SparkStreak> streaks;
  for (int i = 0; i < 12; ++i) {
    const float t = float(ctx.time()) + float(i);
    // Sparks sit 18 points apart from x 530, so the twelfth is at 728; each bobs up to 8 points
    // about y 520, and its strength runs 0 to 1, out of step with its neighbours by its index.
    sparks.push_back({530 + 18.0f * float(i), 520 + 8 * std::sin(t * 3), 14, 1, 0.6f, 0.2f, 0.5f + 0.5f * std::sin(t)});
    streaks.push_back({530 + 18.0f * float(i), 560, 540 + 18.0f * float(i), 548, 2, 1, 0.7f, 0.3f, 0.8f});
  }
  paint_sparkles(kit.ember, p, sparks);
  paint_spark_streaks(p, streaks);
  paint_pause_icon(p, Rect::from_min_size({760, 540}, {28, 28}), palette::kGold);
  paint_play_icon(p, Rect::from_min_size({800, 540}, {28, 28}), palette::kGold);

  // Widgets.
  ImGui::SetCursorScreenPos({20, 540});
  if (text_button(area, kit, "Text button").clicked) ++s.clicks;
  ImGui::SameLine();
  if (museum_button(area, kit, "Museum", nullptr, s.selected).clicked) s.selected = !s.selected;
  ImGui::SameLine();
  // Only the one button between these calls is drawn disabled.
  area.set_enabled(false);
  text_button(area, kit, "Disabled", "x");
  area.set_enabled(true);
  // Each row sets its own cursor, since SameLine only carries on the row before.
  ImGui::SetCursorScreenPos({20, 580});
  flat_button(area, "12:40", kit.ember, FontId::proportional(14));
  ImGui::SameLine();
  gold_badge(area, "Alpha", FontId::proportional(12));
  ImGui::SameLine();
  framed_text_edit(kit, area, s.name, "Hero name", 180);
  ImGui::SetCursorScreenPos({20, 626});
  hero_button(area, kit, "PLAY", 300);
  ImGui::SetCursorScreenPos({340, 660});
  slim_slider(area, s.volume, 0, 1, 0, 140, true);
  ImGui::SetCursorScreenPos({500, 660});
  float fixed = 0.3f;
  // A local reset to 0.3 each frame, so this slider's drag is not kept, unlike the volume above.
  slim_slider(area, fixed, 0, 1, 0, 140, false);
}

}  // namespace brusk::look
