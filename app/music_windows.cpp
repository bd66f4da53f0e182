// The music windows as a whole: each frame shows them as native windows of
// their own, or, once the platform refused one, as cards inside the main
// window for the rest of the run; and the controls they drew, for the
// frame's records. The views themselves: the top bar's button and the
// shared controls (music_controls.cpp), the player card
// (music_player_card.cpp), the library and party cards (music_card.cpp,
// music_library.cpp, music_party.cpp), and the two ways of showing them
// (music_native_windows.cpp, music_in_window.cpp).
#include "app/music_windows.h"

#include <algorithm>

#include "app/music_parts.h"
#include "shell/chrome.h"

namespace brusk::app {

using look::Rect;
using music::MusicPlayer;

MusicWindows::MusicWindows() = default;
MusicWindows::~MusicWindows() = default;
MusicWindows::MusicWindows(MusicWindows&&) noexcept = default;
MusicWindows& MusicWindows::operator=(MusicWindows&&) noexcept = default;

void close_music_windows(MusicWindows& w) {
  w.player_mover.reset();
  w.player.reset();
  w.library.reset();
  w.party.reset();
}

void note_popup(MusicWindows& w, std::optional<Rect> popup) { w.popup_over = popup; }

void draw_music_windows(look::Area& ui, const look::LookKit& kit, MusicPlayer& p, MusicArt& art, Rect page,
                        MusicWindows& w, AppWindow* window, bool in_front, std::optional<Rect> quiet,
                        const std::vector<Rect>& to_come) {
  load_music_icons(ui.ctx(), art);
  w.described = true;
  w.drawn_now.clear();
  if (!w.one_window && window) {
    if (native_music(kit, p, art, w, *window, page, {quiet, to_come})) return;
    // No further window: the music is drawn inside the main window from
    // now on.
    w.one_window = true;
    close_music_windows(w);
    p.blur_applied = false;
  }
  in_window_music(ui, kit, p, art, page, in_front, w);
}

void for_each_music_window_widget(const MusicWindows& w, const std::function<void(const look::WidgetRecord&)>& take) {
  for (look::UiWindow* c : {w.player.get(), w.library.get(), w.party.get()}) {
    if (!c) continue;
    // A window not drawn in this frame shows its last frame's controls:
    // still hovered, but their clicks were taken then.
    const bool drawn = std::find(w.drawn_now.begin(), w.drawn_now.end(), c) != w.drawn_now.end();
    for (look::WidgetRecord r : c->ctx().widgets()) {
      if (!drawn) r.clicked = false;
      take(r);
    }
  }
}

}  // namespace brusk::app
