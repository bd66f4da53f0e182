/*
 * Draws three launcher pages inside a given frame rect: patch notes, How to Play and the developer
 * page. The patch notes and developer pages lay out from a layout sheet, measure the heading they
 * actually drew, and solve the sheet again when that measured height is kept; if the sheet does
 * not lay out, they fall back to fixed insets. How to Play uses fixed sizes: a page list on the
 * left, the selected page in a well, and a bottom row with Next, Previous and the footer. State
 * that must survive between frames lives in ShellState: the kept head heights, the portrait cache,
 * the hover fade and the How to Play selection.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "brusk-news/content_art.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/video.h"
#include "look/widgets.h"
#include "shell/art.h"
#include "shell/shell.h"
#include "shell/text_blocks.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

namespace {

constexpr look::FloatRgba kWellTint{0.65f, 0.51f, 0.24f, 1};
// Byte cap handed to load_content_art for the portrait file: 8 * 1024 * 1024 = 8,388,608 bytes.
constexpr std::size_t kPortraitCap = 8 * 1024 * 1024;

// A layout rect stores left, top, right and bottom; Rect stores min and max corners. These two
// convert between the forms.
Rect rect_of(const layout::LayoutRect& r) { return Rect{{r.left, r.top}, {r.right, r.bottom}}; }
layout::LayoutRect layout_rect(const Rect& r) { return {r.min.x, r.min.y, r.max.x, r.max.y}; }

// A well is the dark panel shape tinted with kWellTint, added shape by shape to the painter.
void paint_well(const look::LookKit& kit, look::Painter& p, Rect r) {
  for (const auto& s : look::dark_panel_shape(kit, r, kWellTint)) p.add(s);
}

// The used height of what was drawn in the current region since `top`.
float used_since(float top) { return ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y - top; }

}  // namespace

// Without a plaque texture, the heading is drawn as a plain gold label. Otherwise the size comes
// from heading_plaque_size, and the text is centred and clipped in the plaque's inner box. For a
// 300 x 80 plaque, that box runs x 51..249 and y 20..70.4 from the plaque's corner.
void page_heading_plaque(look::Area& ui, std::string_view heading, const look::Texture& plaque) {
  if (!plaque) {
    label(ui, heading, FontId::proportional(20), palette::kGold);
    return;
  }
  auto g = look::layout_text(ui.ctx(), heading, FontId::proportional(20), palette::kGold);
  // The height is clamped to 1 so a texture with zero height cannot divide by zero.
  const float aspect = float(plaque->width) / std::max(float(plaque->height), 1.0f);
  const ImVec2 size = heading_plaque_size(std::max(ui.available_width(), 0.0f), g->size.x, g->size.y, aspect);
  const look::Response r = ui.allocate(size, look::Sense::Hover, ImGui::GetID("shell-heading-plaque"));
  look::Painter p = ui.painter();
  p.image(plaque, r.rect, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  const Rect box = Rect{{r.rect.min.x + 0.17f * size.x, r.rect.min.y + 0.25f * size.y},
                        {r.rect.min.x + 0.83f * size.x, r.rect.min.y + 0.88f * size.y}};
  look::Painter inner = p.with_clip_rect(box);
  inner.galley({box.center().x - g->size.x / 2, box.center().y - g->size.y / 2}, *g);
}

// The head height comes from the number kept from an earlier frame, or from the sheet's head-h
// default of 28. solve discards any layout that lacks inside, head or well, which sends drawing to
// the fixed fallback below.
void draw_patch_notes_page(ShellState& state, look::Area& ui, Rect R) {
  const look::LookKit& kit = state.look_kit;
  look::Painter p = ui.painter();
  look::paint_ornate_frame(kit, p, R, 0);
  const look::Texture plaque = builtin_picture(state, ui.ctx(), kPatchNotesHeader);
  const float kept = layout::kept_head_number(state.temp, "launcher-patch-notes")
                         .value_or(layout::sheet_var("launcher-patch-notes", "head-h", 28));
  auto solve = [&](float head_h) {
    layout::LayoutInputs in;
    layout::inputs_number(in, "head-h", head_h);
    auto laid = layout::lay_out_sheet("launcher-patch-notes", layout_rect(R), in);
    if (laid && (!laid->find("inside") || !laid->find("head") || !laid->find("well"))) laid.reset();
    return laid;
  };
  Rect well, text;
  if (auto laid = solve(kept)) {
    const Rect head = rect_of(layout::element_rect(*laid, "head"));
    const Rect inside = rect_of(layout::element_rect(*laid, "inside"));
    float used = 0;
    {
      // The head region runs from the head's top down to the bottom of inside, so a heading taller
      // than the guess is still drawn whole and can be measured.
      ChildRegion child("shell-notes-head", {head.min, {head.max.x, inside.max.y}});
      look::Area in(ui.ctx());
      const float top = ImGui::GetCursorScreenPos().y;
      page_heading_plaque(in, state.patch_notes.title, plaque);
      used = used_since(top);
    }
    // When keep_head_number returns true, the sheet is solved again with the measured height. If
    // that second solve fails, the first layout stays in use.
    if (layout::keep_head_number(state.temp, "launcher-patch-notes", kept, used))
      if (auto again = solve(used)) laid = std::move(again);
    well = rect_of(layout::element_rect(*laid, "well"));
    text = rect_of(layout::element_rect(*laid, "text"));
  } else {
    float used = 0;
    // Fallback: an 18 px inset, with the well starting 6 px below the measured heading and the
    // text 14 px inside the well.
    const Rect inside = R.shrink(18);
    {
      ChildRegion child("shell-notes-head", inside);
      look::Area in(ui.ctx());
      const float top = ImGui::GetCursorScreenPos().y;
      page_heading_plaque(in, state.patch_notes.title, plaque);
      used = used_since(top);
    }
    well = {{inside.min.x, inside.min.y + used + 6}, inside.max};
    text = well.shrink(14);
  }
  paint_well(kit, p, well);
  const float line_gap = layout::sheet_var("launcher-patch-notes", "line-gap", 2);
  const float heading_gap = layout::sheet_var("launcher-patch-notes", "heading-gap", 4);
  ChildRegion scroll("shell-patch-notes", text, true);
  look::Area in(ui.ctx());
  draw_patch_note_lines(in, state.patch_notes.lines, line_gap, heading_gap);
}

// With no pages, only the install message is drawn. Otherwise the list takes 220 px on the left,
// and the page well starts 14 px to its right and stops 42 px above the bottom to leave room for
// the button row.
void draw_how_to_play_frame(ShellState& state, look::Area& ui, Rect R) {
  const look::LookKit& kit = state.look_kit;
  HowToPageState& how_to = state.how_to;
  look::Painter p = ui.painter();
  look::paint_ornate_frame(kit, p, R, 0);
  const Rect C = R.shrink(18);
  const std::size_t N = ui_catalogs::how_to_page_count(how_to.catalog);
  if (N == 0) {
    ChildRegion child("shell-how-to-empty", C);
    look::Area in(ui.ctx());
    label(in, "The guide comes with the game. Install it to read How to Play.", FontId::proportional(12),
          palette::kMuted);
    return;
  }
  // The page list: every group's name and its pages' tabs and icons.
  const Rect L{C.min, {C.min.x + 220, C.max.y}};
  {
    ChildRegion list("shell-how-to-contents", L, true);
    look::Area in(ui.ctx());
    draw_how_to_page_list(in, how_to_list_groups(how_to.catalog), how_to, kit);
  }
  const Rect P{{L.max.x + 14, C.min.y}, {C.max.x, C.max.y - 42}};
  paint_well(kit, p, P);
  const ui_catalogs::HowToPage* page = nullptr;
  std::string group_name;
  {
    std::size_t index = 0;
    // The selected index counts pages across all groups in order. If it is past the end, page
    // stays null and the function returns before the page and the buttons are drawn.
    for (const auto& g : how_to.catalog.groups)
      for (const auto& candidate : g.pages)
        if (index++ == how_to.selected_page) {
          page = &candidate;
          group_name = g.name;
        }
  }
  if (!page) return;
  {
    // The selection may change below (Next, Previous); the catalog, which
    // `page` points into, does not while the frame is drawn.
    const ui_catalogs::HowToPage& shown = *page;
    ChildRegion region("shell-how-to-page", P.shrink(18), true, how_to.page_changed);
    // page_changed is handed to the region and cleared at once, so it reaches only the first frame
    // after a selection change.
    how_to.page_changed = false;
    look::Area in(ui.ctx());
    how_to_play_page(how_to, kit, group_name, shown, in);
  }
  // Buttons, from the right.
  const Rect row{{P.min.x, C.max.y - 36}, C.max};
  // Items are placed from the right with 8 px gaps: Next at the far right, then Previous, then the
  // footer label.
  RightToLeftRow buttons(ui.ctx(), "shell-how-to-buttons", row.max.x, row.center().y, 8);
  buttons.item("next", [&] {
    if (look::text_button(ui, kit, "Next").clicked) {
      // Both buttons wrap around. With N = 5, Next from 4 gives 0 and Previous from 0 gives (0 + 5
      // - 1) % 5 = 4. Adding N first keeps the unsigned subtraction from going below zero.
      how_to.selected_page = (how_to.selected_page + 1) % N;
      how_to.page_changed = true;
    }
  });
  buttons.item("previous", [&] {
    if (look::text_button(ui, kit, "Previous").clicked) {
      how_to.selected_page = (how_to.selected_page + N - 1) % N;
      how_to.page_changed = true;
    }
  });
  buttons.item("footer", [&] { how_to_footer_label(ui, how_to.catalog.footer); });
}

// ---------------------------------------------------------------- Meet Zarnet

look::Texture developer_portrait(ShellState& state, look::UiContext& ctx) {
  OncePicture& cache = state.portrait_cache;
  // The load is tried only once. A missing game folder or a failed read leaves tried set and the
  // texture empty, so later frames return that empty texture without reading again.
  if (cache.tried) return cache.texture;
  cache.tried = true;
  if (!state.game_folder) return nullptr;
  if (auto bytes = news::load_content_art(*state.game_folder, "BruskMenu\\Kit\\Assets\\DeveloperPortrait.tga",
                                          kPortraitCap)) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    cache.texture = look::texture_from_tga(ctx, "shell-portrait", {data, bytes->size()});
  }
  return cache.texture;
}

namespace {

// The hover fade moves by min(dt, 0.1) / 0.3 per frame, so a full fade takes 0.3 s: at dt = 1/60
// the step is about 0.056, or some 18 frames. Capping dt at 0.1 means one stalled frame moves the
// fade by at most a third.
void developer_portrait_panel(ShellState& state, look::Area& ui, Rect rect, const look::Texture& portrait) {
  look::UiContext& ctx = ui.ctx();
  const look::Response r = sense_rect(ui, rect, ImGui::GetID("shell-portrait-hover"), look::Sense::Hover);
  const float step = std::min(ctx.dt(), 0.1f) / 0.3f;
  if (r.hovered) {
    // The living panel is created on first hover and paused while the pointer is away. It is
    // dropped only once the fade reaches 0, so it stays visible while fading out.
    if (!state.developer_hover_panel) state.developer_hover_panel.emplace(look::LivingClip::ZarnetPortraitHover);
    state.developer_hover_fade = std::min(state.developer_hover_fade + step, 1.0f);
  } else {
    state.developer_hover_fade = std::max(state.developer_hover_fade - step, 0.0f);
    if (state.developer_hover_fade <= 0) state.developer_hover_panel.reset();
  }
  look::Texture frame;
  if (state.developer_hover_panel) {
    state.developer_hover_panel->paused = !r.hovered;
    frame = look::living_panel_step(*state.developer_hover_panel, ui, rect);
  }
  look::Painter p = ui.painter();
  look::paint_picture_panel_default(state.look_kit, p, rect, portrait, frame, state.developer_hover_fade);
  // A repaint is requested only mid-fade, so the fade keeps moving without waiting for input.
  if (state.developer_hover_fade > 0 && state.developer_hover_fade < 1) ctx.request_repaint();
}

void developer_words(ShellState& state, look::Area& ui, Rect rect) {
  ChildRegion scroll("shell-developer-words", rect, true);
  look::Area in(ui.ctx());
  // Text wraps 14 px short of the region's width, and never at less than 1 px.
  const float width = std::max(rect.width() - 14, 1.0f);
  // An empty bio still takes 14 px, so the story keeps its place below it.
  if (state.developer_texts.bio.empty()) ImGui::Dummy({1, 14});
  else wrapped_label(in, state.developer_texts.bio, FontId::proportional(14), palette::kParchment, width);
  if (!state.developer_texts.story.empty()) {
    add_space(14);
    wrapped_label(in, state.developer_texts.story, FontId::proportional(14), palette::kParchment, width);
  }
}

// Draws the heading at size 28 and, if present, the mission at size 15, then returns the height
// they used so the caller can place the well below.
float developer_head(ShellState& state, look::Area& ui, Rect region) {
  ChildRegion child("shell-developer-head", region);
  look::Area in(ui.ctx());
  const float top = ImGui::GetCursorScreenPos().y;
  wrapped_label(in, state.developer_texts.heading, FontId::proportional(28), palette::kGold, region.width());
  if (!state.developer_texts.mission.empty())
    wrapped_label(in, state.developer_texts.mission, FontId::proportional(15), palette::kGold, region.width());
  return used_since(top);
}

}  // namespace

void draw_meet_zarnet_page(ShellState& state, look::Area& ui, Rect R) {
  const look::LookKit& kit = state.look_kit;
  look::Painter p = ui.painter();
  look::paint_ornate_frame(kit, p, R, 0);
  const look::Texture portrait = developer_portrait(state, ui.ctx());
  // Without a portrait, the panel assumes a 0.75 width-to-height aspect. The width is clamped to
  // 1, as is the height, so a zero-sized texture still gives a positive aspect.
  const float aspect = portrait ? std::max(float(portrait->width), 1.0f) / std::max(float(portrait->height), 1.0f)
                                : 0.75f;
  const float kept = layout::kept_head_number(state.temp, "launcher-meet-zarnet")
                         .value_or(layout::sheet_var("launcher-meet-zarnet", "head-h", 28));
  auto solve = [&](float head_h) {
    layout::LayoutInputs in;
    layout::inputs_number(in, "aspect", aspect);
    layout::inputs_number(in, "head-h", head_h);
    auto laid = layout::lay_out_sheet("launcher-meet-zarnet", layout_rect(R), in);
    // Any layout missing inside, head or well is discarded, which selects the fixed layout below.
    if (laid && (!laid->find("inside") || !laid->find("head") || !laid->find("well"))) laid.reset();
    return laid;
  };
  // The head is drawn and measured first. The portrait, well and text then take their rects from
  // the layout solved again with that height, when keep_head_number returns true and the second
  // solve succeeds.
  if (auto laid = solve(kept)) {
    const Rect head = rect_of(layout::element_rect(*laid, "head"));
    const Rect inside = rect_of(layout::element_rect(*laid, "inside"));
    const float used = developer_head(state, ui, {head.min, {head.max.x, inside.max.y}});
    if (layout::keep_head_number(state.temp, "launcher-meet-zarnet", kept, used))
      if (auto again = solve(used)) laid = std::move(again);
    developer_portrait_panel(state, ui, rect_of(layout::element_rect(*laid, "portrait")), portrait);
    look::paint_dark_panel(kit, p, rect_of(layout::element_rect(*laid, "well")));
    developer_words(state, ui, rect_of(layout::element_rect(*laid, "text")));
    return;
  }
  const Rect inside = R.shrink(18);
  // The portrait is as wide as the lesser of 34% of the inside width and the width its aspect
  // gives at full height. For inside 900 x 500 with aspect 0.75: min(306, 375) = 306.
  const float pw = std::round(std::min(inside.width() * 0.34f, aspect * inside.height()));
  developer_portrait_panel(state, ui, {inside.min, {inside.min.x + pw, inside.max.y}}, portrait);
  // The text column starts 16 px right of the portrait, and the well starts 8 px below the
  // measured heading.
  const Rect right{{inside.min.x + pw + 16, inside.min.y}, inside.max};
  const float used = developer_head(state, ui, right);
  const Rect well{{right.min.x, right.min.y + used + 8}, right.max};
  look::paint_dark_panel(kit, p, well);
  developer_words(state, ui, well.shrink(14));
}

}  // namespace brusk::shell
