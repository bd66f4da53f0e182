/*
 * Draws the launcher window for one frame. `whole_window` either hands the whole frame to the
 * sign-in screen, or paints the backdrop and then calls `shell_pages`, the theme window, the
 * window frame and the release plaque in that order, so each later layer lies over the earlier
 * ones. `shell_pages` builds the frame layout twice, first at rest for card hover and then with
 * the bottom bar's retreat applied. It then draws the top bar, the chosen page, the card borders,
 * the chat, the column, the glow, the bottom strip and the pop-ups. Cross-frame facts live in
 * `ShellState`: the news file's time, the open post, the Welcome scene flags and the classes'
 * corner. Steps that change what should be seen ask for a repaint rather than waiting for input.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "brusk-news/news_feed.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/video.h"
#include "shell/backdrop.h"
#include "shell/chrome.h"
#include "shell/shell.h"
#include "shell/top_bar.h"
#include "shell/ui_util.h"
#include "shell/welcome.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

namespace {


// Each frame measure here is looked up under the "launcher-frame" sheet, with the caller's
// constant passed on as the fallback.
float frame_var(std::string_view key, float fallback) { return layout::sheet_var("launcher-frame", key, fallback); }

// The label without a leading "v": the plate adds its own.
std::string_view bare_label(std::string_view label) {
  // Only one letter is dropped: "v1.2" and "V1.2" give "1.2", "vv1" gives "v1", and an empty label
  // stays empty.
  if (!label.empty() && (label.front() == 'v' || label.front() == 'V')) label.remove_prefix(1);
  return label;
}

// Home's cards step the scene the sign-in screen draws, on its one clock,
// over the page; the cards then read their clips and cues off it.
void advance_welcome_scene(ShellState& state, look::Area& ui, Rect page) {
  gatehouse::SignInScene& scene = state.sign_in.scene;
  // The step reads whether the cards were seen since the last step and the follow-up run Home
  // missed, and it returns the cues the cards use this frame.
  const WelcomeCues cues = welcome_scene_step(scene.clock, state.welcome_scene_seen, state.portrait_run_missed,
                                              gatehouse::scene_step_inputs(scene, ui, page));
  // Runs after the step, on the same scene, before the cues are handed to the state.
  gatehouse::after_scene_step(scene, ui);
  hand_welcome_cues(state, cues);
}

void check_news_file(ShellState& state, look::UiContext& ctx) {
  const auto now = ShellState::Clock::now();
  // The file is checked at most once per five seconds. The first call always checks, since no time
  // is stored yet. With checks at 0 s and 3 s, the second returns here; a call at 6 s checks
  // again.
  if (state.news_checked_at && now - *state.news_checked_at < std::chrono::seconds(5)) return;
  state.news_checked_at = now;
  auto modified = news::news_feed_modified();
  // The items are reloaded only when the file's time differs from the one last seen. Two empty
  // times count as equal.
  if (modified == state.news_file_time) return;
  state.news_file_time = modified;
  state.news_items = news::load_news_feed(state.game_folder).items;
  // Asks for a repaint so the new items show without waiting for input.
  ctx.request_repaint();
}

void home_cards(ShellState& state, look::Area& ui, const FrameLayout& f) {
  advance_welcome_scene(state, ui, f.main);
  // A copy: a click may open a post while the cards draw.
  const std::vector<news::NewsItem> items = state.news_items;
  // Item 0 fills the big hero card and item 1 the tile, each with its own focus point. A click
  // only records the post's id: the cards were already chosen for this frame, so the post view
  // takes over on the next one.
  if (!items.empty() && home_page(state, ui, f.hero, items[0], true, 0.62f, 0.30f)) state.open_post = items[0].id;
  if (items.size() >= 2 && home_page(state, ui, f.tile, items[1], false, 0.35f, 0.45f)) state.open_post = items[1].id;
  // A Welcome card without the portrait (a picture of its own, no room, no
  // items) cannot play the follow-up; the scene must not wait on it.
  if (const auto cue = gatehouse::portrait_cue(state.sign_in.scene.clock); cue.on && !state.home_portrait_stepped)
    state.portrait_run_missed = cue.sequence;
}

void meet_the_classes(ShellState& state, look::Area& ui, Rect r, ShellHost& host) {
  ClassesPage& page = state.classes;
  // Refreshed every frame, so the block lifts as soon as the host reports no start-file problem.
  page.view_blocked = host.start_file_problem();
  {
    look::Painter p = ui.painter();
    // The frame is painted in its own scope, so its painter is gone before the page's painters are
    // made.
    look::paint_ornate_frame(state.look_kit, p, r, 0);
  }
  // Without the shared panel layout, neither the wall nor a class page can be drawn. Only the
  // frame and a notice show.
  if (!class_window::shared_class_window_layout()) {
    look::Painter p = ui.painter().with_clip_rect(r);
    paint_aligned_text(p, r.center(), Align::Centre, Align::Centre, "The class panels could not be read.",
                       FontId::proportional(12), Color32::rgb(179, 161, 128));
    return;
  }
  // With repeat turned off, holding Escape closes a class once rather than on every repeat.
  if (page.open_class && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) close_class(page);
  if (!page.open_class) classes_wall(page, ui, state.look_kit, r, r.shrink(18));
  else class_page(page, ui, state.look_kit, r, *page.open_class);
  if (page.view_request) {
    // The request is moved out and cleared before the host is called, so it is sent once. A host
    // that gives no reply leaves the earlier message in place.
    const CastPreviewRequest request = std::move(*page.view_request);
    page.view_request.reset();
    if (auto reply = host.dev_cast_preview(ui, request)) page.view_message = std::move(reply);
  }
}

void host_page(ShellState& state, look::Area& ui, Rect r, std::string_view id, ShellHost& host, bool mini_games) {
  look::Painter p = ui.painter();
  look::paint_ornate_frame(state.look_kit, p, r, 0);
  // The page's own drawing goes into a child region 18 inside the frame.
  ChildRegion child(id, r.shrink(18));
  look::Area inside(ui.ctx());
  if (!mini_games) {
    host.trading_post_page(inside);
    return;
  }
  // The Mini-games page paints its kalum under the frame's rim: it may draw
  // in the whole frame, and the rim is laid over it again.
  ImGui::PushClipRect(r.min, r.max, false);
  // The clip rectangle is pushed without intersecting, so the page may paint over the frame's rim.
  host.mini_games_page(inside);
  ImGui::PopClipRect();
  // The rim is painted again on the window's draw list after the page, so it lies on top of
  // whatever the page drew there.
  look::Painter rim(ui.ctx(), ImGui::GetWindowDrawList(), r);
  look::paint_frame_border(state.look_kit, rim, r, 0);
}

void developer_play_panel(ShellState& state, look::Area& ui, Rect main, ShellHost& host) {
  const float width = dev_panel_width(main.width(), layout::sheet_var("launcher-popups", "panel-share", 0.6f),
                                      layout::sheet_var("launcher-popups", "panel-least", 320),
                                      layout::sheet_var("launcher-popups", "panel-most", 560));
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("shell-developer-play-height");
  // The panel's height is known only after it is drawn. It is kept in the UI state storage from
  // the last frame and used to centre this one, with 0 on the first frame.
  const float height = store->GetFloat(key, 0);
  Rect panel;
  {
    ForegroundArea area("shell-developer-play",
                        {main.center().x - width / 2 - 14, main.center().y - height / 2});
    panel = area.rect();
    // An empty panel rectangle gets no background.
    if (!is_empty(panel)) {
      look::Painter p(ui.ctx(), ImGui::GetWindowDrawList(), panel.expand(2, 2));
      for (const auto& s : look::inset_panel_shape(state.look_kit, panel, kPanelFill, kPanelFrame, 8)) p.add(s);
    }
    // Makes the area at least `width` wide before the host fills it.
    ImGui::Dummy({width, 0});
    look::Area inside(ui.ctx());
    host.link_account_popup(inside);
  }
  // Stores the measured height and repaints when it moved by more than half a pixel. For a
  // 200-tall panel, the first frame sets its top at the centre, stores 200 and repaints, and the
  // next frame puts its top 100 above the centre.
  if (std::abs(panel.height() - height) > 0.5f) {
    store->SetFloat(key, panel.height());
    ui.ctx().request_repaint();
  }
}

}  // namespace

void shell_pages(ShellState& state, look::Area& ui, Rect page_rect, ShellHost& host) {
  look::UiContext& ctx = ui.ctx();
  const look::LookKit& kit = state.look_kit;
  const float bottom_h = frame_var("bottom-h", 140), gap = frame_var("gap", 8);
  const float bottom_pad = frame_var("bottom-pad", 14), corner_clear = frame_var("corner-clear", 6);

  // The bottom bar moves away while Play is offered.
  const bool offered = host.can_play();
  // `t` eases toward 1 while Play is not offered and toward 0 while it is. `bar_reach` turns it
  // into the layout's offsets and the bottom strip's openness.
  const float t = ctx.animate_bool(ImGui::GetID("shell-bar-away"), !offered, 1.65f);
  const BarReach reach = bar_reach(t, offered);

  const float corner = host.play_corner_height();
  const float foot = column_foot(corner, corner_clear, gap, bottom_h, bottom_pad);
  // The cards count as shown only on Home with no post open.
  const bool home = state.page == Page::Home && !state.open_post;

  FrameInputs in;
  in.column_foot = foot;
  in.column_open = state.column_open;
  in.hover_values_present = home;
  // Hover is judged on the layout without the bar's offsets, so the cards' hover areas do not move
  // with the retreat.
  const FrameLayout resting = frame_layout(page_rect, in);
  const auto levels = update_card_hover(state, ui, resting, home);
  in.main_out = reach.main_out;
  in.tile_out = reach.tile_out;
  in.chat_out = reach.chat_out;
  // The drawn layout adds the offsets and carries the eased hover levels as emphasis.
  FrameLayout f = frame_layout(page_rect, in);
  f.emphasis = levels;

  // With the column folded, a chat reaching into the Play corner's band is cut back to the bar's
  // right edge. For a page bottom of 900, pad 14, corner 60, clear 6 and gap 8, the band starts at
  // 812, so a chat ending at 820 is trimmed.
  if (!state.column_open && corner > 0 &&
      f.chat.max.y > page_rect.max.y - bottom_pad - corner - corner_clear - gap)
    f.chat.max.x = std::min(f.chat.max.x, f.bar.max.x);
  // With the friends list folded the page reaches under the PLAY corner:
  // the classes keep their cards and boxes clear of it.
  state.classes.corner.reset();
  // The corner was cleared just above, so it exists only in frames where the column is folded and
  // a Play corner is shown.
  if (!state.column_open && corner > 0)
    state.classes.corner = Rect{{f.bar.max.x, page_rect.max.y - bottom_pad - corner - corner_clear - gap}, page_rect.max};

  top_bar(state, ui, f.top_bar, host);
  {
    look::Painter p = ui.painter();
    look::steel_divider(kit, p, f.divider);
  }

  const Rect spot = chat_free_spot(f.main, gap, layout::sheet_var("launcher-chat", "spot-cards", 3),
                                   layout::sheet_var("launcher-chat", "spot-share", 0.56f));

  // The page.
  bool show_cards = false;
  // Cleared before the page draws, so a frame with no Welcome card hands the music window no spot.
  state.welcome_picture.reset();
  switch (state.page) {
    case Page::Home:
      check_news_file(state, ctx);
      // A post whose id matches no item closes, and the cards are drawn in the same frame.
      if (state.open_post && !post_view(state, ui, f.main)) state.open_post.reset();
      if (!state.open_post) {
        show_cards = true;
        home_cards(state, ui, f);
      }
      break;
    case Page::PatchNotes: draw_patch_notes_page(state, ui, f.main); break;
    case Page::HowToPlay: draw_how_to_play_frame(state, ui, f.main); break;
    case Page::MiniGames: host_page(state, ui, f.main, "shell-mini-games", host, true); break;
    case Page::TradingPost: host_page(state, ui, f.main, "shell-trading-post", host, false); break;
    case Page::MeetTheClasses: meet_the_classes(state, ui, f.main, host); break;
    case Page::MeetZarnet: draw_meet_zarnet_page(state, ui, f.main); break;
  }
  // Pages not shown this frame give up their pictures.
  if (state.page != Page::MeetTheClasses) release_class_pictures(state.classes);
  if (state.page != Page::HowToPlay) release_how_to_pictures(state.how_to);
  const bool home_now = state.page == Page::Home && show_cards;
  // The Welcome scene's clock counts only frames in which the cards are seen.
  if (!home_now) state.welcome_scene_seen = false;

  const bool trading_tile = state.news_items.size() >= 2 && state.news_items[1].id == "trading-post";
  // A tile that holds the "trading-post" item gets ornate style 2 for both its border and its
  // glow.
  const look::OrnateStyle tile_style = trading_tile ? 2 : 0;
  // The borders are drawn after the cards, so they lie over the cards' pictures.
  if (home_now) {
    look::Painter p = ui.painter();
    if (!state.news_items.empty()) look::paint_frame_border(kit, p, f.hero, 0);
    if (state.news_items.size() >= 2) look::paint_frame_border(kit, p, f.tile, tile_style);
  }

  {
    // Drawn in the window itself, clipped to the page: a region of its own
    // would take the pointer from whatever lies under the free spot.
    ImGui::PushClipRect(f.main.min, f.main.max, true);
    ImGui::SetCursorScreenPos(f.main.min);
    look::Area inside(ctx);
    // On Home the full chat fills its layout slot. On any other page only the composer is shown,
    // in the chat-free spot.
    if (home_now) host.chat_panel(inside, f.chat);
    else host.chat_composer(inside, spot);
    ImGui::PopClipRect();
  }
  if (home_now) {
    look::Painter p = ui.painter();
    // The chat's border is painted after the chat, for the same reason as the card borders.
    look::paint_frame_border(kit, p, f.chat, 0);
  }

  // These are drawn after the page, in this order, so each one overlays what came before it.
  draw_brusk_net_column(state, ui, f.column, host);
  paint_card_glow(state, ui, f, tile_style, home_now);
  draw_bottom_strip(state, ui, page_rect, f.bar, f.bottom, f.bottom_inside, reach.openness, host);
  host.music_popout_window(ui, f.main, state.welcome_picture);
  // The developer panel is drawn only while the host is linking heroes.
  if (host.is_linking_heroes()) developer_play_panel(state, ui, f.main, host);
}

void title_plaque_paint(look::Area& ui, Rect R, ShellHost& host) {
  const auto label_text = host.release_label();
  // No release label means no plate at all.
  if (!label_text) return;
  look::UiContext& ctx = ui.ctx();
  const float pr = frame_var("plate-right", 44), py = frame_var("plate-y", 7);
  const float ph = frame_var("plate-h", 15), pt = frame_var("plate-text", 10);
  // (Appended: "v" + a string makes g++ 12 at -O3 warn falsely, GCC bug 105329.)
  const std::string version = std::string("v").append(bare_label(*label_text));
  auto g1 = look::layout_text(ctx, "ALPHA TESTER", FontId::proportional(pt), palette::kGold);
  auto g2 = look::layout_text(ctx, version, FontId::proportional(pt), palette::kParchment);
  // The plate's rectangle, end padding, gap and text centre line all come from the two texts'
  // widths.
  const TitlePlaque t = title_plaque(R, g1->size.x, g2->size.x, pr, py, ph);
  const Rect& r = t.plate;
  // The foreground draw list puts the plate above everything else. It stays clipped to the window
  // and the area's current clip.
  look::Painter p(ctx, ImGui::GetForegroundDrawList(), R.intersect(ui.painter().clip_rect()));
  p.rect_filled(r.expand(1, 1), 2, Color32::premultiplied(0, 0, 0, 170));
  p.rect_filled(r, 2, palette::kNearBlack);
  p.rect_stroke(r.shrink(0.5f), 2, 1.0f, palette::kBronze);
  p.rect_stroke(r.shrink(2), 1, 1.0f, Color32::premultiplied(58, 46, 21, 89));
  // The rivet radius scales with the plate height: a height of 15 gives 2.4.
  const float rr = 0.16f * ph;
  // One rivet sits centred in the padding at each end of the plate.
  for (float cx : {r.min.x + t.pad / 2, r.max.x - t.pad / 2}) {
    p.circle_filled({cx, t.yc}, rr + 0.6f, Color32::premultiplied(0, 0, 0, 200));
    p.circle_filled({cx, t.yc}, rr, palette::kBronze);
    p.circle_filled({cx - 0.35f * rr, t.yc - 0.35f * rr}, 0.4f * rr, palette::kGold);
  }
  p.galley({r.min.x + t.pad, t.yc - g1->size.y / 2}, *g1);
  // A dot sits centred in the gap between the two texts.
  p.circle_filled({r.min.x + t.pad + g1->size.x + t.gap / 2, t.yc}, 1.3f, palette::kBronze);
  p.galley({r.min.x + t.pad + g1->size.x + t.gap, t.yc - g2->size.y / 2}, *g2);
  // The plate only senses hover for its tooltip; it takes no clicks.
  const look::Response hover = sense_rect(ui, r, ImGui::GetID("shell-title-plaque"), look::Sense::Hover);
  hover_text(hover, "Thank you for playing early. Progress may be reset while the game grows.\n" + version +
                        ": current published game version. Local builds and launcher updates do not change it.");
}

void whole_window(ShellHost& host, ShellState& state, look::Area& ui) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const Rect R{{0, 0}, display};
  // The backdrop is painted inside an inset of 4 at the sides, 7 at the top and 6 at the bottom.
  const Rect I{{R.min.x + 4, R.min.y + 7}, {R.max.x - 4, R.max.y - 6}};
  // While the window control follows the pointer, every frame asks for the next one.
  if (WindowControl* w = host.window_control(); w && w->follow_pointer()) ctx.request_repaint();

  if (!host.shell_visible()) {
    // Closes the menus while the shell is hidden, so they are not still open when it shows again.
    state.account_menu_open = false;
    state.notices_open = false;
    sign_in_screen_frame(ui, state, host, R, I);
    return;
  }
  if (ui.is_rect_visible(I)) paint_backdrop(ui, state, I);
  const float margin = frame_var("margin", 14);
  const Page before = state.page;
  // The pages draw inside the window shrunk by the sheet's margin.
  shell_pages(state, ui, R.shrink(margin), host);
  // A page chosen in this frame was drawn with the old one's tab lit: draw
  // the new page at once rather than at the next input.
  if (state.page != before) ctx.request_repaint();
  if (state.theme_window_open) theme_window_frame(ui, state);
  // The window frame is drawn after the pages and the theme window, over them.
  window_frame(ui, state.look_kit, R, state.spark_phase, host.window_control());
  title_plaque_paint(ui, R, host);
}

}  // namespace brusk::shell
