/*
 * Draws the Mini-games page on each frame and keeps its lasting state in MiniGamesTab.
 * mini_games_tab runs a fixed sequence. It takes the clock, lays out the page from the
 * launcher-mini-games sheet and paints the stored kalum background. It refreshes the hero strip,
 * draws the game switches, works out the layout reserves, places the Runner and updates the games.
 * Then it draws either the look preview, or the Runner, panel and kalum picker, and ends with a
 * repaint request. read_game_player_data rebuilds the games only when the game folder changes,
 * keeping the current GameChoice. The panel's report from one frame places the kalum row on the
 * next, and release_pictures drops textures and strips so they load again later.
 */
#include "minigames/tab.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/user_folder.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "minigames/settings.h"

namespace brusk::minigames {

using look::Color32;
using look::Rect;

namespace {

constexpr std::string_view kSheet = "launcher-mini-games";
// Every tunable size on the page goes through the page's sheet, with the fallback given in the
// code.
float var(std::string_view key, float fallback) { return layout::sheet_var(kSheet, key, fallback); }
// Rounds to whole pixels.
float rnd(double v) { return float(std::round(v)); }

}  // namespace

MiniGamesTab::~MiniGamesTab() {
  if (games) retire_mini_games(*games);
}

// Unlike std::clamp, it has no lo <= hi precondition: if lo > hi, the result is hi. The sheet's
// values could cross.
float ordered_clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The games are reused while the folder stays the same. Otherwise the old games are retired and
// their GameChoice is kept (CircleOnly on the first build). The hero strip is dropped so it is
// looked up again for the new folder. A build failure is logged only when its text differs from
// the last one, so a repeated failure is logged once.
MiniGames& read_game_player_data(MiniGamesTab& tab, const std::optional<std::filesystem::path>& game_folder) {
  if (tab.games && same_game_folder(tab.games_folder, game_folder)) return *tab.games;
  const GameChoice choice = tab.games ? tab.games->choice : GameChoice::CircleOnly;
  if (tab.games) retire_mini_games(*tab.games);
  tab.games.reset();
  tab.games_folder = game_folder;
  tab.hero_strip.reset();
  tab.hero_looked = false;
  std::optional<std::string> failure;
  tab.games = std::make_unique<MiniGames>(build_mini_games(game_folder, choice, tab.sources, &failure));
  if (failure && failure != tab.copy_failure) basics::log_activity(*failure);
  tab.copy_failure = failure;
  return *tab.games;
}

// Seven maps and six gaps are scaled to fit play's width less both edges, never below least and
// never above 1. For example, with the fallbacks and a play width of 800, the scale is 768/992 ≈
// 0.774. The row is then 768 wide, and top_reserve is round(58.8 + 8) = 67. The row's bottom sits
// row_gap above the panel's top, or map-foot above play's bottom when there is no panel report.
KalumRow kalum_row(const Box& play, std::optional<Box> panel_report) {
  const float map_w = var("map-w", 128), map_h = var("map-h", 76), gap = var("map-gap", 16);
  const float edge = var("map-edge", 16), least = var("map-least", 0.3f), row_gap = var("map-row-gap", 8);
  KalumRow out;
  out.scale = ordered_clamp((play.width() - 2 * edge) / (7 * map_w + 6 * gap), least, 1);
  out.top_reserve = rnd(std::max(0.0f, map_h * out.scale + row_gap));
  const float foot = panel_report ? panel_report->min_y : play.max_y - var("map-foot", 14);
  const float w = 7 * map_w * out.scale + 6 * gap * out.scale, h = map_h * out.scale;
  const float bottom = foot - row_gap;
  out.row = {play.centre_x() - w / 2, bottom - h, play.centre_x() + w / 2, bottom};
  return out;
}

// Hero height is a share of play's height, clamped between least and most. The line sits n.line of
// the height above the bottom, but at least 10 pixels above the kalum row. Width keeps the frame's
// aspect. drop pushes the transparent rows under the feet below the line, so the feet stand on it.
// For example, fh 128, feet_row 119 and hero_h 64 give a drop of 4. With head_row 20,
// visible_height is 50.
RunnerPlacement place_runner(const Box& play, float kalum_top, const SpriteStrip& s, const RunnerSheetNumbers& n) {
  RunnerPlacement out;
  const float H = play.height();
  const float hero_h = rnd(ordered_clamp(n.hero * H, n.least, n.most));
  const float line_y = rnd(std::min(play.max_y - n.line * H, kalum_top - 10));
  const float fh = float(s.frame_height), fw = float(s.frame_width);
  const float hero_w = std::max(1.0f, rnd(fw * hero_h / fh));
  const float drop = std::max(0.0f, fh - float(s.measure.feet_row + 1)) * hero_h / fh;
  const float left = play.min_x + n.inset, right = play.max_x - n.inset;
  out.line = {left, line_y, right, line_y + n.thick};
  const float hero_left = rnd(left + (right - left) * n.at - 0.5f * hero_w);
  const float hero_top = line_y - hero_h + drop;
  out.hero = {hero_left, hero_top, hero_left + hero_w, hero_top + hero_h};
  out.visible_height = std::max(0.0f, float(s.measure.feet_row) + 1 - float(s.measure.head_row)) * hero_h / fh;
  return out;
}

namespace {

// False while a text field wants input, and while keyboard navigation shows a highlighted item.
bool keys_are_free() {
  const ImGuiContext& g = *GImGui;
  return !ImGui::GetIO().WantTextInput && (g.NavId == 0 || g.NavDisableHighlight);
}

// A Cycling pose ignores pose.frame and the offsets. It takes floor(now * fps) mod run_frames; for
// example, 2.3 s at 12 fps with 8 run frames gives 27 mod 8 = 3. The index is capped at the last
// frame, then found in the atlas grid; frame 10 with 8 columns is column 2, row 1. Drawing is
// clipped to play. The tag is drawn centred above the figure, in its colour or a fallback red.
void paint_hero(look::Painter& painter, const SpriteStrip& s, const Box& hero, const RunnerPose& pose, double now,
                const Box& play) {
  std::uint64_t index = pose.frame;
  float dx = pose.dx, dy = pose.dy;
  if (pose.kind == PoseKind::Cycling) {
    const double f = std::clamp(std::floor(now * double(s.fps)), 0.0, 4294967295.0);
    index = std::uint64_t(f) % std::max<std::uint32_t>(s.run_frames, 1);
    dx = dy = 0;
  }
  index = std::min<std::uint64_t>(index, s.frames ? s.frames - 1 : 0);
  const std::uint32_t columns = std::max<std::uint32_t>(s.measure.columns, 1);
  const float cx = float(index % columns) * float(s.frame_width), cy = float(index / columns) * float(s.frame_height);
  const ImVec2 size = s.texture->size();
  const Rect uv{{cx / size.x, cy / size.y}, {(cx + float(s.frame_width)) / size.x, (cy + float(s.frame_height)) / size.y}};
  const Box drawn = hero.moved(dx, dy);
  look::Painter p = painter.with_clip_rect(to_rect(play));
  p.image(s.texture, to_rect(drawn), uv, Color32::rgb(255, 255, 255));
  if (!s.tag.empty()) {
    const Color32 colour = s.tag_colour ? Color32::rgb((*s.tag_colour)[0], (*s.tag_colour)[1], (*s.tag_colour)[2])
                                        : Color32::rgb(255, 0, 33);
    auto g = look::layout_text(p.ctx(), s.tag, look::FontId::proportional(14), colour);
    p.galley({drawn.centre_x() + 2 - g->size.x / 2, drawn.min_y - 2 - g->size.y}, *g);
  }
}

// The text depends on whether the Circle game is now off.
std::string_view switch_hover_circle(GameChoice c) {
  if (c == GameChoice::RunnerOnly)
    return "Turn the Circle game on: click a circle as its closing ring crosses a gold border. The outer border scores, "
           "the inner border scores double, the red between them is a miss. Click, or press Z and X.";
  return "Turn the Circle game off. Scoring: click a circle as its closing ring crosses a gold border. The outer border "
         "scores, the inner border scores double, the red between them is a miss.";
}

}  // namespace

// Besides the pictures, hero_looked is reset so the hero strip is looked up again, and
// fill_in_released records that the fill-in strip was dropped.
void release_pictures(MiniGamesTab& tab) {
  tab.kalums = {};
  if (tab.games) {
    tab.games->pictures.reset();
    tab.games->runner_pictures.reset();
  }
  if (tab.preview) tab.preview->pictures.reset();
  // The strips' sheets are the page's largest pictures (a fill-in's is
  // 4032x768 with its smaller levels, 16 MB).
  if (tab.fill_in) {
    tab.fill_in.reset();
    tab.fill_in_released = true;
  }
  if (tab.hero_strip) {
    tab.hero_strip.reset();
    tab.hero_looked = false;
  }
}

void mini_games_tab(MiniGamesTab& tab, look::Area& ui, const look::LookKit& art, const TabFrame& frame) {
  look::UiContext& ctx = ui.ctx();
  // 1. Clock and frame number.
  const double now = ctx.time();
  // Kept to spot a skipped frame when the games are updated.
  const std::uint64_t before = tab.last_frame;
  tab.last_frame = ctx.frame_number();
  // 2. Layout: the games reach up into the top row.
  const ImVec2 origin = ImGui::GetCursorScreenPos(), avail = ImGui::GetContentRegionAvail();
  const Box room{origin.x, origin.y, origin.x + avail.x, origin.y + avail.y};
  Box header{room.min_x, room.min_y, room.max_x, room.min_y + 34};
  Box play = room;
  // Without the sheet, or when it lacks either entry, the header is 34 pixels tall and play is the
  // whole room.
  if (auto laid = layout::lay_out_sheet(kSheet, {room.min_x, room.min_y, room.max_x, room.max_y}, {})) {
    const layout::LaidOutEntry* h = laid->find("header");
    const layout::LaidOutEntry* gm = laid->find("games");
    if (h && gm) {
      header = Box::from_size(h->x, h->y, h->width, h->height);
      play = {gm->x, h->y, gm->x + gm->width, gm->y + gm->height};
    }
  }
  // 3, 4. The kalum behind everything.
  if (!tab.background) {
    const auto folder = tab.launcher_folder ? *tab.launcher_folder : basics::launcher_folder();
    tab.background = canonical_kalum_key(read_background(folder).value_or(std::string(kDefaultKalum)));
  }
  if (look::Texture picture = kalum_picture(tab.kalums, ctx, *tab.background)) {
    // The art reaches 18 pixels past the room on each side, less the sheet's insets.
    const Rect art_rect{{room.min_x - 18 + var("art-side", 6), room.min_y - 18 + var("art-top", 12)},
                        {room.max_x + 18 - var("art-side", 6), room.max_y + 18 - var("art-foot", 9)}};
    look::Painter p = ui.painter();
    p.mesh(cover_crop_uv(picture, art_rect));
  }
  // 5. The preview only for developers.
  if (!frame.look_preview_allowed) {
    // Outside developer mode, the preview is forced off and its state dropped.
    tab.look_preview_on = false;
    tab.preview.reset();
  }
  // 6, 7. The hero strip and the record.
  refresh_hero_strip(tab, ctx, frame.game_folder, now);
  const std::shared_ptr<const SpriteStrip> strip = strip_in_use(tab, ctx);
  MiniGames& games = read_game_player_data(tab, frame.game_folder);
  // The games' own clock: the page's, unless a test runs it faster.
  const double game_now = now * games.clock_rate;

  // 8. The top row's game switches.
  const GameChoice c = games.choice;
  // Only tells whether the player's own hero is loaded; the Runner's hover text depends on it.
  const bool hero = tab.hero_strip != nullptr;
  {
    ImGui::SetCursorScreenPos({header.min_x, header.min_y + (header.height() - 30) / 2});
    GameChoice next = c;
    // Turning the Circle game on from RunnerOnly gives Both. Turning it off gives RunnerOnly.
    // Without a strip, every branch lands on CircleOnly, so at least one game stays on.
    if (game_switch(ui, "Circle game", c != GameChoice::RunnerOnly, true, switch_hover_circle(c))) {
      if (c == GameChoice::RunnerOnly) next = strip ? GameChoice::Both : GameChoice::CircleOnly;
      else if (c == GameChoice::Both) next = strip ? GameChoice::RunnerOnly : GameChoice::CircleOnly;
      else next = strip ? GameChoice::RunnerOnly : GameChoice::CircleOnly;
    }
    ImGui::SameLine(0, 8);
    std::string_view runner_hover = "Turn the Runner off.";
    if (!strip) runner_hover = "The Runner needs your hero: start the game once, and your last hero runs here.";
    else if (c == GameChoice::CircleOnly)
      runner_hover = hero ? "Turn the Runner on: your last hero runs here; press Space to jump the obstacles."
                          : "Turn the Runner on: a Warrior runs here (your last hero takes over once you have played "
                            "the game); press Space to jump the obstacles.";
    // Turning the Runner off gives CircleOnly. Turning it on gives Both, except that RunnerOnly
    // stays as it is.
    if (game_switch(ui, "Runner", strip && c != GameChoice::CircleOnly, strip != nullptr, runner_hover)) {
      if (strip && c != GameChoice::CircleOnly) next = GameChoice::CircleOnly;
      else next = c == GameChoice::RunnerOnly ? GameChoice::RunnerOnly : GameChoice::Both;
    }
    if (next != c) set_game_choice(games, next);
  }
  // 9. The look preview switch, at the row's right end.
  float right_limit = header.max_x;
  if (frame.look_preview_allowed) {
    const std::string_view label = "Look preview (DEV)";
    // The switch width is the label's width plus 48, the same measure the game switches get below.
    const float w = look::layout_text(ctx, label, look::FontId::proportional(12), look::palette::kParchment)->size.x + 48;
    ImGui::SetCursorScreenPos({header.max_x - w, header.min_y + (header.height() - 30) / 2});
    if (game_switch(ui, label, tab.look_preview_on, true,
                    tab.look_preview_on ? "Back to the Circle game."
                                        : "DEV: preview the Circle game's Score, Combo, rarity effects and judgements "
                                          "without playing. Nothing is saved or ranked."))
      tab.look_preview_on = !tab.look_preview_on;
    right_limit = header.max_x - w - var("dev-gap", 8);
  }
  // 10. The room the switches take beside the centred plates.
  {
    auto w = [&](std::string_view t) { return look::layout_text(ctx, t, look::FontId::proportional(12), look::palette::kParchment)->size.x; };
    const float row = (w("Circle game") + 48) + (w("Runner") + 48) + 8;
    // The reserve takes the wider of the game switches' row and the preview switch with its gap,
    // so the centred plates clear both. With no preview, the first term is 0.
    games.left_reserve = rnd(std::max(0.0f, std::max(header.max_x - right_limit, row)));
  }
  // 11. The kalum row's room.
  const KalumRow krow = kalum_row(play, tab.panel_report);
  games.top_reserve = krow.top_reserve;
  // 12. Blockers and the keyboard.
  std::vector<Box> blockers;
  if (frame.chat_boxes) blockers.push_back(*frame.chat_boxes);
  const bool keys_free = keys_are_free();
  // 13. The Runner's line and hero.
  GameFrameInput input;
  input.blockers = blockers;
  input.now = game_now;
  input.area = play;
  input.keys_free = keys_free;
  std::optional<RunnerPlacement> placed;
  // The Runner is placed only with a strip, no preview and the Runner on. A frame height of 0 is
  // excluded because place_runner divides by it.
  if (strip && !tab.look_preview_on && games.choice != GameChoice::CircleOnly && strip->frame_height != 0) {
    RunnerSheetNumbers n{var("runner-hero", 0.16f), var("runner-least", 48), var("runner-most", 160),
                         var("runner-line", 0.24f), var("runner-inset", 16), var("runner-thick", 2), var("runner-at", 0.25f)};
    placed = place_runner(play, krow.row.min_y, *strip, n);
    input.runner.hero_name = strip->name;
    input.runner.jump_frame = strip->measure.jump_frame;
    input.runner.hero_rect = placed->hero;
    input.runner.track_rect = placed->line;
    input.runner.knockdown_duration = strip->knockdown_duration;
    input.runner.fps = strip->fps;
    input.runner.run_frames = strip->run_frames;
    input.runner.knockdown_frames = strip->knockdown_frames;
    input.runner.figure_height = placed->visible_height;
  }
  // 14. The games' update; a page away for a while first gets a paused one.
  input.paused = !ctx.focused() || tab.look_preview_on || frame.paused;
  // If the frame number jumped, say from 100 to 105, the page was not drawn in between. A paused
  // update at the current clock then runs before the real one.
  if (tab.last_frame > before + 1) {
    GameFrameInput away = input;
    away.paused = true;
    update_mini_games(games, away.runner, game_now, true);
  }
  const RunnerPose pose = update_mini_games(games, input.runner, game_now, input.paused);
  // 15. The look preview takes the panel's and the picker's place.
  if (tab.look_preview_on) {
    // The preview still draws the hero, without its line, and returns before the panel, the picker
    // and the repaint request.
    if (placed && pose.kind != PoseKind::Hidden) {
      look::Painter p = ui.painter();
      paint_hero(p, *strip, placed->hero, pose, game_now, play);
    }
    draw_look_preview(tab, ui, art, play, header.min_y);
    return;
  }
  // 16. Escape closes the picker, or else the confirmation.
  bool escape = false;
  if (!frame.paused && keys_free)
    escape = std::any_of(frame.events.begin(), frame.events.end(),
                         [](const PanelEvent& e) { return e.kind == PanelEvent::Kind::KeyDown && e.key == GameKey::Escape; });
  // Escape closes the confirmation only when the picker is closed. picker_open is cleared only
  // after the panel has run.
  if (escape && !tab.picker_open) games.confirm_open = false;
  // 17. The Runner's line, and the hero on it.
  if (placed && pose.kind != PoseKind::Hidden) {
    look::Painter p = ui.painter();
    p.rect_filled(to_rect(placed->line), 1, Color32::from_straight(166, 130, 61, 170));
    paint_hero(p, *strip, placed->hero, pose, game_now, play);
  }
  // 18. The panel.
  PanelFrameFacts facts;
  facts.events = frame.events;
  facts.focused = ctx.focused();
  facts.primary_down = ImGui::GetIO().MouseDown[0];
  facts.secondary_down = ImGui::GetIO().MouseDown[1];
  // The pointer is passed only while the window is hovered, even when an active item blocks it.
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) facts.hover_pointer = ImGui::GetIO().MousePos;
  // This report places the picker now, and the kalum row on the next frame.
  tab.panel_report = minigame_panel(ui, games, input, facts);
  if (escape) tab.picker_open = false;
  // 19. The picker.
  draw_kalum_picker(tab, ui, art, kalum_row(play, tab.panel_report));
  // 20. The games move continuously while not paused: at the display's
  // rate while the player plays, and as ambient motion (the window's
  // ambient rate, as the other pages' clips) while nobody touches them.
  const bool played = games_played(tab, frame.events, play, now);
  // A paused page requests no repaint, so it stops moving.
  if (!input.paused) {
    if (played) ctx.request_repaint();
    else ctx.request_ambient_repaint();
  }
}

bool games_played(MiniGamesTab& tab, std::span<const PanelEvent> events, const Box& play, double now) {
  for (const PanelEvent& e : events) {
    // Any game key other than Escape, or a button press inside play, counts as playing.
    const bool key = e.kind == PanelEvent::Kind::KeyDown && e.key != GameKey::Other && e.key != GameKey::Escape;
    const bool press = e.kind == PanelEvent::Kind::ButtonDown && play.contains(e.x, e.y);
    if (key || press) tab.last_play_input = now;
  }
  // A clock that went back (a new window's) starts the wait again.
  if (tab.last_play_input && *tab.last_play_input > now) tab.last_play_input = now;
  // The games count as played until kPlayingSeconds after the last input.
  return tab.last_play_input && now - *tab.last_play_input < kPlayingSeconds;
}

}  // namespace brusk::minigames
