// Meet the classes: the wall of five classes, and the opened class's frame,
// card and class switcher. The opened class's boxes, preview and talents
// are drawn by class_abilities.cpp and class_talents.cpp.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/fonts.h"
#include "look/textures.h"
#include "shell/class_parts.h"
#include "shell/classes.h"
#include "shell/ui_util.h"

namespace brusk::shell {

namespace cw = class_window;
using look::Color32;

namespace {

// White tint, used so images and the frame mesh keep their own colours.
constexpr Color32 kWhite = Color32::rgb(255, 255, 255);

// The smaller of two quotients, a NaN giving way to the other.
float least(float a, float b) {
  // `std::min` would hand back a NaN first argument, because its comparison is false, so both NaN
  // cases are settled before it.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

}  // namespace

// Layout rectangles are x, y, width, height; the toolkit's are min and max corners.
Rect to_rect(const cw::Rect& r) { return Rect::from_min_size({r.x, r.y}, {r.width, r.height}); }

Rect paint_aligned_text(look::Painter& painter, ImVec2 pos, Align horizontal, Align vertical, std::string_view text,
                        look::FontId font, Color32 colour) {
  auto g = look::layout_text(painter.ctx(), text, font, colour);
  // Start keeps the point, Centre moves back half the text's size, End moves back all of it; a
  // 40-wide name centred at x 100 starts at 60.
  const float x = horizontal == Align::Start ? pos.x : horizontal == Align::Centre ? pos.x - g->size.x / 2 : pos.x - g->size.x;
  const float y = vertical == Align::Start ? pos.y : vertical == Align::Centre ? pos.y - g->size.y / 2 : pos.y - g->size.y;
  painter.galley({x, y}, *g);
  // The painted rectangle is returned so callers can place or sense things around the text.
  return Rect::from_min_size({x, y}, g->size);
}

Rect framed_inner(Rect page_rect) {
  const float w = page_rect.width(), h = page_rect.height();
  // Both quotients are capped at 1, so the insets stop growing once the page is large enough; at
  // the cap s is about 0.341.
  const float s = std::min(least(w / 85.02439f, h / 86.04878f), 1.0f) * 0.3414634f;
  // At that cap the left and right insets are about 4.9 points, the top about 11.2 and the bottom
  // about 8.4; smaller pages shrink them in proportion.
  return {{page_rect.min.x + 26 * 0.55f * s, page_rect.min.y + 41 * 0.8f * s},
          {page_rect.max.x - 26 * 0.55f * s, page_rect.max.y - 35 * 0.7f * s}};
}

WallCover cover_wall(Rect wall, float tw, float th) {
  // Flooring the picture size at 1 keeps a zero-sized picture from dividing by zero.
  tw = std::max(tw, 1.0f);
  th = std::max(th, 1.0f);
  const float W = wall.width(), H = wall.height();
  // The larger ratio makes the picture cover both sides; a 1000x600 wall over a 2000x1000 picture
  // gives S = 0.6 and a 1200x600 scaled picture.
  const float S = std::max(W / tw, H / th);
  const ImVec2 scaled{tw * S, th * S};
  WallCover c;
  // The horizontal excess is split evenly, while only 30 % of the vertical excess comes off the
  // top. In the example the crop is (100, 0).
  c.crop = {(scaled.x - W) * 0.5f, (scaled.y - H) * 0.3f};
  // In the example u runs from 100/1200 ≈ 0.083 to 1100/1200 ≈ 0.917, and v runs from 0 to 1.
  c.uv = {{c.crop.x / scaled.x, c.crop.y / scaled.y}, {(W + c.crop.x) / scaled.x, (H + c.crop.y) / scaled.y}};
  // In the example 1200 / 1774 ≈ 0.676 screen points per picture pixel. The torches are placed
  // with this.
  c.scale = scaled.x / 1774.0f;
  return c;
}

Rect cover_uv(Rect area, float tw, float th) {
  tw = std::max(tw, 1.0f);
  th = std::max(th, 1.0f);
  // The height floor of 1 keeps a flat area from dividing by zero.
  const float a = area.width() / std::max(area.height(), 1.0f), b = tw / th;
  // When the area is no wider than the picture, full height shows with the middle a/b of its
  // width. A 200x100 area over a square picture takes the other branch: full width, v from 0.25 to
  // 0.75.
  if (a <= b) return {{(1 - a / b) / 2, 0}, {(1 + a / b) / 2, 1}};
  return {{0, (1 - b / a) / 2}, {1, (1 + b / a) / 2}};
}

WallColumn wall_column(float x, float y, float c, const cw::ClassWindowNumbers& n, float card_aspect) {
  WallColumn col;
  // Banner and icon are centred on the column's middle; every size below scales with the column
  // width c.
  const float x0 = x + c / 2;
  const float b = n.banner_w * c;
  col.banner = Rect::from_min_size({x0 - b / 2, y}, {b, b * n.banner_aspect});
  const float i = n.icon * c;
  col.icon = Rect::from_min_size({x0 - i / 2, y + n.icon_top * c}, {i, i});
  // The name starts name_drop widths below the icon's bottom.
  col.name_top = col.icon.min.y + i + n.name_drop * c;
  // The card sits under the name line and the panel gap, its height c / card_aspect.
  col.card = Rect::from_min_size({x, col.name_top + (n.name_line + n.panel_gap) * c}, {c, c / card_aspect});
  // The hit area runs from the column's top-left to the card's bottom-right; the max keeps it from
  // turning inside out.
  col.hit = {{x, y}, {std::max(col.card.max.x, x), std::max(col.card.max.y, y)}};
  return col;
}

std::size_t switcher_class(std::size_t button, std::size_t open_class) {
  // Button 0, Back, maps to the open class itself.
  if (button == 0) return open_class;
  // Skips the open class: with class 2 open, buttons 1 to 4 give classes 0, 1, 3, 4.
  return button - 1 < open_class ? button - 1 : button;
}

std::array<Rect, 5> switcher_buttons(Rect band) {
  // Square side is the band height, at least 16, and the gap is a fifth of it, at least 4. A
  // 30-high band gives s 30 and g 6.
  const float s = std::max(band.height(), 16.0f), g = std::max(0.2f * s, 4.0f);
  std::array<Rect, 5> out;
  for (std::size_t k = 0; k < 5; ++k)
    out[k] = Rect::from_min_size({band.max.x - (4 * g + 5 * s) + float(k) * (s + g), band.min.y}, {s, s});
  return out;
}

// Only the open class and its clips and hover are dropped; chosen trees, sliders and other choices
// stay.
void close_class(ClassesPage& page) {
  page.open_class.reset();
  page.hero_panel.reset();
  page.ability_clip.reset();
  page.clip_ability.reset();
  page.hovered_ability.reset();
}

void release_class_pictures(ClassesPage& page) {
  page.hero_panel.reset();
  for (auto& idle : page.idle_panels) idle.reset();
  page.ability_clip.reset();
  page.clip_ability.reset();
  // Resetting the textures clears each `tried` flag, so `load_class_textures` decodes them again
  // when shown.
  page.class_textures = {};
  // Empty slots count as not tried, so each scene is looked up again on its next paint.
  page.scene_pictures = {};
  page.talent_frame.reset();
  page.wall_picture.reset();
  page.back_icon.reset();
  page.ability_icons.clear();
  page.talent_icons.clear();
  page.tab_borders.clear();
  page.tree_backgrounds.clear();
  page.tree_icons.clear();
  page.tip_icons.reset();
  // The torch list goes back to undecoded and is rebuilt on the next paint.
  page.torch_pictures.reset();
}

namespace {

void open_class(ClassesPage& page, std::size_t cls) {
  // A newly opened class starts on its first ability, with no hero panel or ability clip carried
  // over from the previous one.
  page.open_class = cls;
  page.hero_panel.reset();
  page.chosen_ability = 0;
  page.clip_ability.reset();
  page.ability_clip.reset();
}

look::Texture back_picture(ClassesPage& page, look::UiContext& ctx) {
  if (!page.back_icon) {
    const auto png = assets::find("classes/switch-back.png");
    // A missing or undecodable asset stores a null texture, so the slot is filled and the lookup
    // is not repeated; callers must handle a null result.
    page.back_icon = png ? look::texture_from_png(ctx, "meet-classes-switch-back", *png) : nullptr;
  }
  return *page.back_icon;
}

void paint_frame_over(const look::LookKit& kit, look::Area& ui, Rect page_rect) {
  // With no frame picture in the kit, the wall or scene stays unframed.
  if (!kit.wrought_metal) return;
  look::Painter p = ui.painter();
  p.mesh(look::nine_slice_mesh(kit.wrought_metal, page_rect, look::frame_slices(0), kWhite));
}

}  // namespace

// ---------------------------------------------------------------- the wall

CornerCuts corner_cuts(Rect room, const std::optional<Rect>& corner) {
  // Without a corner, or with one outside the room, both cuts are the whole room.
  if (!corner || !corner->intersects(room)) return {room, room};
  constexpr float kClear = 4;
  Rect above = room, beside = room;
  // With room (0,0)-(800,600) and corner (650,500)-(800,600), above ends at y 496 and beside at x
  // 646. The max keeps a corner higher than the room's top from giving a negative height.
  above.max.y = std::max(room.min.y, corner->min.y - kClear);
  beside.max.x = std::max(room.min.x, corner->min.x - kClear);
  return {above, beside};
}

void classes_wall(ClassesPage& page, look::Area& ui, const look::LookKit& kit, Rect page_rect, Rect inner_rect) {
  look::UiContext& ctx = ui.ctx();
  const auto* layout = cw::shared_class_window_layout();
  // Without the shared layout nothing is painted, not even the wall.
  if (!layout) return;
  const double t = ctx.time();

  // The wall inside the frame, its picture cropped to cover it.
  const Rect wall = framed_inner(page_rect);
  look::Painter wall_painter = ui.painter().with_clip_rect(wall);
  // The wall picture is looked up once; a failed decode leaves a null texture and the dark fill
  // below.
  if (!page.wall_picture) {
    const auto png = assets::find("classes/wall.png");
    page.wall_picture = png ? look::texture_from_png(ctx, "meet-classes-wall", *png) : nullptr;
  }
  if (const look::Texture& picture = *page.wall_picture) {
    const WallCover cover = cover_wall(wall, float(picture->width), float(picture->height));
    wall_painter.image(picture, wall, cover.uv, kWhite);
    // Torches are drawn only with `look::memory_flag` off, the window showing and a usable scale.
    if (!look::memory_flag(ctx) && look::window_showing(ctx) && cover.scale > 0)
      paint_wall_torches(page, wall_painter, ctx, wall.min, cover.scale, cover.crop, t);
  } else {
    wall_painter.rect_filled(wall, 0, Color32::rgb(11, 9, 7));
  }
  {
    // A shade from clear at the top to a translucent dark floor at the bottom, drawn as two
    // triangles over the wall.
    look::Mesh shade;
    const ImVec2 uv = look::white_texel_uv();
    const Color32 floor = Color32::from_straight(10, 8, 5, 77);
    shade.vertices = {{wall.min, uv, Color32::transparent()},
                      {{wall.max.x, wall.min.y}, uv, Color32::transparent()},
                      {wall.max, uv, floor},
                      {{wall.min.x, wall.max.y}, uv, floor}};
    shade.indices = {0, 1, 2, 0, 2, 3};
    wall_painter.mesh(shade);
  }
  // The frame goes over the wall and its shade but under the cards, which are clipped to the inner
  // rectangle.
  paint_frame_over(kit, ui, page_rect);

  // The row of columns, clear of the PLAY corner: above it or beside it,
  // whichever leaves the larger cards.
  look::Painter card_painter = ui.painter().with_clip_rect(inner_rect);
  const cw::ClassWindowNumbers n = cw::class_window_numbers();
  cw::register_class_window_files();
  const auto lay_out_row = [&](Rect room) {
    cw::ClassWindowRequest request;
    // The room is inset 4 points at each side and 8 at top and bottom before the layout solves it.
    request.room = {room.min.x + 4, room.min.y + 8, room.width() - 8, room.height() - 16};
    request.shape = 1 / layout->card_aspect;
    request.column_gap = n.column_gap;
    request.row = true;
    return cw::class_window_layout(request);
  };
  const CornerCuts cuts = corner_cuts(inner_rect, page.corner);
  auto laid = lay_out_row(cuts.above);
  // A second layout is solved only when the corner made the two cuts differ.
  if (cuts.beside.max.x != cuts.above.max.x || cuts.beside.max.y != cuts.above.max.y) {
    auto beside = lay_out_row(cuts.beside);
    // The wider first column wins; on a tie the row above the corner is kept.
    if (cw::element_rect(*beside, "column", 0).width > cw::element_rect(*laid, "column", 0).width) laid = std::move(beside);
  }
  std::array<WallColumn, 5> columns;
  float first_width = 0;
  for (std::uint32_t k = 0; k < 5; ++k) {
    const cw::Rect r = cw::element_rect(*laid, "column", k);
    // The first column's width later sizes every name's font.
    if (k == 0) first_width = r.width;
    columns[k] = wall_column(r.x, r.y, r.width, n, layout->card_aspect);
  }

  std::optional<std::size_t> hovered, clicked;
  // Every card is sensed before any is painted; if hit areas overlap, the last hovered one wins.
  for (std::size_t k = 0; k < 5; ++k) {
    const auto res = sensed_rect(ui, columns[k].hit, fmt::format("meet-classes-card-{}", k), cw::class_display_names[k],
                                 look::Sense::Click);
    if (res.hovered) hovered = k;
    if (res.clicked) clicked = k;
  }
  // A click opens the class and ends the frame without painting the cards; the requested repaint
  // shows the class page next frame.
  if (clicked) {
    open_class(page, *clicked);
    ctx.request_repaint();
    return;
  }
  // With nothing hovered the clip is told it is inactive, and the 0 passed as class goes with
  // that.
  update_hero_clip(page, hovered.has_value(), hovered.value_or(0), t);

  // Names scale with the column width but never drop below 8 points.
  const look::FontId name_font = look::FontId::proportional(std::max(n.name_size * first_width, 8.0f));
  for (std::size_t k = 0; k < 5; ++k) {
    const WallColumn& col = columns[k];
    load_class_textures(page, ctx, k);
    const ClassClipFrame frame = class_clip_frame(page, ui, col.card, k, t);
    const ClassTextures& tex = page.class_textures[k];
    // Banner and icon are drawn only once the class's textures have been tried; a null one is
    // skipped.
    if (tex.tried) {
      if (tex.banner) card_painter.image(tex.banner, col.banner, {{0, 0}, {1, 1}}, kWhite);
      if (tex.icon) {
        // sc is screen points per icon pixel, so the 8-pixel inset and 16-pixel caps follow the
        // icon's size. A 128-pixel icon drawn 64 wide gives sc 0.5 and an inset of 4.
        const float sc = col.icon.width() / std::max(float(tex.icon->width), 1.0f);
        card_painter.rect_filled(col.icon.shrink(8 * sc), 0, Color32::rgb(10, 8, 5));
        card_painter.image(tex.icon, col.icon, {{0, 0}, {1, 1}}, kWhite);
        look::paint_gold_caps(kit.gold_caps.get(), card_painter, col.icon, 16 * sc);
        // The coloured outline ring shows only while the hero clip is on screen with a frame to
        // show.
        if (tex.icon_outline && frame.texture && frame.hero_shown)
          card_painter.image(tex.icon_outline, col.icon.expand(3 * sc, 3 * sc), {{0, 0}, {1, 1}}, kWhite);
      }
    }
    const float g = std::clamp(frame.glow, 0.0f, 1.0f);
    const ImVec2 name_at{col.card.center().x, col.name_top};
    const std::string_view name = cw::class_display_names[k];
    // Four black copies at small offsets and falling alpha form a shadow under the gold name.
    for (const auto& [dx, dy, a] : {std::tuple{0.0f, 1.0f, 230}, std::tuple{1.5f, 1.5f, 110},
                                   std::tuple{-1.5f, 1.5f, 110}, std::tuple{0.0f, -1.0f, 90}})
      paint_aligned_text(card_painter, {name_at.x + dx, name_at.y + dy}, Align::Centre, Align::Start, name, name_font,
                         Color32::premultiplied(0, 0, 0, std::uint8_t(a)));
    paint_aligned_text(card_painter, name_at, Align::Centre, Align::Start, name, name_font,
                       Color32::rgb(255, std::uint8_t(std::lround(209 + 23 * g)), std::uint8_t(std::lround(89 + 79 * g))));
    std::optional<std::pair<look::Texture, Rect>> clip;
    if (frame.texture) clip = std::pair{frame.texture, frame.uv};
    // The elapsed time since the clip started drives the card's timed effects.
    paint_class_card(page, card_painter, col.card, k, clip, frame.hero_shown, frame.glow, t - frame.started, t);
  }
  // While any hero or idle clip lives, ambient repaints keep it playing without input.
  if (page.hero_panel || std::any_of(page.idle_panels.begin(), page.idle_panels.end(), [](const auto& p) { return p.has_value(); }))
    ctx.request_ambient_repaint();
}

// ---------------------------------------------------------------- the opened class

void class_page(ClassesPage& page, look::Area& ui, const look::LookKit& kit, Rect page_rect, std::size_t cls) {
  look::UiContext& ctx = ui.ctx();
  const auto* layout = cw::shared_class_window_layout();
  // An out-of-range class draws nothing.
  if (!layout || cls >= layout->classes.size()) return;
  const double t = ctx.time();
  load_class_textures(page, ctx, cls);
  const auto& rgb = layout->classes[cls].colour;
  const Color32 colour = Color32::rgb(rgb[0], rgb[1], rgb[2]);

  // The class's scene inside the frame.
  const Rect scene = framed_inner(page_rect);
  {
    look::Painter p = ui.painter().with_clip_rect(scene);
    // A dark fill first, so a missing scene picture still leaves a backdrop.
    p.rect_filled(scene, 0, Color32::rgb(12, 10, 8));
    PictureSlot& slot = page.scene_pictures[cls];
    if (!slot) {
      const auto png = assets::find(fmt::format("classes/{}-scene.png", cw::class_ids[cls]));
      slot = png ? look::texture_from_png(ctx, fmt::format("meet-classes-{}-scene", cw::class_ids[cls]), *png) : nullptr;
    }
    if (const look::Texture& picture = *slot)
      p.image(picture, scene, cover_uv(scene, float(picture->width), float(picture->height)), Color32::rgb(170, 170, 170));
  }
  paint_frame_over(kit, ui, page_rect);

  // The class's boxes keep clear of the PLAY corner: they end at its left,
  // keeping their height (the preview's clip needs it).
  const Rect inner = corner_cuts(page_rect.shrink(18), page.corner).beside;
  look::Painter painter = ui.painter().with_clip_rect(inner);
  const cw::ClassWindowNumbers n = cw::class_window_numbers();
  const ClassRequests requests{inner, layout->card_aspect};
  const auto first = requests.lay_out(0, 0);
  const float area_w = cw::solved_value(*first, "area-w"), area_h = cw::solved_value(*first, "area-h");
  // When the solved area is too small, only the scene and frame show: no card, switcher or boxes.
  if (area_w < n.min_w || area_h < n.min_h) return;
  const Rect card = to_rect(cw::element_rect(*first, "card"));
  const Rect buttons = to_rect(cw::element_rect(*first, "buttons"));
  const Rect middle = to_rect(cw::element_rect(*first, "middle"));
  const Rect right = to_rect(cw::element_rect(*first, "right"));

  // The card: its hero clip plays under the pointer.
  const Rect card_seen = card.intersect(painter.clip_rect());
  // The clip plays only when the pointer is over the visible part of the card and the window is
  // hovered, even if another item is active.
  const bool active = !is_empty(card_seen) && ImGui::IsMouseHoveringRect(card_seen.min, card_seen.max) &&
                      ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  update_hero_clip(page, active, cls, t);
  const ClassClipFrame frame = class_clip_frame(page, ui, card, cls, t);
  std::optional<std::pair<look::Texture, Rect>> clip;
  if (frame.texture) clip = std::pair{frame.texture, frame.uv};
  paint_class_card(page, painter, card, cls, clip, frame.hero_shown, frame.glow, t - frame.started, t);
  // Ambient repaints continue while the hero clip, a fading glow or this class's idle clip
  // remains.
  if (page.hero_panel || frame.glow > 0.001f || page.idle_panels[cls]) ctx.request_ambient_repaint();

  // The class switcher: Back, then the four other classes.
  std::optional<std::size_t> pending;  // 5: Back
  const auto boxes = switcher_buttons(buttons);
  // Each button maps to a class through `switcher_class`, so Back stands for the open class.
  for (std::size_t k = 0; k < 5; ++k) {
    const std::size_t target = switcher_class(k, cls);
    const std::string label = k == 0 ? std::string("Back") : fmt::format("Meet the {}", cw::class_display_names[target]);
    const Rect box = boxes[k];
    const look::Response res = sensed_rect(ui, box, fmt::format("meet-classes-switch-{}", k), label, look::Sense::Click);
    const bool lit = res.hovered || res.has_focus;
    load_class_textures(page, ctx, target);
    // Back uses its own picture and the others use their class icon; with no picture, sc falls
    // back to 1.
    const look::Texture picture = k == 0 ? back_picture(page, ctx) : page.class_textures[target].icon;
    const float sc = picture ? box.width() / std::max(float(picture->width), 1.0f) : 1.0f;
    painter.rect_filled(box.shrink(8 * sc), 0, Color32::rgb(10, 8, 5));
    if (picture) painter.image(picture, box, {{0, 0}, {1, 1}}, kWhite);
    look::paint_gold_caps(kit.gold_caps.get(), painter, box, 16 * sc);
    if (lit) {
      const auto& c = layout->classes[target].colour;
      // A hovered or focused button is ringed in its class colour; Back uses the open class's
      // colour.
      painter.rect_stroke(box.expand(1.5f, 1.5f), 2, 2, Color32::rgb(c[0], c[1], c[2]));
    }
    hover_text(res, k == 0 ? std::string("Return to all five classes (Esc).") : label);
    // The click is only recorded here, so all five buttons still paint this frame.
    if (res.clicked) pending = k == 0 ? 5 : target;
  }
  // The switch happens after the loop, and the return keeps the old class's boxes from drawing.
  if (pending) {
    if (*pending == 5) {
      close_class(page);
    } else {
      open_class(page, *pending);
    }
    ctx.request_repaint();
    return;
  }

  // The ability boxes, then the talent tabs, then the talent grid, all sharing one frame bundle.
  ClassFrame f{page, ui, kit, painter, cls, colour, n, requests, middle, right, {}, {}};
  draw_ability_boxes(f);
  draw_talent_tabs(f);
  draw_talent_grid(f);
}

}  // namespace brusk::shell
