// The music windows inside the main window, where the platform gives no
// further window: the player card at the foot of the pages, and the
// library or the Listen Together window as a card over them, each moved by
// dragging it and kept inside the pages.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/music_parts.h"
#include "shell/ui_util.h"

namespace brusk::app {

using look::Rect;
using music::MusicPlayer;

Rect in_window_player_rect(Rect page, ImVec2 size, const std::optional<music::Point>& dragged_to) {
  // The foot of the pages, at the left: the top bar and the pages' headings
  // stay clear above it.
  ImVec2 at{page.min.x + kInWindowMargin, page.max.y - size.y - kInWindowMargin};
  if (dragged_to) at = {dragged_to->first, dragged_to->second};
  at.x = std::clamp(at.x, page.min.x, std::max(page.min.x, page.max.x - size.x));
  at.y = std::clamp(at.y, page.min.y, std::max(page.min.y, page.max.y - size.y));
  return Rect::from_min_size(at, size);
}

namespace {

bool escape_over(Rect w) {
  return w.contains(ImGui::GetIO().MousePos) && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
         !ImGui::GetIO().WantTextInput;
}

ImVec2 clamp_into(Rect page, ImVec2 at, ImVec2 size) {
  return {std::clamp(at.x, page.min.x, std::max(page.min.x, page.max.x - size.x)),
          std::clamp(at.y, page.min.y, std::max(page.min.y, page.max.y - size.y))};
}

// A window over the pages exactly as big as what it holds (no margin that
// would take the pointer from what lies beside it), in front of the pages
// unless a pop-up covers the launcher.
shell::ForegroundArea music_area(std::string_view id, ImVec2 top_left, bool in_front) {
  return shell::ForegroundArea(id, top_left, {0, 0}, {0, 0}, in_front);
}

// Drags a framed card by `strip`; gives whether it moved.
bool drag_window(look::Area& ui, Rect strip, std::string_view id, std::optional<music::Point>& pos, Rect page,
                 ImVec2 size, bool background) {
  const look::Response drag = shell::sense_rect(ui, strip, ui.make_id(id), look::Sense::ClickAndDrag, background);
  if (drag.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
    const ImVec2 d = ImGui::GetIO().MouseDelta;
    const ImVec2 cur = pos ? ImVec2{pos->first, pos->second} : strip.min;
    const ImVec2 moved = clamp_into(page, {cur.x + d.x, cur.y + d.y}, size);
    pos = music::Point{moved.x, moved.y};
    return true;
  }
  return false;
}

void in_window_player(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect page,
                      bool in_front, std::optional<music::Point>& dragged_to) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 size{p.player_width, p.player_height};
  const Rect W = in_window_player_rect(page, size, dragged_to);
  p.player_focus = false;  // the card stands in front of the pages anyway
  bool close = false;
  float needed = p.player_height;
  {
    const shell::ForegroundArea area = music_area("music-player-window", W.min, in_front);
    // The card's own background moves it; controls on it win.
    std::optional<music::Point> at = music::Point{W.min.x, W.min.y};
    if (drag_window(ui, W, "music-player-drag", at, page, size, true)) dragged_to = at;
    if (escape_over(W)) close = true;
    if (!close) {
      ImGui::SetCursorScreenPos(W.min);
      player_card(ui, kit, p, art, close, needed);
    }
    ctx.request_repaint_after(std::chrono::milliseconds(250));
  }
  if (!close && std::abs(needed - p.player_height) > 1) {
    p.player_height = needed;
    ctx.request_repaint();
  }
  if (close) p.player_open = false;
}

// The library or the party as a framed card over the pages, with a title
// strip that moves it; `draw` draws the card.
void in_window_card(look::Area& ui, const MusicCard& card, std::optional<music::Point>& pos, Rect page, bool in_front,
                    const std::function<void(look::Area&, Rect window, Rect content)>& draw) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 size{std::max(std::min(card.wanted.x, page.width()), std::min(card.least.x, page.width())),
                    std::max(std::min(card.wanted.y, page.height()), std::min(card.least.y, page.height()))};
  if (!pos) {
    const ImVec2 c = page.center();
    pos = music::Point{c.x - size.x / 2, c.y - size.y / 2};
  }
  const ImVec2 at = clamp_into(page, {pos->first, pos->second}, size);
  pos = music::Point{at.x, at.y};
  const shell::ForegroundArea area = music_area(card.id, at, in_front);
  const Rect W = Rect::from_min_size(at, size);
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy(size);
  const Rect C = card_content(W);
  // The strip along the top border moves the card.
  drag_window(ui, {{W.min.x, W.min.y}, {W.max.x, C.min.y}}, fmt::format("{}-drag", card.id), pos, page, size, false);
  ImGui::SetCursorScreenPos(at);
  draw(ui, W, C);
  ctx.request_repaint_after(std::chrono::milliseconds(250));
}

}  // namespace

void in_window_music(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect page,
                     bool in_front, MusicWindows& w) {
  // The player first: the library or party card, opened from it, stands in
  // front.
  if (p.player_open) in_window_player(ui, kit, p, art, page, in_front, w.player_card_at);
  if (p.party) {
    p.focus_party_window = false;
    p.window_focus = false;
    in_window_card(ui, kPartyCard, p.party_pos, page, in_front,
                   [&](look::Area& area, Rect W, Rect) { music_card(area, kit, p, art, W, kPartyCard); });
  } else if (p.library_open) {
    p.window_focus = false;
    bool close = false;
    in_window_card(ui, kLibraryCard, p.library_pos, page, in_front, [&](look::Area& area, Rect W, Rect C) {
      if (escape_over(C)) {
        close = true;
        return;
      }
      music_card(area, kit, p, art, W, kLibraryCard);
    });
    if (close) p.library_open = false;
  }
}

}  // namespace brusk::app
