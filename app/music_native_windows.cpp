// The music windows each in a native window of its own beside the main
// window: the borderless, see-through player that its background drags,
// and the library and the Listen Together window, resizable and kept
// within the monitor. A window is drawn only when it has something new to
// show, so an idle launcher stays idle with them open.
#include <imgui.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <utility>

#include "app/music_parts.h"
#include "app/see_through.h"
#include "shell/chrome.h"
#include "shell/ui_util.h"

namespace brusk::app {

using look::Rect;
using music::MusicPlayer;

music::Point place_player_window(const std::optional<music::Point>& last, const std::optional<Rect>& main_on_screen,
                                 const std::optional<ImVec2>& monitor, ImVec2 size, float gap,
                                 const UnderThePlayer& under) {
  if (last) return *last;
  if (main_on_screen) {
    const Rect& m = *main_on_screen;
    const ImVec2 c = m.center();
    const float centred = c.x - size.x / 2, above = m.min.y - size.y - gap;
    if (!monitor || monitor->x <= 0 || monitor->y <= 0) return {centred, above};
    // The monitor cell that holds the main window's centre.
    const float L = std::floor(c.x / monitor->x) * monitor->x, T = std::floor(c.y / monitor->y) * monitor->y;
    const float R = L + monitor->x;
    const float x = std::clamp(centred, L, std::max(L, R - size.x));
    if (above >= T) return {x, above};
    // No room above: beside the main window, level with its top, where the
    // cell has room; else below it.
    const float level = std::max(m.min.y, T);
    if (m.max.x + gap + size.x <= R) return {m.max.x + gap, level};
    if (m.min.x - gap - size.x >= L) return {m.min.x - gap - size.x, level};
    const float B = T + monitor->y;
    if (m.max.y + gap + size.y <= B) return {x, m.max.y + gap};
    // No room around it: over the main window, where the player covers none
    // of its controls, nor the top bar.
    const float top = std::max(under.top_bar_bottom.value_or(m.min.y) + gap, T);
    const auto free_at = [&](float px, float py) {
      const Rect r = Rect::from_min_size({px, py}, size);
      if (r.min.x < L || r.max.x > R || r.min.y < top || r.max.y > B) return false;
      return std::none_of(under.controls.begin(), under.controls.end(), [&](const Rect& k) {
        return k.min.x < r.max.x && r.min.x < k.max.x && k.min.y < r.max.y && r.min.y < k.max.y;
      });
    };
    // The cell's foot on the main window's left, over the foot of the pages,
    // clear of a pop-up's heading and close button (pop-ups stand in the
    // middle of the pages), where it covers no control.
    const float left = std::clamp(m.min.x + gap, L, std::max(L, R - size.x));
    const float foot = std::max(B - size.y, top);
    if (free_at(left, foot)) return {left, foot};
    if (under.quiet) {
      // The quiet part's top right corner: a Welcome picture's words and
      // portrait stand at its foot and on its left.
      const Rect& q = *under.quiet;
      const float qx = q.max.x - gap - size.x, qy = q.min.y + gap;
      if (qx >= q.min.x && qy + size.y <= q.max.y && free_at(qx, qy)) return {qx, qy};
    }
    // The first place, row by row from the top bar down, that leaves every
    // control uncovered.
    const float step = std::max(gap, 1.0f);
    const float right = std::min(m.max.x, R) - size.x;
    for (float py = top; py + size.y <= std::min(m.max.y, B); py += step)
      for (float px = std::max(m.min.x, L); px <= right; px += step)
        if (free_at(px, py)) return {px, py};
    // None: at the foot all the same.
    return {left, foot};
  }
  const float width = monitor && monitor->x > 0 ? monitor->x : size.x;
  return {std::max((width - size.x) / 2, 0.0f), gap};
}

namespace {

// The window's whole inside, in points.
Rect whole(look::UiContext&) { return Rect{{0, 0}, ImGui::GetIO().DisplaySize}; }

bool escape_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) && !ImGui::GetIO().WantTextInput;
}

// Leaves the minimised state, then takes the keyboard.
void bring_forward(look::UiWindow& w) {
  SDL_RestoreWindow(w.sdl_window());
  SDL_RaiseWindow(w.sdl_window());
}

// A resizable window's size: as wanted, but never over the monitor.
ImVec2 clamped_to_monitor(ImVec2 wanted, const std::optional<ImVec2>& monitor, float zoom) {
  if (!monitor || zoom <= 0) return wanted;
  return {std::min(wanted.x, monitor->x / zoom), std::min(wanted.y, monitor->y / zoom)};
}

// The library's or the party's window: resizable, as big as wanted within
// the monitor.
look::ChildWindowOptions card_options(const MusicCard& card, AppWindow& window) {
  const ImVec2 size = clamped_to_monitor(card.wanted, window.monitor_size(), window.zoom());
  const ImVec2 least = card.least;
  look::ChildWindowOptions o;
  o.title = std::string(card.title);
  o.width = int(std::lround(size.x));
  o.height = int(std::lround(size.y));
  o.min_width = int(std::lround(std::min(least.x, size.x)));
  o.min_height = int(std::lround(std::min(least.y, size.y)));
  o.resizable = true;
  return o;
}

// The main window's inside as the player window's placing needs it, on the
// screen: its controls of this frame so far and of the frame before (a
// control drawn after the music windows, or in a frame the first one cut
// short, counts too), and the places of controls still to come.
UnderThePlayer under_the_player(AppWindow& window, Rect main, Rect page, const PageAround& around,
                                std::optional<Rect> popup, float zoom) {
  const auto on_screen = [&](const Rect& r) {
    return Rect{{main.min.x + r.min.x * zoom, main.min.y + r.min.y * zoom},
                {main.min.x + r.max.x * zoom, main.min.y + r.max.y * zoom}};
  };
  UnderThePlayer u;
  u.top_bar_bottom = main.min.y + page.min.y * zoom;
  if (around.quiet) u.quiet = on_screen(*around.quiet);
  for (const Rect& r : around.to_come) u.controls.push_back(on_screen(r));
  look::UiContext& ctx = window.ctx();
  for (const auto* list : {&ctx.widgets(), &ctx.previous_widgets()})
    for (const look::WidgetRecord& r : *list)
      if (r.role != look::WidgetRole::Label) u.controls.push_back(on_screen(r.rect));
  // A pop-up is read whole, its words as much as its buttons.
  if (popup) u.controls.push_back(on_screen(*popup));
  return u;
}

// Gives false when the platform gave no window (the caller draws the
// music inside the main window from then on).
bool native_player(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window,
                   Rect page, const PageAround& around) {
  if (!p.player_open) {
    // Opened again, it goes where it last stood (player_last_pos), not
    // where it was first placed.
    p.player_placed_pos.reset();
    w.player_mover.reset();
    w.player.reset();
    p.blur_applied = false;
    return true;
  }
  const float zoom = window.zoom() > 0 ? window.zoom() : 1.0f;
  const ImVec2 size{p.player_width * zoom, p.player_height * zoom};
  // Placed once, as it opens; from then on only the player's drag moves
  // it. A page, a pop-up or a change of the main window's size that comes
  // to lie under it leaves it where it stands: a window that moved by
  // itself would be chased around the screen.
  if (!p.player_placed_pos) {
    const std::optional<Rect> main = window.screen_rect();
    UnderThePlayer under;
    if (main) under = under_the_player(window, *main, page, around, w.popup_over, zoom);
    p.player_placed_pos = place_player_window(p.player_last_pos, main, window.monitor_size(), size, 8 * zoom, under);
  }
  // Decoded once; a picture that does not decode is tried again next frame.
  if (!w.player_icon) w.player_icon = look::program_icon();
  const bool focus = std::exchange(p.player_focus, false);
  if (!w.player) {
    look::ChildWindowOptions o;
    o.title = std::string(kPlayerWindowTitle);
    o.width = int(std::lround(p.player_width));
    o.height = int(std::lround(p.player_height));
    o.x = int(std::lround(p.player_placed_pos->first));
    o.y = int(std::lround(p.player_placed_pos->second));
    o.borderless = true;
    o.see_through = true;
    if (w.player_icon) o.icon = &*w.player_icon;
    auto opened = window.open_child_window(o);
    if (!opened) {
      w.refusal = opened.error();
      return false;
    }
    w.player = std::move(*opened);
    w.player_mover = std::make_unique<shell::SdlWindowControl>(*w.player);
    w.player_height_shown = p.player_height;
  } else if (std::abs(w.player_height_shown - p.player_height) > 0.5f) {
    // The height the card asked for in the last frame.
    SDL_SetWindowSize(w.player->sdl_window(), int(std::lround(p.player_width * zoom)),
                      int(std::lround(p.player_height * zoom)));
    w.player_height_shown = p.player_height;
    w.player->ctx().request_repaint();
  }
  if (focus) bring_forward(*w.player);
  // A move under way follows the pointer until the button is let go; where
  // it ends is where the window opens next, drawn again there or not.
  if (w.player_mover->following()) {
    if (w.player_mover->follow_pointer()) w.player->ctx().request_repaint_after(std::chrono::milliseconds(16));
    int x = 0, y = 0;
    SDL_GetWindowPosition(w.player->sdl_window(), &x, &y);
    p.player_last_pos = music::Point{float(x), float(y)};
  }
  bool close = false, start_move = false;
  float needed = p.player_height;
  // The see-through step, tried every frame until it is done.
  if (!p.blur_applied) p.blur_applied = make_see_through(kPlayerWindowTitle);
  // Drawn only when it has something new to show (input, or its quarter
  // second), so an idle launcher stays idle with the player open.
  if (!w.player->wants_frame()) return true;
  w.drawn_now.push_back(w.player.get());
  w.player->frame([&](look::UiContext& ctx) {
    if (w.player->close_requested() || escape_pressed()) {
      close = true;
      return;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(w.player->sdl_window(), &x, &y);
    p.player_last_pos = music::Point{float(x), float(y)};
    look::Area ui(ctx);
    const Rect W = whole(ctx);
    // The card's own background moves the window; its controls, drawn
    // after, keep their clicks.
    const look::Response drag =
        shell::sense_rect(ui, W, ui.make_id("music-player-move"), look::Sense::ClickAndDrag, true);
    start_move = drag.pressed && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f);
    ImGui::SetCursorScreenPos(W.min);
    player_card(ui, kit, p, art, close, needed);
    ctx.request_repaint_after(std::chrono::milliseconds(250));
  });
  w.player->clear_close_request();
  if (start_move && !w.player_mover->following()) {
    w.player_mover->begin_move();
    w.player->ctx().request_repaint();
  }
  if (!close && std::abs(needed - p.player_height) > 1) {
    p.player_height = needed;
    w.player->ctx().request_repaint();
  }
  if (close) {
    p.player_open = false;
    p.player_placed_pos.reset();
    p.blur_applied = false;
    w.player_mover.reset();
    w.player.reset();
  }
  return true;
}

enum class CardShown { Refused, Shown, Closed };

// The library or the party in its window: opened when it is not, brought
// forward on `focus`, and drawn when it has something new to show.
// `closing` is asked first in each frame drawn; where it gives true the
// card is not drawn and the window closes.
CardShown native_card(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window,
                      std::unique_ptr<look::UiWindow>& slot, const MusicCard& card, bool focus,
                      const std::function<bool()>& closing) {
  if (!slot) {
    auto opened = window.open_child_window(card_options(card, window));
    if (!opened) {
      w.refusal = opened.error();
      return CardShown::Refused;
    }
    slot = std::move(*opened);
  }
  if (focus) bring_forward(*slot);
  if (!slot->wants_frame()) return CardShown::Shown;
  w.drawn_now.push_back(slot.get());
  bool close = false;
  slot->frame([&](look::UiContext& ctx) {
    if (closing()) {
      close = true;
      return;
    }
    look::Area ui(ctx);
    music_card(ui, kit, p, art, whole(ctx), card);
    // The news (the party's listeners, the song, its place) shows within a
    // quarter second, as the player's does.
    ctx.request_repaint_after(std::chrono::milliseconds(250));
  });
  slot->clear_close_request();
  if (!close) return CardShown::Shown;
  slot.reset();
  return CardShown::Closed;
}

bool native_party(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window) {
  if (!p.party) {
    w.party.reset();
    return true;
  }
  bool focus = false;
  if (p.focus_party_window) {
    p.focus_party_window = false;
    focus = true;
  } else {
    focus = std::exchange(p.window_focus, false);
  }
  // Closing the window asks to leave; it stays while the party lasts.
  const auto leave_on_close = [&] {
    // Made in place: a moved temporary of this empty request makes g++ 12 at
    // -O3 warn of the request variant's other members as unset (GCC bug 80635).
    if (w.party->close_requested()) p.outbox.emplace_back(std::in_place_type<protocol::LeaveTogetherParty>);
    return false;
  };
  return native_card(kit, p, art, w, window, w.party, kPartyCard, focus, leave_on_close) != CardShown::Refused;
}

bool native_library(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window) {
  if (p.party || !p.library_open) {
    w.library.reset();
    return true;
  }
  const bool focus = std::exchange(p.window_focus, false);
  const CardShown shown = native_card(kit, p, art, w, window, w.library, kLibraryCard, focus,
                                      [&] { return w.library->close_requested() || escape_pressed(); });
  if (shown == CardShown::Closed) p.library_open = false;
  return shown != CardShown::Refused;
}

}  // namespace

bool native_music(const look::LookKit& kit, MusicPlayer& p, MusicArt& art, MusicWindows& w, AppWindow& window,
                  Rect page, const PageAround& around) {
  return native_player(kit, p, art, w, window, page, around) && native_party(kit, p, art, w, window) &&
         native_library(kit, p, art, w, window);
}

}  // namespace brusk::app
