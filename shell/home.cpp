/*
 * Draws the launcher's Home cards, the full view of one news post, and the hover and glow state of
 * the framed cards. home_page chooses a card's picture: the living Welcome or trading-post clip, a
 * decoded news picture, or a built-in one. It places picture and words from the "launcher-home"
 * layout sheet when that sheet gives both rects. On the Welcome card it adds the faded developer
 * portrait and centres the title on a shared column. post_view looks up `state.open_post` among
 * the news items and lays the post out from the "launcher-post" sheet, re-solving once when the
 * drawn head height differs from the one kept in `state.temp`. update_card_hover and
 * paint_card_glow share one slot order (hero, tile, chat, column) for hover levels and emphasis.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/video.h"
#include "look/widgets.h"
#include "platform/shell.h"
#include "shell/art.h"
#include "shell/shell.h"
#include "shell/text_blocks.h"
#include "shell/ui_util.h"
#include "shell/welcome.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

namespace {

// A "launcher-home" sheet variable, or `fallback` when the sheet doesn't give one; every tunable
// number on the Home cards goes through this.
float home_var(std::string_view key, float fallback) { return layout::sheet_var("launcher-home", key, fallback); }

// Both conversions keep the same four edges, so a rect can go to the layout solver and come back
// unchanged.
Rect rect_of(const layout::LayoutRect& r) { return Rect{{r.left, r.top}, {r.right, r.bottom}}; }
layout::LayoutRect layout_rect(const Rect& r) { return {r.min.x, r.min.y, r.max.x, r.max.y}; }

// An absent link or any other scheme gives false, and the card then falls back to its body or to
// no click at all.
bool is_https_link(const std::optional<std::string>& link) {
  return link && link->size() >= 8 && link->starts_with("https://");
}

// The visible part of a picture of aspect a in a box of aspect b, anchored
// across the middle and `anchor_y` of the spare height down.
Rect crop_uv(float a, float b, float anchor_y) {
  // Wide picture, a=2 in b=1: u=0.5 and u runs 0.25 to 0.75 at full height. Tall picture, a=0.5 in
  // b=1 with anchor 0.08: v=0.5 and y0=0.04, so rows 0.04 to 0.54 show.
  if (a > b) {
    const float u = b / a;
    return {{(1 - u) / 2, 0}, {(1 + u) / 2, 1}};
  }
  const float v = a / b;
  const float y0 = (1 - v) * std::clamp(anchor_y, 0.0f, 1.0f);
  return {{0, y0}, {1, y0 + v}};
}

// Each side is floored at 1 so an empty texture gives aspect 1 instead of dividing by zero; `t`
// must not be null.
float aspect_of(const look::Texture& t) {
  return std::max(float(t->width), 1.0f) / std::max(float(t->height), 1.0f);
}

// The developer's portrait melting into the Welcome card's dark left, with
// its lean-and-smile clip faded over it while the scene asks for it.
void welcome_portrait(ShellState& state, look::Area& ui, Rect picture, float lift, float column_centre) {
  // With the default numbers, inner width 600 gives 252 points and 1000 gives 360 (the cap); a
  // result under 64 draws nothing.
  const Rect inner = picture.shrink(10);
  const float width = std::max(0.0f, std::floor(std::min(home_var("portrait-share", 0.42f) * inner.width(),
                                                         home_var("portrait-most", 360))));
  if (width < home_var("portrait-least", 64)) return;
  Rect box{{inner.min.x, inner.min.y - lift}, {inner.min.x + width, inner.max.y - lift}};
  look::LivingPanel& clip = state.home_portrait_panel;
  // The clip is stepped on every call, even when the developer portrait becomes the base, so its
  // playback keeps going; the flag records that it was stepped this frame.
  const look::Texture frame = look::living_panel_step(clip, ui, box);
  state.home_portrait_stepped = true;
  const look::Texture portrait = developer_portrait(state, ui.ctx());
  // The developer portrait is preferred; without it the clip's current frame is used, and with
  // neither nothing is drawn.
  const look::Texture base = portrait ? portrait : frame;
  if (!base) return;
  const float b = std::max(box.width(), 1.0f) / std::max(box.height(), 1.0f);
  const float anchor = home_var("portrait-anchor-y", 0.08f);
  const Rect uv = crop_uv(aspect_of(base), b, anchor);
  const float head_x = home_var("portrait-head-x", 0.5f);
  // The visible part fills the box: its head point falls on the column.
  const float shift = column_centre - (box.min.x + head_x * box.width());
  // Example: box from x=100, 200 wide, head_x 0.5 puts the head at 200; with column centre 150 the
  // box moves 50 left. The clip to `inner` trims whatever moves outside.
  box.min.x += shift;
  box.max.x += shift;
  // Weights follow the clip only while it runs unpaused, is synced, shows the current run and
  // hasn't finished; otherwise default weights are used.
  const bool playing = clip.synced && clip.run && !clip.paused && clip.shown_run == clip.run &&
                       !look::living_panel_played(clip);
  const PortraitWeights w = playing ? portrait_weights(clip.position, clip.duration) : PortraitWeights{};
  // Base opacity plus a boost that rises with the clip's light weight.
  const float opacity = home_var("portrait-alpha", 0.42f) + home_var("portrait-light", 0.2f) * w.light;
  const float sx = home_var("portrait-solid-x", 0.45f), sy = home_var("portrait-solid-y", 0.55f);
  const float gy = home_var("portrait-gone-y", 0.96f);
  look::Painter p = ui.painter().with_clip_rect(inner);
  // The still picture and the clip frame cross-fade: the base at (1 - fade) and the frame at fade,
  // both with the same solid and gone edges.
  if (w.fade < 1) p.mesh(look::faded_picture_mesh(box, base, uv, (1 - w.fade) * opacity, sx, sy, gy));
  // The clip frame gets its own crop because its aspect can differ from the base's.
  if (w.fade > 0 && clip.frame_texture)
    p.mesh(look::faded_picture_mesh(box, clip.frame_texture, crop_uv(aspect_of(clip.frame_texture), b, anchor),
                                    w.fade * opacity, sx, sy, gy));
  if (w.light > 0) {
    const float k = w.light * home_var("portrait-glow", 0.14f);
    // Each channel is scaled by k and rounded. With light 1 and glow 0.14, k=0.14 and the colour
    // becomes 36, 27, 17 with alpha 36.
    auto byte = [&](float v) { return std::uint8_t(std::clamp(std::round(v * k), 0.0f, 255.0f)); };
    // The glow sits 45% across and 30% down the box, with radii of half its width and 42% of its
    // height.
    const ImVec2 centre{box.min.x + 0.45f * box.width(), box.min.y + 0.30f * box.height()};
    look::paint_radial_glow(state.look_kit.white, p, inner, centre, 0.5f * box.width(), 0.42f * box.height(),
                            Color32::premultiplied(byte(255), byte(196), byte(120), byte(255)));
  }
}

}  // namespace

// The cache supplies the bytes and calls back to decode them as PNG; a failed decode gives no
// texture for the cache to return.
std::optional<look::Texture> news_picture(ShellState& state, look::UiContext& ctx,
                                          const std::optional<std::string>& name) {
  return state.picture_cache.news_picture(
      state.game_folder, name, [&](std::string_view texture_name, std::string_view bytes) -> std::optional<look::Texture> {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        look::Texture t = look::texture_from_png(ctx, texture_name, {data, bytes.size()});
        if (!t) return std::nullopt;
        return t;
      });
}

look::Texture builtin_picture(ShellState& state, look::UiContext& ctx, std::string_view name) {
  auto made = state.picture_cache.builtin_picture(name, [&]() -> std::optional<look::Texture> {
    look::Texture t = make_builtin_picture(ctx, name);
    if (!t) return std::nullopt;
    return t;
  });
  // A missing built-in picture comes back as a null texture.
  return made ? *made : nullptr;
}

bool home_page(ShellState& state, look::Area& ui, Rect card, const news::NewsItem& item, bool big, float focus_x,
               float focus_y) {
  look::UiContext& ctx = ui.ctx();
  const look::LookKit& kit = state.look_kit;
  const bool trading = item.id == "trading-post";

  // The picture.
  look::Texture picture;
  bool welcome_clip = false;
  // Picture order: the Welcome clip for the big card without a picture, the trading-post clip for
  // a small trading card without one, then the item's picture, then a built-in fallback.
  if (big && !item.picture) {
    picture = look::living_panel_step(welcome_panel(state), ui, card);
    welcome_clip = true;
  } else if (!big && !item.picture && trading) {
    picture = look::living_panel_step(state.trading_post_panel, ui, card);
  } else {
    if (auto t = news_picture(state, ctx, item.picture); t && *t) picture = *t;
    else if (big) picture = builtin_picture(state, ctx, kHomeDawn);
    else if (trading) picture = builtin_picture(state, ctx, kHomeTradingPost);
  }

  // The widget id comes from the item's id, so each card keeps its own click state across frames.
  const std::string card_id = "shell-card-" + item.id;
  const look::Response click =
      sense_rect(ui, card, ImGui::GetID(card_id.data(), card_id.data() + card_id.size()), look::Sense::Click, true);

  look::Painter painter = ui.painter();
  // Frame style 2 marks the small trading-post card; every other card uses 0.
  look::paint_ornate_frame(kit, painter, card, !big && trading ? 2 : 0);

  // Picture and words.
  const float pad = big ? home_var("big-pad", 22) : home_var("small-pad", 16);
  // Default insets, kept when the sheet fails to lay out or lacks either element.
  Rect pic = card.shrink(8), words = pic.shrink(pad);
  layout::LayoutInputs inputs;
  layout::inputs_number(inputs, "big", big ? 1.0f : 0.0f);
  // The sheet gets "big" as 1 or 0 so it can size the Welcome card apart from the tiles.
  if (auto laid = layout::lay_out_sheet("launcher-home", layout_rect(card), inputs);
      laid && laid->find("picture") && laid->find("words")) {
    pic = rect_of(layout::element_rect(*laid, "picture"));
    words = rect_of(layout::element_rect(*laid, "words"));
  }
  look::paint_picture_panel(kit, painter, pic, picture, focus_x, focus_y, welcome_clip, nullptr, 0);
  // Records the Welcome picture's rect on the state each frame it is drawn.
  if (big) state.welcome_picture = pic;

  // The knock lifts the words and portrait out of the picture as it lifts
  // the sign-in card: the same amount off the same clip.
  const float lift = welcome_clip ? (pic.height() + 24) * gatehouse::scene_knock_amount(state.sign_in.scene) : 0;

  const float title_size = big ? home_var("big-title", 28) : home_var("small-title", 18);
  auto title = look::layout_text(ctx, item.title, FontId::proportional(title_size), palette::kGold);
  const Rect moved{{words.min.x, words.min.y - lift}, {words.max.x, words.max.y - lift}};

  // Tiles keep the title at the words' left edge; only the Welcome card computes a centred column.
  float column_centre = words.min.x;
  if (welcome_clip) {
    const Rect inner = pic.shrink(10);
    // Half the title width, capped at half the words' width, so the clamp below always has a valid
    // range.
    const float half = std::min(title->size.x, words.width()) / 2;
    column_centre = inner.min.x + home_var("welcome-column-x", 0.17f) * inner.width();
    // Example: words from 100 to 500 and a 200-wide title put the centre between 200 and 400.
    column_centre = std::max(std::min(column_centre, words.max.x - half), words.min.x + half);
    welcome_portrait(state, ui, pic, lift, column_centre);
  }

  // The words stand up from the picture's foot.
  look::Painter words_painter = ui.painter().with_clip_rect(pic);
  float title_x = moved.min.x;
  if (welcome_clip) title_x = column_centre - title->size.x / 2;
  // The title's bottom edge sits on the foot of the lifted words rect.
  const ImVec2 title_pos{title_x, moved.max.y - title->size.y};
  words_painter.galley(title_pos, *title);
  // Over the Welcome card's title its words show; anywhere else on the
  // card, what a click does.
  bool title_hover = false;
  // The title tooltip shows only when the pointer is over the visible part of the title and over
  // the card itself.
  if (big && !item.text.empty()) {
    const Rect title_rect = Rect::from_min_size(title_pos, title->size).intersect(pic);
    if (!is_empty(title_rect) && title_rect.contains(ImGui::GetIO().MousePos) && click.hovered) {
      hover_text_beside(title_rect, item.text, &ctx);
      title_hover = true;
    }
  }
  if (!big && !item.tag.empty()) {
    auto chip = look::layout_text(ctx, item.tag, FontId::proportional(12), palette::kGold);
    const float line_gap = home_var("line-gap", 6);
    // The tag chip sits one line gap above the title, padded 12 across and 6 down around its text.
    const Rect chip_rect = Rect::from_min_size(
        {moved.min.x, title_pos.y - line_gap - (chip->size.y + 12)}, {chip->size.x + 24, chip->size.y + 12});
    words_painter.rect_filled(chip_rect, 4, palette::kNearBlack);
    words_painter.rect_stroke(chip_rect.shrink(0.5f), 4, 1, palette::kBronze);
    words_painter.galley({chip_rect.min.x + 12, chip_rect.min.y + 6}, *chip);
  }

  // The card's click.
  if (is_https_link(item.link)) {
    if (click.hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      if (!title_hover) pointer_hover_text(ctx, "Opens in your browser");
    }
    // A link wins over a body: a linked card opens the browser and always returns false, even when
    // it also has a body.
    if (click.clicked) platform::shell_open(*item.link);
    return false;
  }
  // A card with a body returns true on the frame it is clicked; a card with neither link nor body
  // never does.
  if (!item.body.empty()) {
    if (click.hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      if (!title_hover) pointer_hover_text(ctx, "Read the whole post");
    }
    return click.clicked;
  }
  return false;
}

// ---------------------------------------------------------------- post

namespace {

// The scroll region's name includes the item id, so each post keeps its own scroll position.
void post_words(look::Area& ui, const news::NewsItem& item, Rect rect) {
  const std::string id = "shell-post##" + item.id;
  ChildRegion scroll(id, rect, true);
  look::Area inside(ui.ctx());
  draw_post_body(inside, layout::sheet_var("launcher-post", "line-gap", 2), item,
                 layout::sheet_var("launcher-post", "heading-gap", 4));
}

// Back, tag and date, then the title; gives the height used. The laid-out
// view closes the post after drawing (`back`), the plain one at once.
float post_head(look::Area& ui, const look::LookKit& kit, const news::NewsItem& item, Rect region, float back_gap,
                bool& back, std::optional<std::string>* close_now) {
  ChildRegion child("shell-post-head", region);
  look::Area inside(ui.ctx());
  // The height returned runs from here to the cursor after the title, minus the trailing item
  // spacing.
  const float top = ImGui::GetCursorScreenPos().y;
  // With `close_now` the header can clear the open post at once; otherwise it only sets `back`.
  if (close_now) draw_post_header(inside, kit, *close_now, item);
  else draw_post_header_deferred(inside, kit, back, item);
  add_space(gap_in_32nds(back_gap));
  wrapped_label(inside, item.title, FontId::proportional(28), palette::kGold, region.width());
  return ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y - top;
}

}  // namespace

// Expects `state.open_post` to hold an id; returns false when no news item has it, and true once
// the post is drawn.
bool post_view(ShellState& state, look::Area& ui, Rect rect) {
  const auto found = std::find_if(state.news_items.begin(), state.news_items.end(),
                                  [&](const news::NewsItem& i) { return i.id == *state.open_post; });
  if (found == state.news_items.end()) return false;
  const news::NewsItem item = *found;
  state.welcome_scene_seen = false;
  const look::LookKit& kit = state.look_kit;
  look::Painter painter = ui.painter();
  look::paint_ornate_frame(kit, painter, rect, 0);

  const look::Texture picture = [&] {
    auto t = news_picture(state, ui.ctx(), item.picture);
    return t ? *t : look::Texture{};
  }();
  // The head height remembered from an earlier frame, or the sheet's "head-h" (28 by default) at
  // first.
  const float kept = layout::kept_head_number(state.temp, "launcher-post")
                         .value_or(layout::sheet_var("launcher-post", "head-h", 28));
  const float back_gap = layout::sheet_var("launcher-post", "back-gap", 6);
  // The "picture" flag is raised only when there is no picture; a layout lacking "inside", "head"
  // or "well" counts as no layout.
  auto solve = [&](float head_h) {
    layout::LayoutInputs in;
    if (!picture) layout::inputs_flag(in, "picture");
    layout::inputs_number(in, "head-h", head_h);
    auto laid = layout::lay_out_sheet("launcher-post", layout_rect(rect), in);
    if (laid && (!laid->find("inside") || !laid->find("head") || !laid->find("well"))) laid.reset();
    return laid;
  };
  bool back = false;
  if (auto laid = solve(kept)) {
    const Rect head = rect_of(layout::element_rect(*laid, "head"));
    const Rect inside = rect_of(layout::element_rect(*laid, "inside"));
    // The head region runs from the head's top down to the bottom of "inside", so a long title has
    // room to wrap.
    const float used = post_head(ui, kit, item, {head.min, {head.max.x, inside.max.y}}, back_gap, back, nullptr);
    // When the kept height changes, the post is laid out again with the measured one. Example:
    // kept 28, but the title wraps to 70; the same frame re-solves with 70.
    if (layout::keep_head_number(state.temp, "launcher-post", kept, used)) {
      if (auto again = solve(used)) laid = std::move(again);
    }
    if (picture) look::paint_picture_panel(kit, painter, rect_of(layout::element_rect(*laid, "picture")), picture,
                                           0.5f, 0.4f, false, nullptr, 0);
    look::paint_dark_panel(kit, painter, rect_of(layout::element_rect(*laid, "well")));
    post_words(ui, item, rect_of(layout::element_rect(*laid, "text")));
  } else {
    // Plain layout: inset 18, picture over the top 38% (inside height 500 gives 190), then the
    // head, then the well 6 below it with its text inset 14.
    const Rect inside = rect.shrink(18);
    float top = inside.min.y;
    if (picture) {
      const Rect pic{inside.min, {inside.max.x, inside.min.y + std::round(inside.height() * 0.38f)}};
      look::paint_picture_panel(kit, painter, pic, picture, 0.5f, 0.4f, false, nullptr, 0);
      top = pic.max.y + 12;
    }
    const float used = post_head(ui, kit, item, {{inside.min.x, top}, inside.max}, 6, back, &state.open_post);
    const Rect well{{inside.min.x, top + used + 6}, inside.max};
    look::paint_dark_panel(kit, painter, well);
    post_words(ui, item, well.shrink(14));
  }
  // The laid-out view closes the post only after everything is drawn.
  if (back) state.open_post.reset();
  return true;
}

// ---------------------------------------------------------------- hover

std::array<float, 4> update_card_hover(ShellState& state, look::Area& ui, const FrameLayout& f, bool home) {
  look::UiContext& ctx = ui.ctx();
  // An inverted rect is empty, so a slot that is off never matches the pointer.
  const Rect none{{0, 0}, {-1, -1}};
  // The column takes part only while it is open.
  const std::array<Rect, 4> candidates = {home ? f.hero : none, home ? f.tile : none, home ? f.chat : none,
                                          home && state.column_open ? f.column : none};
  const ImGuiIO& io = ImGui::GetIO();
  const bool held = io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2];
  // While any mouse button is held, the last target stays, so pressing and dragging doesn't move
  // the highlight.
  if (!held) {
    // An open account menu or notices panel, or a window that isn't showing, clears every
    // highlight.
    if (state.account_menu_open || state.notices_open || !look::window_showing(ctx)) {
      state.hover_target.reset();
    } else {
      state.hover_target.reset();
      const Rect clip = ui.painter().clip_rect();
      const bool over_layer = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
      // Only while this window or one of its children is hovered; the first slot whose rect, cut
      // to the clip rect, holds the pointer wins.
      for (int i = 0; over_layer && i < 4; ++i) {
        const Rect r = candidates[std::size_t(i)].intersect(clip);
        if (!is_empty(candidates[std::size_t(i)]) && !is_empty(r) && r.contains(io.MousePos)) {
          state.hover_target = i;
          break;
        }
      }
    }
  }
  const double now = ctx.time();
  // The first call steps with a zero time step, since no clock has been set yet.
  const float dt = state.hover_clock ? float(now - *state.hover_clock) : 0.0f;
  state.hover_clock = now;
  step_hover_levels(state.hover_levels, state.hover_target, dt);
  // Redrawn only while a level is still on its way to where the pointer
  // wants it; a card resting lit costs nothing.
  bool moving = false;
  std::array<float, 4> eased{};
  for (std::size_t i = 0; i < 4; ++i) {
    // A level counts as moving until it reaches 1 for the target slot and 0 for the rest.
    const float goal = state.hover_target && *state.hover_target == int(i) ? 1.0f : 0.0f;
    moving |= state.hover_levels[i] != goal;
    eased[i] = eased_level(state.hover_levels[i]);
  }
  // About 30 repaints a second, and only while a level is still moving.
  if (moving) ctx.request_repaint_after(std::chrono::milliseconds(33));
  return eased;
}

void paint_card_glow(ShellState& state, look::Area& ui, const FrameLayout& f, look::OrnateStyle tile_style,
                     bool home) {
  const look::LookKit& kit = state.look_kit;
  look::Painter p = ui.painter();
  const std::size_t items = state.news_items.size();
  const Rect none{{0, 0}, {-1, -1}};
  // The hero needs at least one news item and the tile two; chat shows on Home, and the column
  // entry is always used.
  const Rect entries[4] = {home && items >= 1 ? f.hero : none, home && items >= 2 ? f.tile : none,
                           home ? f.chat : none, f.column};
  const look::OrnateStyle styles[4] = {0, tile_style, 0, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    if (is_empty(entries[i])) continue;
    const float w = f.emphasis[i];
    // A closed column gets an additive strip along its frame, not the full glow. Example: emphasis
    // 0.5 gives 45, 32, 14.
    if (i == 3 && !state.column_open) {
      if (w > 0.001f && kit.frame) {
        auto b = [&](float v) { return std::uint8_t(std::clamp(v * w, 0.0f, 255.0f)); };
        p.mesh(look::frame_strip_mesh(kit.frame, entries[i], 8, Color32::additive(b(90), b(65), b(28))));
      }
      continue;
    }
    // `f.emphasis` uses the same four-slot order as the entries.
    look::paint_frame_glow(kit, p, entries[i], styles[i], w);
  }
}

}  // namespace brusk::shell
