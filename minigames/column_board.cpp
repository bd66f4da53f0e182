/*
 * Lays out and draws the launcher's side column. Unless the tab's friends flag is set, the column
 * shows a title, four level buttons in a two-by-two grid and a well of score rows; with the flag
 * set, it only hands the caller the room for the friends list. A two-sided toggle sits at the foot
 * in both cases. board_places takes its places from the kScreen layout sheet when that sheet has
 * every element needed, and otherwise computes the same column by hand. Each control is an
 * invisible click area placed without moving the cursor, and it is recorded with the context as a
 * widget. Clicks change the level or the tab's flag and ask for a repaint.
 */
#include "minigames/column_board.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "minigames/draw.h"
#include "minigames/pictures.h"
#include "minigames/record.h"

namespace brusk::minigames {

using look::Color32;
using look::Rect;

namespace {

constexpr std::string_view kScreen = "launcher-leaderboard";

// Reads a tuning value from the sheet's variables, giving the fallback when the sheet lacks it.
float var(std::string_view key, float fallback) { return layout::sheet_var(kScreen, key, fallback); }

Box box_of(const layout::LayoutRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The room's place for the toggle: `width` wide, centred on `around`.
Box toggle_of(const Box& around, const Box& board) {
  // Width example: a board 300 wide gives 0.9 × 300 = 270, inside [200, 360], so 270; a board 150
  // wide clamps to 200 and then shrinks to 150, so the toggle never outgrows the board.
  const float share = var("foot-share", 0.9f);
  // Raising the upper bound to at least the lower keeps std::clamp's bounds in order.
  const float least = var("foot-least", 200), most = std::max(var("foot-most", 360), least);
  const float w = std::min(board.width(), std::clamp(share * board.width(), least, most));
  const float cx = around.centre_x();
  return {cx - w / 2, around.min_y, cx + w / 2, around.max_y};
}

// Senses the pointer on `rect` without moving the region's cursor.
look::Response sense(look::Area& ui, const Rect& rect, ImGuiID id) {
  // The cursor is put back after allocating, so later items of the region are not shifted by this
  // one.
  const ImVec2 keep = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(rect.min);
  look::Response r = ui.allocate(rect.size(), look::Sense::Click, id);
  ImGui::SetCursorScreenPos(keep);
  return r;
}

// Head and shoulders, as the column's rail draws its Friends picture.
void friends_picture(look::Painter& p, Rect square, Color32 colour) {
  // The radius of the largest circle that fits the square.
  const float r = std::min(square.width(), square.height()) / 2;
  const ImVec2 c = square.center();
  // The head sits 0.35 r above the centre; the shoulders are a rounded bar 1.4 r wide and 0.7 r
  // tall below it.
  p.circle_filled({c.x, c.y - 0.35f * r}, 0.35f * r, colour);
  p.rect_filled(Rect::from_center_size({c.x, c.y + 0.5f * r}, {1.4f * r, 0.7f * r}), std::floor(0.35f * r), colour);
}

// A winners' stand: the first place in the middle, the second left, the
// third right.
void board_picture(look::Painter& p, Rect square, Color32 colour) {
  const float s = std::min(square.width(), square.height());
  // Three bars of s / 3.4 plus two gaps of 0.05 s take about 0.98 s, so the stand fits the square.
  const float w = s / 3.4f, gap = s * 0.05f, foot = square.center().y + s / 2;
  // Heights run left, middle, right: second, first and third places.
  const float heights[3] = {0.62f * s, 0.95f * s, 0.42f * s};
  const float left = square.center().x - (3 * w + 2 * gap) / 2;
  for (int i = 0; i < 3; ++i) {
    const float x = left + float(i) * (w + gap);
    p.rect_filled(Rect{{x, foot - heights[i]}, {x + w, foot}}, 1, colour);
  }
}

void centred_label(look::Painter& p, ImVec2 at, std::string_view text, float size, Color32 colour) {
  paint_text_at(p, at.x, at.y, Anchor::Centre, text, look::FontId::proportional(size), colour);
}

// The four levels; gives the level clicked, if any.
std::optional<std::uint64_t> draw_levels(look::Area& ui, const GamePictures& pics, const Box& levels,
                                         std::uint64_t shown) {
  look::UiContext& ctx = ui.ctx();
  look::Painter p = ui.painter();
  const std::array<Box, 4> cells = level_cells(levels, var("level-gap", 4));
  std::optional<std::uint64_t> picked;
  for (std::uint64_t level = 0; level < 4; ++level) {
    const Rect r = to_rect(cells[level]);
    // Cells squeezed to nothing are skipped, so no empty click area is made.
    if (r.width() <= 0 || r.height() <= 0) continue;
    const std::string_view name = kDifficultyLabels[level];
    const std::string label = fmt::format("Leaderboard level: {}", name);
    // Each level's ID comes from its index, so it stays the same from frame to frame.
    const look::Response resp = sense(ui, r, ImGui::GetID(fmt::format("mini-games-board-level-{}", level).c_str()));
    const bool selected = level == shown;
    ctx.record_widget({resp.id, look::WidgetRole::Button, label, r, true, selected, resp.hovered, resp.clicked, 0});
    look::paint_button_plate(pics.kit, p, r, selected, resp.hovered || resp.has_focus, resp.pressed);
    // Outside the selection, the hardest level is lettered in the warning colour.
    const Color32 text = selected ? look::palette::kGold : level == 3 ? pics.palette[kWarning] : look::palette::kParchment;
    centred_label(p, r.center(), name, 13, text);
    if (resp.hovered) ImGui::SetTooltip("%s", fmt::format("The best scores on {}.", name).c_str());
    // Clicking the level already shown picks nothing.
    if (resp.clicked && !selected) picked = level;
  }
  return picked;
}

// The toggle's two sides; gives true when the other side was clicked.
bool draw_toggle(look::Area& ui, const GamePictures& pics, const Box& toggle, bool friends_shown) {
  look::UiContext& ctx = ui.ctx();
  look::Painter p = ui.painter();
  const float gap = var("level-gap", 4);
  // Example: a toggle 270 wide with a gap of 4 gives two sides 133 wide, one at each end.
  const float half = std::max((toggle.width() - gap) / 2, 0.0f);
  const Box sides[2] = {{toggle.min_x, toggle.min_y, toggle.min_x + half, toggle.max_y},
                        {toggle.max_x - half, toggle.min_y, toggle.max_x, toggle.max_y}};
  struct Side {
    std::string_view label, hover;
    bool shown;
  };
  const Side what[2] = {
      {"Leaderboard", "The Mini-games leaderboard.", !friends_shown},
      {"Friends", "Your friends list: friend requests, Add a friend and Open Brusk Net.", friends_shown},
  };
  bool flip = false;
  for (int i = 0; i < 2; ++i) {
    const Rect r = to_rect(sides[i]);
    if (r.width() <= 0 || r.height() <= 0) continue;
    const look::Response resp = sense(ui, r, ImGui::GetID(fmt::format("mini-games-board-toggle-{}", i).c_str()));
    ctx.record_widget({resp.id, look::WidgetRole::Button, std::string(what[i].label), r, true, what[i].shown,
                       resp.hovered, resp.clicked, 0});
    look::paint_button_plate(pics.kit, p, r, what[i].shown, resp.hovered || resp.has_focus, resp.pressed);
    const Color32 colour = what[i].shown || resp.hovered ? look::palette::kGold : look::palette::kMuted;
    // The picture is at most 22 points square, or 35% of a short side's height.
    const float side = std::min(22.0f, r.height() * 0.35f);
    const Rect picture = Rect::from_center_size({r.center().x, r.min.y + r.height() * 0.38f}, {side, side});
    if (i == 0) board_picture(p, picture, colour);
    else friends_picture(p, picture, colour);
    centred_label(p, {r.center().x, r.min.y + r.height() * 0.74f}, what[i].label, 13,
                  what[i].shown ? look::palette::kGold : look::palette::kParchment);
    if (resp.hovered) ImGui::SetTooltip("%s", std::string(what[i].hover).c_str());
    // Clicking the side already shown does not flip.
    if (resp.clicked && !what[i].shown) flip = true;
  }
  return flip;
}

}  // namespace

BoardPlaces board_places(const Box& room) {
  BoardPlaces out;
  // All five elements must be present for the sheet's layout to be used; otherwise the hand-made
  // column below applies.
  const auto laid = layout::lay_out_sheet(kScreen, {room.min_x, room.min_y, room.max_x, room.max_y}, {});
  if (laid && laid->find("board") && laid->find("board-title") && laid->find("levels") && laid->find("scores") &&
      laid->find("friends")) {
    out.board = box_of(layout::element_rect(*laid, "board"));
    out.title = box_of(layout::element_rect(*laid, "board-title"));
    out.levels = box_of(layout::element_rect(*laid, "levels"));
    out.scores = box_of(layout::element_rect(*laid, "scores"));
    // The toggle sits in the sheet's friends element, but its width comes from the board.
    out.toggle = toggle_of(box_of(layout::element_rect(*laid, "friends")), out.board);
    return out;
  }
  // The same rules by hand: a column of the title, the levels, the well
  // that takes what is left and the toggle at the foot.
  const float spacing = var("board-spacing", 6);
  out.board = room;
  out.title = {room.min_x, room.min_y, room.max_x, room.min_y + 26};
  out.levels = {room.min_x, out.title.max_y + spacing, room.max_x, out.title.max_y + spacing + var("level-h", 52)};
  // The foot never rises above the levels' bottom, even in a room too short for everything.
  const float foot = std::max(room.max_y - var("foot-h", 68), out.levels.max_y);
  out.toggle = toggle_of({room.min_x, foot, room.max_x, room.max_y}, room);
  const float top = out.levels.max_y + spacing + var("well-gap", 4);
  // Example: a room from 0 to 600 with the fallbacks gives the title 0–26, the levels 32–84, the
  // toggle 532–600 and the scores 94–518; the bottom never goes above the top.
  out.scores = {room.min_x, top, room.max_x, std::max(top, foot - spacing - var("foot-gap", 8))};
  return out;
}

std::array<Box, 4> level_cells(const Box& levels, float gap) {
  // Cells go top-left, top-right, bottom-left, bottom-right; levels 200 by 52 with a gap of 4 give
  // cells 98 by 24.
  const float w = std::max((levels.width() - gap) / 2, 0.0f), h = std::max((levels.height() - gap) / 2, 0.0f);
  std::array<Box, 4> cells;
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 == 0 ? levels.min_x : levels.max_x - w;
    const float y = i < 2 ? levels.min_y : levels.max_y - h;
    cells[std::size_t(i)] = {x, y, x + w, y + h};
  }
  return cells;
}

ColumnBoard column_board(look::Area& ui, MiniGamesTab& tab, const Box& room) {
  ColumnBoard out;
  // Without games, an empty result is returned.
  if (!tab.games) return out;
  MiniGames& g = *tab.games;
  look::UiContext& ctx = ui.ctx();
  // Pictures load on the first draw and are kept with the games.
  if (!g.pictures) g.pictures = load_game_pictures(ctx, g.palette);
  const GamePictures& pics = *g.pictures;
  const BoardPlaces places = board_places(room);
  const bool friends_shown = tab.column_friends;

  if (friends_shown) {
    // The friends room covers everything from the board's top to the scores' bottom, leaving the
    // toggle below it.
    out.friends_room = Box{places.board.min_x, places.board.min_y, places.board.max_x, places.scores.max_y};
  } else {
    look::Painter p = ui.painter();
    const LeaderboardView view = board_view(g);
    centred_label(p, {places.title.centre_x(), places.title.centre_y()},
                  view.source == BoardSource::Online ? "Online leaderboard" : "Leaderboard", 20,
                  pics.palette[kAccent]);
    if (const auto picked = draw_levels(ui, pics, places.levels, board_level(g))) {
      pick_board_level(g, *picked);
      ctx.request_repaint();
    }
    // The rows are inset by the rim width the well reports, plus a pad.
    const float rim = paint_board_well(p, pics, places.scores);
    const float pad = rim + var("well-pad", 4);
    const Box rows{places.scores.min_x + pad, places.scores.min_y + pad, places.scores.max_x - pad,
                   places.scores.max_y - pad};
    OverlayPointer pointer;
    // The pointer counts only while this window is hovered, so rows are not highlighted under
    // another window.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) pointer.position = ImGui::GetIO().MousePos;
    // Ten rows of 12-point text fit the column of a window of the launcher's own size.
    const float size = 12;
    // Example: text 15 high gives a pitch of 22, since 15 + 7 is not above the 22-point minimum;
    // the result is floored to whole points.
    const float pitch = std::floor(std::max(label_size(ctx, "Ag", size).height + 7, 22.0f));
    // Each shown row is recorded as a label, with its score as the value and an ID made from its
    // name and own flag.
    for (const ShownRow& shown : paint_score_rows(p, pics.palette, rows, size, pitch, view, pointer))
      ctx.record_widget({ImGui::GetID(fmt::format("mini-games-board-{}-{}", shown.row.name, shown.row.own).c_str()),
                         look::WidgetRole::Label, fmt::format("Leaderboard: {}", shown.row.name), shown.rect, true,
                         shown.row.own, false, false, double(shown.row.score)});
  }
  // The toggle last: the side clicked shows from the next frame.
  if (draw_toggle(ui, pics, places.toggle, friends_shown)) {
    // The flag is flipped after both sides are drawn, so this frame keeps the side it began with.
    tab.column_friends = !friends_shown;
    ctx.request_repaint();
  }
  return out;
}

}  // namespace brusk::minigames
