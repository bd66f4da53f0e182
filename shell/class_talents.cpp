// The opened class's talents: the three tree tabs in their own border
// pictures, and the chosen tree's grid of talents with prerequisite lines,
// rank pips and tooltips.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/fonts.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "shell/class_parts.h"
#include "shell/ui_util.h"

namespace brusk::shell {

namespace cw = class_window;
using look::Color32;

namespace {


// Clamps whose bounds come from the sheet: crossed bounds are put in order.
float clamp_between(float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

// `std::round` rounds halves away from zero, so 2.5 becomes 3.
float round_away(float v) { return std::round(v); }

// Padding from an icon size. Examples: 40 gives round(6.8) = 7; 10 gives 2, raised to 3; 80 gives
// 14, cut to 10.
float pad_of(float s) { return std::clamp(round_away(0.17f * s), 3.0f, 10.0f); }
// The room kept above the top grid row. Pips straddle an icon's top edge, and a pip's size is at
// most `pad_of`, so half a pip plus 1 fits. Example for s = 40: max(ceil(3.5 + 1), round(4.4)) =
// max(5, 4) = 5.
float reserve_of(float s) { return std::max(std::ceil(pad_of(s) * 0.5f + 1), std::max(round_away(s / 9), 1.0f)); }

// Strips `std::isspace` characters from both ends. Each char is cast to unsigned char before the
// test, so bytes above 127 are passed in a valid form.
std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// The cache key is (class, tree, chosen). A chosen look is used only when the tree has both a
// border and a chosen border; otherwise it shares the unchosen key. An empty texture is cached
// too, so a tree without a border is never looked up again.
look::Texture spec_border_texture(ClassesPage& page, look::UiContext& ctx, std::size_t cls, std::size_t tree,
                                  bool chosen_wanted) {
  const cw::TalentTree& t = cw::class_talent_trees()[cls][tree];
  const bool chosen = chosen_wanted && t.border && t.chosen_border;
  const auto key = std::tuple{cls, tree, chosen};
  if (auto it = page.tab_borders.find(key); it != page.tab_borders.end()) return it->second;
  look::Texture texture;
  if (t.border)
    texture = look::texture_from_png(ctx, fmt::format("meet-classes-spec-border-{}-{}-{}", cls, tree, chosen),
                                     chosen ? *t.chosen_border : *t.border);
  page.tab_borders.emplace(key, texture);
  return texture;
}

// Steps the size down by 1 from `largest` until every name measures within `room`, never going
// below `f_min` (at least 1). Example: largest 16, smallest 11, names fitting from 13 tries 16,
// 15, 14, 13 and returns 13. If largest is below smallest, `f_min` is returned at once.
float tab_font_size(const std::array<std::string_view, 3>& names, float room, float largest, float smallest,
                    const std::function<float(std::string_view, float)>& measure) {
  const float f_min = std::max(smallest, 1.0f);
  float f = std::max(largest, f_min);
  while (true) {
    const bool fits = std::all_of(names.begin(), names.end(), [&](std::string_view n) { return measure(n, f) <= room; });
    if (fits || f_min >= f) return f;
    f = std::max(f - 1, f_min);
  }
}

// Stretches a border picture of aspect `a` (width/height) across the tab. Only the squeeze bands
// (u ranges 0..1) change width; the other parts keep their natural aspect. With no valid band, one
// central band `mid` wide is used. If the fixed parts plus `squeeze_share` of the bands' natural
// width exceed the tab, the height is zoomed down to fit.
TabBorder tab_border(Rect tab, float a, std::vector<cw::Range> squeeze, float mid, float squeeze_share) {
  TabBorder out;
  const float w = tab.width(), h = tab.height();
  out.valid = w > 0 && h > 0 && std::isnormal(a) && a > 0;
  std::vector<cw::Range> bands;
  for (auto r : squeeze) {
    r.from = std::clamp(r.from, 0.0f, 1.0f);
    r.to = std::clamp(r.to, 0.0f, 1.0f);
    if (r.to > r.from) bands.push_back(r);
  }
  std::sort(bands.begin(), bands.end(), [](const cw::Range& x, const cw::Range& y) { return x.from < y.from; });
  if (bands.empty()) {
    const float m = std::clamp(mid, 0.0f, 1.0f);
    bands.push_back({0.5f - m / 2, 0.5f + m / 2});
  }
  float S = 0;
  for (const auto& b : bands) S += b.to - b.from;
  out.zoom = 1;
  if (out.valid) {
    // Example: h 20, a 5, S 0.4, share 0.5 gives (0.6 + 0.2) × 100 = 80. For a tab 60 wide, zoom
    // is 0.75, height 15, and the picture is centred vertically.
    const float least = ((1 - S) + std::clamp(squeeze_share, 0.0f, 1.0f) * S) * h * a;
    if (least > w) out.zoom = w / least;
  }
  out.height = out.zoom * h;
  out.top = tab.min.y + (h - out.height) / 2;
  // A bad size or aspect draws the whole picture as one piece stretched to the tab width.
  if (!out.valid) {
    out.pieces.push_back({0, 1, w});
    return out;
  }
  // Continuing the example: unit is 75, so the fixed parts take 0.6 × 75 = 45. The remaining 15 is
  // shared among the bands in proportion to their u span.
  const float unit = a * out.height, room = std::max(w - (1 - S) * unit, 0.0f);
  float at = 0;
  for (const auto& b : bands) {
    out.pieces.push_back({at, b.from, (b.from - at) * unit});
    out.pieces.push_back({b.from, b.to, (b.to - b.from) * room / std::max(S, 0.000001f)});
    at = b.to;
  }
  out.pieces.push_back({at, 1, (1 - at) * unit});
  // Two bands at most are drawn.
  if (out.pieces.size() > 5) out.pieces.resize(5);
  return out;
}

// Maps a picture coordinate u to screen x by walking the pieces and interpolating inside the first
// piece that holds u. Example: pieces (0–0.3, 22.5), (0.3–0.7, 15), (0.7–1, 22.5) from x0 100 put
// u 0.5 at 100 + 22.5 + 7.5 = 130. A u past every piece maps to the right edge.
float tab_border_x(const TabBorder& border, float x0, float width, float u) {
  float x = x0;
  for (const auto& piece : border.pieces) {
    if (u >= piece.u0 && u <= piece.u1) {
      const float span = piece.u1 - piece.u0;
      return x + (span > 0 ? (u - piece.u0) / span * piece.width : 0);
    }
    x += piece.width;
  }
  return x0 + width;
}

void draw_talent_tabs(ClassFrame& f) {
  ClassesPage& page = f.page;
  look::UiContext& ctx = f.ui.ctx();
  const cw::ClassWindowNumbers& n = f.n;
  const auto& trees = cw::class_talent_trees()[f.cls];
  // The tree icons are decoded once; the tabs draw their names only.
  for (std::size_t k = 0; k < 3; ++k)
    if (!page.tree_icons.contains({f.cls, k}))
      page.tree_icons.emplace(std::pair{f.cls, k},
                              trees[k].icon.empty() ? nullptr
                                                    : look::texture_from_png(ctx, fmt::format("meet-classes-spec-icon-{}-{}", f.cls, k), trees[k].icon));

  // The frame is grown slightly so its border sits outside the tab band, and the band is inset
  // again from the frame's inner area.
  const Rect grown = f.tabs.expand(4, 2);
  look::paint_ornate_frame(f.kit, f.painter, grown, 1);
  const Rect inner = compact_inner(f.kit, grown);
  const Rect band{{inner.min.x + 2, inner.min.y + 1}, {inner.max.x - 2, inner.max.y - 1}};
  std::array<Rect, 3> tabs;
  for (std::uint32_t k = 0; k < 3; ++k)
    tabs[k] = to_rect(cw::talent_tab_rect({band.min.x, band.min.y, band.width(), band.height()}, k));

  std::array<look::Texture, 3> borders;
  std::array<std::optional<look::Response>, 3> responses;
  // A stored choice above 2 is treated as the last tree.
  const std::size_t c = std::min<std::size_t>(page.chosen_trees[f.cls], 2);
  for (std::size_t k = 0; k < 3; ++k) {
    if (trees[k].border) borders[k] = spec_border_texture(page, ctx, f.cls, k, false);
    // A tab whose border does not load gets no response. It is drawn as a plain button further
    // down.
    if (!borders[k]) continue;
    responses[k] = sensed_rect(f.ui, tabs[k], fmt::format("meet-classes-tab-{}-{}", f.cls, k), trees[k].name,
                               look::Sense::Click, k == c);
  }
  // Clicks are handled before painting, but painting still uses `c`. The new choice shows on the
  // next frame, so a repaint is requested. Only the first clicked tab counts.
  for (std::size_t k = 0; k < 3; ++k)
    if (responses[k] && responses[k]->clicked) {
      page.chosen_trees[f.cls] = k;
      ctx.request_repaint();
      break;
    }

  const float f_min = std::max(n.tab_font_min, 1.0f);
  // One size is shared by all three names, measured against the first tab's width less padding on
  // both sides.
  const float size = tab_font_size({trees[0].name, trees[1].name, trees[2].name}, tabs[0].width() - 2 * n.tab_pad,
                                   n.tab_font, f_min, [&](std::string_view name, float s) {
                                     return look::layout_text(ctx, name, look::FontId::proportional(s), kClassGold)->size.x;
                                   });
  for (std::size_t k = 0; k < 3; ++k) {
    const cw::TalentTree& tree = trees[k];
    const std::string about = trimmed(tree.description);
    // An empty or blank description falls back to a generic hint.
    const std::string hover = about.empty() ? fmt::format("Show the {} talent tree.", tree.name) : about;
    const Rect tab = tabs[k];
    if (!responses[k]) {
      ChildRegion child(fmt::format("meet-classes-plain-tab-{}-{}", f.cls, k), tab);
      look::Area inside(ctx);
      // The button's width is taken as the text width plus a fixed 31. It is centred on the tab
      // with its top 16 above the tab's middle.
      const float w = look::layout_text(ctx, tree.name, look::FontId::proportional(13), kClassGold)->size.x + 24 + 7;
      ImGui::SetCursorScreenPos({tab.center().x - w / 2, tab.center().y - 16});
      const look::Response r = look::kit_button(inside, f.kit, tree.name, nullptr, 16, look::FontId::proportional(13),
                                                32, 12, 7, k == c, false, true);
      hover_text(r, hover);
      if (r.clicked) {
        page.chosen_trees[f.cls] = k;
        ctx.request_repaint();
      }
      continue;
    }
    const bool hovered = responses[k]->hovered;
    const bool chosen = k == c;
    // Clipping is widened by 6 so the chosen tab's outer strokes, reaching 3.5 + 1 beyond the box,
    // are not cut.
    look::Painter p = f.painter.with_clip_rect(tab.expand(6, 6));
    look::Texture picture = borders[k];
    if (chosen)
      if (auto t = spec_border_texture(page, ctx, f.cls, k, true)) picture = t;
    // Both sides are kept at least 1, so an empty picture cannot divide by zero.
    const float a = float(std::max(picture->width, 1u)) / float(std::max(picture->height, 1u));
    const float bright = chosen ? 1.0f : hovered ? n.tab_hover : n.tab_dim;
    // A grey tint sets the brightness. Example: a tab_dim of 0.6 gives 153.
    const auto g = std::uint8_t(std::round(std::clamp(bright, 0.0f, 1.0f) * 255));
    const TabBorder border = tab_border(tab, a, tree.squeeze, n.tab_border_mid, n.tab_border_squeeze);
    // inner[0..1] are horizontal and inner[2..3] vertical fractions of the picture. Each upper
    // bound is kept between its lower bound and 1. They pass through `tab_border_x`, so the plate
    // follows the stretched picture.
    const float p0 = std::clamp(tree.inner[0], 0.0f, 1.0f), p1 = std::min(std::max(p0, tree.inner[1]), 1.0f);
    const float q0 = std::clamp(tree.inner[2], 0.0f, 1.0f), q1 = std::min(std::max(q0, tree.inner[3]), 1.0f);
    const float left = tab_border_x(border, tab.min.x, tab.width(), p0);
    const float right = std::max(tab_border_x(border, tab.min.x, tab.width(), p1), left);
    const float top = border.top + q0 * border.height, bottom = border.top + q1 * border.height;
    // The plate inset scales with the zoom, but never takes more than a third of the plate's
    // height.
    const float inset = std::max(std::min(n.tab_plate_inset * border.zoom, (bottom - top) / 3), 0.0f);
    Rect plate{{left, top + inset}, {right, bottom - inset}};
    plate.max.y = std::max(plate.max.y, plate.min.y);
    p.rect_filled(plate, 3, Color32::premultiplied(0, 0, 0, std::uint8_t(std::round(std::clamp(n.tab_plate, 0.0f, 1.0f) * 255))));
    if (chosen) p.rect_filled(plate, 3, scaled_colour(f.colour, std::clamp(n.tab_plate_chosen, 0.0f, 1.0f)));
    float x = tab.min.x;
    for (const auto& piece : border.pieces) {
      if (piece.width > 0 && border.height > 0)
        p.image(picture, Rect::from_min_size({x, border.top}, {piece.width, border.height}), {{piece.u0, 0}, {piece.u1, 1}},
                Color32::rgb(g, g, g));
      x += piece.width;
    }
    auto name = look::layout_text(ctx, tree.name, look::FontId::proportional(size), kClassGold);
    // The name is centred on the plate but kept inside the tab's padding. The left limit is
    // applied last, so it wins when the name is wider than the room.
    float nx = std::min((left + right) / 2 - name->size.x / 2, tab.max.x - n.tab_pad - name->size.x);
    nx = std::max(nx, tab.min.x + n.tab_pad);
    const float ny = (top + bottom) / 2 - name->size.y / 2;
    p.galley({nx + 1, ny + 1}, *name, Color32::premultiplied(0, 0, 0, 230));
    p.galley({nx, ny}, *name, chosen ? kClassGold : hovered ? kClassParchment : Color32::rgb(208, 193, 161));
    if (chosen) {
      const Rect box{{tab.min.x, border.top}, {tab.max.x, border.top + border.height}};
      p.rect_stroke(box.expand(1.5f, 1.5f), 6, 2, scaled_colour(kClassGold, 0.45f));
      p.rect_stroke(box.expand(3.5f, 3.5f), 8, 2, scaled_colour(kClassGold, 0.2f));
      p.rect_stroke(box, 4, 1.5f, kClassGold);
    }
    hover_text(*responses[k], hover);
  }
}

// Lays out 4 columns and 7 rows. Example with assumed numbers (area 200×300, icon 20..40, fill
// 0.8, spread 1.5): reserve 5 gives cell min(50, 42.1). The icon is floor(33.7) = 33, and the new
// reserve is 4. cy is max(42.3, 33) = 42.3. settle caps cx at 1.5 × 33 = 49.5, and cy stays 42.3.
TalentGrid talent_grid(Rect area, const cw::ClassWindowNumbers& n) {
  TalentGrid g;
  const float W = area.width(), H = area.height();
  if (W < n.talent_box_min || H < n.talent_box_min) {
    g.too_small = true;
    return g;
  }
  float cx = W / 4;
  // The icon size is not known yet, so the reserve for the largest icon is used to bound the cell.
  const float cell = std::min(cx, std::max((H - reserve_of(n.talent_icon_max)) / 7, 1.0f));
  float i = clamp_between(std::floor(n.talent_icon_fill * cell), n.talent_icon_min, n.talent_icon_max);
  i = std::max(std::min(i, cell), 1.0f);
  const float v = reserve_of(i);
  float cy = std::max((H - v) / 7, i);
  // A pitch is capped at `talent_spread` icons and raised toward icon/fill. It never ends up
  // larger than it started.
  auto settle = [&](float p) { return std::min(std::max(std::min(p, n.talent_spread * i), i / n.talent_icon_fill), p); };
  cx = settle(cx);
  cy = settle(cy);
  g.icon = i;
  g.cx = cx;
  g.cy = cy;
  g.x0 = area.min.x + W / 2 - 2 * cx;
  // The rows plus the reserve are centred vertically. The grid then starts below the reserve.
  g.y0 = area.min.y + std::max((H - (7 * cy + v)) * 0.5f, 0.0f) + v;
  // The line width comes from the icon within the sheet's bounds, and is never thicker than a
  // third of the icon (at least 1).
  g.line = std::min(clamp_between(i / n.talent_line_div, n.talent_line_min, n.talent_line_max), std::max(i / 3, 1.0f));
  return g;
}

ImVec2 talent_cell_centre(const TalentGrid& g, int column, int row) {
  return {g.x0 + (float(column) + 0.5f) * g.cx, g.y0 + (float(row) + 0.5f) * g.cy};
}

// Fits `count` pips with gaps of 0.4 pip across the icon width, capped at `pad_of` and at least 2.
// Example: icon 33 and rank 5 give floor(33/6.6) = 5, cap 6, so 5, with a gap of 2; the row is 33
// wide.
Pips rank_pips(int max_rank, float icon) {
  Pips p;
  p.count = std::max(max_rank, 1);
  const float n = float(p.count);
  p.size = std::max(std::min(std::floor(icon / ((n - 1) * 0.4f + n)), pad_of(icon)), 2.0f);
  p.gap = std::max(std::round(0.4f * p.size), 1.0f);
  return p;
}

void draw_talent_grid(ClassFrame& f) {
  ClassesPage& page = f.page;
  look::UiContext& ctx = f.ui.ctx();
  look::Painter& p = f.painter;
  const Rect box = f.talents;
  look::paint_ornate_frame(f.kit, p, box, 1);
  // A stored choice above 2 shows the last tree.
  const std::size_t t = std::min<std::size_t>(page.chosen_trees[f.cls], 2);
  const cw::TalentTree& tree = cw::class_talent_trees()[f.cls][t];

  // Tree art is cached per class and tree even when empty, so missing art is not retried.
  auto art = page.tree_backgrounds.find({f.cls, t});
  if (art == page.tree_backgrounds.end()) {
    look::Texture tex;
    if (!tree.background.empty())
      tex = look::texture_from_png(ctx, fmt::format("meet-classes-spec-background-{}-{}", f.cls, t), tree.background);
    art = page.tree_backgrounds.emplace(std::pair{f.cls, t}, tex).first;
  }
  if (art->second) {
    const Rect area = compact_inner(f.kit, box);
    // The art is cropped to fill the area. A narrower area crops the sides, a wider one the top
    // and bottom. Example: r 0.5 samples u from about 0.133 to 0.867.
    const float r = area.width() / std::max(area.height(), 1.0f);
    constexpr float kShape = 0.6818182f;  // the art is taken as this wide per high
    const Rect uv = r <= kShape ? Rect{{(1 - r / kShape) / 2, 0}, {(1 + r / kShape) / 2, 1}}
                                : Rect{{0, (1 - kShape / r) / 2}, {1, (1 + kShape / r) / 2}};
    p.image(art->second, area, uv, kClassWhite);
    look::paint_frame_border(f.kit, p, box, 1);
  }
  box_hover_glow(page, f.ui, f.kit.wrought_metal, p, 3, box, f.colour);

  const cw::ClassWindowNumbers& n = f.n;
  // The talent area is inset by the sheet's box margins. It collapses to zero size rather than
  // inverting.
  Rect area{{box.min.x + n.box_side, box.min.y + n.box_top}, {box.max.x - n.box_side, box.max.y - n.box_bottom}};
  area.max.x = std::max(area.max.x, area.min.x);
  area.max.y = std::max(area.max.y, area.min.y);
  const TalentGrid g = talent_grid(area, n);
  if (g.too_small) {
    paint_aligned_text(p, area.center(), Align::Centre, Align::Centre, "No talents yet.", look::FontId::proportional(14),
                       Color32::rgb(179, 161, 128));
    return;
  }
  // Each prerequisite is an L through the corner at the prerequisite's column and the talent's
  // row. It is drawn before the icons, so they cover the line ends.
  for (const cw::Talent& talent : tree.talents) {
    if (!talent.prerequisite) continue;
    const auto& pre = *talent.prerequisite;
    const ImVec2 corner = talent_cell_centre(g, pre.column, talent.cell.row);
    p.line_segment(corner, talent_cell_centre(g, pre.column, pre.row), g.line, f.colour);
    p.line_segment(corner, talent_cell_centre(g, talent.cell.column, talent.cell.row), g.line, f.colour);
  }
  // Loaded once per page. When the asset is missing, the frame stays empty and each talent gets a
  // plain stroked square instead.
  if (!page.talent_frame) {
    const auto tga = assets::find("classes/talent-frame.tga");
    page.talent_frame = tga ? look::texture_from_tga(ctx, "meet-classes-talent-frame", *tga) : nullptr;
  }
  const look::Texture& frame = *page.talent_frame;
  std::optional<std::size_t> hovered;
  Rect hovered_rect;
  for (std::size_t j = 0; j < tree.talents.size(); ++j) {
    const cw::Talent& talent = tree.talents[j];
    const Rect q = Rect::from_center_size(talent_cell_centre(g, talent.cell.column, talent.cell.row), {g.icon, g.icon});
    // The frame margin is an icon/9 rounded, at least 1. A 33 icon gets 4, so the frame is 41
    // wide.
    const float e = std::max(std::round(g.icon / 9), 1.0f);
    const Rect F = q.expand(e, e);
    // A black square behind the icon, shrunk in proportion to the frame's width.
    p.rect_filled(F.shrink(0.0359375f * (g.icon + 2 * e)), 0, Color32::rgb(0, 0, 0));
    auto icon = page.talent_icons.find({f.cls, t, j});
    if (icon == page.talent_icons.end()) {
      look::Texture tex;
      if (!talent.icon.empty())
        tex = look::texture_from_png(ctx, fmt::format("meet-classes-talent-{}-{}-{}", f.cls, t, j), talent.icon);
      icon = page.talent_icons.emplace(std::tuple{f.cls, t, j}, tex).first;
    }
    if (icon->second) {
      p.image(icon->second, q, {{0, 0}, {1, 1}}, kClassWhite);
    } else {
      // Takes the first two UTF-8 characters by counting continuation bytes (10xxxxxx) with the
      // lead byte, so "Émi" gives "Ém".
      std::string initials;
      for (std::size_t b = 0, chars = 0; b < talent.name.size() && chars < 2; ++chars) {
        std::size_t len = 1;
        while (b + len < talent.name.size() && (static_cast<unsigned char>(talent.name[b + len]) & 0xC0) == 0x80) ++len;
        initials += talent.name.substr(b, len);
        b += len;
      }
      paint_aligned_text(p, q.center(), Align::Centre, Align::Centre, initials,
                         look::FontId::proportional(std::max(0.45f * g.icon, 8.0f)), kClassParchment);
    }
    const look::Response r = sensed_rect(f.ui, q, fmt::format("meet-classes-talent-{}-{}-{}", f.cls, t, j), talent.name,
                                         look::Sense::Hover);
    // Halfway between the class colour and white, tinting the frame under the pointer. Example: a
    // red of 100 becomes 177.
    const Color32 light{std::uint8_t((f.colour.r + 255) / 2), std::uint8_t((f.colour.g + 255) / 2),
                        std::uint8_t((f.colour.b + 255) / 2), 255};
    if (frame) p.image(frame, F, {{0, 0}, {1, 1}}, r.hovered ? light : kClassWhite);
    else p.rect_stroke(q, 0, 1, r.hovered ? f.colour : kClassBronze);
    const Pips pips = rank_pips(talent.max_rank, g.icon);
    const float row_w = float(pips.count) * pips.size + float(pips.count - 1) * pips.gap;
    // The pips are centred across the icon and straddle its top edge by half their size.
    float x = q.center().x - row_w / 2;
    for (int k = 0; k < pips.count; ++k, x += pips.size + pips.gap) {
      const Rect pip = Rect::from_min_size({x, q.min.y - pips.size / 2}, {pips.size, pips.size});
      p.rect_filled(pip.expand(1, 1), 1, Color32::rgb(0, 0, 0));
      p.rect_filled(pip, 1, Color32::from_straight(15, 12, 10, 240));
      p.rect_stroke(pip.shrink(0.5f), 1, 1, f.colour);
    }
    // When rects overlap, the last hovered talent wins.
    if (r.hovered) {
      hovered = j;
      hovered_rect = q;
    }
  }
  // The tooltip is drawn after every icon, so it sits on top. The icon entry read here already
  // exists, because the loop inserted it.
  if (hovered) {
    const auto tips = load_tip_icons(page, ctx);
    const cw::Talent& talent = tree.talents[*hovered];
    const look::Texture icon = page.talent_icons[{f.cls, t, *hovered}];
    framed_tooltip(f.ui, f.kit, hovered_rect, "meet-classes-talent-tip", [&](look::Area& inside) {
      talent_tooltip(inside, f.kit, *tips, tree.name, talent, icon);
    });
  }
}

}  // namespace brusk::shell
